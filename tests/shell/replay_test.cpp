// Recording games and playing them back: the file's reader and writer, and whole games played
// headless through the shell's tick.
#include "shell/replay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "flow/state_hash.h"
#include "graphics/screen.h"
#include "platform/keyboard.h"
#include "shell/shell.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TReplay SampleHeader()
{
    TReplay r;
    r.ProgramVersion = "1.2.3";
    r.Seed = 0x0123456789ABCDEFull;
    r.Settings.Frogs = {{0, 5}, {1, 13}, {4, 0}, {-7, 2}};
    r.Settings.StartingLevel = 17;
    r.Settings.FrogsCollision = false;
    r.Settings.WorldWidth = 853;
    return r;
}

// The hashes the sample keeps after tick t + 1: a different value in every group.
TReplayHashes SampleHashes(int t)
{
    TReplayHashes h{};
    for (int g = 0; g < ReplayHashGroups; ++g)
        h[g] = static_cast<uint32_t>(t * 7919 + g * 104729);
    return h;
}

class ReplayFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("qb_replay_file_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A finished recording of 1000 ticks with a few key changes and its checksums; the ticks
    // are flushed in blocks of 400.
    fs::path WriteSample()
    {
        const fs::path path = folder / "sample.qbr";
        TReplayWriter w;
        std::string error;
        EXPECT_TRUE(w.Open(path.string(), SampleHeader(), error)) << error;
        for (int t = 0; t < 1000; ++t) {
            w.Tick(t < 3 ? 0x10 : t < 500 ? 0x001 : t < 900 ? 0x3E0 : 0);
            if ((t + 1) % ReplayCheckInterval == 0)
                w.Check(SampleHashes(t));
            if ((t + 1) % 400 == 0)
                w.Flush();
        }
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(w.Finish(error)) << error;
        EXPECT_FALSE(fs::exists(path.string() + ".part"));
        return path;
    }
    fs::path folder;
};

TEST_F(ReplayFileTest, WhatIsWrittenReadsBackTheSame)
{
    TReplay r;
    ASSERT_EQ(ReadReplayFile(WriteSample().string(), r).Error, TReplayError::None);
    const TReplay h = SampleHeader();
    EXPECT_EQ(r.ProgramVersion, "1.2.3");
    EXPECT_EQ(r.Seed, h.Seed);
    ASSERT_EQ(r.Settings.Frogs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Settings.Frogs[i].Control, h.Settings.Frogs[i].Control) << i;
        EXPECT_EQ(r.Settings.Frogs[i].Color, h.Settings.Frogs[i].Color) << i;
    }
    EXPECT_EQ(r.Settings.StartingLevel, 17);
    EXPECT_FALSE(r.Settings.FrogsCollision);
    EXPECT_EQ(r.Settings.WorldWidth, 853);
    EXPECT_EQ(r.Ticks, 1000);
    EXPECT_TRUE(r.Finished);
    const std::vector<std::pair<int64_t, uint16_t>> expected = {
        {0, 0x10}, {2, 0x10}, {3, 0x001}, {499, 0x001}, {500, 0x3E0}, {899, 0x3E0}, {900, 0}, {999, 0}};
    for (const auto& [tick, bits] : expected)
        EXPECT_EQ(r.ActionsAt(tick), bits) << tick;
    ASSERT_EQ(r.Checks.size(), 16u);
    EXPECT_EQ(r.Checks.at(60), SampleHashes(59));
    EXPECT_EQ(r.Checks.at(960), SampleHashes(959));
}

TEST_F(ReplayFileTest, ACrashLeavesAPartFileThatPlaysUpToItsLastBlock)
{
    const fs::path path = folder / "crash.qbr";
    {
        TReplayWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path.string(), SampleHeader(), error));
        for (int t = 0; t < 300; ++t)
            w.Tick(t >= 100 ? 1 : 0);
        w.Flush();
        for (int t = 0; t < 50; ++t)
            w.Tick(2); // never flushed by hand: the writer goes away as in a crash
    }
    EXPECT_FALSE(fs::exists(path));
    TReplay r;
    ASSERT_EQ(ReadReplayFile(path.string() + ".part", r).Error, TReplayError::None);
    EXPECT_FALSE(r.Finished);
    EXPECT_GE(r.Ticks, 300);
    EXPECT_EQ(r.ActionsAt(99), 0);
    EXPECT_EQ(r.ActionsAt(100), 1);
}

