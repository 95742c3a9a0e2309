// A whole session played headless through the process tick, by key presses only: the menus
// set up three computer frogs, a level is played to its result table, the next level starts,
// Escape pauses, the sound volume changes, the game is aborted, and the settings file holds
// what the menus wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "menus/menus.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "shell/shell.h"
#include "world/frogs.h"
#include "world/helpers.h"

#include "play_helpers.h"

namespace {

enum Key { Escape = 1, Up = 200, Down = 208, Left = 203, Right = 205, Select = 157 };

class MenuPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbplayXXXXXX";
        folder_ = mkdtemp(tmpl);
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        Config->Load();
        ASSERT_TRUE(StartUpHeadless(false));
        SeedRandom(2026);
        // The headless shell has no window: closing means what the window's close does first.
        SetCloseHandler([] { Config->Save(); });
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        Tick();
    }

    void TearDown() override
    {
        SetCloseHandler(nullptr);
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        delete Gra;
        Gra = nullptr;
        ClearWorld();
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder_);
    }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            ProcessTick();
    }

    // Held for three ticks, then let go for three: one press, as a player's tap.
    void Tap(int key, int times = 1) { TapKey(key, [this](int n) { Tick(n); }, times); }

    std::string SettingsFile() const
    {
        std::ifstream in(folder_ + "/Quonbrel.cfg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string folder_;
};

TEST_F(MenuPlayTest, ThreeComputerFrogsPlayALevelThenPauseAndAbort)
{
    ASSERT_NE(Winieta, nullptr);
    ASSERT_EQ(Winieta->Screen, 0);

    // NUMBER OF FROGS: 2 -> 3.
    Tap(Down);
    Tap(Right);
    EXPECT_EQ(Config->GetInteger("Game", "NumberOfFrogs", 0), 3);

    // FROGS SETTINGS: every frog becomes a hard computer frog.
    Tap(Down);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 1);
    Tap(Right, 4); // frog 1: PLAYER 1 -> COMPUTER HARD
    Tap(Down, 2);
    Tap(Right, 2); // frog 2: COMPUTER EASY -> COMPUTER HARD
    Tap(Down, 2);
    Tap(Right, 2); // frog 3
    Tap(Down, 2);  // RETURN TO MENU
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 0);
    ASSERT_EQ(Winieta->Item, 2);

    // START NEW GAME.
    Tap(Up, 2);
    Tap(Select);
    ASSERT_NE(Gra, nullptr);
    ASSERT_TRUE(Gra->Running);
    ASSERT_EQ(Gra->FrogCount, 3);
    for (const TFrogSlot& slot : Gra->Slots) {
        EXPECT_FALSE(slot.Human);
        EXPECT_EQ(slot.AILevel, 2);
    }
    std::string saved = SettingsFile();
    EXPECT_NE(saved.find("NumberOfFrogs"), std::string::npos) << "the file is saved when a game starts";

    // The first level is played to its result table.
    int ticks = 0;
    while (!Gra->LevelFinished && ticks < 20000) {
        Tick();
        ++ticks;
    }
    ASSERT_TRUE(Gra->LevelFinished);
    EXPECT_EQ(Gra->Level, 1);
    ASSERT_EQ(Gra->Messages.size(), 4u);
    EXPECT_EQ(Gra->Messages[0].Text, "LEVEL 1 FINISHED");
    int total = 0;
    for (const TFrogSlot& slot : Gra->Slots)
        total += slot.TotalScore;
    EXPECT_GT(total, 0) << "hard computer frogs eat flies in a whole day";

    // Ten seconds later the next level begins.
    Tick(600);
    EXPECT_FALSE(Gra->LevelFinished);
    EXPECT_EQ(Gra->Level, 2);
    EXPECT_EQ(Gra->Messages[0].Text, "LEVEL 2");
    EXPECT_EQ(Zaby.size(), 3u);

    // Escape pauses: the pond stands still while the in-game menu runs.
    Tap(Escape);
    ASSERT_FALSE(Gra->Running);
    ASSERT_EQ(Winieta->Screen, 3);
    int time = Niebo->Time;
    Tap(Left); // SOUND VOLUME 25 -> 23
    EXPECT_EQ(Niebo->Time, time);
    EXPECT_EQ(Config->GetInteger("Sound", "SoundVolume", 0), 23);

    // ABORT GAME.
    Tap(Down, 3);
    Tap(Select);
    EXPECT_EQ(Gra, nullptr);
    EXPECT_EQ(Winieta->Screen, 0);
    EXPECT_TRUE(Zaby.empty());

    // EXIT closes the window, which saves what the menus wrote.
    Tap(Up);
    Tap(Select);
    TConfig reread("Quonbrel.cfg", folder_ + "/");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInteger("Game", "NumberOfFrogs", 0), 3);
    EXPECT_EQ(reread.GetInteger("Game", "StartingLevel", 0), 2);
    EXPECT_EQ(reread.GetInteger("Sound", "SoundVolume", 0), 23);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(reread.GetInteger("Game", "Frog" + std::to_string(n) + "_control", 0), 4) << n;
}

} // namespace
