#include "platform/app.h"

#include <utility>

namespace {
std::function<void()>& CloseHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void RequestMainWindowClose()
{
    if (CloseHandler())
        CloseHandler()();
}

void SetCloseHandler(std::function<void()> handler) { CloseHandler() = std::move(handler); }

#include <filesystem>
#include <system_error>

bool MakeProgramFolderCurrent()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path())
        return false;
    std::filesystem::current_path(exe.parent_path(), ec);
    return !ec;
}
