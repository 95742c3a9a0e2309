// Frames drawn between ticks, through the game's own loop on a fake clock at the refresh rates
// of common displays: a jumping frog moves on every frame and evenly; what a tick makes appear
// or vanish shows on that tick's frame; a key press is seen no later than before; and at 60 Hz
// the frames are today's pictures, pixel for pixel (drawn for real, Xvfb or SDL's offscreen
// driver).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/picture.h"
#include "flow/sky.h"
#include "graphics/frame.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "shell/shell.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"

#include "build_paths.h"
#include "fake_display.h"
#include "play_helpers.h"
#include "scene_games.h"

namespace {

constexpr double Rates[] = {60, 75, 120, 144, 165};

class BetweenTicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbsmoothXXXXXX";
        folder_ = mkdtemp(tmpl);
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        ASSERT_TRUE(StartUpHeadless(false));
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
    }

    void TearDown() override
    {
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        ForgetPicture();
        delete Gra;
        Gra = nullptr;
        ClearWorld();
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder_);
    }

    // Two human frogs on their pads at midday, in fair weather; player 1's frog has landed.
    void CalmGame()
    {
        Inp.ReleaseAllInjected();
        SeedRandom(7);
        StartCalmGame();
        for (int i = 0; i < 200; ++i)
            ProcessTick();
        ASSERT_EQ(Zaby[0]->State, Standing);
    }

    std::string folder_;
};

// Player 1's frog jumps, Up held for its highest jump. Over its first second in the air every
// frame moves it, and by the same share of the arc: each frame's place on the arc, counted in
// ticks, lies 60 / Hz ticks past the last frame's, within 10 %.
TEST_F(BetweenTicks, AJumpingFrogMovesOnEveryFrameByAnEvenShareOfItsArc)
{
    for (double hz : Rates) {
        SCOPED_TRACE(std::to_string(static_cast<int>(hz)) + " Hz");
        ASSERT_NO_FATAL_FAILURE(CalmGame());
        const std::vector<TFlightFrame> frames = JumpFrames(hz, false);
        ASSERT_EQ(static_cast<int>(frames.size()), static_cast<int>(hz)) << "not a second of flight";
        const double mean = (frames.back().Place - frames.front().Place) / (frames.size() - 1);
        EXPECT_NEAR(mean, 60 / hz, 1e-6);
        for (size_t k = 1; k < frames.size(); ++k) {
            EXPECT_GT(frames[k].Moved, 0) << "frame " << k << " draws the frog where the last one did";
            EXPECT_NEAR(frames[k].Across, 0, 1e-9) << "frame " << k << " draws the frog off its path";
            EXPECT_NEAR(frames[k].Place - frames[k - 1].Place, mean, 0.1 * mean) << "frame " << k;
        }
    }
}

// What a frame draws that counts rather than moves: that of the newer tick it blends, or of
// the older one at a fraction of 0, which is that tick's picture exactly.
struct TCounted {
    size_t Flies = 0, Particles = 0;
    std::string FirstLine;
    std::vector<bool> InWater;
    std::vector<TFrogState> States;
    bool operator==(const TCounted&) const = default;
};

std::string FirstLine(const THudView& hud) { return hud.Messages.empty() ? "" : hud.Messages[0].Text; }

TCounted CountedNow()
{
    TCounted c{Muchy.size(), Particles.size(), Gra && !Gra->Messages.empty() ? Gra->Messages[0].Text : "", {}, {}};
    for (const auto& f : Zaby) {
        c.InWater.push_back(InWaterPass(*f));
        c.States.push_back(f->State);
    }
    return c;
}

TCounted CountedDrawn(const TFrameSeen& f)
{
    if (!f.Picture)
        return CountedNow();
    TCounted c{f.Picture->Flies.size(), f.Picture->Particles.size(), FirstLine(f.Picture->Hud), {}, {}};
    for (uint8_t w : f.Picture->FrogInWater)
        c.InWater.push_back(w != 0);
    for (const TZaba& frog : f.Picture->Frogs)
        c.States.push_back(frog.State);
    return c;
}

