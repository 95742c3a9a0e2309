// The menu screens driven key by key through the keyboard's injected state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/draw.h"
#include "graphics/screen.h"
#include "menus/menus.h"
#include "menus/strings.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "world/control.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

// Drives the menus as a player would and checks the cursor, the stored settings, the drawn text,
// the sounds and the running game. A fresh fixture for each test builds the globals the menus work
// on. Press injects a key and runs one menu step, after which a test reads the screen and item
// numbers, the configuration or the recorded sounds. DrawnScreen turns the drawn quads back into
// text, for what can only be seen on the screen. The key numbers here are the codes handed to the
// injected keyboard.
enum Key { Escape = 1, Up = 200, Down = 208, Left = 203, Right = 205, Select = 157, W = 17, A = 30, D = 32 };

// Owns the global objects from SetUp to TearDown, so a test may replace or create Gra and
// OggPlayer without deleting them itself.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the template has to be a writable array. A
        // folder of its own keeps one test's settings file away from the next.
        char tmpl[] = "/tmp/qbmenuXXXXXX";
        folder_ = mkdtemp(tmpl);
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        ScreenWidth = PlayWidth = 816;
        SeedRandom(7);
        SetDefaultKeys();
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        Inp.Update();
        // The second update gives two reads in a row with every key up, so a test's first press is
        // a change from up to down.
        Inp.Update();
        Niebo = new TNiebo();
        MenuLastItem[1] = 0;
        Winieta = new TWinieta();
        SetCloseHandler([this] { ++closes_; });
        // The observer keeps just the sample's id and its frequency; the abort test recognises the
        // stopping of the rain by a frequency of -1.
        SetSampleObserver([this](int id, bool, int frequency, double, double, double) {
            sounds_.push_back({id, frequency});
        });
    }

    void TearDown() override
    {
        // Both handlers capture this fixture, so they are taken away before anything is deleted
        // and before the fixture itself goes.
        SetSampleObserver(nullptr);
        SetCloseHandler(nullptr);
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        // Few tests start a game or create a music player. Deleting a null pointer does nothing,
        // and setting the pointers back to null lets the next test rely on Gra being null until a
        // game starts.
        delete Gra;
        Gra = nullptr;
        delete Winieta;
        Winieta = nullptr;
        delete OggPlayer;
        OggPlayer = nullptr;
        ClearWorld();
        delete Niebo;
        Niebo = nullptr;
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder_);
    }

    // One tick with the key newly down, then the key let go (read without a menu step).
    void Press(int key, int times = 1)
    {
        // The update after the release lets the next round see the key go down anew; without it,
        // repeated presses would look like one key held.
        for (int i = 0; i < times; ++i) {
            Inp.SetInjectedKey(key, true);
            Inp.Update();
            Winieta->Step();
            Inp.SetInjectedKey(key, false);
            Inp.Update();
        }
    }

    // Reads through the default, so a test that passes an impossible one such as -99 can tell a
    // stored value from a missing one.
    int Game(const std::string& key, int def) const { return Config->GetInteger("Game", key, def); }

    // The current screen as drawn, one text per row of glyphs from the top, read back from the
    // font cells of the recorded quads (blanks draw nothing, so rows read without them), and
    // the colour of every swatch glyph.
    struct TDrawn {
        std::vector<std::string> Rows;
        std::vector<TColor4> Swatch;
    };
    static TDrawn DrawnScreen()
    {
        std::map<int, char> charOfCell;
        std::vector<TQuadRecord> quads;
        // The recorder holds a reference to the local vector, so it is removed again right after
        // the drawing, before the function can return.
        SetQuadRecorder([&quads](const TQuadRecord& q) { quads.push_back(q); });
        for (int c = 126; c >= 33; --c) // upper case wins over the lower case of one cell
            if (GlyphCell(static_cast<unsigned char>(c)) >= 0)
                charOfCell[GlyphCell(static_cast<unsigned char>(c))] = static_cast<char>(c);
        // Draws whatever screen and item Winieta has now, without a step, so reading the screen
        // changes no timer or cursor through Step.
        Winieta->Draw();
        SetQuadRecorder(nullptr);

        std::map<int, std::vector<std::pair<double, char>>, std::greater<int>> rows;
        TDrawn drawn;
        for (const TQuadRecord& q : quads) {
            // The smallest U and the largest V give the cell's upper left corner whatever the
            // order of the quad's corners. The font has 8 cells to a row and 16 rows, counted from
            // the top while V grows upwards: U 0.375 and V 0.75 give row 4, column 3, so cell 35.
            const double u = *std::min_element(q.U, q.U + 4), v = *std::max_element(q.V, q.V + 4);
            const int cell = static_cast<int>(std::floor((1 - v) * 16)) * 8 + static_cast<int>(std::floor(u * 8));
            const char ch = charOfCell.count(cell) ? charOfCell[cell] : '?';
            // Y[0] + Y[2] is twice the middle of the glyph, so times 5 it is the middle in tenths.
            // Rounding to a whole key puts glyphs of one line together despite small floating
            // point differences, and the map's descending order puts the largest Y, the top row,
            // first.
            rows[static_cast<int>(std::lround((q.Y[0] + q.Y[2]) * 5))].push_back({q.X[0], ch});
            if (ch == '#')
                drawn.Swatch.push_back(q.Color);
        }
        for (auto& [y, glyphs] : rows) {
            // Quads come in drawing order; sorting by the left X gives the reading order.
            std::sort(glyphs.begin(), glyphs.end());
            std::string text;
            for (const auto& g : glyphs)
                text += g.second;
            drawn.Rows.push_back(text);
        }
        return drawn;
    }
    int Sound(const std::string& key) const { return Config->GetInteger("Sound", key, 25); }

    std::string folder_;
    int closes_ = 0;
    std::vector<std::pair<int, int>> sounds_;
};

