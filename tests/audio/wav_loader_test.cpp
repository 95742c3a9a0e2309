// Sound files in the layouts recording programs write, made by sox at test time, through the
// loader: each comes out mono at its own rate with the sound it holds.
#include "audio/sounds.h"
#include "audio_fixture.h"
#include "platform/wav_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include "build_paths.h"

using namespace audiotest;

namespace {

namespace fs = std::filesystem;

class WavLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::path(QB_BINARY_DIR) / "wav_loader_test";
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Half a second of `tones` (one per channel, each at amplitude 0.5) written by sox with
    // the given output options; returns the file's path.
    std::string Sox(const std::string& name, const std::string& options, int rate, const std::string& tones)
    {
        const std::string path = (dir / name).string();
        const std::string command = "sox -D -n -r " + std::to_string(rate) + " " + options + " '" + path +
                                    "' synth 0.5 " + tones + " vol 0.5 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    fs::path dir;
};

double Rms(const std::vector<int16_t>& s)
{
    double sum = 0;
    for (int16_t v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size())) / 32768.0;
}

int UpwardCrossings(const std::vector<int16_t>& s)
{
    int count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        count += s[i - 1] < 0 && s[i] >= 0 ? 1 : 0;
    return count;
}

TEST_F(WavLoaderTest, EveryLayoutComesOutMonoAtItsOwnRate)
{
    struct Case {
        const char* name;
        const char* options;
        int rate;
        const char* tones;
        double rms;         // of the mono result, full scale 1
        size_t extraFrames; // ADPCM pads its last block
    };
    // One 441 Hz tone at half scale has an RMS of 0.354. The stereo files carry 441 Hz on the
    // left and 1323 Hz on the right: their mean has an RMS of 0.25 (the left alone would give
    // 0.354, the sum 0.5).
    const Case cases[] = {
        {"u8.wav", "-c 1 -b 8 -e unsigned-integer", 22050, "sine 441", 0.354, 0},
        {"s16.wav", "-c 1 -b 16 -e signed-integer", 44100, "sine 441", 0.354, 0},
        {"s16-stereo.wav", "-c 2 -b 16 -e signed-integer", 44100, "sine 441 sine 1323", 0.25, 0},
        {"u8-stereo.wav", "-c 2 -b 8 -e unsigned-integer", 11025, "sine 441 sine 1323", 0.25, 0},
        {"s24.wav", "-c 1 -b 24 -e signed-integer", 48000, "sine 441", 0.354, 0},
        {"s32.wav", "-c 1 -b 32 -e signed-integer", 32000, "sine 441", 0.354, 0},
        {"float.wav", "-c 1 -b 32 -e floating-point", 48000, "sine 441", 0.354, 0},
        {"float-stereo.wav", "-c 2 -b 32 -e floating-point", 44100, "sine 441 sine 1323", 0.25, 0},
        {"ima.wav", "-c 1 -e ima-adpcm", 22050, "sine 441", 0.354, 2048},
        {"ms.wav", "-c 1 -e ms-adpcm", 16000, "sine 441", 0.354, 2048},
        {"ms-stereo.wav", "-c 2 -e ms-adpcm", 22050, "sine 441 sine 1323", 0.25, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Sox(c.name, c.options, c.rate, c.tones);
        TMonoSound sound;
        std::string error;
        ASSERT_TRUE(LoadWav(path, sound, error)) << error;
        EXPECT_EQ(sound.Rate, c.rate);
        const size_t frames = static_cast<size_t>(c.rate / 2);
        EXPECT_GE(sound.Samples.size(), frames);
        EXPECT_LE(sound.Samples.size(), frames + c.extraFrames);
        // The padding of ADPCM's last block is silence: measure the half second only.
        const std::vector<int16_t> heard(sound.Samples.begin(), sound.Samples.begin() + static_cast<long>(frames));
        EXPECT_NEAR(Rms(heard), c.rms, 0.02);
        if (c.rms > 0.3) {
            EXPECT_NEAR(UpwardCrossings(heard) * 2, 441, 4);
        }
    }
}

TEST_F(WavLoaderTest, WhatSdlCannotReadFailsWithAReasonAndNoSamples)
{
    std::vector<uint8_t> garbage(3000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 7919 % 251);
    const std::vector<uint8_t> pcm(400, 0x40);
    std::vector<uint8_t> cutInHeader = WavBytes(pcm, Rate, 1, 16);
    cutInHeader.resize(30);
    // A RIFF length of 0 (read as "the whole file") and a data chunk that claims 4 GiB: nothing
    // may be allocated at the claimed length.
    std::vector<uint8_t> hugeData = WavBytes(pcm, Rate, 1, 16);
    for (int i = 4; i < 8; ++i)
        hugeData[i] = 0;
    for (int i = 40; i < 44; ++i)
        hugeData[i] = 0xFF;
    // Found by the fuzzer: no RIFF header (SDL reads such a file from its "WAVE", its chunks 8
    // bytes earlier than with the header), a format chunk and a data chunk that claims 4 GiB.
    std::vector<uint8_t> headlessHugeData = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,
                                             45, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0,
                                             'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF};
    headlessHugeData.resize(84, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"garbage", garbage},
        {"another RIFF", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"cut in its header", cutInHeader},
        {"MPEG layer 3 inside", WavBytes(pcm, Rate, 1, 16, 0x55)},
        {"rate 0", WavBytes(pcm, 0, 1, 16)},
        {"no samples", WavBytes(std::vector<uint8_t>{}, Rate, 1, 16)},
        {"a zero RIFF length and a 4 GiB data chunk", hugeData},
        {"no RIFF header and a 4 GiB data chunk", headlessHugeData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMonoSound sound;
        sound.Samples = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(DecodeWav(c.bytes.data(), c.bytes.size(), sound, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(sound.Samples.empty());
    }
    // Refused by the chunk walk, before SDL could allocate the chunk.
    TMonoSound sound;
    std::string error;
    for (const std::vector<uint8_t>* bytes : {&hugeData, &headlessHugeData}) {
        EXPECT_FALSE(DecodeWav(bytes->data(), bytes->size(), sound, error));
        EXPECT_EQ(error, "A chunk runs past the end of the file");
    }
    EXPECT_FALSE(LoadWav((dir / "missing.wav").string(), sound, error));
    EXPECT_THAT(error, ::testing::HasSubstr("missing.wav"));
}

// Bytes after the RIFF header's end belong to no chunk: even one that reads as a chunk of
// gigabytes leaves the sound as it is.
TEST_F(WavLoaderTest, TrailingBytesAfterTheSoundAreIgnored)
{
    std::vector<uint8_t> pcm(400);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<uint8_t>(i * 37);
    const std::vector<uint8_t> plain = WavBytes(pcm, Rate, 1, 16);
    std::vector<uint8_t> trailing = plain;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    TMonoSound want, got;
    std::string error;
    ASSERT_TRUE(DecodeWav(plain.data(), plain.size(), want, error)) << error;
    ASSERT_TRUE(DecodeWav(trailing.data(), trailing.size(), got, error)) << error;
    EXPECT_EQ(got.Samples, want.Samples);
    EXPECT_EQ(got.Rate, want.Rate);
}

TEST(DataPathTest, WindowsDataPathsBecomeLocalOnes)
{
    EXPECT_EQ(LocalDataPath("Data\\hop.wav"), "data/hop.wav");
    EXPECT_EQ(LocalDataPath("data\\muzyka1.ogg"), "data/muzyka1.ogg");
    EXPECT_EQ(LocalDataPath("/tmp/x/Data/a.ogg"), "/tmp/x/Data/a.ogg");
}

} // namespace
