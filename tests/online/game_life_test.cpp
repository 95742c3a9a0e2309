// A game's life in the program's network session, driven from the other end of a simulated
// link: the program is the joiner (its real session code, ProcessTick and all), the test speaks
// the host's part message by message, as a hostile or careless host could. Each row ends in a
// state a player relies on: one game running, the player's settings back in the player's file,
// a recording closed with the game it recorded, every game seeded from its Start.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/state_hash.h"
#include "graphics/frame.h"
#include "menus/menus.h"
#include "net/simlink.h"
#include "net/transport.h"
#include "platform/keyboard.h"
#include "online/online_game.h"
#include "online/run.h"
#include "shell/options.h"
#include "shell/replay_file.h"
#include "shell/session.h"
#include "shell/shell.h"
#include "world/helpers.h"

namespace {

namespace fs = std::filesystem;

constexpr int TickMs = 16;
constexpr int EscapeKey = 1;

struct TStep {
    enum TKind { Record, Start, AbortAndStart, Play, Withhold, Escape, Disturb } Kind;
    int Value = 0; // Start: the frog count; Play, Withhold: milliseconds
    uint64_t Seed = 0;
};

struct TRow {
    const char* Name;
    std::vector<TStep> Steps;
    int Frogs;               // of the game running at the end; 0: none runs
    uint64_t RecordedSeed;   // the recording's (closed by the end); 0: nothing recorded
    int AbortsSent;          // Abort messages the program sent
    std::vector<bool> EscapeEnds; // per Escape: the game ended there
};

// What one run of a row left.
struct TEnd {
    uint32_t Game = 0;
    int Frogs = 0;
    TStateHash Pond;
    int AbortsSent = 0;
    std::vector<bool> EscapeEnds, Hinted;
    bool StoreBackDuringPlay = false; // Config was the player's whenever no game ran
    bool FileHoldsPlayersSettings = false;
    bool StrayFile = false;
    bool RecordingRunning = false;
    std::optional<TReplay> Recorded;
};

class TGameLifeRun {
public:
    explicit TGameLifeRun(const fs::path& folder) : folder_(folder)
    {
        fs::create_directories(folder_);
        delete Config;
        Config = new TConfig("Quonbrel.cfg", folder_.string() + "/");
        // The player's own game settings, unlike any host's.
        Config->SetInteger("Game", "NumberOfFrogs", 5);
        Config->SetInteger("Game", "Frog1_color", 9);
        user_ = Config;
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        StartUpHeadless(false);
        fingerprint_ = {"session-test", ReplayFormatVersion, 1, 2};
        link_.Connect();
        TNetRunSetup setup;
        setup.Options.Join = true;
        setup.Fingerprint = fingerprint_;
        setup.Clock = [this] { return link_.Now(); };
        setup.Where = "the test's host";
        online_.Play(std::make_unique<TNetRun>(link_.Joiner(), nullptr, nullptr, std::move(setup)));
        strayBefore_ = fs::exists("Quonbrel.cfg");
    }

    ~TGameLifeRun()
    {
        online_.Stop();
        EndGame(false);
        EndRecording();
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        delete Config;
        Config = nullptr;
        fs::remove_all(folder_);
    }