// Six hard computer frogs through a short day in the rain: flies eaten, frogs falling into the
// water with a splash, the level ending. At every rate each of them is drawn from the first
// frame past the tick before its own, never earlier, never later.
TEST_F(BetweenTicks, WhatATickMakesAppearOrVanishShowsOnThatTicksFrame)
{
    Config->SetInteger("Game", "NumberOfFrogs", 6);
    for (int n = 1; n <= 6; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
    for (double hz : Rates) {
        SCOPED_TRACE(std::to_string(static_cast<int>(hz)) + " Hz");
        SeedRandom(31);
        StartStormyGame(1);
        Niebo->PhaseLength = 40; // night falls after 560 ticks
        Niebo->ResetTime();
        TFakeDisplay display(hz);
        std::vector<TCounted> counted = {CountedNow()};
        std::vector<std::set<const TMucha*>> flies(1);
        for (const auto& f : Muchy)
            flies[0].insert(f.get());
        display.AfterTick = [&](int64_t) {
            counted.push_back(CountedNow());
            flies.emplace_back();
            for (const auto& f : Muchy)
                flies.back().insert(f.get());
        };
        struct TShown {
            int64_t Tick; // whose counted things it must draw
            TCounted Drawn;
        };
        std::vector<TShown> frames;
        display.OnFrame = [&](const TFrameSeen& f) {
            frames.push_back({f.Picture && f.Fraction == 0 ? f.Ticks - 1 : f.Ticks, CountedDrawn(f)});
        };
        for (int i = 0; i < 11 * hz; ++i)
            display.Pass();

        // Every frame draws the counted things of its own tick.
        for (size_t k = 0; k < frames.size(); ++k)
            ASSERT_TRUE(frames[k].Drawn == counted[frames[k].Tick]) << "frame " << k << " of tick " << frames[k].Tick;
        // And the events happened: a fly eaten, a frog fallen into the water, the level's end.
        std::map<std::string, std::vector<int64_t>> events;
        for (size_t n = 1; n < counted.size(); ++n) {
            for (const TMucha* f : flies[n - 1])
                if (!flies[n].count(f))
                    events["fly eaten"].push_back(n);
            for (size_t i = 0; i < counted[n].States.size(); ++i)
                if (counted[n].States[i] == Swimming && counted[n - 1].States[i] != Swimming)
                    events["frog in the water"].push_back(n);
            if (counted[n].FirstLine.find("FINISHED") != std::string::npos &&
                counted[n - 1].FirstLine.find("FINISHED") == std::string::npos)
                events["level ended"].push_back(n);
        }
        for (const char* kind : {"fly eaten", "frog in the water", "level ended"}) {
            ASSERT_FALSE(events[kind].empty()) << kind;
            for (int64_t n : events[kind]) {
                // The first frame past tick n - 1 shows it, the one before does not.
                auto first = std::find_if(frames.begin(), frames.end(), [n](const TShown& s) { return s.Tick >= n; });
                ASSERT_NE(first, frames.end()) << kind << " at tick " << n;
                EXPECT_TRUE(first->Drawn == counted[n]) << kind << " at tick " << n;
                if (first != frames.begin()) {
                    EXPECT_FALSE((first - 1)->Drawn == counted[n]) << kind << " at tick " << n << " shows early";
                }
            }
        }
        delete Gra;
        Gra = nullptr;
        ClearWorld();
    }
}

// For presses spread over 100 ms, the first frame showing the jump comes no later than it did
// when the loop drew before it processed (and frames stood between ticks). It comes a pass
// sooner where the pass that reads the press leaves a fraction of a tick owed, so that its own
// frame shows the first part of the jump: never at 60 and 120 Hz, whose ticks fall on a pass,
// for most presses at 75, 144 and 165 Hz.
TEST_F(BetweenTicks, APressIsSeenNoLaterThanWhenTheLoopDrewFirst)
{
    struct TCase {
        double Hz;
        double Sooner; // by this many passes on average, at least
    };
    for (const TCase& c : {TCase{60, 0}, TCase{75, 0.7}, TCase{120, 0}, TCase{144, 0.7}, TCase{165, 0.7}}) {
        const double hz = c.Hz;
        SCOPED_TRACE(std::to_string(static_cast<int>(hz)) + " Hz");
        std::vector<double> offsets;
        for (int i = 0; i < 48; ++i)
            offsets.push_back(0.1 + i * 0.1 / 48);
        auto newGame = [this] { CalmGame(); };
        const std::vector<double> before = PressLatencies(hz, true, offsets, newGame);
        const std::vector<double> after = PressLatencies(hz, false, offsets, newGame);
        ASSERT_EQ(after.size(), offsets.size());
        double sumBefore = 0, sumAfter = 0;
        for (size_t i = 0; i < offsets.size(); ++i) {
            ASSERT_LT(before[i], 1) << "the press was never seen";
            EXPECT_LE(after[i], before[i] + 1e-9) << "press at " << offsets[i];
            sumBefore += before[i];
            sumAfter += after[i];
        }
        const double pass = 1 / hz, sooner = (sumBefore - sumAfter) / offsets.size() / pass;
        if (c.Sooner == 0) {
            EXPECT_NEAR(sooner, 0, 1e-9);
        } else {
            EXPECT_GE(sooner, c.Sooner);
        }
    }
}

// Drawn for real: a rainy level of six hard computer frogs in a 640 x 480 window.
class BetweenTicksDrawn : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 480;

    void SetUp() override
    {
        char tmpl[] = "/tmp/qbsmoothXXXXXX";
        folder_ = mkdtemp(tmpl);
        std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
        SetMessageHandler([this](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            messages_.push_back(caption + ": " + text);
            return TMsgResult::Ok;
        });
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        Config->SetInteger("Game", "NumberOfFrogs", 6);
        for (int n = 1; n <= 6; ++n)
            Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
        ASSERT_NO_FATAL_FAILURE(game_.Open("between ticks", W, H, 5, messages_));
    }

    void TearDown() override
    {
        ForgetPicture();
        game_.Close();
        delete Config;
        Config = nullptr;
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(folder_);
    }

    // The same rainy level every time, a while into it.
    void RainyLevel()
    {
        SeedRandom(404);
        StartStormyGame(2);
        for (int i = 0; i < 300; ++i)
            ProcessTick();
    }

    std::vector<unsigned char> Pixels()
    {
        glFinish();
        std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        game_.Window().Swap();
        return px;
    }

    // The pond as it stands, as every frame drew it before frames were drawn between ticks.
    std::vector<unsigned char> AsItStands()
    {
        RenderFrame(W, H);
        return Pixels();
    }

    std::vector<unsigned char> Blended(double fraction)
    {
        RenderLoopFrame(W, H, fraction);
        return Pixels();
    }

    static size_t WrongPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        size_t wrong = 0;
        for (size_t i = 0; i < a.size(); i += 4)
            wrong += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return wrong;
    }

    std::string folder_;
    std::vector<std::string> messages_;
    TDrawnGame game_;
};

