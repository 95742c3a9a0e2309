// Small sound files made in the test, OpenAL Soft's loopback device, and measurements of what
// it mixes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

constexpr int Rate = 44100;

std::vector<int16_t> Sine(double hz, double seconds, double amplitude, int rate = Rate);
// A RIFF/WAVE file of the given layout around raw little-endian sample bytes.
std::vector<uint8_t> WavBytes(const std::vector<uint8_t>& sampleBytes, int rate, int channels, int bits,
                              int formatTag = 1);
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int rate = Rate);
// Ogg Vorbis through libvorbisenc; `samples` interleaved, -1..1.
std::vector<uint8_t> EncodeOgg(const std::vector<float>& samples, int channels, int rate = Rate);
std::vector<float> SineFloat(double hz, double seconds, double amplitude, int rate = Rate);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Interleaved stereo frames mixed by the loopback device.
struct TStereo {
    std::vector<float> frames;
    size_t Count() const { return frames.size() / 2; }
    float L(size_t i) const { return frames[2 * i]; }
    float R(size_t i) const { return frames[2 * i + 1]; }
    // Root mean square of a channel (0 left, 1 right; -1 both) over frames [from, to).
    double Rms(int channel, size_t from = 0, size_t to = SIZE_MAX) const;
    double Peak(size_t from = 0, size_t to = SIZE_MAX) const;
    // Upward zero crossings of the left channel over frames [from, to).
    int Crossings(size_t from, size_t to) const;
};
TStereo Render(int frames);

// A temporary folder made current, holding data/ with the 34 effect files: each a sine of
// 441 Hz at half scale, one second long, except wiatr1.wav (id 23), three seconds.
class TDataFolder {
public:
    TDataFolder();
    ~TDataFolder();
    std::string Data(const std::string& file) const { return dir_ + "/data/" + file; }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
    std::string previous_;
};

extern const char* const EffectFiles[34];

} // namespace audiotest
