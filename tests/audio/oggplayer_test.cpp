// The music player streaming real Ogg Vorbis files into OpenAL Soft's loopback device, one
// process tick (1/60 s of mixing) at a time.
#include "audio/oggplayer.h"
#include "audio_fixture.h"
#include "platform/sound_device.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace audiotest;

namespace {

constexpr int TickFrames = Rate / 60;

// Half a second of `firstHz` then half a second of `secondHz`, mono, half scale.
std::vector<uint8_t> TwoToneOgg(double firstHz, double secondHz, double seconds = 1.0)
{
    std::vector<float> pcm = SineFloat(firstHz, seconds / 2, 0.5);
    std::vector<float> second = SineFloat(secondHz, seconds / 2, 0.5);
    pcm.insert(pcm.end(), second.begin(), second.end());
    return EncodeOgg(pcm, 1);
}

// Byte offset of the first Ogg page that carries sound (a granule position above 0).
size_t FirstAudioPage(const std::vector<uint8_t>& ogg)
{
    for (size_t pos = 0; pos + 27 <= ogg.size();) {
        EXPECT_EQ(std::memcmp(&ogg[pos], "OggS", 4), 0);
        int64_t granule = 0;
        std::memcpy(&granule, &ogg[pos + 6], 8);
        if (granule > 0)
            return pos;
        size_t body = 0;
        const int segments = ogg[pos + 26];
        for (int i = 0; i < segments; ++i)
            body += ogg[pos + 27 + i];
        pos += 27 + segments + body;
    }
    return ogg.size();
}

class OggPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundUseLoopback(Rate);
        std::string error;
        ASSERT_TRUE(SoundOpenDevice(error)) << error;
        player = std::make_unique<TOggPlayer>();
    }
    void TearDown() override
    {
        player.reset();
        SoundCloseDevice();
    }
    // Mixes `ticks` process ticks, each followed by the player's Tick; keeps the sound and the
    // track heard at each tick.
    void RunTicks(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            TStereo part = Render(TickFrames);
            heard.frames.insert(heard.frames.end(), part.frames.begin(), part.frames.end());
            player->Tick();
            times.push_back(player->TimeMs());
            tracks.push_back(player->Playing ? player->Current : -1);
        }
    }
    // Frequency of the left channel over [from, from + length) seconds.
    double HzAt(double from, double length = 0.3) const
    {
        const size_t a = static_cast<size_t>(from * Rate), b = static_cast<size_t>((from + length) * Rate);
        return heard.Crossings(a, b) / length;
    }
    // The quietest 10 ms of [from, to) seconds: a gap in the music shows as 0.
    double QuietestAt(double from, double to) const
    {
        double quietest = 1e9;
        for (size_t a = static_cast<size_t>(from * Rate); a + 441 <= static_cast<size_t>(to * Rate); a += 441)
            quietest = std::min(quietest, heard.Rms(0, a, a + 441));
        return quietest;
    }
    // The longest run of near-silent frames in [from, to) seconds. A tone passes through zero
    // in a sample or two; a gap between two passes, however short, lasts far longer.
    int LongestSilence(double from, double to) const
    {
        int longest = 0, run = 0;
        for (size_t i = static_cast<size_t>(from * Rate); i < static_cast<size_t>(to * Rate) && i < heard.Count(); ++i) {
            run = std::fabs(heard.L(i)) < 0.01f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
    int Wraps() const
    {
        int wraps = 0;
        for (size_t i = 1; i < times.size(); ++i)
            wraps += times[i] < times[i - 1] ? 1 : 0;
        return wraps;
    }

    TDataFolder folder;
    std::unique_ptr<TOggPlayer> player;
    TStereo heard;
    std::vector<int64_t> times;
    std::vector<int> tracks;
};

TEST_F(OggPlayerTest, ASingleTrackRestartsFromItsBeginningWithoutAGap)
{
    // Not a whole number of ticks long, so the end falls inside a tick's mix.
    const double length = 1.01;
    WriteFile(folder.Data("loop.ogg"), TwoToneOgg(440, 880, length));
    player->Add("data\\loop.ogg");
    player->Play();
    ASSERT_TRUE(player->Playing);
    EXPECT_NEAR(player->LengthMs(), 1010, 1);
    RunTicks(60 * 7 / 2);

    EXPECT_EQ(Wraps(), 3);
    for (int track : tracks)
        EXPECT_EQ(track, 0);
    for (double loop : {length, 2 * length, 3 * length}) {
        SCOPED_TRACE(loop);
        EXPECT_NEAR(HzAt(loop - 0.35), 880, 10); // the end of one pass
        EXPECT_NEAR(HzAt(loop + 0.05), 440, 10); // straight into the start of the next
    }
    EXPECT_LT(LongestSilence(0.02, 3.45), 8);
}

TEST_F(OggPlayerTest, TracksFollowInOrderAndWrapToTheFirst)
{
    WriteFile(folder.Data("a.ogg"), TwoToneOgg(440, 440, 0.61));
    WriteFile(folder.Data("b.ogg"), TwoToneOgg(660, 660, 0.61));
    player->Add(folder.Data("a.ogg"));
    player->Add(folder.Data("b.ogg"));
    player->Play();
    RunTicks(60 * 2);
    EXPECT_NEAR(HzAt(0.1), 440, 10);
    EXPECT_NEAR(HzAt(0.7), 660, 10);
    EXPECT_NEAR(HzAt(1.3), 440, 10);
    EXPECT_EQ(tracks[30], 0);
    EXPECT_EQ(tracks[60], 1);
    EXPECT_EQ(tracks[100], 0);
    EXPECT_LT(LongestSilence(0.02, 1.95), 8);
}

TEST_F(OggPlayerTest, ASlowFrameDoesNotStutterAndALongStallRecovers)
{
    WriteFile(folder.Data("tone.ogg"), TwoToneOgg(440, 440, 4.0));
    player->Add(folder.Data("tone.ogg"));
    player->Play();
    RunTicks(30);
    // Half a second without a tick (a slow frame): the queued second covers it.
    TStereo stall = Render(Rate / 2);
    heard.frames.insert(heard.frames.end(), stall.frames.begin(), stall.frames.end());
    RunTicks(30);
    EXPECT_GT(QuietestAt(0.02, 1.5), 0.1);
    // Two seconds without a tick: the source runs dry, then the next ticks start it again.
    Render(2 * Rate);
    heard = {};
    RunTicks(30);
    EXPECT_TRUE(player->Playing);
    EXPECT_GT(heard.Rms(0, Rate / 10), 0.1);
    EXPECT_NEAR(HzAt(0.1), 440, 10);
}

TEST_F(OggPlayerTest, VolumeSetWhileStoppedAppliesToTheNextPlay)
{
    EXPECT_EQ(player->Volume, 255);
    WriteFile(folder.Data("tone.ogg"), TwoToneOgg(440, 440));
    player->Add(folder.Data("tone.ogg"));
    player->Play();
    RunTicks(30);
    const double full = heard.Rms(0, Rate / 10);
    player->Stop();

    player->SetVolume(51);
    EXPECT_EQ(player->Volume, 51);
    heard = {};
    player->Play();
    RunTicks(30);
    EXPECT_NEAR(heard.Rms(0, Rate / 10) / full, 0.2, 0.005);

    player->SetVolume(0); // while playing, too
    heard = {};
    RunTicks(30);
    EXPECT_EQ(heard.Peak(Rate / 10), 0.0);
}

TEST_F(OggPlayerTest, PlaylistBookkeeping)
{
    WriteFile(folder.Data("tone.ogg"), TwoToneOgg(440, 880));
    // An empty playlist names no file and plays nothing.
    EXPECT_EQ(player->CurrentFile(), "");
    player->Play();
    EXPECT_FALSE(player->Playing);
    // Current left behind by a longer playlist is repaired.
    for (int i = 0; i < 4; ++i)
        player->Add("x" + std::to_string(i));
    player->Current = 3;
    player->Clear();
    player->Add(folder.Data("tone.ogg"));
    EXPECT_EQ(player->Current, 3);
    EXPECT_EQ(player->CurrentFile(), folder.Data("tone.ogg"));
    EXPECT_EQ(player->Current, 0);
    // Next on a stopped player only moves on; Stop on a stopped player is harmless.
    player->Next();
    EXPECT_EQ(player->Current, 0);
    EXPECT_FALSE(player->Playing);
    player->Stop();
    EXPECT_EQ(player->Stream, 0);
    // Play on a playing player starts the track again.
    player->Play();
    EXPECT_NE(player->Stream, 0);
    RunTicks(40);
    EXPECT_GE(player->TimeMs(), 600);
    player->Play();
    RunTicks(1);
    EXPECT_LT(player->TimeMs(), 40);
    RunTicks(20);
    EXPECT_NEAR(HzAt(41.0 / 60 + 0.01, 0.25), 440, 10); // the first half again
}

struct TBrokenOgg {
    const char* name;
    std::vector<uint8_t> bytes; // empty with missing: no file at all
    bool missing = false;
};

TEST_F(OggPlayerTest, ABrokenTrackIsMarkedBadAndNotRetriedEveryTick)
{
    const std::vector<uint8_t> good = TwoToneOgg(440, 880);
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 7919 % 251);
    const std::vector<TBrokenOgg> cases = {
        {"missing", {}, true},
        {"empty", {}},
        {"garbage", garbage},
        {"headers only", std::vector<uint8_t>(good.begin(), good.begin() + FirstAudioPage(good))},
        {"a WAV file", WavBytes(Sine(440, 0.5, 0.5))},
    };
    for (const TBrokenOgg& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bad = folder.Data("bad.ogg");
        std::filesystem::remove(bad);
        if (!c.missing)
            WriteFile(bad, c.bytes);
        WriteFile(folder.Data("good.ogg"), good);

        // Alone in the playlist: the player stays stopped instead of reopening it every tick.
        player->Clear();
        player->Add(bad);
        player->Play();
        EXPECT_FALSE(player->Playing);
        EXPECT_TRUE(player->Playlist[0]->Bad);
        times.clear();
        tracks.clear();
        RunTicks(10);
        EXPECT_EQ(tracks, std::vector<int>(10, -1));

        // Beside a good track: that one plays on and on. The bad file is repaired on disk
        // meanwhile, and stays skipped: it was not opened again.
        player->Clear();
        player->Add(bad);
        player->Add(folder.Data("good.ogg"));
        player->Play();
        EXPECT_TRUE(player->Playing);
        EXPECT_EQ(player->Current, 1);
        WriteFile(bad, good);
        times.clear();
        tracks.clear();
        RunTicks(60 * 5 / 2);
        EXPECT_EQ(Wraps(), 2);
        EXPECT_EQ(tracks, std::vector<int>(150, 1));
    }
}

