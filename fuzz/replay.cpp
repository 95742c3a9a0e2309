// Fuzzes the replay reader over bytes in memory: any input either fails with a reason or
// yields a recording whose ticks, actions and checksums hold together.
#include <cstdint>
#include <cstdlib>

#include "shell/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TReplay replay;
    const TReplayReadResult result = ParseReplay(data, size, replay);
    if (result.Error == TReplayError::None) {
        if (replay.Settings.Frogs.empty() || replay.Settings.Frogs.size() > ReplayMaxFrogs || replay.Ticks < 0)
            std::abort();
        for (const auto& [tick, bits] : replay.Actions)
            if (tick < 0 || (tick > 0 && tick >= replay.Ticks) || bits > 0x3FF)
                std::abort();
        for (const auto& [tick, sum] : replay.Checks)
            if (tick <= 0 || tick > replay.Ticks || tick % ReplayCheckInterval != 0)
                std::abort();
    } else if (result.Error != TReplayError::Newer && result.Error != TReplayError::Older && result.Detail.empty()) {
        std::abort();
    }
    return 0;
}
