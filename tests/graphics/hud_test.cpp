#include <gtest/gtest.h>

#include <vector>

#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/screen.h"

namespace {
class HudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProjection(800, 600); // ScreenWidth 640, visible field 0..640
        SetQuadRecorder([this](const TQuadRecord& q) { quads.push_back(q); });
    }
    void TearDown() override
    {
        SetQuadRecorder(nullptr);
        FrameHooks = TFrameHooks{};
    }
    void Draw(const THudView& hud)
    {
        FrameHooks.Hud = [hud] { return hud; };
        DrawHUD();
    }
    static double CX(const TQuadRecord& q) { return (q.X[0] + q.X[2]) / 2; }
    static double CY(const TQuadRecord& q) { return (q.Y[0] + q.Y[2]) / 2; }
    static double Half(const TQuadRecord& q) { return (q.X[1] - q.X[0]) / 2; }
    std::vector<TQuadRecord> quads;
};
} // namespace

TEST_F(HudTest, ScoresAreSpreadEvenlyInTheirFrogsColours)
{
    THudView hud;
    hud.Scores = {12, 3, 0};
    hud.Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    Draw(hud);
    // Spacing 640 / 4 = 160; "12" centred on 160, "3" on 320, "0" on 480; size 6 at y = 20.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_DOUBLE_EQ(CX(quads[0]), 154);
    EXPECT_DOUBLE_EQ(CX(quads[1]), 166);
    EXPECT_DOUBLE_EQ(CX(quads[2]), 320);
    EXPECT_DOUBLE_EQ(CX(quads[3]), 480);
    for (const TQuadRecord& q : quads) {
        EXPECT_DOUBLE_EQ(CY(q), 20);
        EXPECT_DOUBLE_EQ(Half(q), 6);
        EXPECT_TRUE(q.Blend);
    }
    EXPECT_EQ(quads[0].Color.R, 1);
    EXPECT_EQ(quads[2].Color.G, 1);
    EXPECT_EQ(quads[3].Color.B, 1);
}

TEST_F(HudTest, MessagesAreCentredOnMidHeightAndFadeOverTheLastFiftyTicks)
{
    THudView hud;
    hud.Messages = {{"AB", {1, 0.5f, 0.25f, 1}}, {"C", {1, 1, 1, 1}}};
    for (int timer : {100, 50, 25, 0}) {
        SCOPED_TRACE(timer);
        quads.clear();
        hud.MessageTimer = timer;
        Draw(hud);
        if (timer == 0) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        ASSERT_EQ(quads.size(), 3u);
        const float opacity = timer < 50 ? timer / 50.0f : 1.0f;
        // Two lines: top = 15 + 240; 30 units apart; size 7, centred on 320.
        EXPECT_DOUBLE_EQ(CY(quads[0]), 255);
        EXPECT_DOUBLE_EQ(CX(quads[0]), 313);
        EXPECT_DOUBLE_EQ(CX(quads[1]), 327);
        EXPECT_DOUBLE_EQ(CY(quads[2]), 225);
        EXPECT_DOUBLE_EQ(CX(quads[2]), 320);
        EXPECT_FLOAT_EQ(quads[0].Color.G, 0.5f);
        EXPECT_FLOAT_EQ(quads[0].Color.A, opacity);
        EXPECT_FLOAT_EQ(quads[2].Color.A, opacity);
    }
}

TEST_F(HudTest, FliesLeftCounterOnlyWhenAllFliesMustBeEaten)
{
    THudView hud;
    hud.FliesLeft = 7;
    hud.Goal = 0;
    Draw(hud);
    EXPECT_TRUE(quads.empty());

    hud.Goal = 1;
    Draw(hud);
    // "FLIES LEFT: 7": 11 glyphs (the two spaces draw nothing), the last one centred on
    // VisibleRight - 6, at the top, size 5, white at 0.7.
    ASSERT_EQ(quads.size(), 11u);
    EXPECT_DOUBLE_EQ(CX(quads.back()), 634);
    EXPECT_DOUBLE_EQ(CX(quads.front()), 634 - 10 * 12);
    EXPECT_DOUBLE_EQ(CY(quads.back()), 474);
    EXPECT_DOUBLE_EQ(Half(quads.back()), 5);
    EXPECT_FLOAT_EQ(quads.back().Color.A, 0.7f);
}
