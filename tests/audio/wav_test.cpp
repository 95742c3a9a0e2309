/*
 * Feeds the strict WAV parser files built in memory: mono 16-bit PCM must come back sample for
 * sample, and each refused input must leave an error that names its cause. WavBytes supplies the
 * bytes, which some tests then cut or extend by hand. The last two tests cover a missing path and
 * the rewriting of Windows-style data paths.
 */
#include "audio/wav.h"
#include "audio_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace audiotest;
using ::testing::HasSubstr;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

TEST(WavTest, ReadsMono16BitPcmAndSkipsOtherChunks)
{
    std::vector<uint8_t> file = WavBytes(std::vector<int16_t>{0, 1000, -32768, 32767, -1}, 22050);
    // A LIST chunk of odd size (with its pad byte) in front of the data must be stepped over.
    const std::vector<uint8_t> list = Bytes({'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    // Offset 36 is 12 bytes of RIFF header plus 24 of format chunk, so the list lands right before
    // the data chunk.
    file.insert(file.begin() + 36, list.begin(), list.end());
    TWavSound wav;
    std::string error;
    ASSERT_TRUE(ParseWav(file.data(), file.size(), wav, error)) << error;
    EXPECT_EQ(wav.Rate, 22050);
    EXPECT_EQ(wav.Samples, (std::vector<int16_t>{0, 1000, -32768, 32767, -1}));
}

TEST(WavTest, RefusesAnythingElseWithAReason)
{
    const std::vector<uint8_t> pcm4 = Bytes({1, 0, 2, 0, 3, 0, 4, 0});
    std::vector<uint8_t> cutShort = WavBytes(pcm4, 44100, 1, 16);
    // Five of the eight data bytes remain while the chunk still claims eight.
    cutShort.resize(cutShort.size() - 3);
    std::vector<uint8_t> noData = WavBytes(pcm4, 44100, 1, 16);
    noData.resize(36);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The reasons are matched as substrings. The last case lacks a format chunk and also has zero
    // data bytes, so it fixes which of the two is reported.
    const Case cases[] = {
        {"empty", {}, "Not a RIFF/WAVE file"},
        {"another RIFF", Bytes({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}), "Not a RIFF/WAVE file"},
        {"stereo", WavBytes(pcm4, 44100, 2, 16), "only mono"},
        {"8-bit", WavBytes(pcm4, 44100, 1, 8), "only 16-bit"},
        {"float", WavBytes(pcm4, 44100, 1, 32, 3), "only PCM"},
        {"ADPCM", WavBytes(pcm4, 44100, 1, 16, 2), "only PCM"},
        {"rate 0", WavBytes(pcm4, 0, 1, 16), "sample rate"},
        {"truncated data", cutShort, "Truncated"},
        {"no data chunk", noData, "No data chunk"},
        {"no samples", WavBytes(std::vector<uint8_t>{}, 44100, 1, 16), "no samples"},
        {"no format chunk", Bytes({'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0}),
         "No format chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWavSound wav;
        std::string error;
        EXPECT_FALSE(ParseWav(c.bytes.data(), c.bytes.size(), wav, error));
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
}

TEST(WavTest, AMissingFileSaysSo)
{
    TWavSound wav;
    std::string error;
    EXPECT_FALSE(ReadWav("/nonexistent/folder/hop.wav", wav, error));
    EXPECT_EQ(error, "File not found");
}

TEST(WavTest, WindowsDataPathsBecomeLocalOnes)
{
    // A leading Data folder becomes lower case and backslashes turn round, while the absolute path
    // below keeps its capital D.
    EXPECT_EQ(LocalDataPath("Data\\hop.wav"), "data/hop.wav");
    EXPECT_EQ(LocalDataPath("data\\muzyka1.ogg"), "data/muzyka1.ogg");
    EXPECT_EQ(LocalDataPath("/tmp/x/Data/a.ogg"), "/tmp/x/Data/a.ogg");
}

} // namespace
