#include "platform/wav_loader.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {
std::string SdlReason(const char* fallback)
{
    const char* reason = SDL_GetError();
    return reason != nullptr && *reason != '\0' ? std::string(reason) : std::string(fallback);
}

// Takes the stream (SDL closes it in every case). SDL's error was cleared before it was opened.
bool DecodeStream(SDL_RWops* rw, TMonoSound& out, std::string& error)
{
    out = {};
    if (!rw) {
        error = SdlReason("Cannot open the file");
        return false;
    }
    // SDL allocates each chunk at the length its header declares before reading it: a damaged
    // header could ask for gigabytes. A chunk that runs past the end of the file is refused here.
    // Only the chunks inside the RIFF header's own length belong to the sound (a zero length, as
    // some writers leave it, means the whole file); SDL is handed exactly those bytes, so that it
    // reads no chunk this walk has not checked, and the bytes after them are ignored.
    const Sint64 size = SDL_RWsize(rw);
    if (size < 0 || size > static_cast<Sint64>(std::numeric_limits<int>::max())) {
        SDL_RWclose(rw);
        error = size < 0 ? SdlReason("Cannot read the file") : "The file is too large";
        return false;
    }
    Sint64 end = size;
    // SDL also reads a file that begins with "WAVE", without the RIFF header: its chunks start
    // at byte 4 instead of 12.
    Sint64 first = 12;
    Uint8 riff[12] = {};
    const size_t opening = size > 0 ? SDL_RWread(rw, riff, 1, sizeof riff) : 0;
    if (opening >= 4 && std::memcmp(riff, "WAVE", 4) == 0) {
        first = 4;
    } else if (opening == sizeof riff) {
        const Sint64 declared = riff[4] | riff[5] << 8 | riff[6] << 16 | static_cast<Sint64>(riff[7]) << 24;
        if (declared > 0)
            end = std::min(size, 8 + declared);
    }
    for (Sint64 pos = first; pos + 8 <= end;) {
        Uint8 head[8];
        if (SDL_RWseek(rw, pos, RW_SEEK_SET) != pos || SDL_RWread(rw, head, 1, 8) != 8)
            break;
        const Sint64 length = head[4] | head[5] << 8 | head[6] << 16 | static_cast<Sint64>(head[7]) << 24;
        if (length > end - pos - 8) {
            SDL_RWclose(rw);
            error = "A chunk runs past the end of the file";
            return false;
        }
        pos += 8 + length + (length & 1);
    }
    std::vector<Uint8> bytes(static_cast<size_t>(end));
    const bool whole = SDL_RWseek(rw, 0, RW_SEEK_SET) == 0 &&
                       (bytes.empty() || SDL_RWread(rw, bytes.data(), 1, bytes.size()) == bytes.size());
    SDL_RWclose(rw);
    if (!whole) {
        error = SdlReason("Cannot read the file");
        return false;
    }
    rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SdlReason("Cannot read the file");
        return false;
    }
    SDL_AudioSpec format{};
    Uint8* raw = nullptr;
    Uint32 rawBytes = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &format, &raw, &rawBytes)) {
        error = SdlReason("Not a WAV file SDL can read");
        return false;
    }
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(raw, SDL_FreeWAV);
    if (format.freq <= 0 || format.channels == 0) {
        error = "Invalid sample rate or channel count";
        return false;
    }
    const int frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
    if (frameBytes <= 0 || rawBytes < static_cast<Uint32>(frameBytes)) {
        error = "The file holds no samples";
        return false;
    }
    rawBytes -= rawBytes % static_cast<Uint32>(frameBytes);
    if (rawBytes > static_cast<Uint32>(std::numeric_limits<int>::max())) {
        error = "The file is too large";
        return false;
    }
    // Same rate in and out: only the sample format changes and the channels are averaged.
    SDL_AudioStream* stream = SDL_NewAudioStream(format.format, format.channels, format.freq, AUDIO_S16SYS, 1, format.freq);
    if (!stream) {
        error = SdlReason("Cannot convert the samples");
        return false;
    }
    std::unique_ptr<SDL_AudioStream, void (*)(SDL_AudioStream*)> ownedStream(stream, SDL_FreeAudioStream);
    if (SDL_AudioStreamPut(stream, raw, static_cast<int>(rawBytes)) != 0 || SDL_AudioStreamFlush(stream) != 0) {
        error = SdlReason("Cannot convert the samples");
        return false;
    }
    const int available = SDL_AudioStreamAvailable(stream);
    out.Samples.resize(static_cast<size_t>(available) / sizeof(int16_t));
    const int got = out.Samples.empty() ? 0 : SDL_AudioStreamGet(stream, out.Samples.data(), available);
    if (got < 0) {
        error = SdlReason("Cannot convert the samples");
        out = {};
        return false;
    }
    out.Samples.resize(static_cast<size_t>(got) / sizeof(int16_t));
    if (out.Samples.empty()) {
        error = "The file holds no samples";
        return false;
    }
    out.Rate = format.freq;
    return true;
}
} // namespace

bool DecodeWav(const uint8_t* data, size_t size, TMonoSound& out, std::string& error)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        out = {};
        error = "The file is too large";
        return false;
    }
    if (size == 0) {
        out = {};
        error = "The file is empty";
        return false;
    }
    SDL_ClearError();
    return DecodeStream(SDL_RWFromConstMem(data, static_cast<int>(size)), out, error);
}

bool LoadWav(const std::string& path, TMonoSound& out, std::string& error)
{
    // Opened here, so that a missing file is told in our words, not in SDL's.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        out = {};
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    SDL_ClearError();
    return DecodeStream(SDL_RWFromFP(file, SDL_TRUE), out, error);
}