TEST_F(MenuTest, CursorWrapsAroundTheMainMenu)
{
    EXPECT_EQ(Winieta->Item, 0);
    Press(Up);
    // Items run from 0 to 5, so going up from the first lands on the last.
    EXPECT_EQ(Winieta->Item, 5);
    Press(Down);
    EXPECT_EQ(Winieta->Item, 0);
    Press(W); // player 2's up works in the menus too
    EXPECT_EQ(Winieta->Item, 5);
}

TEST_F(MenuTest, NumberOfFrogsAndStartingLevelWrap)
{
    struct Case {
        const char* Key;
        int Line, Def, Start, KeyCode, Presses, Expected;
    };
    // Frogs run from 1 to 6 and levels from 1 to 39, both wrapping at either end. The last case
    // uses D, player 2's right: two presses take level 5 to 7.
    const Case cases[] = {
        {"NumberOfFrogs", 1, 2, 6, Right, 1, 1}, {"NumberOfFrogs", 1, 2, 1, Left, 1, 6},
        {"NumberOfFrogs", 1, 2, 2, Right, 3, 5}, {"StartingLevel", 3, 1, 39, Right, 1, 1},
        {"StartingLevel", 3, 1, 1, Left, 1, 39}, {"StartingLevel", 3, 1, 5, D, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " from " + std::to_string(c.Start));
        Config->SetInteger("Game", c.Key, c.Start);
        Winieta->Item = c.Line;
        Press(c.KeyCode, c.Presses);
        EXPECT_EQ(Game(c.Key, c.Def), c.Expected);
    }
    // Other lines ignore left and right; these lines ignore select.
    Winieta->Item = 2;
    Press(Right);
    Winieta->Item = 1;
    Press(Select);
    EXPECT_EQ(Winieta->Screen, 0);
    EXPECT_EQ(Gra, nullptr);
}

