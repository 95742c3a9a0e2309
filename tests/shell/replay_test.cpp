// Recording games and playing them back: the file's reader and writer, and whole games played
// headless through the shell's tick.
#include "shell/replay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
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
#include "menus/menus.h"
#include "platform/gamepads.h"
#include "platform/keyboard.h"
#include "platform/virtual_pad.h"
#include "shell/shell.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

#include "play_helpers.h"

namespace {

namespace fs = std::filesystem;

// Returns the whole file byte for byte; the streambuf iterators skip no whitespace. A file that
// cannot be opened gives an empty vector, not a failure, so a caller sees only missing bytes.
std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever stands at the path, which the tests rely on when several cases share one file
// name. The stream closes on return, so a reader opened afterwards sees every byte.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TReplay SampleHeader()
{
    // The values are picked to show encoding slips: the seed has eight different bytes, the width
    // does not fit in one byte, and one frog entry holds a negative number.
    TReplay r;
    r.ProgramVersion = "1.2.3";
    r.Seed = 0x0123456789ABCDEFull;
    r.Settings.Frogs = {{0, 5}, {1, 13}, {4, 0}, {-7, 2}};
    r.Settings.StartingLevel = 17;
    r.Settings.FrogsCollision = false;
    r.Settings.WorldWidth = 813;
    return r;
}

// The hashes the sample keeps after tick t + 1: a different value in every group.
TReplayHashes SampleHashes(int t)
{
    TReplayHashes h{};
    // The groups of one tick differ by multiples of 104729, so swapped groups show. For t = 59,
    // group 0 gets 59 * 7919 = 467221 and group 1 gets 571950.
    for (int g = 0; g < ReplayHashGroups; ++g)
        h[g] = static_cast<uint32_t>(t * 7919 + g * 104729);
    return h;
}

// Gives each test an empty folder of its own. The process id in the name keeps test programs
// running side by side apart; tests of one process share the name, so TearDown has to clear it
// before the next one starts.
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
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // this method returns a path.
        EXPECT_TRUE(w.Open(path.string(), SampleHeader(), error)) << error;
        for (int t = 0; t < 1000; ++t) {
            // Ticks 0 to 2 hold 0x10, 3 to 499 hold 0x001, 500 to 899 hold 0x3E0, and the rest
            // nothing. 0x3E0 reaches past the low byte, so a reader that kept only eight bits
            // would be caught.
            w.Tick(t < 3 ? 0x10 : t < 500 ? 0x001 : t < 900 ? 0x3E0 : 0);
            // Marks are numbered by ticks done, counted from one, while t counts from zero: the
            // hashes given at t = 59 belong to mark 60. The tick has to be handed over before its
            // hashes.
            if ((t + 1) % ReplayCheckInterval == 0)
                w.Check(SampleHashes(t));
            // Blocks end after ticks 400 and 800, neither a multiple of 60, so marks and blocks do
            // not line up. The last 200 ticks are left for Finish to write.
            if ((t + 1) % 400 == 0)
                w.Flush();
        }
        // Until Finish the recording lives under the name with ".part" added; only a finished one
        // gets its real name, and then the part file is gone.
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
    // Fatal on purpose: the loop below indexes four entries and would run off a shorter list.
    ASSERT_EQ(r.Settings.Frogs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.Settings.Frogs[i].Control, h.Settings.Frogs[i].Control) << i;
        EXPECT_EQ(r.Settings.Frogs[i].Color, h.Settings.Frogs[i].Color) << i;
    }
    EXPECT_EQ(r.Settings.StartingLevel, 17);
    EXPECT_FALSE(r.Settings.FrogsCollision);
    EXPECT_EQ(r.Settings.WorldWidth, 813);
    EXPECT_EQ(r.Ticks, 1000);
    EXPECT_TRUE(r.Finished);
    // Both ends of each held stretch, such as 499 and 500, so a change that lands one tick early
    // or late is noticed.
    const std::vector<std::pair<int64_t, uint16_t>> expected = {
        {0, 0x10}, {2, 0x10}, {3, 0x001}, {499, 0x001}, {500, 0x3E0}, {899, 0x3E0}, {900, 0}, {999, 0}};
    for (const auto& [tick, bits] : expected)
        EXPECT_EQ(r.ActionsAt(tick), bits) << tick;
    // 1000 ticks at one mark per 60 give 16 marks, the last at tick 960; the remaining 40 ticks
    // have none.
    ASSERT_EQ(r.Checks.size(), 16u);
    EXPECT_EQ(r.Checks.at(60), SampleHashes(59));
    EXPECT_EQ(r.Checks.at(960), SampleHashes(959));
}

