// The effects layer on OpenAL Soft's loopback device: what the mixer actually puts out.
#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "audio_fixture.h"
#include "config/config.h"
#include "platform/msgbox.h"
#include "platform/progress.h"
#include "platform/sound_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace audiotest;
using ::testing::HasSubstr;

namespace {

struct TMessage {
    std::string caption, text;
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundUseLoopback(Rate);
        SetMessageHandler([this](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            messages.push_back({caption, text});
            return TMsgResult::Ok;
        });
        SetProgressHandler([this] { ++steps; });
    }
    void TearDown() override
    {
        ShutdownSound();
        Config = nullptr;
        SetMessageHandler(nullptr);
        SetProgressHandler(nullptr);
        SetSampleObserver(nullptr);
    }
    void Start()
    {
        ASSERT_TRUE(InitSound()) << (messages.empty() ? "" : messages.back().text);
        SetListener(400, 240);
    }
    int BusyVoices() const
    {
        int busy = 0;
        for (int v = 0; v < SoundVoiceCount; ++v)
            busy += SoundVoiceBusy(v) ? 1 : 0;
        return busy;
    }

    TDataFolder folder;
    std::vector<TMessage> messages;
    int steps = 0;
};

// A 441 Hz sine at half scale, mixed at 250/255 by default. OpenAL Soft ramps a new voice's
// gain in over its first samples: measurements start after that.
constexpr size_t Settled = 2048;

TEST_F(SoundTest, StartUpLoadsEveryEffectAdvancingTheSplashAndCreatesThePlayer)
{
    Start();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(steps, 34);
    ASSERT_EQ(Sounds.size(), 34u);
    for (size_t id = 0; id < Sounds.size(); ++id) {
        EXPECT_NE(Sounds[id].Sample, 0) << id;
        EXPECT_EQ(Sounds[id].Looped, id == 33) << id;
        EXPECT_EQ(Sounds[id].Rate, Rate);
    }
    ASSERT_NE(OggPlayer, nullptr);
    EXPECT_EQ(OggPlayer->Volume, 250); // the music default of 25 x 10
}

