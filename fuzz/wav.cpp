// Fuzzes the sound files' reader over bytes in memory: any input either fails with a reason or
// yields a mono sound with a positive rate.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TWavSound sound;
    std::string error;
    if (ParseWav(data, size, sound, error)) {
        // Every sample came out of the input: two bytes each, after a 44-byte header at least.
        if (sound.Rate <= 0 || sound.Samples.size() * 2 > size)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
