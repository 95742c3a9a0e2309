// Key scripts, with which the game plays itself to make the golden recordings.
#include "shell/keyscript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/config.h"
#include "flow/game.h"
#include "platform/keyboard.h"
#include "shell/replay.h"

namespace fs = std::filesystem;

namespace {

// Parses one script that uses each construct and walks the resulting tree. A plain line becomes a
// count of ticks with the keys held during them, and a block becomes one line whose Body holds the
// lines up to its end.
TEST(KeyScript, ReadsKeysBlocksAndTheSeed)
{
    TKeyScript script;
    std::string error;
    ASSERT_TRUE(ParseKeyScript("# a game\nseed 42\n30\n2 Right_Ctrl\nuntil 3\n  4 Arrow_Up W 30 # keys\n"
                               "  repeat 2\n    1 Escape\n  end\nend\n",
                               script, error))
        << error;
    ASSERT_TRUE(script.Seed.has_value());
    EXPECT_EQ(*script.Seed, 42u);
    // The comment line and the seed take no entry, and the nested lines sit in the block's Body,
    // so the three entries are the idle 30 ticks, the Right_Ctrl line and the until block.
    ASSERT_EQ(script.Lines.size(), 3u);
    EXPECT_EQ(script.Lines[0].Count, 30);
    EXPECT_TRUE(script.Lines[0].Keys.empty());
    EXPECT_EQ(script.Lines[1].Keys, std::vector<int>{157});
    const TKeyScriptLine& until = script.Lines[2];
    EXPECT_EQ(until.Kind, TKeyScriptLine::TKind::Until);
    EXPECT_EQ(until.Count, 3);
    ASSERT_EQ(until.Body.size(), 2u);
    // A key may be given by name or by code: Arrow_Up is 200, W is 17, and the bare 30 is itself a
    // code, while the text after # is dropped. The extra parentheses keep the commas in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(until.Body[0].Keys, (std::vector<int>{200, 17, 30}));
    EXPECT_EQ(until.Body[1].Kind, TKeyScriptLine::TKind::Repeat);
    ASSERT_EQ(until.Body[1].Body.size(), 1u);
    EXPECT_EQ(until.Body[1].Body[0].Keys, std::vector<int>{1});
}

TEST(KeyScript, SaysWhichLineIsWrong)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1\n5 Arrow_Up Nosuchkey\n", "line 2: no key \"Nosuchkey\""},
        {"5 256\n", "line 1: no key \"256\""},
        {"jump 5\n", "line 1: \"jump\" is neither a number of ticks nor seed, repeat, until or end"},
        {"repeat 3\n1\n", "line 3: a block without \"end\""},
        {"1\nend\n", "line 2: \"end\" without a block"},
        {"until\n", "line 1: \"until\" takes one number"},
        {"1\nseed 4\n", "line 2: \"seed\" comes once, before the first tick"},
        {"seed -4\n", "line 1: \"seed\" takes one number"},
        {"-3\n", "line 1: \"-3\" is neither a number of ticks nor seed, repeat, until or end"},
    };
    for (const auto& [text, expected] : cases) {
        TKeyScript script;
        std::string error;
        EXPECT_FALSE(ParseKeyScript(text, script, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

// A whole scripted game: started from the title, both players' keys, aborted from the in-game
// menu. The recording holds the script's seed and ticks and plays back as it was made.
TEST(KeyScript, PlaysAGameFromTheTitleAndRecordsIt)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("qb_keyscript_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    delete Config;
    Config = new TConfig("Quonbrel.cfg", folder.string() + "/");
    Config->SetInteger("Game", "NumberOfFrogs", 3);
    // Control 1 is player 2, 4 a hard computer frog and 0 player 1, so the recording has to carry
    // both players' keys and a frog that plays by itself.
    const int controls[3] = {1, 4, 0};
    for (int n = 1; n <= 3; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", controls[n - 1]);
    Config->SetInteger("Game", "StartingLevel", 2);

    TKeyScript script;
    std::string error;
    // The idle ticks between menu presses let the key go, so that the next press counts as a new
    // one. Each round holds keys for 20 + 8 + 2 = 30 ticks. After Escape, three steps down and a
    // select reach the line that aborts the game.
    ASSERT_TRUE(ParseKeyScript("seed 77\n30\n2 Right_Ctrl\n2\n"
                               "repeat 10\n 20 Arrow_Right D\n 8 Arrow_Up W\n 2 Left_Ctrl\nend\n"
                               "1 Escape\n2\n2 Arrow_Down\n2\n2 Arrow_Down\n2\n2 Arrow_Down\n2\n2 Right_Ctrl\n10\n",
                               script, error))
        << error;
    const fs::path path = folder / "scripted.qbr";
    ASSERT_EQ(RunKeyScript(script, path.string()), 0);
    EXPECT_EQ(Gra, nullptr); // aborted

    TReplay replay;
    ASSERT_EQ(ReadReplayFile(path.string(), replay).Error, TReplayError::None);
    EXPECT_TRUE(replay.Finished);
    EXPECT_EQ(replay.Seed, 77u);
    EXPECT_EQ(replay.Settings.StartingLevel, 2);
    ASSERT_EQ(replay.Settings.Frogs.size(), 3u);
    // The select's second tick, two idle ticks, ten rounds of 30, the Escape's tick.
    EXPECT_EQ(replay.Ticks, 1 + 2 + 300 + 1);
    // Gathers each bit set at any recorded tick, which shows what actions were used but not when.
    uint16_t seen = 0;
    for (const auto& [tick, bits] : replay.Actions)
        seen |= bits;
    // Five bits belong to each player, player 2's being player 1's shifted left by five: 0x001
    // becomes 0x020. Comparing under the whole mask also proves that the two unused actions, 0x002
    // and 0x004, were never recorded.
    EXPECT_EQ(seen & 0x01F, 0x001 | 0x008 | 0x010) << "player 1: jump, right, tongue";
    EXPECT_EQ(seen & 0x3E0, 0x020 | 0x100 | 0x200) << "player 2: jump, right, tongue";

    // The pointer is put back after the playback, so the delete below frees the object made here,
    // whatever Config points to by then.
    TConfig* kept = Config;
    EXPECT_EQ(VerifyReplay(replay, "scripted.qbr"), 0);
    Config = kept;
    Inp.ReleaseAllInjected();
    Inp.UseInjectedState(false);
    delete Config;
    Config = nullptr;
    fs::remove_all(folder);
}

} // namespace