TEST_F(SoundTest, PlacedSoundsPanAndFadeWithDistanceFromTheListener)
{
    Start(); // listener at (400, 240)
    auto play = [](double x, double y) {
        PlaySample(SndHop, true, 0, x, y, 0);
        TStereo out = Render(8192);
        StopSample(SndHop);
        return out;
    };
    const TStereo centre = play(400, 240);
    EXPECT_GT(centre.Rms(-1, Settled), 0.1);
    EXPECT_NEAR(centre.Rms(0, Settled) / centre.Rms(1, Settled), 1.0, 0.02);

    struct Case {
        double dx;    // from the listener along x, negative = left of it on the screen
        double level; // relative to the same side within the minimum distance
    };
    // Inverse distance clamped to 100..3000: distance 200 gives half, 1000 a tenth, and
    // beyond 3000 the fall-off stops at a thirtieth.
    const Case cases[] = {{-200, 0.5}, {200, 0.5}, {-1000, 0.1}, {1000, 0.1}, {3000, 1.0 / 30}, {6000, 1.0 / 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        const TStereo out = play(400 + c.dx, 240);
        const TStereo nearby = play(400 + (c.dx < 0 ? -50 : 50), 240);
        const int nearSide = c.dx < 0 ? 0 : 1;
        EXPECT_GT(out.Rms(nearSide, Settled), 4 * out.Rms(1 - nearSide, Settled));
        EXPECT_NEAR(out.Rms(-1, Settled) / nearby.Rms(-1, Settled), c.level, 0.02 * c.level);
    }
}

TEST_F(SoundTest, UnplacedSoundsPlayAtTheListenerWhereverItIs)
{
    Start();
    PlaySample(9, false, 0, 0, 0, 0);
    const double nearLevel = Render(8192).Rms(-1, Settled);
    StopSample(9);
    SetListener(9000, -5000); // far from anything; an unplaced sound follows
    PlaySample(9, false, 0, 100, 100, 0); // the ambience's point is stored, not applied
    TStereo out = Render(8192);
    EXPECT_NEAR(out.Rms(-1, Settled) / nearLevel, 1.0, 0.01);
    EXPECT_NEAR(out.Rms(0, Settled) / out.Rms(1, Settled), 1.0, 0.02);
    EXPECT_FLOAT_EQ(Sounds[9].Position[0], 100);
}

TEST_F(SoundTest, EffectVolumeIsAMasterGainOnTheScaleOf255)
{
    Start();
    TConfig settings("Quonbrel.cfg", folder.Dir() + "/");
    Config = &settings;
    SetEffectVolume(255);
    PlaySample(0, false, 0, 0, 0, 0);
    const double full = Render(8192).Rms(-1, Settled);
    StopSample(0);
    ASSERT_GT(full, 0.1);
    for (int setting : {25, 13, 0}) {
        SCOPED_TRACE(setting);
        settings.SetInteger("Sound", "SoundVolume", setting);
        ApplyVolumes();
        PlaySample(0, false, 0, 0, 0, 0);
        const TStereo out = Render(8192);
        StopSample(0);
        if (setting == 0)
            EXPECT_EQ(out.Peak(), 0.0);
        else
            EXPECT_NEAR(out.Rms(-1, Settled) / full, setting * 10 / 255.0, 0.002);
    }
    // Turning the volume down reaches a sound that is already playing, and leaves the music alone.
    settings.SetInteger("Sound", "SoundVolume", 25);
    settings.SetInteger("Sound", "MusicVolume", 7);
    ApplyVolumes();
    PlaySample(23, false, 0, 0, 0, 0);
    EXPECT_GT(Render(4096).Rms(-1, Settled), 0.1);
    settings.SetInteger("Sound", "SoundVolume", 0);
    ApplyVolumes();
    EXPECT_EQ(Render(4096).Peak(Settled), 0.0);
    EXPECT_EQ(OggPlayer->Volume, 70);
}

TEST_F(SoundTest, TheRainLoopStartsOnceKeepsLoopingAndRestartsAfterStop)
{
    Start();
    PlaySample(SndHop, false, 0, 0, 0, 0);
    const double single = Render(4096).Rms(-1, Settled);
    StopSample(SndHop);
    PlaySample(SndRain, false, 0, 0, 0, 0);
    const int32_t channel = Sounds[SndRain].Channel;
    PlaySample(SndRain, false, 0, 0, 0, 0);
    EXPECT_EQ(Sounds[SndRain].Channel, channel);
    EXPECT_TRUE(Sounds[SndRain].Active);
    EXPECT_EQ(BusyVoices(), 1);
    // One voice at one level, still going well past the one-second file.
    const TStereo out = Render(Rate * 2);
    EXPECT_NEAR(out.Rms(-1, Settled) / single, 1.0, 0.01);
    EXPECT_NEAR(out.Rms(-1, Rate + Settled, 2 * Rate) / out.Rms(-1, Settled, Rate), 1.0, 0.01);

    StopSample(SndRain);
    EXPECT_FALSE(Sounds[SndRain].Active);
    EXPECT_EQ(Render(4096).Peak(256), 0.0);
    PlaySample(SndRain, false, 0, 0, 0, 0);
    EXPECT_TRUE(Sounds[SndRain].Active);
    EXPECT_GT(Render(4096).Rms(-1, Settled), 0.1);
}

TEST_F(SoundTest, OneShotsOverlapEachOnItsOwnVoice)
{
    Start();
    PlaySample(0, false, 0, 0, 0, 0);
    const double single = Render(4096).Rms(-1, Settled);
    StopSample(0);
    Render(1024);
    PlaySample(0, false, 0, 0, 0, 0);
    PlaySample(0, false, 0, 0, 0, 0);
    EXPECT_EQ(BusyVoices(), 2);
    // Two copies started together add up in phase: twice the level.
    EXPECT_NEAR(Render(4096).Rms(-1, Settled) / single, 2.0, 0.02);
    // A one-shot ends by itself.
    Render(Rate);
    EXPECT_EQ(BusyVoices(), 0);
}

TEST_F(SoundTest, FrequencySetsThePitchAgainstTheSamplesOwnRate)
{
    Start();
    struct Case {
        int frequency;
        double hz;
    };
    // The file is 441 Hz recorded at 44100: 40100 Hz plays it at 401 Hz, 48099 at 481 Hz.
    const Case cases[] = {{0, 441}, {44100, 441}, {40100, 401}, {48099, 481.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        PlaySample(9, false, c.frequency, 0, 0, 0);
        const TStereo out = Render(Rate / 2 + Settled);
        StopSample(9);
        const double hz = out.Crossings(Settled, Settled + Rate / 2) * 2.0;
        EXPECT_NEAR(hz, c.hz, 3);
    }
}

TEST_F(SoundTest, AStereo8BitEffectPlaysAsOneVoiceAtItsOwnRate)
{
    // 441 Hz recorded at 22050 Hz, the same on both channels, 8-bit unsigned.
    const std::vector<int16_t> tone = Sine(441, 1.0, 0.5, 22050);
    std::vector<uint8_t> bytes;
    for (int16_t v : tone) {
        const uint8_t u = static_cast<uint8_t>((v >> 8) + 128);
        bytes.push_back(u);
        bytes.push_back(u);
    }
    WriteFile(folder.Data("ptak1.wav"), WavBytes(bytes, 22050, 2, 8));
    Start();
    EXPECT_EQ(Sounds[9].Rate, 22050);
    // Its own rate gives the tone as recorded; 44100 Hz plays it an octave up.
    for (const auto& [frequency, hz] : {std::pair{0, 441.0}, std::pair{44100, 882.0}}) {
        SCOPED_TRACE(frequency);
        PlaySample(9, false, frequency, 0, 0, 0);
        const TStereo out = Render(Rate / 4 + Settled);
        StopSample(9);
        EXPECT_NEAR(out.Crossings(Settled, Settled + Rate / 4) * 4.0, hz, 8);
        EXPECT_GT(out.Rms(-1, Settled, Settled + Rate / 4), 0.1);
    }
}

TEST_F(SoundTest, WhenAllVoicesAreBusyTheOldestOneShotIsTaken)
{
    Start();
    PlaySample(SndRain, false, 0, 0, 0, 0); // a loop keeps its voice throughout
    std::vector<int32_t> channels;
    for (int i = 0; i < SoundVoiceCount - 1; ++i) {
        PlaySample(SndWind, false, 0, 0, 0, 0); // three seconds: all still busy
        channels.push_back(Sounds[SndWind].Channel);
    }
    EXPECT_EQ(BusyVoices(), SoundVoiceCount);
    const int oldestVoice = VoiceOfChannel(channels[0]);
    PlaySample(SndHop, false, 0, 0, 0, 0);
    EXPECT_EQ(VoiceOfChannel(Sounds[SndHop].Channel), oldestVoice);
    EXPECT_EQ(VoiceOfChannel(channels[0]), -1);
    const int secondVoice = VoiceOfChannel(channels[1]);
    ASSERT_GE(secondVoice, 0);
    PlaySample(SndHop, false, 0, 0, 0, 0);
    EXPECT_EQ(VoiceOfChannel(Sounds[SndHop].Channel), secondVoice); // the next oldest goes next
    EXPECT_EQ(VoiceOfChannel(channels[1]), -1);
    EXPECT_NE(VoiceOfChannel(Sounds[SndRain].Channel), -1);
    EXPECT_TRUE(SoundVoiceBusy(VoiceOfChannel(Sounds[SndRain].Channel)));
    // Stopping a sound through a handle whose voice was taken leaves the new owner alone.
    Sounds[SndWind].Channel = channels[0];
    StopSample(SndWind);
    EXPECT_TRUE(SoundVoiceBusy(oldestVoice));
}

TEST_F(SoundTest, CallsAreReportedAndHarmlessBeforeStartUp)
{
    std::vector<std::tuple<int, bool, int>> calls;
    SetSampleObserver([&](int id, bool positioned, int frequency, double, double, double) {
        calls.emplace_back(id, positioned, frequency);
    });
    PlaySample(2, true, 0, 10, 20, 0);
    PlaySample(40, false, 41000, 0, 0, 0);
    StopSample(33);
    SetListener(1, 2);
    ApplyVolumes();
    EXPECT_EQ(calls, (std::vector<std::tuple<int, bool, int>>{{2, true, 0}, {40, false, 41000}, {33, false, -1}}));
    EXPECT_TRUE(Sounds.empty());
}

struct TBadFile {
    const char* file;
    std::vector<uint8_t> bytes; // empty: the file is missing
    const char* reason;
};

TEST_F(SoundTest, AnUnreadableEffectFileStopsTheStartUpWithItsMessage)
{
    const std::vector<TBadFile> cases = {
        {"splash.wav", {}, "cannot open data/splash.wav: No such file or directory"},
        {"mlask2.wav", WavBytes(std::vector<uint8_t>(400), Rate, 2, 16, 0x55), "MPEG formats not supported"},
        {"deszcz.wav", {'R', 'I', 'F', 'F', 0, 0}, "RIFF"},
    };
    for (const TBadFile& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.Data(c.file);
        const auto saved = std::filesystem::temp_directory_path() / "qb-audio-saved.wav";
        std::filesystem::copy_file(path, saved, std::filesystem::copy_options::overwrite_existing);
        if (c.bytes.empty())
            std::filesystem::remove(path);
        else
            WriteFile(path, c.bytes);
        messages.clear();
        steps = 0;
        EXPECT_FALSE(InitSound());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Error");
        EXPECT_EQ(messages[0].text.rfind(std::string("Error reading sound file ") + c.file + "\r\n", 0), 0u)
            << messages[0].text;
        EXPECT_THAT(messages[0].text, HasSubstr(c.reason));
        int id = 0;
        while (std::string(EffectFiles[id]) != c.file)
            ++id;
        EXPECT_EQ(steps, id); // no later sample is loaded
        EXPECT_FALSE(SoundDeviceIsOpen());
        std::filesystem::copy_file(saved, path, std::filesystem::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(InitSound());
}

// OpenAL Soft reads its driver list once per process, so the failing device is tried in a
// fresh child process.
TEST(SoundDeviceTest, ADeviceThatWontOpenGivesTheSoundcardMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            SoundUseLoopback(0);
            std::string shown;
            SetMessageHandler([&](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
                shown = caption + "|" + text;
                return TMsgResult::Ok;
            });
            const bool started = InitSound();
            std::fprintf(stderr, "[%s] started=%d\n", shown.c_str(), started ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "\\[Error\\|Error while inititalizing soundcard!\r\nno sound output device could be opened( \\(device \".+\"\\))?\\] started=0");
}

} // namespace