// A recording held in memory (a network game's so far) is written whole and reads back the
// same; one that lacks a tick's hashes is not written at all.
TEST_F(ReplayFileTest, AWholeRecordingInMemoryIsWrittenAsItIs)
{
    // Starts from a recording that was itself read from a file, so both the copy and the original
    // have gone through the reader and can be compared member by member.
    TReplay sample;
    ASSERT_EQ(ReadReplayFile(WriteSample().string(), sample).Error, TReplayError::None);
    const fs::path copy = folder / "copy.qbr";
    std::string error;
    ASSERT_TRUE(WriteReplayFile(copy.string(), sample, error)) << error;
    TReplay again;
    ASSERT_EQ(ReadReplayFile(copy.string(), again).Error, TReplayError::None);
    EXPECT_EQ(again.Seed, sample.Seed);
    EXPECT_EQ(again.Ticks, sample.Ticks);
    EXPECT_EQ(again.Actions, sample.Actions);
    EXPECT_EQ(again.Checks, sample.Checks);
    EXPECT_EQ(again.Settings.WorldWidth, sample.Settings.WorldWidth);
    EXPECT_TRUE(again.Finished);

    // Takes out one mark in the middle, leaving the tick count as it was. The writer has to notice
    // the gap, name the tick and leave neither the file nor its part file behind.
    sample.Checks.erase(120);
    const fs::path broken = folder / "broken.qbr";
    EXPECT_FALSE(WriteReplayFile(broken.string(), sample, error));
    EXPECT_EQ(error, "no hashes for tick 120");
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_FALSE(fs::exists(broken.string() + ".part"));
}

TEST_F(ReplayFileTest, ACrashLeavesAPartFileThatPlaysUpToItsLastBlock)
{
    const fs::path path = folder / "crash.qbr";
    {
        // The writer lives only in this inner scope, so its destructor runs without Finish before
        // anything is checked. That is what leaves a started recording as a part file.
        TReplayWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path.string(), SampleHeader(), error));
        for (int t = 0; t < 300; ++t) {
            w.Tick(t >= 100 ? 1 : 0);
            if ((t + 1) % ReplayCheckInterval == 0)
                w.Check(SampleHashes(t));
        }
        // Puts the first 300 ticks on disk as a block; this is the part a reader can count on
        // whatever happens to the writer next.
        w.Flush();
        for (int t = 0; t < 50; ++t)
            w.Tick(2); // never flushed by hand: the writer goes away as in a crash
    }
    EXPECT_FALSE(fs::exists(path));
    TReplay r;
    ASSERT_EQ(ReadReplayFile(path.string() + ".part", r).Error, TReplayError::None);
    EXPECT_FALSE(r.Finished);
    // A lower bound, not an exact count: the 50 ticks after the flush may or may not have reached
    // the file.
    EXPECT_GE(r.Ticks, 300);
    EXPECT_EQ(r.ActionsAt(99), 0);
    EXPECT_EQ(r.ActionsAt(100), 1);
}

