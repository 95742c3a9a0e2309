// Checks the generated sound effects and title tune the way the game and a listener meet them:
// format, length, level, clean starts and ends, seamless loops.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

namespace fs = std::filesystem;

const fs::path DataDir = QB_DATA_DIR;

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<float> samples; // 16-bit PCM as -1..1
};

uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A small RIFF reader: walks the chunks, takes "fmt " and "data", ignores the rest.
bool ReadWav(const fs::path& path, Wav& wav, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFmt = false, haveData = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = U32(&bytes[at + 4]);
        if (at + 8 + size > bytes.size()) {
            why = "chunk runs past the end of the file";
            return false;
        }
        const unsigned char* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            wav.format = U16(body);
            wav.channels = U16(body + 2);
            wav.rate = static_cast<int>(U32(body + 4));
            wav.bits = U16(body + 14);
            haveFmt = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            for (uint32_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<int16_t>(U16(body + i)) / 32768.0f);
            haveData = true;
        }
        at += 8 + size + (size & 1);
    }
    if (!haveFmt || !haveData) why = "missing fmt or data chunk";
    return haveFmt && haveData;
}

enum class Layer { Frog, Ambience, Rain };

struct Expected {
    const char* file;
    Layer layer;
    double minSeconds, maxSeconds;
};

// Every effect in id order with the length its use allows.
const Expected Effects[] = {
    {"hopgl.wav", Layer::Frog, 0.15, 0.3},       {"hop.wav", Layer::Frog, 0.05, 0.3},
    {"splash.wav", Layer::Frog, 0.4, 0.8},       {"mlask1.wav", Layer::Frog, 0.1, 0.25},
    {"mlask2.wav", Layer::Frog, 0.1, 0.25},      {"mlask3.wav", Layer::Frog, 0.1, 0.25},
    {"gulp1.wav", Layer::Frog, 0.2, 0.4},        {"burp1.wav", Layer::Frog, 0.4, 0.9},
    {"burp2.wav", Layer::Frog, 0.4, 0.9},        {"ptak1.wav", Layer::Ambience, 0.8, 3},
    {"ptak2.wav", Layer::Ambience, 0.8, 3},      {"ptak3.wav", Layer::Ambience, 0.8, 3},
    {"ptak4.wav", Layer::Ambience, 0.8, 3},      {"ptak5.wav", Layer::Ambience, 0.8, 3},
    {"ptak6.wav", Layer::Ambience, 0.8, 3},      {"ptak7.wav", Layer::Ambience, 0.8, 3},
    {"ptak8.wav", Layer::Ambience, 0.8, 3},      {"ptak9.wav", Layer::Ambience, 0.8, 3},
    {"ptak10.wav", Layer::Ambience, 0.8, 3},     {"ptak11.wav", Layer::Ambience, 0.8, 3},
    {"ptak12.wav", Layer::Ambience, 0.8, 3},     {"swierszcz1.wav", Layer::Ambience, 1.5, 4},
    {"swierszcz2.wav", Layer::Ambience, 1.5, 4}, {"wiatr1.wav", Layer::Ambience, 3, 6},
    {"wrona1.wav", Layer::Ambience, 0.5, 2},     {"wrona2.wav", Layer::Ambience, 0.5, 2},
    {"wrona3.wav", Layer::Ambience, 0.5, 2},     {"zaby1.wav", Layer::Ambience, 0.4, 2},
    {"zaby2.wav", Layer::Ambience, 0.4, 2},      {"zaby3.wav", Layer::Ambience, 0.4, 2},
    {"zaby4.wav", Layer::Ambience, 0.4, 2},      {"muchy1.wav", Layer::Ambience, 1, 3},
    {"muchy2.wav", Layer::Ambience, 1, 3},       {"deszcz.wav", Layer::Rain, 3, 8},
};

float PeakOf(const std::vector<float>& s)
{
    float p = 0;
    for (float v : s) p = std::max(p, std::fabs(v));
    return p;
}

