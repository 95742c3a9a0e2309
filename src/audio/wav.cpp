/*
 * Reads 16-bit mono PCM sound files into a sample rate and a list of samples. ReadWav loads the
 * whole file into memory and hands the bytes to ParseWav, which walks the chunks once and only
 * notes where the first format chunk and the first data chunk lie. The checks come after that
 * walk, so the two chunks may stand in either order. The output is filled last, so a failure
 * leaves it as it was and puts the reason in the error string.
 */
#include "audio/wav.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {
// The top byte is widened before the shift because a byte promotes to a signed int, where 0x80 <<
// 24 does not fit. Reading byte by byte also works at odd addresses.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t FormatPcm = 1;
constexpr uint16_t FormatExtensible = 0xFFFE;
} // namespace

bool ParseWav(const uint8_t* data, size_t size, TWavSound& out, std::string& error)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "Not a RIFF/WAVE file";
        return false;
    }
    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* pcm = nullptr;
    size_t pcmSize = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        size_t chunkSize = Le32(chunk + 4);
        size_t body = pos + 8;
        // Compared by subtraction: body is at most size here, while body + chunkSize could wrap
        // where size_t has 32 bits.
        if (chunkSize > size - body) {
            error = "Truncated file: a chunk runs past its end";
            return false;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = data + body;
            fmtSize = chunkSize;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !pcm) {
            pcm = data + body;
            pcmSize = chunkSize;
        }
        // A 5-byte chunk with its body at 20 puts the next header at 26. If the last chunk lacks
        // its pad byte, pos ends at size + 1 and the loop simply stops.
        pos = body + chunkSize + (chunkSize & 1); // chunks are padded to even sizes
    }
    if (!fmt || fmtSize < 16) {
        error = "No format chunk";
        return false;
    }
    uint16_t tag = Le16(fmt);
    // The extensible header carries the real format in the first two bytes of its sub-format.
    if (tag == FormatExtensible && fmtSize >= 26)
        tag = Le16(fmt + 24);
    const uint16_t channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    const uint16_t bits = Le16(fmt + 14);
    if (tag != FormatPcm) {
        error = "Unsupported format " + std::to_string(tag) + ": only PCM is read";
        return false;
    }
    if (channels != 1) {
        error = "Unsupported channel count " + std::to_string(channels) + ": only mono is read";
        return false;
    }
    if (bits != 16) {
        error = "Unsupported sample size of " + std::to_string(bits) + " bits: only 16-bit is read";
        return false;
    }
    if (rate == 0 || rate > 384000) {
        error = "Unsupported sample rate " + std::to_string(rate);
        return false;
    }
    if (!pcm) {
        error = "No data chunk";
        return false;
    }
    // An odd last byte is dropped: 7 bytes give 3 samples.
    const size_t count = pcmSize / 2;
    if (count == 0) {
        error = "The data chunk holds no samples";
        return false;
    }
    out.Rate = static_cast<int>(rate);
    out.Samples.resize(count);
    for (size_t i = 0; i < count; ++i)
        out.Samples[i] = static_cast<int16_t>(Le16(pcm + 2 * i));
    return true;
}

bool ReadWav(const std::string& path, TWavSound& out, std::string& error)
{
    // Cleared first so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno == ENOENT ? "File not found" : std::string("Cannot open the file: ") + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "Cannot read the file";
        return false;
    }
    return ParseWav(bytes.data(), bytes.size(), out, error);
}

std::string LocalDataPath(const std::string& name)
{
    std::string path = name;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    // The Windows folder name "Data" is the build's "data" on a case-sensitive file system.
    if (path.compare(0, 5, "Data/") == 0)
        path[0] = 'd';
    return path;
}
