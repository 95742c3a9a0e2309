// The game played headless by gamepads: SDL's virtual joysticks drive the real pad input
// through the process tick, alone, two at once, and beside the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "menus/menus.h"
#include "platform/gamepads.h"
#include "platform/keyboard.h"
#include "platform/virtual_pad.h"
#include "shell/shell.h"
#include "world/control.h"
#include "world/frogs.h"
#include "world/helpers.h"

#include "play_helpers.h"

namespace {

enum Key { KeyUp = 200, KeyDown = 208, KeyLeft = 203, KeyRight = 205, KeySelect = 157 };
constexpr SDL_GameControllerButton PadUp = SDL_CONTROLLER_BUTTON_DPAD_UP, PadDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                   PadLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                   PadRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadA = SDL_CONTROLLER_BUTTON_A,
                                   PadStart = SDL_CONTROLLER_BUTTON_START;

class PadPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbpadXXXXXX";
        folder_ = mkdtemp(tmpl);
        std::string error;
        ASSERT_TRUE(Pads.Initialize(nullptr, "", error)) << error;
        Restart();
    }

    void TearDown() override
    {
        pads_.clear();
        Pads.Shutdown();
        Pads.Update();
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        delete Gra;
        Gra = nullptr;
        ClearWorld();
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder_);
    }

    // A fresh start on the title screen, settings as the last run left them.
    void Restart()
    {
        delete Gra;
        Gra = nullptr;
        delete Config;
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        Config->Load();
        ASSERT_TRUE(StartUpHeadless(false));
        SeedRandom(77);
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        Tick();
    }

    TVirtualPad& Plug()
    {
        pads_.push_back(std::make_unique<TVirtualPad>());
        EXPECT_TRUE(pads_.back()->Plugged()) << SDL_GetError();
        return *pads_.back();
    }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            ProcessTick();
    }

    // Held for three ticks, let go for three.
    void Tap(TVirtualPad& pad, SDL_GameControllerButton b, int times = 1)
    {
        TapButton([&pad, b](bool down) { pad.Button(b, down); }, [this](int n) { Tick(n); }, times);
    }
    void Tap(int key, int times = 1) { TapKey(key, [this](int n) { Tick(n); }, times); }

    static TZaba* Frog(int number)
    {
        for (auto& z : Zaby)
            if (z->Number == number)
                return z.get();
        return nullptr;
    }
    // Ticks until the frog stands (on a pad), at most a few seconds.
    void UntilStanding(const TZaba& frog)
    {
        for (int i = 0; i < 600 && frog.State != Standing; ++i)
            Tick();
        ASSERT_EQ(frog.State, Standing);
    }

    std::string folder_;
    std::vector<std::unique_ptr<TVirtualPad>> pads_;
};

TEST_F(PadPlayTest, TwoPadsSetUpTwoPlayersInTheMenusAndSteerTheirOwnFrogs)
{
    TVirtualPad& one = Plug();
    TVirtualPad& two = Plug();
    Tick();
    ASSERT_TRUE(Pads.Connected(0));
    ASSERT_TRUE(Pads.Connected(1));
    ASSERT_EQ(Winieta->Screen, 0);

    // FROGS SETTINGS, by the second pad, then the first: both move the one menu.
    Tap(two, PadDown);
    Tap(one, PadDown);
    Tap(one, PadA);
    ASSERT_EQ(Winieta->Screen, 1);
    Tap(one, PadDown, 2);
    Tap(two, PadLeft); // frog 2: COMPUTER EASY -> PLAYER 2
    EXPECT_EQ(Config->GetInteger("Game", "Frog2_control", -1), 1);
    Tap(one, PadUp, 3); // up past line 0 to RETURN TO MENU
    two.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true); // the other tongue button selects too
    Tick(3);
    two.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Tick(3);
    ASSERT_EQ(Winieta->Screen, 0);

    // START NEW GAME.
    Tap(one, PadUp, 2);
    Tap(one, PadA);
    ASSERT_NE(Gra, nullptr);
    ASSERT_TRUE(Gra->Running);
    ASSERT_EQ(Gra->Slots[1].PlayerNumber, 2);
    TZaba* f1 = Frog(0);
    TZaba* f2 = Frog(1);
    ASSERT_NE(f1, nullptr);
    ASSERT_NE(f2, nullptr);
    UntilStanding(*f1);
    UntilStanding(*f2);

    // Pad 2 faces its frog left and hops; frog 1 stays where it is.
    const double x1 = f1->X, x2 = f2->X;
    two.Button(PadLeft, true);
    for (int i = 0; i < 40 && f2->State == Standing; ++i)
        Tick();
    two.Button(PadLeft, false);
    EXPECT_EQ(f2->Facing, -1);
    EXPECT_EQ(f2->State, Airborne);
    EXPECT_LT(f2->VX, 0) << "a hop to the left";
    EXPECT_EQ(f1->State, Standing);
    EXPECT_NEAR(f1->X, x1, 2.0) << "frog 1 rides its lily pad, no more";
    EXPECT_GT(std::abs(f2->X - x2), 2.0);

    // Pad 1's A shoots frog 1's tongue, not frog 2's.
    UntilStanding(*f2);
    one.Button(PadA, true);
    Tick();
    one.Button(PadA, false);
    EXPECT_TRUE(f1->TongueOut);
    EXPECT_FALSE(f2->TongueOut);

    // Start pauses as Escape does, and resumes.
    Tap(two, PadStart);
    EXPECT_FALSE(Gra->Running);
    EXPECT_EQ(Winieta->Screen, 3);
    Tap(one, PadStart);
    EXPECT_TRUE(Gra->Running);
}