// The level a listener hears: the RMS of the loudest 50 ms, whatever silence surrounds it,
// after a first-order high-pass at 300 Hz, since the ear makes less of low tones.
double HeardLevel(const std::vector<float>& s)
{
    const double a = std::exp(-2 * 3.14159265358979 * 300.0 / 44100.0);
    const size_t w = 2205;
    std::vector<double> y(s.size());
    double px = 0, py = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        py = a * (py + s[i] - px);
        px = s[i];
        y[i] = py;
    }
    double sum = 0, best = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        sum += y[i] * y[i];
        if (i >= w) sum -= y[i - w] * y[i - w];
        best = std::max(best, sum);
    }
    return std::sqrt(best / static_cast<double>(std::min(w, s.size())));
}

// RMS level of each 10 ms block (441 samples).
constexpr size_t LevelBlock = 441;
std::vector<double> BlockLevels(const std::vector<float>& s)
{
    std::vector<double> levels;
    for (size_t at = 0; at + LevelBlock <= s.size(); at += LevelBlock) {
        double sum = 0;
        for (size_t i = at; i < at + LevelBlock; ++i) sum += static_cast<double>(s[i]) * s[i];
        levels.push_back(std::sqrt(sum / LevelBlock));
    }
    return levels;
}

// Rough pitch of the loud parts: zero crossings per second in the 10 ms blocks that are at
// least a third as loud as the loudest one.
double BusyFrequency(const std::vector<float>& s)
{
    const size_t block = LevelBlock;
    const std::vector<double> levels = BlockLevels(s);
    const double gate = *std::max_element(levels.begin(), levels.end()) / 3;
    size_t crossings = 0, loudBlocks = 0;
    for (size_t k = 0; k < levels.size(); ++k) {
        if (levels[k] < gate) continue;
        ++loudBlocks;
        for (size_t i = k * block + 1; i < (k + 1) * block; ++i)
            if ((s[i] >= 0) != (s[i - 1] >= 0)) ++crossings;
    }
    return loudBlocks ? 0.5 * crossings * 44100.0 / static_cast<double>(loudBlocks * block) : 0;
}

class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(DataDir)) GTEST_SKIP() << "no data folder yet at " << DataDir;
    }
    static const std::map<std::string, Wav>& All()
    {
        static std::map<std::string, Wav> files = [] {
            std::map<std::string, Wav> loaded;
            for (const Expected& e : Effects) {
                Wav wav;
                std::string why;
                if (ReadWav(DataDir / e.file, wav, why)) loaded[e.file] = std::move(wav);
            }
            return loaded;
        }();
        return files;
    }
    static const Wav& Get(const char* file)
    {
        static const Wav empty;
        const auto it = All().find(file);
        return it == All().end() ? empty : it->second;
    }
};

TEST_F(SoundFiles, EveryEffectIsMono16Bit44100WithinItsLength)
{
    for (const Expected& e : Effects) {
        SCOPED_TRACE(e.file);
        Wav wav;
        std::string why;
        ASSERT_TRUE(ReadWav(DataDir / e.file, wav, why)) << why;
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, 44100);
        const double seconds = static_cast<double>(wav.samples.size()) / 44100.0;
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);
    }
    EXPECT_TRUE(fs::is_regular_file(DataDir / "muzyka1.ogg"));
}

TEST_F(SoundFiles, NoTwoEffectsAreTheSame)
{
    // Twelve birds, three smacks, four croaks...: a copied entry would play one sound twice.
    for (size_t a = 0; a < std::size(Effects); ++a)
        for (size_t b = a + 1; b < std::size(Effects); ++b)
            EXPECT_NE(Get(Effects[a].file).samples, Get(Effects[b].file).samples)
                << Effects[a].file << " and " << Effects[b].file;
}