TEST_F(MenuTest, FrogsSettingsClampControlsAndWrapColours)
{
    Config->SetInteger("Game", "NumberOfFrogs", 6);
    Winieta->Item = 2;
    Press(Select);
    ASSERT_EQ(Winieta->Screen, 1);
    EXPECT_EQ(Winieta->Item, 0);
    // Each frog has a control line and a colour line, and the return line follows them: 6 frogs
    // take items 0 to 11, and item 12 returns.
    EXPECT_EQ(MenuLastItem[1], 12);

    struct Case {
        int Line;
        const char* Key;
        int Start, KeyCode, Presses, Expected;
    };
    const Case cases[] = {
        {0, "Frog1_control", 4, Right, 1, 4}, // COMPUTER HARD stays
        {0, "Frog1_control", 0, Left, 1, 0},  // PLAYER 1 stays
        {2, "Frog2_control", 2, Right, 5, 4},
        {10, "Frog6_control", 3, Left, 5, 0},
        {1, "Frog1_color", 13, Right, 1, 0},
        {3, "Frog2_color", 0, Left, 1, 13},
        {11, "Frog6_color", 5, A, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        Config->SetInteger("Game", c.Key, c.Start);
        Winieta->Item = c.Line;
        Press(c.KeyCode, c.Presses);
        EXPECT_EQ(Game(c.Key, -99), c.Expected);
    }
    // Untouched frogs keep no stored value: the defaults apply.
    Winieta->Item = 4;
    Press(Right);
    // The default of -99 shows that the press stored a value: one step up from the control the
    // frog had by default.
    EXPECT_EQ(Game("Frog3_control", -99), 3);

    Winieta->Item = 12;
    Press(Right);
    Press(Select);
    EXPECT_EQ(Winieta->Screen, 0);
    // The cursor comes back to the title line that opened the settings, not to the first line.
    EXPECT_EQ(Winieta->Item, 2);
}

TEST_F(MenuTest, HandEditedNumbersAreShownAndChangedInTheirRanges)
{
    // Every game and sound option of a hand-edited file holds the same extreme number; a number
    // beyond 32 bits reads as 0.
    struct Case {
        std::string Stored;
        int Frogs, Level, Volume;
        std::string Control;
        int ControlAfterRight;
    };
    // Each number is brought into the range of its setting: 2147483647 gives 6 frogs, level 39,
    // volume 25 and control 4, while the others end at the lowest values. The step to the right
    // comes after that, so control 0 becomes 1 and control 4 stays.
    const Case cases[] = {
        {"-2147483648", 1, 1, 0, "PLAYER1", 1},
        {"2147483647", 6, 39, 25, "COMPUTERHARD", 4},
        {"-1", 1, 1, 0, "PLAYER1", 1},
        {"1000000000000", 1, 1, 0, "PLAYER1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        std::string text = "<Game>\r\n";
        std::vector<std::string> keys = {"NumberOfFrogs", "StartingLevel"};
        // Frogs 7 and 8 get entries as well, though the settings list at most 6.
        for (int n = 1; n <= 8; ++n) {
            keys.push_back("Frog" + std::to_string(n) + "_control");
            keys.push_back("Frog" + std::to_string(n) + "_color");
        }
        for (const auto& key : keys)
            text += " <" + key + " type=\"Integer\">\r\n  " + c.Stored + "\r\n </" + key + ">\r\n";
        text += "</Game>\r\n<Sound>\r\n";
        for (std::string key : {"SoundVolume", "MusicVolume"})
            text += " <" + key + " type=\"Integer\">\r\n  " + c.Stored + "\r\n </" + key + ">\r\n";
        text += "</Sound>\r\n";
        ASSERT_TRUE(Config->LoadFromText(text));
        // Taken before any key is pressed, as the number the configuration itself returns. All
        // entries hold the same text, so it serves for comparing every untouched option at the
        // end.
        const int32_t loaded = Game("Frog3_color", 5);
        // The previous case ended on the options screen, so the title has to be shown again first.
        Winieta->ShowTitle(false);

        TDrawn title = DrawnScreen();
        EXPECT_NE(std::find(title.Rows.begin(), title.Rows.end(), "NUMBEROFFROGS:" + std::to_string(c.Frogs)),
                  title.Rows.end());
        EXPECT_NE(std::find(title.Rows.begin(), title.Rows.end(), "STARTINGLEVEL:" + std::to_string(c.Level)),
                  title.Rows.end());

        // The frogs settings list as many frogs as a game plays, each as it would play.
        Winieta->Item = 2;
        Press(Select);
        ASSERT_EQ(Winieta->Screen, 1);
        EXPECT_EQ(MenuLastItem[1], 2 * c.Frogs);
        std::vector<std::string> expected;
        for (int k = 1; k <= c.Frogs; ++k) {
            // The cursor stands on the first line, so only that row starts with the mark. Blanks
            // are not drawn, which is why the words run together.
            expected.push_back((k == 1 ? ">CONTROL" : "CONTROL") + std::to_string(k) + ":" + c.Control);
            expected.push_back("FROG" + std::to_string(k) + "COLOR:############");
        }
        expected.push_back("RETURNTOMENU");
        TDrawn frogs = DrawnScreen();
        EXPECT_EQ(frogs.Rows, expected);
        ASSERT_EQ(frogs.Swatch.size(), 12u * c.Frogs);
        const TColor4 first = FrogColors[0]; // outside 0..13 a colour is the first
        for (const TColor4& colour : frogs.Swatch)
            EXPECT_TRUE(colour.R == first.R && colour.G == first.G && colour.B == first.B);
        Press(Right);
        EXPECT_EQ(Game("Frog1_control", -99), c.ControlAfterRight);
        Press(Down);
        Press(Left);
        // The colour counts as the first one, 0, before the step, so one step left wraps to 13.
        EXPECT_EQ(Game("Frog1_color", -99), 13);

        // The options: the bars and the steps start from the volume brought into 0..25.
        Winieta->Screen = 0;
        Winieta->Item = 4;
        Press(Select);
        ASSERT_EQ(Winieta->Screen, 2);
        const std::string bar = VolumeBar(c.Volume);
        TDrawn options = DrawnScreen();
        ASSERT_GE(options.Rows.size(), 2u);
        EXPECT_EQ(options.Rows[0], ">SOUNDVOLUME:" + bar);
        EXPECT_EQ(options.Rows[1], "MUSICVOLUME:" + bar);
        Press(Left);
        // The step starts from the volume in range: 25 goes to 23, and 0 stays 0. Stepping from
        // the raw number would give something else.
        EXPECT_EQ(Sound("SoundVolume"), std::max(c.Volume - 2, 0));
        Press(Down);
        Press(Right);
        EXPECT_EQ(Sound("MusicVolume"), std::min(c.Volume + 2, 25));

        // Whatever nobody changed keeps the number it had.
        EXPECT_EQ(Game("Frog3_color", 5), loaded);
        EXPECT_EQ(Game("NumberOfFrogs", 5), loaded);
        EXPECT_EQ(Game("StartingLevel", 5), loaded);
        EXPECT_EQ(Game("Frog6_control", 5), loaded);
    }
}

TEST_F(MenuTest, OneFrogGivesThreeLines)
{
    Config->SetInteger("Game", "NumberOfFrogs", 1);
    Winieta->Item = 2;
    Press(Select);
    Press(Up);
    EXPECT_EQ(Winieta->Item, 2);
    Press(Down);
    EXPECT_EQ(Winieta->Item, 0);
}

TEST_F(MenuTest, VolumesStepByTwoAndClamp)
{
    Winieta->Item = 4;
    Press(Select);
    ASSERT_EQ(Winieta->Screen, 2);
    std::vector<int> down, up;
    for (int i = 0; i < 14; ++i) {
        Press(Left);
        down.push_back(Sound("SoundVolume"));
    }
    for (int i = 0; i < 14; ++i) {
        Press(Right);
        up.push_back(Sound("SoundVolume"));
    }
    // From 25, twelve steps lead to 1 and the thirteenth stops at 0. The way back therefore runs
    // over even numbers, and the step from 24 stops at 25.
    EXPECT_EQ(down, (std::vector<int>{23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1, 0, 0}));
    EXPECT_EQ(up, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 25, 25}));
    // Each change of the sound volume plays the big hop as a sample; the music's does not.
    EXPECT_EQ(sounds_.size(), 28u);
    for (const auto& s : sounds_)
        EXPECT_EQ(s.first, SndHopBig);
    sounds_.clear();
    Press(Down);
    Press(Left, 3);
    EXPECT_EQ(Sound("MusicVolume"), 19);
    EXPECT_TRUE(sounds_.empty());
}