// The same play by keys and by a pad: the frog's path is the same tick for tick, high jump
// (Up held), hops and tongue included.
TEST_F(PadPlayTest, APadPlaysExactlyAsTheKeysDo)
{
    struct TStep {
        int key;
        SDL_GameControllerButton button;
        int held, after;
    };
    const TStep script[] = {
        {KeyUp, PadUp, 30, 60},       {KeyRight, PadRight, 40, 60}, {KeyLeft, PadLeft, 40, 60},
        {KeySelect, PadA, 2, 40},     {KeyUp, PadUp, 3, 80},        {KeyRight, PadRight, 25, 60},
    };
    struct TPoint {
        double x, y;
        bool tongue;
        bool operator==(const TPoint&) const = default;
    };
    std::vector<TPoint> paths[2];
    TVirtualPad& pad = Plug();
    for (int run = 0; run < 2; ++run) {
        const bool byPad = run == 1;
        Restart();
        Tap(KeySelect); // START NEW GAME
        ASSERT_NE(Gra, nullptr);
        TZaba* frog = Frog(0);
        ASSERT_NE(frog, nullptr);
        for (const TStep& s : script) {
            for (int t = 0; t < s.held + s.after; ++t) {
                const bool down = t < s.held;
                if (byPad)
                    pad.Button(s.button, down);
                else
                    Inp.SetInjectedKey(s.key, down);
                Tick();
                paths[run].push_back({frog->X, frog->Y, frog->TongueOut});
            }
        }
        delete Gra;
        Gra = nullptr;
        ClearWorld();
    }
    ASSERT_EQ(paths[0].size(), paths[1].size());
    EXPECT_TRUE(paths[0] == paths[1]) << "the pad's play differs from the keys'";
    const auto high = std::max_element(paths[1].begin(), paths[1].end(),
                                       [](const TPoint& a, const TPoint& b) { return a.y < b.y; });
    EXPECT_GT(high->y, paths[1].front().y + 20) << "the frog jumped";
    EXPECT_NE(paths[1].back().x, paths[1].front().x) << "the frog hopped";
    EXPECT_TRUE(std::any_of(paths[1].begin(), paths[1].end(), [](const TPoint& p) { return p.tongue; }));
}

TEST_F(PadPlayTest, UnpluggingMidGameStopsItsFrogAndTheGameGoesOn)
{
    TVirtualPad& pad = Plug();
    Tick();
    Tap(pad, PadA); // START NEW GAME
    ASSERT_NE(Gra, nullptr);
    TZaba* frog = Frog(0);
    ASSERT_NE(frog, nullptr);
    UntilStanding(*frog);
    pad.Button(PadRight, true);
    Tick(30);
    ASSERT_TRUE(ActionDown(3));
    pad.Unplug();
    Tick();
    EXPECT_FALSE(ActionDown(3)) << "the held button is let go with the pad";
    EXPECT_FALSE(Pads.Connected(0));
    UntilStanding(*frog);
    for (int i = 0; i < 120; ++i) {
        Tick();
        ASSERT_NE(frog->State, Airborne) << "the frog hops on after its pad went, tick " << i;
    }
    EXPECT_TRUE(Gra->Running);

    // The keyboard steers on, and a pad plugged in again takes player 1.
    Inp.SetInjectedKey(KeyUp, true);
    Tick();
    EXPECT_EQ(frog->State, Airborne);
    Inp.SetInjectedKey(KeyUp, false);
    TVirtualPad& again = Plug();
    Tick();
    EXPECT_TRUE(Pads.Connected(0));
    again.Button(PadStart, true);
    Tick();
    EXPECT_FALSE(Gra->Running) << "Start of the new pad opens the in-game menu";
}

TEST_F(PadPlayTest, KeysAndPadAtOnceAreOneAction)
{
    TVirtualPad& pad = Plug();
    Tick();
    pad.Button(PadUp, true);
    Tick();
    EXPECT_TRUE(ActionPressed(0));
    Inp.SetInjectedKey(KeyUp, true);
    Tick();
    EXPECT_TRUE(ActionDown(0));
    EXPECT_TRUE(ActionPressed(0)) << "the key went down while the pad held: a new press, as with two keys";
    pad.Button(PadUp, false);
    Tick();
    EXPECT_TRUE(ActionDown(0)) << "the key still holds it";
    EXPECT_FALSE(ActionPressed(0));
    Inp.SetInjectedKey(KeyUp, false);
    Tick();
    EXPECT_FALSE(ActionDown(0));
    EXPECT_FALSE(ActionDown(5)) << "pad 1 is player 1's alone";
}

} // namespace