TEST_F(SoundFiles, LevelsSitInTheirLayerWithoutClipping)
{
    struct Band { double low, high, floorPeak; };
    const std::map<Layer, Band> bands = {
        {Layer::Frog, {0.15, 0.45, 0.3}},
        {Layer::Ambience, {0.05, 0.16, 0.08}},
        {Layer::Rain, {0.02, 0.08, 0.05}},
    };
    std::map<Layer, double> quietest, loudest;
    for (const Expected& e : Effects) {
        SCOPED_TRACE(e.file);
        const std::vector<float>& s = Get(e.file).samples;
        ASSERT_FALSE(s.empty());
        const Band& band = bands.at(e.layer);
        const float peak = PeakOf(s);
        EXPECT_LT(peak, 0.95f) << "too close to full scale";
        EXPECT_GT(peak, band.floorPeak) << "too quiet to be heard";
        const double level = HeardLevel(s);
        EXPECT_GE(level, band.low);
        EXPECT_LE(level, band.high);
        quietest[e.layer] = quietest.count(e.layer) ? std::min(quietest[e.layer], level) : level;
        loudest[e.layer] = std::max(loudest[e.layer], level);
    }
    // The frog's own sounds stand above any ambience, and the rain stays under both.
    EXPECT_GT(quietest[Layer::Frog], loudest[Layer::Ambience]);
    EXPECT_GT(quietest[Layer::Ambience], loudest[Layer::Rain]);
}

TEST_F(SoundFiles, EffectsStartAndEndSilently)
{
    for (const Expected& e : Effects) {
        if (e.layer == Layer::Rain) continue; // a loop: its seam is checked below
        SCOPED_TRACE(e.file);
        const std::vector<float>& s = Get(e.file).samples;
        ASSERT_GT(s.size(), 2u);
        EXPECT_LT(std::fabs(s.front()), 0.002f);
        EXPECT_LT(std::fabs(s.back()), 0.002f);
    }
}

TEST_F(SoundFiles, RainLoopRunsFromItsEndIntoItsStart)
{
    const std::vector<float>& s = Get("deszcz.wav").samples;
    ASSERT_GT(s.size(), 1000u);
    // The step across the seam is no bigger than the steps the rain makes anyway.
    std::vector<float> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const float typical = steps[steps.size() / 2];
    EXPECT_LE(std::fabs(s.front() - s.back()), typical * 2);
    EXPECT_LT(std::fabs(s.front()), 0.01f);
    // And no fade dips the level at either end: the first and last tenth of a second are as
    // loud as the whole.
    const auto rms = [&](size_t from, size_t count) {
        double sum = 0;
        for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / count);
    };
    const double whole = rms(0, s.size());
    EXPECT_GT(rms(0, 4410), whole * 0.7);
    EXPECT_GT(rms(s.size() - 4410, 4410), whole * 0.7);
}

TEST_F(SoundFiles, EachKindSoundsInItsOwnRegister)
{
    // Crickets and small birds sing high; a bullfrog, a dove and a fly's buzz sit low.
    const struct { const char* file; double low, high; } registers[] = {
        {"swierszcz1.wav", 3500, 8000}, {"swierszcz2.wav", 3000, 9000}, {"ptak1.wav", 2500, 7000},
        {"ptak5.wav", 2500, 6000},      {"ptak8.wav", 2500, 7000},      {"ptak2.wav", 300, 1200},
        {"ptak10.wav", 300, 1200},      {"zaby2.wav", 60, 900},         {"muchy1.wav", 100, 900},
        {"burp1.wav", 60, 1500},
    };
    for (const auto& r : registers) {
        SCOPED_TRACE(r.file);
        const double f = BusyFrequency(Get(r.file).samples);
        EXPECT_GE(f, r.low);
        EXPECT_LE(f, r.high);
    }
}

// Separate bursts of sound: runs of 10 ms blocks above a tenth of the loudest block's level,
// parted by at least 20 ms below it.
int CountBursts(const std::vector<float>& s)
{
    const std::vector<double> levels = BlockLevels(s);
    const double gate = *std::max_element(levels.begin(), levels.end()) / 10;
    int bursts = 0, quietBlocks = 2;
    for (double level : levels) {
        if (level >= gate) {
            if (quietBlocks >= 2) ++bursts;
            quietBlocks = 0;
        } else {
            ++quietBlocks;
        }
    }
    return bursts;
}

