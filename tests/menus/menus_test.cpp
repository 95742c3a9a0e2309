// The menu screens driven key by key through the keyboard's injected state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/screen.h"
#include "menus/menus.h"
#include "menus/strings.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "world/control.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

enum Key { Escape = 1, Up = 200, Down = 208, Left = 203, Right = 205, Select = 157, W = 17, A = 30, D = 32 };

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbmenuXXXXXX";
        folder_ = mkdtemp(tmpl);
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        ScreenWidth = PlayWidth = 816;
        SeedRandom(7);
        SetDefaultKeys();
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        Inp.Update();
        Inp.Update();
        Niebo = new TNiebo();
        MenuLastItem[1] = 0;
        Winieta = new TWinieta();
        SetCloseHandler([this] { ++closes_; });
        SetSampleObserver([this](int id, bool, int frequency, double, double, double) {
            sounds_.push_back({id, frequency});
        });
    }

    void TearDown() override
    {
        SetSampleObserver(nullptr);
        SetCloseHandler(nullptr);
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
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
        for (int i = 0; i < times; ++i) {
            Inp.SetInjectedKey(key, true);
            Inp.Update();
            Winieta->Step();
            Inp.SetInjectedKey(key, false);
            Inp.Update();
        }
    }

    int Game(const std::string& key, int def) const { return Config->GetInteger("Game", key, def); }
    int Sound(const std::string& key) const { return Config->GetInteger("Sound", key, 25); }

    std::string folder_;
    int closes_ = 0;
    std::vector<std::pair<int, int>> sounds_;
};

TEST_F(MenuTest, CursorWrapsAroundTheMainMenu)
{
    EXPECT_EQ(Winieta->Item, 0);
    Press(Up);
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
    EXPECT_EQ(Game("Frog3_control", -99), 3);

    Winieta->Item = 12;
    Press(Right);
    Press(Select);
    EXPECT_EQ(Winieta->Screen, 0);
    EXPECT_EQ(Winieta->Item, 2);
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
    EXPECT_FALSE(Config->GetBoolean("Game", "FrogsCollision", true));
    // Left and right together toggle once.
    Inp.SetInjectedKey(Left, true);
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
    Niebo->Weather = 1;
    sounds_.clear();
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
    ASSERT_EQ(OggPlayer->Playlist.size(), 1u);
    EXPECT_EQ(OggPlayer->Playlist[0]->FileName, "data/muzyka1.ogg");
    EXPECT_EQ(OggPlayer->Current, 0);
}

TEST_F(MenuTest, ExitClosesTheMainWindow)
{
    Press(Up);
    Press(Select);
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
    while (Winieta->CreditPair == 0 && ticks < 1000) {
        Winieta->Step();
        ++ticks;
    }
    EXPECT_EQ(ticks, 230);
    EXPECT_EQ(Winieta->CreditTimer, 0);
    Winieta->CreditPair = 8;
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
            unsigned char ch = static_cast<unsigned char>(*p);
            EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || std::string(" .,:'-\xA9").find(ch) != std::string::npos)
                << "character " << int(ch) << " in \"" << line << "\"";
        }
}

} // namespace
