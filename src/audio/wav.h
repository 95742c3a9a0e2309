// Our own reader of the sound effect files: RIFF/WAVE, PCM, 16-bit, mono. Anything else is
// refused with a reason that the caller shows after its own message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TWavSound {
    int Rate = 0;
    std::vector<int16_t> Samples;
};

bool ParseWav(const uint8_t* data, size_t size, TWavSound& out, std::string& error);
bool ReadWav(const std::string& path, TWavSound& out, std::string& error);

// The game names its files the Windows way ("Data\hop.wav", "data\muzyka1.ogg"); here they
// are "data/hop.wav" under the current folder.
std::string LocalDataPath(const std::string& name);
