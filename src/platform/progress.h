// The loading splash's progress: each loaded sound sample and texture advances it by one.
#pragma once

#include <functional>

void StepProgress();
void SetProgressHandler(std::function<void()> handler);
