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
