/*
 * Drives the headless shell through its ticks and window events, and checks what they do to the
 * program's global state: the tick counter, the pointer, the ripples, the menu and the settings
 * file. The fixture starts the program on the title screen with injected input and a settings
 * folder of its own. Tests that need a game put a bare TGra in Gra and leave its deletion to the
 * fixture.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "config/config.h"
#include "flow/game.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "menus/menus.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/pads.h"

namespace {
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number in the name keeps two runs of this program at the same time out of
        // each other's settings.
        folder = std::filesystem::temp_directory_path() / ("qb_shell_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        delete Config; // left by an earlier test of this program
        Config = new TConfig("Quonbrel.cfg", folder.string() + "/");
        Inp.UseInjectedState(true);
        ASSERT_TRUE(StartUpHeadless());
    }
    void TearDown() override
    {
        Inp.UseInjectedState(false);
        delete Gra;
        Gra = nullptr;
        // The pointer is nulled as well because the next SetUp deletes Config again, which does
        // nothing on null.
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};
} // namespace

TEST_F(ShellTest, HeadlessStartUpLeavesTheTitleScreenReady)
{
    EXPECT_EQ(TickCount, InitialTickCount);
    // The counter starts 11 above INT32_MIN; the cast compares its bits as an unsigned number.
    EXPECT_EQ(static_cast<uint32_t>(TickCount), 0x8000000Bu);
    EXPECT_NE(Niebo, nullptr);
    EXPECT_NE(Winieta, nullptr);
    EXPECT_EQ(Gra, nullptr);
    EXPECT_EQ(ScreenWidth, 640);
    EXPECT_EQ(MouseX, 400);
    EXPECT_EQ(MouseY, 300);
}

TEST_F(ShellTest, EachTickCountsOnceAndWrapsAtThe32BitLimit)
{
    for (int i = 0; i < 5; ++i)
        ProcessTick();
    EXPECT_EQ(TickCount, InitialTickCount + 5);
    // From the largest value the next tick must land on the smallest one, where a plain signed
    // increment would be undefined.
    TickCount = INT32_MAX;
    ProcessTick();
    EXPECT_EQ(TickCount, INT32_MIN);
}

TEST_F(ShellTest, PausedGameFreezesThePondWhileTheMenuSteps)
{
    Gra = new TGra;
    Gra->Running = false;
    Ripples.push_back(std::make_unique<TRipple>(100, 40, 10, 0.8));
    const double radius = Ripples[0]->Radius;
    const double alpha = Ripples[0]->Alpha;
    for (int i = 0; i < 30; ++i)
        ProcessTick();
    ASSERT_EQ(Ripples.size(), 1u);
    // Exact equality is right for doubles here, as a frozen ripple is not recalculated at all.
    EXPECT_EQ(Ripples[0]->Radius, radius);
    EXPECT_EQ(Ripples[0]->Alpha, alpha);
    Ripples.clear();
}

TEST_F(ShellTest, WithoutGameOrMenuATickOnlyCountsAndMovesThePointer)
{
    // The menu is only set aside and goes back at the end.
    TWinieta* menu = Winieta;
    Winieta = nullptr;
    Ripples.push_back(std::make_unique<TRipple>(100, 40, 10, 0.8));
    const double radius = Ripples[0]->Radius;
    ProcessTick();
    EXPECT_EQ(TickCount, InitialTickCount + 1);
    EXPECT_EQ(Ripples[0]->Radius, radius);
    Ripples.clear();
    Winieta = menu;
}

TEST_F(ShellTest, PointerStaysOnTheVirtualScreen)
{
    struct TCase {
        double x, y, wantX, wantY;
    };
    // Both edges belong to the screen: 640 stays 640 and 700 is pulled back to it, while 639.5
    // passes without rounding.
    const TCase cases[] = {
        {0, 0, 0, 0}, {-5, -1, 0, 0}, {640, 480, 640, 480}, {700, 9999, 640, 480}, {639.5, 12, 639.5, 12},
    };
    for (const TCase& c : cases) {
        PointerX = c.x;
        PointerY = c.y;
        ProcessTick();
        EXPECT_DOUBLE_EQ(PointerX, c.wantX) << c.x;
        EXPECT_DOUBLE_EQ(PointerY, c.wantY) << c.y;
        // No mouse device: the accumulated motion does not change.
        EXPECT_EQ(MouseX, PrevMouseX);
        EXPECT_EQ(MouseY, PrevMouseY);
    }
}

TEST_F(ShellTest, ClosingTheMainWindowSavesTheSettingsOnceAndEndsTheLoop)
{
    TForm1 form;
    SetCloseHandler([&] { form.Close(); });
    Config->SetInteger("Game", "Frogs", 5);
    RequestMainWindowClose();
    EXPECT_TRUE(QuitPosted());
    const auto file = folder / "Quonbrel.cfg";
    ASSERT_TRUE(std::filesystem::exists(file));
    // A second store reads the file from disk, so the 5 cannot come from Config's memory.
    TConfig reread("Quonbrel.cfg", folder.string() + "/");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInteger("Game", "Frogs", 0), 5);
    // A second close request (the window's close box after the menu's EXIT) writes nothing more.
    std::filesystem::remove(file);
    RequestMainWindowClose();
    EXPECT_FALSE(std::filesystem::exists(file));
    // The handler holds a reference to the local form, so it must go before the form does.
    SetCloseHandler(nullptr);
}

TEST_F(ShellTest, LosingTheFocusOpensTheInGameMenuOnlyDuringALevel)
{
    FocusLost();
    EXPECT_EQ(Winieta->Screen, 0) << "the title stays as it is";
    Gra = new TGra;
    Gra->Running = true;
    Winieta->Screen = 0;
    FocusLost();
    EXPECT_FALSE(Gra->Running);
    EXPECT_EQ(Winieta->Screen, 3);
    EXPECT_EQ(Winieta->Item, 0);
    // Opening the menu left Item at 0, so a 2 that survives shows it was not opened again.
    Winieta->Item = 2;
    FocusLost();
    EXPECT_EQ(Winieta->Item, 2) << "an open menu is left as it is";
}
