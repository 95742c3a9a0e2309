/*
 * Builds a 44-byte WAV header and the converted samples in memory, then writes them in one call.
 * The size fields come from the sample count up front, so nothing has to be patched afterwards.
 */
#include "common/wav.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace assetgen {

namespace {

void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutU16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutTag(std::vector<unsigned char>& out, const char* tag)
{
    // Copies exactly four characters without a terminator, so tag must have at least four; "fmt "
    // carries its space for that reason.
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

short ToPcm16(float sample)
{
    // Symmetric range: -32768 would be the one value without a positive twin.
    float scaled = std::nearbyint(sample * 32767.0f);
    // Clamping has to come before the cast, as converting an out-of-range float to short is
    // undefined. A sample of 1.5 scales to about 49150 and ends as 32767.
    if (!(scaled > -32767.0f)) scaled = -32767.0f; // also catches NaN
    if (scaled > 32767.0f) scaled = 32767.0f;
    return static_cast<short>(scaled);
}

bool WriteWavMono16(const std::string& path, const std::vector<float>& samples, int rate,
                    std::string& error)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // Counts everything after the first eight bytes. One second at 44100 Hz has 88200 data bytes,
    // so this is 88236 in a file of 88244.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);                                  // PCM
    PutU16(out, 1);                                  // mono
    PutU32(out, static_cast<uint32_t>(rate));
    PutU32(out, static_cast<uint32_t>(rate) * 2);    // bytes per second
    PutU16(out, 2);                                  // block align
    PutU16(out, 16);                                 // bits per sample
    PutTag(out, "data");
    PutU32(out, dataBytes);
    // The unsigned cast keeps the two's complement bits, so -1 is stored as FF FF.
    for (float s : samples) PutU16(out, static_cast<uint16_t>(ToPcm16(s)));

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closed whether or not the write succeeded, so the handle is not leaked; fclose also flushes
    // and can be the first to report a full disk.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "cannot write " + path;
        std::remove(path.c_str()); // no half-written file left to be mistaken for a sound
        return false;
    }
    return true;
}

} // namespace assetgen