TEST_F(OggPlayerTest, NoFreeSourceLeavesTheTracksGoodAndTheNextPlayPlays)
{
    WriteFile(folder.Data("a.ogg"), TwoToneOgg(440, 880));
    WriteFile(folder.Data("b.ogg"), TwoToneOgg(660, 330));
    player->Add(folder.Data("a.ogg"));
    player->Add(folder.Data("b.ogg"));

    // Every source the context can give is taken: the music has none.
    std::vector<ALuint> taken;
    alGetError();
    for (int i = 0; i < 100000; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
            break;
        taken.push_back(source);
    }
    ASSERT_FALSE(taken.empty());
    player->Play();
    EXPECT_FALSE(player->Playing);
    EXPECT_FALSE(player->Playlist[0]->Bad);
    EXPECT_FALSE(player->Playlist[1]->Bad);
    EXPECT_EQ(player->Current, 0);

    alDeleteSources(static_cast<ALsizei>(taken.size()), taken.data());
    player->Play();
    EXPECT_TRUE(player->Playing);
    EXPECT_EQ(player->Current, 0);
    RunTicks(20);
    EXPECT_NEAR(HzAt(0.0, 0.3), 440, 15);
}

TEST_F(OggPlayerTest, ADamagedButReadableTrackPlaysWhatItHasAndGoesOn)
{
    // Three seconds of a tone under noise: enough data for many pages, as in real music.
    std::vector<float> pcm = SineFloat(440, 3.0, 0.4);
    uint32_t seed = 1;
    for (float& s : pcm) {
        seed = seed * 1664525u + 1013904223u;
        s += static_cast<float>(seed >> 8) / float(1 << 24) * 0.4f - 0.2f;
    }
    const std::vector<uint8_t> good = EncodeOgg(pcm, 1);
    const size_t audio = FirstAudioPage(good);
    ASSERT_GT(good.size() - audio, 20000u);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + audio + (good.size() - audio) / 2);
    std::vector<uint8_t> holed = good;
    for (size_t i = audio + (good.size() - audio) / 3; i < audio + (good.size() - audio) / 2; ++i)
        holed[i] = 0;
    for (const auto& [name, bytes] : {std::pair{"truncated", truncated}, std::pair{"holed", holed}}) {
        SCOPED_TRACE(name);
        WriteFile(folder.Data("damaged.ogg"), bytes);
        player->Clear();
        player->Add(folder.Data("damaged.ogg"));
        player->Play();
        ASSERT_TRUE(player->Playing);
        heard = {};
        times.clear();
        tracks.clear();
        RunTicks(60 * 5);
        EXPECT_GT(QuietestAt(0.02, 1.0), 0.1); // the part that is there plays
        EXPECT_GE(Wraps(), 1);                 // and comes round again
        EXPECT_EQ(tracks.back(), 0);
        EXPECT_FALSE(player->Playlist[0]->Bad);
    }
}

} // namespace
