// The keys a player binds in Konfig steer the game: the settings file as Konfig's keys page
// writes it, read at start-up, and a game started from the title with Enter, Keypad Enter or
// Space and steered by the bound keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/config.h"
#include "flow/game.h"
#include "menus/menus.h"
#include "platform/keyboard.h"
#include "shell/key_settings.h"
#include "shell/shell.h"
#include "world/control.h"
#include "world/frogs.h"
#include "world/helpers.h"

#include "default_keys.h"
#include "play_helpers.h"

namespace {

enum Key { Escape = 1, Q = 16, Enter = 28, LeftAlt = 56, Space = 57, Keypad8 = 72, KeypadEnter = 156, Up = 200 };

class KeySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbkeysXXXXXX";
        folder_ = mkdtemp(tmpl);
    }

    void TearDown() override
    {
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        delete Gra;
        Gra = nullptr;
        ClearWorld();
        delete Config;
        Config = nullptr;
        SetDefaultKeys();
        std::filesystem::remove_all(folder_);
    }

    // The game as it starts: the settings file read, the title shown.
    void StartGameProgram()
    {
        delete Config;
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        Config->Load(); // without a file, the defaults
        ASSERT_TRUE(StartUpHeadless(false));
        SeedRandom(404);
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        Tick();
    }

    static void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            ProcessTick();
    }

    // One frog, player 1's, standing on its pad.
    void WaitStanding()
    {
        ASSERT_NE(Gra, nullptr);
        ASSERT_EQ(Zaby.size(), 1u);
        for (int i = 0; i < 600 && Zaby[0]->State != Standing; ++i)
            Tick();
        ASSERT_EQ(Zaby[0]->State, Standing);
        Tick(20); // past any turn's pause
    }

    // Holds `key` for a few ticks: whether the frog took off.
    static bool JumpsOn(int key)
    {
        Inp.SetInjectedKey(key, true);
        Tick(3);
        Inp.SetInjectedKey(key, false);
        const bool jumped = Zaby[0]->State != Standing || Zaby[0]->VY > 0;
        for (int i = 0; i < 600 && Zaby[0]->State != Standing; ++i)
            Tick();
        Tick(20);
        return jumped;
    }

    std::string folder_;
};

// End to end through the file: player 1's Up bound to Q, its alternate (keypad 8) set to none,
// as Konfig's keys page saves them. Enter starts the game; Q jumps, the arrow and keypad 8 do not.
TEST_F(KeySettingsTest, AGameIsSteeredByTheKeysBoundInKonfig)
{
    {
        TConfig konfig("Quonbrel.cfg", folder_ + "/");
        konfig.SetInteger("Game", "NumberOfFrogs", 1);
        konfig.SetInteger("Game", "Frog1_control", 0);
        konfig.SetInteger("Keys0", "Key0", Q);
        konfig.SetInteger("Keys1", "Key0", -1); // the key dialog's "None"
        ASSERT_TRUE(konfig.Save());
    }
    ASSERT_NO_FATAL_FAILURE(StartGameProgram());
    EXPECT_EQ(Winieta->Item, 0); // START NEW GAME
    TapKey(Enter, Tick);
    ASSERT_NE(Gra, nullptr) << "Enter did not start a game from the title";
    ASSERT_NO_FATAL_FAILURE(WaitStanding());
    EXPECT_FALSE(JumpsOn(Up));
    EXPECT_FALSE(JumpsOn(Keypad8));
    EXPECT_TRUE(JumpsOn(Q));
    // The other keys keep their built-in places.
    EXPECT_EQ(KeyBindings[0][4], 157);
    EXPECT_EQ(KeyBindings[1][1], 80);
}

TEST_F(KeySettingsTest, WithTheDefaultFileNothingChanges)
{
    {
        TConfig konfig("Quonbrel.cfg", folder_ + "/");
        // Konfig's defaults, as its Save writes them.
        for (int c = 0; c < 2; ++c)
            for (int a = 0; a < 10; ++a)
                konfig.SetInteger("Keys" + std::to_string(c), "Key" + std::to_string(a), DefaultKeyTable[c][a]);
        ASSERT_TRUE(konfig.Save());
    }
    ASSERT_NO_FATAL_FAILURE(StartGameProgram());
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 10; ++a)
            EXPECT_EQ(KeyBindings[c][a], DefaultKeyTable[c][a]) << c << "/" << a;
}

// What a stored value means for its slot.
TEST(KeySettings, EachStoredValueBindsAKeyOrNone)
{
    struct Case {
        const char* what;
        bool stored;
        int64_t value;
        int32_t bound;
    };
    const Case cases[] = {
        {"missing: the built-in key", false, 0, 200},
        {"Q", true, Q, Q},
        {"Escape, a key like another", true, Escape, Escape},
        {"keypad Enter", true, KeypadEnter, KeypadEnter},
        {"Konfig's none", true, -1, 0},
        {"zero", true, 0, 0},
        {"a code no key gives", true, 84, 0},
        {"past the codes", true, 256, 0},
        {"far past, wrapping to Q in 32 bits", true, (int64_t(1) << 32) + Q, 0},
    };
    for (const Case& c : cases) {
        TConfig store("Quonbrel.cfg", "");
        if (c.stored)
            store.LoadFromText("<Keys0>\r\n <Key0 type=\"Integer\">" + std::to_string(c.value) +
                               "</Key0>\r\n</Keys0>\r\n");
        SetDefaultKeys();
        ApplyKeySettings(store);
        EXPECT_EQ(KeyBindings[0][0], c.bound) << c.what;
        EXPECT_EQ(KeyBindings[1][0], 72) << c.what;
    }
    SetDefaultKeys();
}

// Every menu chooses on Enter, keypad Enter and Space; Alt+Enter is the full-screen switch.
TEST_F(KeySettingsTest, EnterKeypadEnterAndSpaceChooseInEveryMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartGameProgram());
    for (const int key : {Enter, KeypadEnter, Space}) {
        SCOPED_TRACE(key);
        Winieta->ShowTitle(false);
        Tick();
        // FROGS SETTINGS, and back by its last line.
        TapKey(208, Tick, 2);
        TapKey(key, Tick);
        ASSERT_EQ(Winieta->Screen, 1);
        TapKey(200, Tick);
        TapKey(key, Tick);
        ASSERT_EQ(Winieta->Screen, 0);
        // OPTIONS, and back by RETURN TO MENU.
        TapKey(208, Tick, 2);
        TapKey(key, Tick);
        ASSERT_EQ(Winieta->Screen, 2);
        TapKey(200, Tick);
        TapKey(key, Tick);
        ASSERT_EQ(Winieta->Screen, 0);
        // START NEW GAME, the in-game menu's RETURN TO GAME, then ABORT GAME.
        TapKey(200, Tick, 4);
        ASSERT_EQ(Winieta->Item, 0);
        Inp.SetInjectedKey(LeftAlt, true);
        TapKey(key, Tick);
        Inp.SetInjectedKey(LeftAlt, false);
        ASSERT_EQ(Gra == nullptr, key != Space) << "Alt+Enter chose";
        if (!Gra)
            TapKey(key, Tick);
        ASSERT_NE(Gra, nullptr);
        TapKey(Escape, Tick);
        ASSERT_EQ(Winieta->Screen, 3);
        TapKey(208, Tick, 2);
        TapKey(key, Tick);
        EXPECT_TRUE(Gra->Running);
        TapKey(Escape, Tick);
        TapKey(200, Tick);
        TapKey(key, Tick);
        EXPECT_EQ(Gra, nullptr);
    }
}

} // namespace