    TEnd Run(const TRow& row, uint64_t disturb)
    {
        TEnd end;
        while (!hostConnected_)
            Tick();
        SendMessage(link_.Host(), TNetHello{fingerprint_});
        Ticks(200);
        for (const TStep& step : row.Steps) {
            switch (step.Kind) {
            case TStep::Record: {
                std::string error;
                EXPECT_TRUE(StartRecordingTo((folder_ / "game.qbr").string(), error)) << error;
                break;
            }
            case TStep::Start: Start(step.Value, step.Seed); break;
            case TStep::AbortAndStart:
                // Both reach the program within one of its ticks.
                SendMessage(link_.Host(), TNetAbort{game_, 0});
                Start(step.Value, step.Seed);
                break;
            case TStep::Play:
                feed_ = true;
                Ticks(step.Value);
                break;
            case TStep::Withhold:
                feed_ = false;
                Ticks(step.Value);
                break;
            case TStep::Escape: {
                const uint32_t before = RunningGame();
                end.Hinted.push_back(FrameHooks.Notice && FrameHooks.Notice().find("ESCAPE") != std::string::npos);
                Inp.SetInjectedKey(EscapeKey, true);
                Tick();
                Inp.SetInjectedKey(EscapeKey, false);
                Tick();
                end.EscapeEnds.push_back(before != 0 && RunningGame() == 0);
                break;
            }
            case TStep::Disturb: SeedRandom(disturb); break;
            }
            storeBack_ = storeBack_ && (RunningGame() != 0 || Config == user_);
        }
        Ticks(300);
        end.Game = RunningGame();
        end.Frogs = Gra ? Gra->FrogCount : 0;
        end.Pond = HashWorldState();
        end.AbortsSent = abortsSent_;
        end.StoreBackDuringPlay = storeBack_;
        // The program closes now, as a desktop's log-out closes it.
        TForm1 form;
        form.FormClose();
        end.RecordingRunning = RecordingRunning();
        TConfig reread("Quonbrel.cfg", folder_.string() + "/");
        end.FileHoldsPlayersSettings = Config == user_ && reread.Load() &&
                                       reread.GetInteger("Game", "NumberOfFrogs", 0) == 5 &&
                                       reread.GetInteger("Game", "Frog1_color", 0) == 9;
        end.StrayFile = fs::exists("Quonbrel.cfg") && !strayBefore_;
        TReplay replay;
        if (fs::exists(folder_ / "game.qbr") &&
            ReadReplayFile((folder_ / "game.qbr").string(), replay).Error == TReplayError::None)
            end.Recorded = replay;
        return end;
    }

private:
    void Start(int frogs, uint64_t seed)
    {
        TNetStart start;
        start.Game = ++game_;
        start.Seed = seed;
        start.Settings.FrogCount = static_cast<uint8_t>(frogs);
        for (int i = 0; i < frogs; ++i)
            start.Settings.Frogs[i] = {static_cast<uint8_t>(i == 1 ? 1 : i == 0 ? 0 : 3), static_cast<uint8_t>(i)};
        start.Settings.StartingLevel = 2;
        start.Settings.WorldWidth = 640;
        SendMessage(link_.Host(), start);
        joinerKeys_ = 0;
        hostKeys_ = 0;
        feed_ = true;
    }

    void Ticks(int ms)
    {
        for (int t = 0; t < ms; t += TickMs)
            Tick();
    }

    // One tick of the program, then the host's part: what arrived is read, pings answered and,
    // while the host plays, its keys sent up to the program's own.
    void Tick()
    {
        link_.Advance(TickMs);
        ProcessTick();
        TNetEvent e;
        while (link_.Host().Poll(e)) {
            if (e.Kind == TNetEventKind::Connected)
                hostConnected_ = true;
            if (e.Kind != TNetEventKind::Received)
                continue;
            TNetMessage m;
            if (DecodePacket(e.Data, m) != TNetError::None)
                continue;
            if (const auto* keys = std::get_if<TNetKeys>(&m); keys && keys->Game == game_)
                joinerKeys_ = std::max<uint32_t>(joinerKeys_, keys->FirstTick + keys->Count);
            else if (const auto* ping = std::get_if<TNetPing>(&m))
                SendMessage(link_.Host(), TNetPong{ping->Seq, hostKeys_});
            else if (std::holds_alternative<TNetAbort>(m))
                ++abortsSent_;
        }
        if (!feed_ || game_ == 0)
            return;
        while (hostKeys_ < joinerKeys_) {
            TNetKeys keys;
            keys.Game = game_;
            keys.Received = joinerKeys_;
            keys.FirstTick = hostKeys_;
            keys.Count = static_cast<uint8_t>(std::min<uint32_t>(NetMaxKeyTicks, joinerKeys_ - hostKeys_));
            SendMessage(link_.Host(), keys);
            hostKeys_ += keys.Count;
        }
    }