TEST_F(ReplayFileTest, BadFilesSayWhatIsWrongWithTheirName)
{
    const std::vector<uint8_t> good = ReadBytes(WriteSample());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TReplayError error;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, TReplayError::NotAReplay, "is not a replay of this game"});
    cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', '\n'}, TReplayError::NotAReplay, "is not a replay"});
    for (size_t cut : {size_t(10), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)),
                         TReplayError::NotAReplay, "ends early"});
    for (size_t at : {size_t(20), good.size() / 2, good.size() - 6}) {
        std::vector<uint8_t> b = good;
        b[at] ^= 0x40;
        cases.push_back({"corrupted", b, TReplayError::NotAReplay, "damaged"});
    }
    std::vector<uint8_t> newer = good;
    newer[8] = ReplayFormatVersion + 1;
    cases.push_back({"newer", newer, TReplayError::Newer, "was recorded by a newer version"});
    std::vector<uint8_t> older = good;
    older[8] = ReplayFormatVersion - 1;
    cases.push_back({"older", older, TReplayError::Older, "was recorded by an older version of the game"});
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    cases.push_back({"trailing", trailing, TReplayError::NotAReplay, "is not a replay"});

    for (const Case& c : cases) {
        const fs::path p = folder / (std::string(c.name) + ".qbr");
        WriteBytes(p, c.bytes);
        TReplay r;
        const TReplayReadResult result = ReadReplayFile(p.string(), r);
        EXPECT_EQ(result.Error, c.error) << c.name;
        const std::string message = ReplayErrorMessage("games/x.qbr", result);
        EXPECT_EQ(message.rfind("games/x.qbr ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
    TReplay r;
    const TReplayReadResult missing = ReadReplayFile((folder / "nowhere.qbr").string(), r);
    EXPECT_EQ(missing.Error, TReplayError::Unreadable);
    EXPECT_NE(ReplayErrorMessage("nowhere.qbr", missing).find("nowhere.qbr is not a replay of this game"),
              std::string::npos);
}

TEST(ReplayText, TheGamesTextsComeOutAsUtf8)
{
    EXPECT_EQ(ReplayTextUtf8("1) \xA9 12 POINTS (TOTAL 40)"), "1) \xC2\xA9 12 POINTS (TOTAL 40)");
    EXPECT_EQ(ReplayTextUtf8("LEVEL 3 FINISHED"), "LEVEL 3 FINISHED");
    EXPECT_EQ(ReplayTextUtf8("\xE9\x8A"), "\xC3\xA9\xEF\xBF\xBD");
}

// Whole games through ProcessTick: a recording made while scripted keys steer the human frog,
// then played back twice.
class ReplayGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("qb_replay_game_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        delete Config;
        Config = new TConfig("Quonbrel.cfg", folder.string() + "/");
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        ASSERT_TRUE(StartUpHeadless());
        SetTableOutput([this](const std::string& line) { tables.push_back(line); });
    }
    void TearDown() override
    {
        SetTableOutput(nullptr);
        SeedEveryGame(std::nullopt);
        EndReplay();
        EndRecording();
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        delete Gra;
        Gra = nullptr;
        delete Config;
        Config = nullptr;
        fs::remove_all(folder);
    }

    using Positions = std::vector<std::vector<std::pair<double, double>>>;

    void Sample(int64_t worldTick, Positions& out)
    {
        if (worldTick % 60 != 0 || !Gra)
            return;
        out.emplace_back();
        for (const auto& f : Zaby)
            out.back().emplace_back(f->X, f->Y);
    }

    // Player 1's keys by world tick: turns, hops, held jumps and the tongue in a loop.
    static void ScriptedKeys(int64_t t)
    {
        const int64_t p = t % 420;
        Inp.SetInjectedKey(205, p < 40 || (p >= 300 && p < 310));  // right
        Inp.SetInjectedKey(203, p >= 150 && p < 200);              // left
        Inp.SetInjectedKey(200, (p >= 60 && p < 95) || (p >= 220 && p < 226)); // jump
        Inp.SetInjectedKey(157, p >= 100 && p < 104);              // tongue
    }

    // Records until `levels` result tables have been shown, then aborts the game as the menu does.
    Positions Record(const fs::path& path, int levels)
    {
        Positions positions;
        StartRecordingTo(path.string());
        Gra = new TGra();
        Gra->NewGame(Config->GetInteger("Game", "NumberOfFrogs", 2));
        int64_t t = 0;
        while (finishedTables() < levels) {
            ScriptedKeys(t);
            ProcessTick();
            Sample(++t, positions);
            if (t > 200000)
                break;
        }
        recordedTicks = t;
        delete Gra;
        Gra = nullptr;
        ProcessTick();
        EXPECT_FALSE(RecordingRunning());
        return positions;
    }

    Positions Play(const TReplay& replay)
    {
        Positions positions;
        BeginReplay(replay, true);
        int64_t t = 0;
        while (ReplayRunning()) {
            // The player's keys are not the recording's: they must change nothing.
            ScriptedKeys(t + 17);
            ProcessTick();
            if (ReplayRunning())
                Sample(++t, positions);
        }
        Inp.ReleaseAllInjected();
        EXPECT_EQ(t, recordedTicks);
        return positions;
    }

    int finishedTables() const
    {
        int n = 0;
        for (const std::string& line : tables)
            n += line.find("FINISHED") != std::string::npos;
        return n;
    }

    fs::path folder;
    std::vector<std::string> tables;
    int64_t recordedTicks = 0;
};

TEST_F(ReplayGameTest, ThreeLevelsReplayTickForTickTwice)
{
    Config->SetInteger("Game", "NumberOfFrogs", 6);
    const int controls[6] = {0, 2, 3, 4, 4, 2};
    for (int n = 1; n <= 6; ++n) {
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", controls[n - 1]);
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_color", n + 3);
    }
    Config->SetInteger("Game", "StartingLevel", 4);
    Config->SetBoolean("Game", "FrogsCollision", true);

    const fs::path path = folder / "three.qbr";
    const Positions recorded = Record(path, 3);
    const std::vector<std::string> recordedTables = tables;
    ASSERT_EQ(finishedTables(), 3);
    EXPECT_EQ(recordedTables.front(), "LEVEL 4 FINISHED");
    EXPECT_NE(recordedTables.at(1).find("\xC2\xA9"), std::string::npos);

    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    EXPECT_TRUE(replay.Finished);
    EXPECT_EQ(replay.Ticks, recordedTicks);
    // The human frog was really steered: many changes of its keys are in the file.
    EXPECT_GT(replay.Actions.size(), 50u);

    // The player's settings change as a game goes (the level reached); a replay keeps out of them.
    Config->SetInteger("Game", "StartingLevel", 2);
    Config->SetInteger("Game", "NumberOfFrogs", 3);
    for (int run = 0; run < 2; ++run) {
        tables.clear();
        const Positions played = Play(replay);
        EXPECT_EQ(ReplayDivergedAt(), -1) << run;
        ASSERT_EQ(played.size(), recorded.size()) << run;
        for (size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], recorded[i]) << "run " << run << ", after " << (i + 1) * 60 << " ticks";
        EXPECT_EQ(tables, recordedTables) << run;
        EXPECT_EQ(Gra, nullptr);
        EXPECT_EQ(Config->GetInteger("Game", "StartingLevel", 0), 2);
        EXPECT_EQ(Config->GetInteger("Game", "NumberOfFrogs", 0), 3);
    }
}