TEST_F(ReplayFileTest, BadFilesSayWhatIsWrongWithTheirName)
{
    const std::vector<uint8_t> good = ReadBytes(WriteSample());
    // One spoilt file: its bytes, the error the reader has to give, and a piece of the sentence
    // shown to the player.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        TReplayError error;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, TReplayError::NotAReplay, "is not a replay of this game"});
    cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', '\n'}, TReplayError::NotAReplay, "is not a replay"});
    // The signature takes 8 bytes and the version 4, so a cut at 10 falls inside the version
    // number. The last cut drops a single byte, the smallest loss there can be.
    for (size_t cut : {size_t(10), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)),
                         TReplayError::NotAReplay, "ends early"});
    // Offset 20 lies past the 12 bytes of signature and version and the 5 of the first block's
    // type and length, so it hits that block's payload. Flipping a byte at 8 to 11 would change
    // the version instead and give another error.
    for (size_t at : {size_t(20), good.size() / 2, good.size() - 6}) {
        std::vector<uint8_t> b = good;
        b[at] ^= 0x40;
        cases.push_back({"corrupted", b, TReplayError::NotAReplay, "damaged"});
    }
    std::vector<uint8_t> newer = good;
    // Byte 8 is the low byte of the version, which follows the 8-byte signature with its lowest
    // byte first. The rest of the file stays good, so the version alone decides the answer.
    newer[8] = ReplayFormatVersion + 1;
    cases.push_back({"newer", newer, TReplayError::Newer, "was recorded by a newer version"});
    std::vector<uint8_t> older = good;
    older[8] = ReplayFormatVersion - 1;
    cases.push_back({"older", older, TReplayError::Older, "was recorded by an older version of the game"});
    std::vector<uint8_t> trailing = good;
    // One byte after a complete recording is enough to refuse it: the file has to end where the
    // recording does.
    trailing.push_back(0);
    cases.push_back({"trailing", trailing, TReplayError::NotAReplay, "is not a replay"});

    for (const Case& c : cases) {
        const fs::path p = folder / (std::string(c.name) + ".qbr");
        WriteBytes(p, c.bytes);
        TReplay r;
        const TReplayReadResult result = ReadReplayFile(p.string(), r);
        EXPECT_EQ(result.Error, c.error) << c.name;
        // The name given here differs from the path that was read, which shows that the message
        // takes its name from the caller.
        const std::string message = ReplayErrorMessage("games/x.qbr", result);
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the file's name.
        EXPECT_EQ(message.rfind("games/x.qbr ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
    }
}

// Bytes of a file built by hand: what the writer never makes, to see what the reader takes.
class TFileBytes {
public:
    TFileBytes()
    {
        // The signature and the version stand bare at the front; everything after them goes
        // through Block and carries a checksum.
        bytes_ = {'Q', 'B', 'R', 'E', 'P', 'L', 'A', 'Y'};
        U32(bytes_, ReplayFormatVersion);
    }
    // A header block: no version text, seed 0, `width`, level 1, collision on, one frog (player 1).
    TFileBytes& Header(uint64_t width)
    {
        // The payload in order: a zero length for the version text, eight seed bytes, the width,
        // then level, collision, the number of frogs and the one frog's two values. A new header
        // field has to be added here in the same place as in the reader.
        std::vector<uint8_t> h{0};
        for (int i = 0; i < 8; ++i)
            h.push_back(0);
        Var(h, width);
        h.insert(h.end(), {1, 1, 1, 0, 0});
        return Block('H', h);
    }
    // A tick block of `ticks` ticks without key changes, with `marks` marks of hashes.
    TFileBytes& Ticks(uint64_t ticks, uint64_t marks)
    {
        // Writes the tick count, the number of key changes (none) and the number of marks, then
        // ReplayHashGroups zero hashes for each mark. The marks claimed are really there, but
        // nothing checks them against the ticks; that is left to the reader under test.
        std::vector<uint8_t> k;
        Var(k, ticks);
        Var(k, 0);
        Var(k, marks);
        for (uint64_t i = 0; i < marks * ReplayHashGroups; ++i)
            U32(k, 0);
        return Block('K', k);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    static void U32(std::vector<uint8_t>& out, uint32_t v)
    {
        // Lowest byte first: 0x12345678 goes out as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    static void Var(std::vector<uint8_t>& out, uint64_t v)
    {
        // Seven bits a byte, lowest first, with the top bit set while more follow. 640 becomes
        // 0x80 0x05, and 1 << 35 takes six bytes, which is how a tiny file can claim billions of
        // ticks.
        for (; v >= 0x80; v >>= 7)
            out.push_back(static_cast<uint8_t>((v & 0x7F) | 0x80));
        out.push_back(static_cast<uint8_t>(v));
    }
    static uint32_t Crc32(const std::vector<uint8_t>& data, size_t from)
    {
        // The common reflected CRC-32, one bit at a time: it starts from all ones and is inverted
        // at the end. It has to agree with the reader's, or every hand-made file would be refused
        // for its checksum and not for its claim.
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = from; i < data.size(); ++i) {
            crc ^= data[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    }
    TFileBytes& Block(char type, const std::vector<uint8_t>& payload)
    {
        // Remembers where the block begins, because the checksum covers the type and length as
        // well as the payload. A block is therefore 9 bytes longer than its payload.
        const size_t start = bytes_.size();
        bytes_.push_back(static_cast<uint8_t>(type));
        U32(bytes_, static_cast<uint32_t>(payload.size()));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        // The checksum is worked out before U32 appends anything, so it does not include its own
        // bytes.
        U32(bytes_, Crc32(bytes_, start));
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

TEST_F(ReplayFileTest, TheReaderTakesOnlyWhatARecordingCanBe)
{
    // Files whose every block is sound: only the claims differ.
    struct Claim {
        const char* name;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // Marks due are the ticks so far divided by 60, counted across blocks: 50 + 20 = 70 ticks owe
    // one, and it belongs to the second block, where tick 60 falls. None of these files has a
    // closing block, and the sound ones are still taken, as an interrupted recording is.
    const std::vector<Claim> claims = {
        {"a minute with its mark", TFileBytes().Header(640).Ticks(60, 1).Bytes(), true},
        {"59 ticks, no mark due", TFileBytes().Header(640).Ticks(59, 0).Bytes(), true},
        {"two blocks across a mark", TFileBytes().Header(640).Ticks(50, 0).Ticks(20, 1).Bytes(), true},
        {"a minute without its mark", TFileBytes().Header(640).Ticks(60, 0).Bytes(), false},
        {"a mark too many", TFileBytes().Header(640).Ticks(59, 1).Bytes(), false},
        {"billions of ticks in a few bytes", TFileBytes().Header(640).Ticks(uint64_t(1) << 35, 2).Bytes(), false},
        {"the widest world", TFileBytes().Header(ReplayMaxWorldWidth).Bytes(), true},
        {"a world wider than the play area", TFileBytes().Header(ReplayMaxWorldWidth + 1).Bytes(), false},
        {"a world of no width", TFileBytes().Header(0).Bytes(), false},
    };
    for (const Claim& c : claims) {
        TReplay r;
        const TReplayReadResult result = ParseReplay(c.bytes.data(), c.bytes.size(), r);
        // Parsed straight from memory, so no file check can be the reason for a refusal; the
        // detail is printed to tell which rule spoke.
        EXPECT_EQ(result.Error == TReplayError::None, c.taken) << c.name << ": " << result.Detail;
    }

    // What is not a regular file, or too large to be a recording, is refused before it is read;
    // what cannot be opened says so.
    const fs::path pipe = folder / "pipe.qbr";
    // An ordinary open for reading would wait here for a writer that never comes, so a reader that
    // opened before looking at the file's kind would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path large = folder / "large.qbr";
    fs::copy_file(WriteSample(), large);
    // Grows a good recording to one byte over the limit. Its beginning still reads as a replay, so
    // the size is what gets it refused.
    fs::resize_file(large, ReplayMaxFileSize + 1);
    const fs::path locked = folder / "locked.qbr";
    WriteBytes(locked, TFileBytes().Header(640).Bytes());
    fs::permissions(locked, fs::perms::none);
    struct Refusal {
        std::string path;
        TReplayError error;
        std::string says;
    };
    std::vector<Refusal> refusals = {
        {folder.string(), TReplayError::NotAReplay, folder.string() + " is not a replay of this game (it is a folder)"},
        {"/dev/zero", TReplayError::NotAReplay, "/dev/zero is not a replay of this game (it is not a regular file)"},
        {pipe.string(), TReplayError::NotAReplay, "(it is not a regular file)"},
        {large.string(), TReplayError::NotAReplay, "(it is larger than any recording)"},
        {(folder / "nowhere.qbr").string(), TReplayError::Unreadable,
         "cannot open " + (folder / "nowhere.qbr").string() + ": No such file or directory"},
    };
    // Root opens any file whatever its bits.
    if (::geteuid() != 0)
        refusals.push_back({locked.string(), TReplayError::Unreadable, ": Permission denied"});
    for (const Refusal& c : refusals) {
        TReplay r;
        const TReplayReadResult result = ReadReplayFile(c.path, r);
        EXPECT_EQ(result.Error, c.error) << c.path;
        const std::string message = ReplayErrorMessage(c.path, result);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

TEST(ReplayWriterTest, ARecordingThatCannotBeMadeSaysWhyAndOneNeverStartedLeavesNothing)
{
    TReplayWriter w;
    std::string error;
    // The error names the ".part" file, since that is the one the writer tries to make first.
    EXPECT_FALSE(w.Create("/nonexistent-folder/x.qbr", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.qbr.part: No such file or directory"), std::string::npos) << error;

    const fs::path path = fs::temp_directory_path() / ("qb_unstarted_" + std::to_string(::getpid()) + ".qbr");
    {
        TReplayWriter created;
        ASSERT_TRUE(created.Create(path.string(), error)) << error;
        EXPECT_TRUE(fs::exists(path.string() + ".part"));
        // Moved, the file goes with the writer: only the last owner closes it.
        TReplayWriter owner = std::move(created);
        // Asks the moved-from writer on purpose: it must know that it no longer holds the file, or
        // two destructors would both deal with it.
        EXPECT_FALSE(created.IsCreated());
        EXPECT_TRUE(owner.IsCreated());
    }
    // Created but never opened with a header, the recording leaves no part file. The crash test
    // above shows the other side: once ticks are written, the part file stays.
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    EXPECT_FALSE(fs::exists(path));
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
    // Points the settings at the test's own folder and cuts off the real keyboard before the shell
    // starts, so neither the player's file nor a stray key press can steer a game.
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
        // The table callback captures this fixture, so it has to go before the fixture does. The
        // fixed seed is global too and would carry over into the next test.
        SetTableOutput(nullptr);
        SeedEveryGame(std::nullopt);
        // A running replay puts its own settings object in Config. Ending it first brings the
        // player's back, so the delete below frees the right one.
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
        // One sample of every frog's place each 60 ticks, and nothing when no game stands. Record
        // and Play both count ticks from one, so equal indexes mean equal moments.
        if (worldTick % 60 != 0 || !Gra)
            return;
        out.emplace_back();
        for (const auto& f : Zaby)
            out.back().emplace_back(f->X, f->Y);
    }

    // Player 1's keys by world tick: turns, hops, held jumps and the tongue in a loop.
    static void ScriptedKeys(int64_t t)
    {
        // The pattern repeats every 420 ticks: at t = 480, p is 60 and a jump of 35 held ticks
        // begins. The short press at 220 lasts 6 ticks, so both long and brief jumps are recorded.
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
        std::string error;
        EXPECT_TRUE(StartRecordingTo(path.string(), error)) << error;
        Gra = new TGra();
        Gra->NewGame(Config->GetInteger("Game", "NumberOfFrogs", 2));
        int64_t t = 0;
        // Each level's table has one line with FINISHED, so the loop counts levels played through.
        // The limit of 200000 ticks ends a game that never gets there; the caller then sees too
        // few tables.
        while (finishedTables() < levels) {
            ScriptedKeys(t);
            ProcessTick();
            Sample(++t, positions);
            if (t > 200000)
                break;
        }
        recordedTicks = t;
        // With the game gone, one more tick lets the shell notice and close the recording. That
        // tick is not counted: the file has to hold exactly recordedTicks.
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
            // The tick that ends the replay plays nothing of the recording, so it is neither
            // counted nor sampled; otherwise t would come out one too high.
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
        // The comparison adds 1 or 0. The count covers the lines gathered since tables was last
        // cleared.
        for (const std::string& line : tables)
            n += line.find("FINISHED") != std::string::npos;
        return n;
    }

    fs::path folder;
    std::vector<std::string> tables;
    // Set by Record, or by a test that records by hand; Play expects its replay to last exactly
    // this long.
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
    // A copy, because tables is cleared before each playback and filled again by it.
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
    // Both settings now differ from the recording's 4 and 6, so a replay that read the player's
    // settings would play another game, and one that wrote to them would fail the checks at the
    // end of the run.
    Config->SetInteger("Game", "NumberOfFrogs", 3);
    for (int run = 0; run < 2; ++run) {
        tables.clear();
        const Positions played = Play(replay);
        EXPECT_EQ(ReplayDivergedAt(), -1) << run;
        ASSERT_EQ(played.size(), recorded.size()) << run;
        // The positions are compared as exact doubles, without tolerance: a replay has to repeat
        // the same arithmetic, not merely come close.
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
        // Gathers numbers drawn while a level is built into one list, so that two levels can be
        // compared with a single ==.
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
    // While every game has the fixed seed, this seed and the 2 below must make no difference; once
    // it is lifted, the same two seeds have to give different levels.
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
    std::string error;
    ASSERT_TRUE(StartRecordingTo(path.string(), error)) << error;
    EXPECT_EQ(newGame(), first);
    for (int t = 0; t < 120; ++t)
        ProcessTick();
    EndRecording();
    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    // The file keeps the seed the game really started from, so a replay does not depend on the
    // fixed seed still being set.
    EXPECT_EQ(replay.Seed, 4242u);
}

// The window changes shape while recording (Alt+Enter to a wide screen) and again while
// replaying: the world keeps the width it started with, and the picture its proportions.
TEST_F(ReplayGameTest, TheWindowsShapeNeverReachesTheWorld)
{
    Config->SetInteger("Game", "NumberOfFrogs", 2);
    Config->SetInteger("Game", "Frog2_control", 4);
    const fs::path path = folder / "narrow.qbr";
    SetProjection(640, 480); // 4:3: a 640-unit pond
    std::string error;
    ASSERT_TRUE(StartRecordingTo(path.string(), error)) << error;
    Gra = new TGra();
    Gra->NewGame(2);
    Positions recorded;
    for (int64_t t = 1; t <= 1200; ++t) {
        // A third of the way in, so the recording holds ticks from both window shapes; a world
        // that followed the window would spoil the rest of it.
        if (t == 400)
            SetProjection(1920, 1080);
        ScriptedKeys(t);
        ProcessTick();
        Sample(t, recorded);
        ASSERT_EQ(PlayWidth, 640) << t;
    }
    // Wide: side bars beside the centred world, and the screen follows the window's shape.
    EXPECT_EQ(ScreenWidth, 853);
    // Half of the 213 spare units is 106.5; dividing by 2.0 keeps the half that whole numbers
    // would drop.
    EXPECT_EQ(WorldLeft, (853 - 640) / 2.0);
    recordedTicks = 1200;
    EndRecording();
    SetProjection(1920, 1080);
    EXPECT_EQ(PlayWidth, 816); // the world follows the screen again
    delete Gra;
    Gra = nullptr;
    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    EXPECT_EQ(replay.Settings.WorldWidth, 640);

    Positions played;
    BeginReplay(replay, true);
    const int sizes[][2] = {{1920, 1080}, {320, 240}, {400, 1000}, {8192, 240}};
    int64_t t = 0;
    while (ReplayRunning()) {
        // Shapes change at ticks 0, 300, 600 and 900, from wide to small to tall to extremely
        // wide, none of them at the tick where the recording changed.
        if (t % 300 == 0) {
            const int* size = sizes[(t / 300) % 4];
            SetProjection(size[0], size[1]);
            EXPECT_EQ(WorldLeft, (ScreenWidth - 640) / 2.0);
        }
        ProcessTick();
        if (ReplayRunning()) {
            Sample(++t, played);
            ASSERT_EQ(PlayWidth, 640) << t;
        }
    }
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(ReplayDivergedAt(), -1);
    EXPECT_EQ(PlayWidth, 640); // headless: back to the 800 x 600 client, the world free
    SetProjection(1920, 1080);
    EXPECT_EQ(PlayWidth, 816);
}

// However a watched replay ends, what it borrowed comes back: the next game from the title is
// an ordinary one, steered by the keys, its settings saved to the player's file.
TEST_F(ReplayGameTest, AReplayGivesEverythingBackHoweverItEnds)
{
    Config->SetInteger("Game", "NumberOfFrogs", 1);
    Config->SetInteger("Game", "Frog1_control", 0);
    SetProjection(1920, 1080); // recorded on a wide screen: an 816-unit world
    const fs::path path = folder / "short.qbr";
    std::string error;
    ASSERT_TRUE(StartRecordingTo(path.string(), error)) << error;
    Gra = new TGra();
    Gra->NewGame(1);
    for (int64_t t = 0; t < 300; ++t) {
        ScriptedKeys(t);
        ProcessTick();
    }
    Inp.ReleaseAllInjected();
    EndRecording();
    delete Gra;
    Gra = nullptr;
    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    // The player's window gives a 640-unit world and the recording an 816-unit one, so PlayWidth
    // tells below whether the replay's width is in force or has been handed back.
    SetProjection(800, 600);

    ASSERT_TRUE(Pads.Initialize(nullptr, "", error)) << error;
    TVirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    const auto tick = [](int n) {
        for (int i = 0; i < n; ++i)
            ProcessTick();
    };
    const fs::path userFile = folder / "Quonbrel.cfg";
    // Remembers whether a settings file already lay in the working directory, so the check at the
    // end notices one made or removed by the replays without minding one that was there before.
    const bool strayBefore = fs::exists("Quonbrel.cfg");
    const char* const endings[] = {"ABORT GAME after the focus went", "Escape", "a pad's Start", "its end"};
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        // Kept to compare pointers: during the replay Config must be another object, and
        // afterwards this very one, not a copy.
        TConfig* const user = Config;
        BeginReplay(replay, false); // watched: Escape and Start count
        tick(30);
        ASSERT_TRUE(ReplayRunning());
        EXPECT_EQ(PlayWidth, 816);
        EXPECT_NE(Config, user);
        const std::string name = ending;
        if (name == "ABORT GAME after the focus went") {
            FocusLost();
            tick(1);
            EXPECT_EQ(Winieta->Screen, 3);
            TapKey(200, tick); // up from RETURN TO GAME wraps to ABORT GAME
            TapKey(157, tick);
        } else if (name == "Escape") {
            TapKey(1, tick);
        } else if (name == "a pad's Start") {
            TapButton([&pad](bool down) { pad.Button(SDL_CONTROLLER_BUTTON_START, down); }, tick);
        } else {
            // 30 of the 300 recorded ticks are already played, so 400 more are ample; the limit
            // only keeps a replay that never ends from hanging the test.
            for (int i = 0; i < 400 && ReplayRunning(); ++i)
                tick(1);
        }
        tick(1);
        ASSERT_FALSE(ReplayRunning());
        EXPECT_EQ(Gra, nullptr);
        EXPECT_EQ(Config, user);
        EXPECT_EQ(PlayWidth, 640);
        EXPECT_EQ(Winieta->Screen, 0);
        // The tongue key below picks whatever item is marked, so it starts a new game only if the
        // title came back on its first item.
        EXPECT_EQ(Winieta->Item, 0);

        // Removed so that its return after the new game starts proves the settings were saved to
        // the player's own file.
        fs::remove(userFile);
        TapKey(157, tick); // START NEW GAME
        ASSERT_NE(Gra, nullptr);
        EXPECT_TRUE(Gra->Running);
        EXPECT_TRUE(fs::exists(userFile));
        ASSERT_EQ(Zaby.size(), 1u);
        // A jump counts only from standing, so the frog is given up to 300 ticks to get there
        // before the key is pressed.
        for (int i = 0; i < 300 && Zaby[0]->State != Standing; ++i)
            tick(1);
        ASSERT_EQ(Zaby[0]->State, Standing);
        Inp.SetInjectedKey(200, true); // the player's Up, not the recording, moves the frog
        tick(1);
        Inp.SetInjectedKey(200, false);
        EXPECT_GT(Zaby[0]->VY, 0);
        // Puts the shell back on the title with no game, and lets it run a tick, so the next
        // ending begins from the same state as the first.
        delete Gra;
        Gra = nullptr;
        Winieta->ShowTitle(false);
        tick(1);
    }
    EXPECT_EQ(fs::exists("Quonbrel.cfg"), strayBefore);
    Pads.Shutdown();
    Pads.Update();
}

// A recording of 1200 ticks of two frogs, its player steered by the scripted keys.
TEST_F(ReplayGameTest, ADriftIsToldByItsFirstTickAndGroup)
{
    Config->SetInteger("Game", "NumberOfFrogs", 2);
    Config->SetInteger("Game", "Frog2_control", 4);
    const fs::path path = folder / "drift.qbr";
    std::string error;
    ASSERT_TRUE(StartRecordingTo(path.string(), error)) << error;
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
    // 1200 ticks at one mark per 60; the cases below need the marks at 120 and 180, and the
    // tampered copy the one at 240.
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
            // t counts from zero, so the change comes after 130 ticks. Mark 120 has already passed
            // as equal, and the next one to see it is 180.
            if (t == 129 && ReplayRunning())
                c.Change();
        }
        // The tick reported is that of the mark, not of the change itself: a drift is placed no
        // closer than the 60 ticks before it.
        EXPECT_EQ(ReplayDivergedAt(), 180);
        EXPECT_EQ(ReplayDivergedGroup(), static_cast<int>(c.Group));
    }

    // --verify says it in words; the same file untouched verifies.
    TConfig* own = Config;
    EXPECT_EQ(VerifyReplay(replay, "drift.qbr"), 0);
    TReplay tampered = replay;
    // Flips one bit of a stored hash in the copy. The game itself plays as recorded, so only this
    // group at this mark can disagree, and the message has to name both.
    tampered.Checks.at(240)[static_cast<int>(TStateGroup::Pads)] ^= 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(VerifyReplay(tampered, "drift.qbr"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qbgame: drift.qbr: the game went differently from the recording by tick 240, first in the pads\n");
    Config = own;
}

} // namespace