    fs::path folder_;
    TSimLink link_;
    TOnlineGame online_;
    TNetFingerprint fingerprint_;
    TConfig* user_ = nullptr;
    bool strayBefore_ = false;
    bool hostConnected_ = false;
    bool feed_ = true;
    bool storeBack_ = true;
    uint16_t game_ = 0;
    uint32_t joinerKeys_ = 0, hostKeys_ = 0;
    int abortsSent_ = 0;
};

using S = TStep;

const TRow Rows[] = {
    {"StartTwice",
     {{S::Start, 2, 11}, {S::Play, 2000}, {S::Disturb}, {S::Start, 3, 22}, {S::Play, 1000}},
     3, 0, 0, {}},
    {"AbortAndStartInOneTick",
     {{S::Record}, {S::Start, 2, 11}, {S::Play, 2000}, {S::Disturb}, {S::AbortAndStart, 3, 22}, {S::Play, 1000}},
     3, 11, 0, {}},
    {"StartDuringARecordedGame",
     {{S::Record}, {S::Start, 2, 11}, {S::Play, 2000}, {S::Disturb}, {S::Start, 3, 22}, {S::Play, 1000}},
     3, 11, 0, {}},
    // The host keeps the link but sends no keys: Escape before 5 s of waiting only asks for the
    // pause (which needs the host's keys); after it, Escape ends the game here and says so there.
    {"KeysWithheldThenEscapeAfterFiveSeconds",
     {{S::Start, 2, 11}, {S::Play, 1000}, {S::Withhold, 3000}, {S::Escape}, {S::Withhold, 3000}, {S::Escape}},
     0, 0, 1, {false, true}},
};

class GameLifeTest : public ::testing::TestWithParam<TRow> {};

TEST_P(GameLifeTest, EndsInOneGameWithTheSettingsBackAndTheRecordingClosed)
{
    const TRow& row = GetParam();
    const fs::path base = fs::temp_directory_path() / ("qb_session_test_" + std::to_string(::getpid()));
    // Twice, the generator moved differently before the last Start: a seeded game is the same.
    TEnd ends[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TGameLifeRun life(base / std::to_string(run));
        ends[run] = life.Run(row, 1000 + run);
    }
    for (const TEnd& end : ends) {
        EXPECT_EQ(end.Frogs, row.Frogs) << "the game running at the end";
        EXPECT_EQ(end.Game != 0, row.Frogs != 0);
        EXPECT_EQ(end.AbortsSent, row.AbortsSent);
        EXPECT_EQ(end.EscapeEnds, row.EscapeEnds);
        EXPECT_EQ(end.Hinted, row.EscapeEnds) << "the notice says Escape ends the game once it does";
        EXPECT_TRUE(end.StoreBackDuringPlay) << "without a game the player's store is the one in use";
        EXPECT_TRUE(end.FileHoldsPlayersSettings) << "the player's file keeps the player's settings";
        EXPECT_FALSE(end.StrayFile) << "no settings file in the program's folder";
        EXPECT_FALSE(end.RecordingRunning);
        if (row.RecordedSeed) {
            ASSERT_TRUE(end.Recorded.has_value()) << "the recording is closed and readable";
            EXPECT_TRUE(end.Recorded->Finished);
            EXPECT_EQ(end.Recorded->Seed, row.RecordedSeed) << "it holds the game it began with";
            EXPECT_EQ(end.Recorded->Settings.Frogs.size(), 2u);
            EXPECT_GT(end.Recorded->Ticks, 60);
        } else {
            EXPECT_FALSE(end.Recorded.has_value());
        }
    }
    if (row.Frogs) {
        EXPECT_EQ(ends[0].Pond.Groups, ends[1].Pond.Groups) << "the last game draws from its Start's seed";
    }
}

INSTANTIATE_TEST_SUITE_P(HostSequences, GameLifeTest, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

} // namespace