TEST_F(ReplayGameTest, AFixedSeedStartsEveryGameAlikeAndARecordingKeepsIt)
{
    Config->SetInteger("Game", "NumberOfFrogs", 3);
    Config->SetInteger("Game", "StartingLevel", 7);
    // What a level is built from: the weather, the flies wanted and the pads.
    auto level = [] {
        std::vector<double> v{double(Niebo->Weather), double(Niebo->Overcast), double(Gra->MaxFlies)};
        for (const auto& p : Liscie)
            v.insert(v.end(), {p->X, p->VX, p->Radius});
        return v;
    };
    auto newGame = [&] {
        delete Gra;
        Gra = new TGra();
        Gra->NewGame(3);
        return level();
    };
    SeedEveryGame(4242);
    SeedRandom(1);
    const auto first = newGame();
    for (int t = 0; t < 300; ++t)
        ProcessTick(); // the generator moves on while the game runs
    EXPECT_EQ(newGame(), first);
    SeedRandom(2);
    EXPECT_EQ(newGame(), first);
    // Without it a game goes on from the generator as it stands.
    SeedEveryGame(std::nullopt);
    SeedRandom(1);
    const auto seeded1 = newGame();
    SeedRandom(2);
    EXPECT_NE(newGame(), seeded1);

    SeedEveryGame(4242);
    const fs::path path = folder / "seeded.qbr";
    StartRecordingTo(path.string());
    EXPECT_EQ(newGame(), first);
    for (int t = 0; t < 120; ++t)
        ProcessTick();
    EndRecording();
    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    EXPECT_EQ(replay.Seed, 4242u);
}