TEST_F(SoundFiles, CallsHaveTheirNumberOfNotes)
{
    const struct { const char* file; int bursts; } calls[] = {
        {"wrona1.wav", 1}, {"wrona2.wav", 2}, {"wrona3.wav", 3},     // one to three caws
        {"mlask1.wav", 1}, {"mlask2.wav", 2}, {"mlask3.wav", 3},     // smacks differ in their pops
        {"ptak2.wav", 4},  {"swierszcz1.wav", 6}, {"zaby3.wav", 5},  // cu-ckoo twice, chirps, "krek"s
        {"hopgl.wav", 1},  {"splash.wav", 1},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(CountBursts(Get(c.file).samples), c.bursts);
    }
}

TEST_F(SoundFiles, SmallHopIsShorterAndSofterThanTheBigJump)
{
    const std::vector<float>& hop = Get("hop.wav").samples;
    const std::vector<float>& big = Get("hopgl.wav").samples;
    ASSERT_FALSE(hop.empty());
    ASSERT_FALSE(big.empty());
    EXPECT_LT(hop.size(), big.size());
    EXPECT_LT(HeardLevel(hop), HeardLevel(big) * 0.9);
}

// The title tune, decoded as the game's music player will decode it.
struct Tune {
    int channels = 0;
    long rate = 0;
    std::vector<std::vector<float>> frames; // frames[i][channel]
};

bool DecodeTune(const fs::path& path, Tune& tune)
{
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return false;
    const vorbis_info* info = ov_info(&vf, -1);
    tune.channels = info->channels;
    tune.rate = info->rate;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&vf);
            return false;
        }
        if (n == 0) break;
        for (long i = 0; i < n; ++i) {
            std::vector<float> frame(static_cast<size_t>(tune.channels));
            for (int c = 0; c < tune.channels; ++c) frame[static_cast<size_t>(c)] = pcm[c][i];
            tune.frames.push_back(std::move(frame));
        }
    }
    ov_clear(&vf);
    return true;
}

TEST_F(SoundFiles, TitleTuneLastsAMinuteOrTwoAndLoopsWithoutASeam)
{
    Tune tune;
    ASSERT_TRUE(DecodeTune(DataDir / "muzyka1.ogg", tune));
    EXPECT_EQ(tune.rate, 44100);
    ASSERT_TRUE(tune.channels == 1 || tune.channels == 2);
    const double seconds = static_cast<double>(tune.frames.size()) / 44100.0;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);

    double sum = 0;
    float peak = 0;
    for (const auto& f : tune.frames)
        for (float v : f) {
            sum += static_cast<double>(v) * v;
            peak = std::max(peak, std::fabs(v));
        }
    const double rms = std::sqrt(sum / (tune.frames.size() * static_cast<size_t>(tune.channels)));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(rms, 0.05) << "the tune is barely audible";

    // The loop turns over near silence, and the end runs straight into the start.
    for (int c = 0; c < tune.channels; ++c) {
        SCOPED_TRACE(c);
        const float first = tune.frames.front()[static_cast<size_t>(c)];
        const float last = tune.frames.back()[static_cast<size_t>(c)];
        EXPECT_LT(std::fabs(first), 0.03f);
        EXPECT_LT(std::fabs(last), 0.03f);
        EXPECT_LT(std::fabs(first - last), 0.03f);
    }
    // No silent gap at the seam: the music is still playing in the last and first half second.
    const auto levelOf = [&](size_t from) {
        double s = 0;
        for (size_t i = from; i < from + 22050; ++i) s += static_cast<double>(tune.frames[i][0]) * tune.frames[i][0];
        return std::sqrt(s / 22050);
    };
    EXPECT_GT(levelOf(0), rms * 0.2);
    EXPECT_GT(levelOf(tune.frames.size() - 22050), rms * 0.2);
}

} // namespace