// A frame at a fraction of 0 is the picture of the state before the tick, at 1 that of the
// state after it, pixel for pixel; between them the pond has moved.
TEST_F(BetweenTicksDrawn, ABlendAtZeroOrOneDrawsOneStatePixelForPixel)
{
    RainyLevel();
    for (int tick = 0; tick < 8; ++tick) {
        const auto before = AsItStands();
        LoopProcessTick();
        const auto after = AsItStands();
        EXPECT_EQ(WrongPixels(Blended(0), before), 0u) << "tick " << tick;
        EXPECT_EQ(WrongPixels(Blended(1), after), 0u) << "tick " << tick;
        const auto half = Blended(0.5);
        EXPECT_GT(WrongPixels(half, before), 0u) << "tick " << tick;
        EXPECT_GT(WrongPixels(half, after), 0u) << "tick " << tick;
    }
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
}

// At 60 Hz the loop draws, frame for frame, the very pictures it drew when it drew before it
// processed: the same rainy level through both loops for two seconds, night falling and the
// result table coming halfway.
TEST_F(BetweenTicksDrawn, AtSixtyHertzEveryFrameIsTodaysPixelForPixel)
{
    auto frames = [&](bool today) {
        RainyLevel();
        Niebo->Time = 14 * Niebo->PhaseLength - 60;
        std::vector<std::vector<unsigned char>> pictures;
        TFakeDisplay display(60, today);
        display.OnFrame = [&](const TFrameSeen& f) {
            if (today)
                RenderFrame(W, H);
            else
                RenderLoopFrame(W, H, f.Fraction);
            pictures.push_back(Pixels());
        };
        for (int i = 0; i < 120; ++i)
            display.Pass();
        EXPECT_TRUE(Gra->LevelFinished);
        return pictures;
    };
    const auto before = frames(true);
    const auto after = frames(false);
    ASSERT_EQ(after.size(), before.size());
    size_t changed = 0;
    for (size_t k = 0; k < before.size(); ++k) {
        ASSERT_EQ(WrongPixels(after[k], before[k]), 0u) << "frame " << k;
        changed += k > 0 && WrongPixels(before[k], before[k - 1]) > 0;
    }
    EXPECT_EQ(changed, before.size() - 1) << "the pond stood still";
}

} // namespace
