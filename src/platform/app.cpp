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

#include "config/filesys.h"

#ifndef QB_DATA_FROM_PROGRAM
#error "the build sets QB_DATA_FROM_PROGRAM"
#endif

std::string ProgramDataParent()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = ProgramFile();
    if (exe.empty() || !exe.has_parent_path())
        return {};
    const fs::path here = exe.parent_path();
    // An installed tree keeps data/ in its data folder, at the same place relative to the
    // programs wherever the tree was moved; the build folder keeps it beside the programs. The
    // installed place is tried first: a stray data/ beside /usr/games is none of ours.
    for (const fs::path& candidate : {(here / QB_DATA_FROM_PROGRAM).lexically_normal(), here}) {
        if (fs::is_directory(candidate / "data", ec))
            return candidate.string();
    }
    return here.string();
}

bool MakeProgramFolderCurrent()
{
    const std::string folder = ProgramDataParent();
    if (folder.empty())
        return false;
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    return !ec;
}
