/*
 * Holds one replaceable callback that StepProgress calls; while none is set, a step does nothing.
 */
#include "platform/progress.h"

#include <utility>

namespace {
std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void StepProgress()
{
    if (Handler())
        Handler()();
}

void SetProgressHandler(std::function<void()> handler) { Handler() = std::move(handler); }
