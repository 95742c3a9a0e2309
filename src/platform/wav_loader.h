// Sound effect files through SDL's WAV loader: 8-, 16- and 32-bit PCM, float, IMA and MS
// ADPCM, any channel count. Every file comes out as mono 16-bit at its own rate (3-D placement
// needs one channel; the pitch rule needs the rate the file was made at).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TMonoSound {
    int Rate = 0;
    std::vector<int16_t> Samples;
};

// Decodes a whole WAV file held in memory. False, with SDL's reason in `error`, when SDL
// cannot read it or it holds no samples.
bool DecodeWav(const uint8_t* data, size_t size, TMonoSound& out, std::string& error);
// The same for a file on disk; one that cannot be opened fails with "cannot open PATH: reason".
bool LoadWav(const std::string& path, TMonoSound& out, std::string& error);
