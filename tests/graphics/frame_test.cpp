#include "graphics/frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/gl_fixture.h"
#include "graphics/screen.h"

namespace {
// Colours that come out of the frame's light unchanged in R and G, and 0.9 x B.
constexpr TColor4 Zenith{0.2f, 0.4f, 0.8f, 1};
constexpr TColor4 Horizon{0.8f, 0.6f, 0.4f, 1};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrameHooks = TFrameHooks{};
        FrameHooks.Sky = [] {
            TSkyView v;
            v.Zenith = Zenith;
            v.Horizon = Horizon;
            v.Tint = {1, 1, 1, 0}; // a fully transparent background: the sky alone shows
            v.Background = 11;
            return v;
        };
    }
    void TearDown() override { FrameHooks = TFrameHooks{}; }

    // Renders one frame at w x h and checks the window really is that size.
    bool Render(int w, int h)
    {
        if (!gl_.Open(w, h))
            return false;
        glClearColor(0, 0, 0, 0);
        InitGL(w, h);
        SetFixedGLState();
        RenderFrame(w, h);
        glFinish();
        return true;
    }

    TGLFixtureWindow gl_;
};

void ExpectColor(const std::array<int, 3>& px, double r, double g, double b, const char* where)
{
    EXPECT_NEAR(px[0], r * 255, 3) << where;
    EXPECT_NEAR(px[1], g * 255, 3) << where;
    EXPECT_NEAR(px[2], b * 255, 3) << where;
}
} // namespace

TEST_F(FrameTest, WideWindowGetsBlackSideBarsOfEighteenAndAHalfUnits)
{
    ASSERT_TRUE(Render(1280, 720));
    ASSERT_EQ(ScreenWidth, 853);
    const double px = 1280.0 / 853.0; // pixels per unit
    const int barPixels = static_cast<int>(18.5 * px); // 27.76
    const int y = 360 + 50;                             // in the sky, above the water band
    ExpectColor(gl_.Pixel(0, y), 0, 0, 0, "left edge");
    ExpectColor(gl_.Pixel(barPixels - 1, y), 0, 0, 0, "inside the left bar");
    ExpectColor(gl_.Pixel(1279, y), 0, 0, 0, "right edge");
    ExpectColor(gl_.Pixel(1280 - barPixels + 1, y), 0, 0, 0, "inside the right bar");
    // Just inside the bars the sky shows.
    const auto left = gl_.Pixel(barPixels + 2, y);
    const auto right = gl_.Pixel(1280 - barPixels - 3, y);
    EXPECT_GT(left[2], 50);
    EXPECT_EQ(left, right);
}

TEST_F(FrameTest, SkyIsZenithAtTheTopAndHorizonAtMidHeightWithTheWarmCast)
{
    ASSERT_TRUE(Render(800, 600));
    ASSERT_EQ(ScreenWidth, 640);
    // No bars on a 4:3 window: the sky reaches both edges.
    ExpectColor(gl_.Pixel(0, 599), Zenith.R, Zenith.G, Zenith.B * 0.9, "top-left");
    ExpectColor(gl_.Pixel(799, 599), Zenith.R, Zenith.G, Zenith.B * 0.9, "top-right");
    ExpectColor(gl_.Pixel(400, 300), Horizon.R, Horizon.G, Horizon.B * 0.9, "mid-height");
}

TEST_F(FrameTest, WaterBandFadesTheBottomTowardsTheSkyColour)
{
    ASSERT_TRUE(Render(800, 600));
    // At y = 30 units the band (alpha 0.95) lies over the sky of the same gradient: same hue.
    const int y = static_cast<int>(30 * 600 / 480.0);
    const double t = 30.0 / 240.0;
    const double r = (1 - t) * Zenith.R + t * Horizon.R;
    const double g = (1 - t) * Zenith.G + t * Horizon.G;
    const double b = ((1 - t) * Zenith.B + t * Horizon.B) * 0.9;
    ExpectColor(gl_.Pixel(400, y), r, g, b, "inside the band");
}

TEST_F(FrameTest, LayersRunInTheirFixedOrder)
{
    std::vector<std::string> calls;
    FrameHooks.DrawRipples = [&] { calls.push_back("ripples"); };
    FrameHooks.DrawFrogs = [&](int pass) { calls.push_back(pass == 0 ? "frogs-water" : "frogs-pad"); };
    FrameHooks.DrawPads = [&] { calls.push_back("pads"); };
    FrameHooks.DrawFlies = [&] { calls.push_back("flies"); };
    FrameHooks.DrawParticles = [&] { calls.push_back("particles"); };
    FrameHooks.DrawMenu = [&] { calls.push_back("menu"); };
    FrameHooks.MenuExists = [] { return true; };
    bool running = false;
    FrameHooks.GameRunning = [&] { return running; };
    FrameHooks.Hud = [&] {
        calls.push_back("hud");
        return THudView{};
    };
    ASSERT_TRUE(Render(800, 600));
    const std::vector<std::string> menuFrame{"ripples", "frogs-water", "pads", "frogs-pad", "flies", "particles", "menu"};
    EXPECT_EQ(calls, menuFrame);

    calls.clear();
    running = true;
    RenderFrame(800, 600);
    const std::vector<std::string> gameFrame{"ripples", "frogs-water", "pads", "frogs-pad", "flies", "particles", "hud"};
    EXPECT_EQ(calls, gameFrame);
}
