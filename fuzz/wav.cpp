// Fuzzes the sound files' loader over bytes in memory: any input either fails with a reason or
// yields a mono sound with a positive rate and at least one sample.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/wav_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMonoSound sound;
    std::string error;
    if (DecodeWav(data, size, sound, error)) {
        if (sound.Rate <= 0 || sound.Samples.empty())
            std::abort();
    } else if (error.empty() || !sound.Samples.empty()) {
        std::abort();
    }
    return 0;
}