TEST_F(MenuTest, VolumeBarShowsNineteenthsOfTwentyFive)
{
    struct Case {
        int Volume, Hashes;
    };
    // The count is volume * 19 / 25 rounded down, with 18 as the most the bar can hold: 23 gives
    // 17.48, so 17, while 25 gives 19, cut to 18.
    const Case cases[] = {{25, 18}, {24, 18}, {23, 17}, {13, 9}, {2, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        std::string bar = VolumeBar(c.Volume);
        EXPECT_EQ(bar.size(), 18u);
        EXPECT_EQ(bar, std::string(c.Hashes, '#') + std::string(18 - c.Hashes, '-')) << c.Volume;
    }
}

TEST_F(MenuTest, OptionsToggleCollisionOnceAndReturnToOptionsLine)
{
    Winieta->Item = 4;
    Press(Select);
    Winieta->Item = 2;
    Press(Right);
    // The default is the opposite of the expected value, here and below, so a setting that was
    // never stored fails the check.
    EXPECT_FALSE(Config->GetBoolean("Game", "FrogsCollision", true));
    // Left and right together toggle once.
    Inp.SetInjectedKey(Left, true);
    // Press handles one key at a time, so the two keys are injected by hand and read by a single
    // step. Toggling once per key would end at false again.
    Inp.SetInjectedKey(Right, true);
    Inp.Update();
    Winieta->Step();
    Inp.ReleaseAllInjected();
    Inp.Update();
    EXPECT_TRUE(Config->GetBoolean("Game", "FrogsCollision", false));
    Press(Down);
    Press(Select);
    EXPECT_EQ(Winieta->Screen, 0);
    EXPECT_EQ(Winieta->Item, 4);
}

TEST_F(MenuTest, EscapeDoesNothingOutsideAGame)
{
    for (int screen : {0, 1, 2}) {
        Winieta->Screen = screen;
        Winieta->Item = 1;
        Press(Escape);
        EXPECT_EQ(Winieta->Screen, screen);
        EXPECT_EQ(Winieta->Item, 1);
        EXPECT_EQ(Gra, nullptr);
    }
}

TEST_F(MenuTest, StartPauseResumeAndAbort)
{
    // Only this test needs a music player; TearDown deletes it.
    OggPlayer = new TOggPlayer();
    Winieta->ShowTitle(true);
    ASSERT_TRUE(OggPlayer->Playing);
    Config->SetInteger("Game", "NumberOfFrogs", 3);
    Press(Select);
    ASSERT_NE(Gra, nullptr);
    EXPECT_FALSE(OggPlayer->Playing) << "a game is played without music";
    EXPECT_TRUE(Gra->Running);
    EXPECT_EQ(Gra->FrogCount, 3);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/Quonbrel.cfg")) << "starting a game saves the settings";
    TGra* first = Gra;
    // The pointer kept in first shows that the running game is still the same object.
    Press(Select); // a game exists: no second one
    EXPECT_EQ(Gra, first);

    Winieta->Pause();
    EXPECT_FALSE(Gra->Running);
    EXPECT_EQ(Winieta->Screen, 3);
    EXPECT_EQ(Winieta->Item, 0);
    Press(Escape);
    EXPECT_TRUE(Gra->Running);

    Winieta->Pause();
    Press(Down, 2);
    Press(Select); // RETURN TO GAME
    EXPECT_TRUE(Gra->Running);

    Winieta->Pause();
    // Rain is set so that aborting has a sound to stop, and the list is cleared so that only
    // sounds from here on count.
    Niebo->Weather = 1;
    sounds_.clear();
    // The pause menu opens on item 0, so one step up wraps to its last line.
    Press(Up);
    Press(Select); // ABORT GAME
    EXPECT_EQ(Gra, nullptr);
    EXPECT_EQ(Winieta->Screen, 0);
    EXPECT_EQ(Winieta->Item, 0);
    EXPECT_TRUE(Liscie.empty());
    EXPECT_EQ(Niebo->Time, 2799);
    bool rainStopped = false;
    for (const auto& s : sounds_)
        rainStopped |= s.first == SndRain && s.second == -1;
    EXPECT_TRUE(rainStopped);
    // The title's music starts again from its only track.
    EXPECT_TRUE(OggPlayer->Playing);
    // An assertion rather than an expectation, because the next line reads the first entry.
    ASSERT_EQ(OggPlayer->Playlist.size(), 1u);
    EXPECT_EQ(OggPlayer->Playlist[0]->FileName, "data/muzyka1.ogg");
    EXPECT_EQ(OggPlayer->Current, 0);
}

TEST_F(MenuTest, ExitClosesTheMainWindow)
{
    Press(Up);
    Press(Select);
    // The close handler of the fixture only counts, so the test goes on after the exit line, the
    // last of the title menu, was chosen.
    EXPECT_EQ(closes_, 1);
}

TEST_F(MenuTest, CreditsTakeTheirTimeAndCycle)
{
    struct Case {
        int Pair, Duration;
    };
    const Case cases[] = {{0, 230}, {8, 290}};
    for (const Case& c : cases) {
        Winieta->CreditPair = c.Pair;
        EXPECT_EQ(Winieta->CreditDuration(), c.Duration);
    }
    Winieta->CreditPair = 0;
    Winieta->CreditTimer = 0;
    // The clock runs on the in-game menu too, where no credits are drawn.
    Winieta->Screen = 3;
    int ticks = 0;
    // The limit of 1000 ends the loop even if the credits never move on; the tick count then fails
    // the check below.
    while (Winieta->CreditPair == 0 && ticks < 1000) {
        Winieta->Step();
        ++ticks;
    }
    EXPECT_EQ(ticks, 230);
    EXPECT_EQ(Winieta->CreditTimer, 0);
    Winieta->CreditPair = 8;
    // One tick short of the 290 that pair 8 lasts, so a single step ends it. It is the last pair,
    // and the next one is 0 again.
    Winieta->CreditTimer = 289;
    Winieta->Step();
    EXPECT_EQ(Winieta->CreditPair, 0);
}

TEST_F(MenuTest, CreditTextsSuitTheFont)
{
    EXPECT_STREQ(Credits[8], "SOUNDS FROM");
    EXPECT_STREQ(Credits[16], "THIS GAME IS");
    EXPECT_STREQ(Credits[17], "FREEWARE");
    for (const char* line : Credits)
        for (const char* p = line; *p; ++p) {
            // A plain char may be signed, which would make \xA9 negative; the cast keeps it at 169
            // for the comparisons and the message.
            unsigned char ch = static_cast<unsigned char>(*p);
            EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || std::string(" .,:'-\xA9").find(ch) != std::string::npos)
                << "character " << int(ch) << " in \"" << line << "\"";
        }
}

} // namespace