TEST_F(ReplayGameTest, AWiderWindowAtReplayTimeChangesNothing)
{
    Config->SetInteger("Game", "NumberOfFrogs", 2);
    Config->SetInteger("Game", "Frog2_control", 4);
    const fs::path path = folder / "narrow.qbr";
    SetProjection(640, 480); // 4:3: a 640-unit pond
    StartRecordingTo(path.string());
    Gra = new TGra();
    Gra->NewGame(2);
    Positions recorded;
    for (int64_t t = 1; t <= 1200; ++t) {
        ScriptedKeys(t);
        ProcessTick();
        Sample(t, recorded);
    }
    recordedTicks = 1200;
    EndRecording();
    delete Gra;
    Gra = nullptr;
    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    EXPECT_EQ(replay.Settings.WorldWidth, 640);

    SetProjection(1920, 1080); // the replay's machine has a wide screen
    const Positions played = Play(replay);
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(ReplayDivergedAt(), -1);
    EXPECT_EQ(ScreenWidth, 640); // headless: back to the 800 x 600 client
}

// A recording of 1200 ticks of two frogs, its player steered by the scripted keys.
TEST_F(ReplayGameTest, ADriftIsToldByItsFirstTickAndGroup)
{
    Config->SetInteger("Game", "NumberOfFrogs", 2);
    Config->SetInteger("Game", "Frog2_control", 4);
    const fs::path path = folder / "drift.qbr";
    StartRecordingTo(path.string());
    Gra = new TGra();
    Gra->NewGame(2);
    for (int64_t t = 1; t <= 1200; ++t) {
        ScriptedKeys(t);
        ProcessTick();
    }
    recordedTicks = 1200;
    EndRecording();
    delete Gra;
    Gra = nullptr;
    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    ASSERT_EQ(replay.Checks.size(), 20u);

    // A change behind the game's back after 130 ticks shows at the mark of tick 180, in its group.
    struct Case {
        const char* What;
        TStateGroup Group;
        std::function<void()> Change;
    };
    const Case cases[] = {
        {"a ripple", TStateGroup::Ripples, [] { Ripples.push_back(std::make_unique<TRipple>(50, 80, 3, 1.0)); }},
        {"the sky's time", TStateGroup::Sky, [] { Niebo->Time += 1; }},
        {"a score", TStateGroup::Game, [] { Gra->Slots[1].LevelScore += 1; }},
        {"a frog's blink", TStateGroup::Frogs, [] { Zaby[0]->BlinkTicks += 1000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        BeginReplay(replay, true);
        for (int64_t t = 0; ReplayRunning(); ++t) {
            ProcessTick();
            if (t == 129 && ReplayRunning())
                c.Change();
        }
        EXPECT_EQ(ReplayDivergedAt(), 180);
        EXPECT_EQ(ReplayDivergedGroup(), static_cast<int>(c.Group));
    }

    // --verify says it in words; the same file untouched verifies.
    TConfig* own = Config;
    EXPECT_EQ(VerifyReplay(replay, "drift.qbr"), 0);
    TReplay tampered = replay;
    tampered.Checks.at(240)[static_cast<int>(TStateGroup::Pads)] ^= 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(VerifyReplay(tampered, "drift.qbr"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qbgame: drift.qbr: the game went differently from the recording by tick 240, first in the pads\n");
    Config = own;
}

} // namespace
