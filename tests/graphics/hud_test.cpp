#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/gl_fixture.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "platform/msgbox.h"
#include "build_paths.h"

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

// ---- The HUD on screen: drawn for real with the build's font at the sizes players use ----

namespace {

struct TClientSize {
    int W, H;
};
void PrintTo(const TClientSize& size, std::ostream* os) { *os << size.W << " x " << size.H; }

class HudOnScreen : public ::testing::TestWithParam<TClientSize> {
protected:
    void SetUp() override
    {
        std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
        SetMessageHandler([](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            ADD_FAILURE() << caption << ": " << text;
            return TMsgResult::Ok;
        });
        FrameHooks = TFrameHooks{};
        // A black pond behind a transparent background: only the HUD's text is lit.
        FrameHooks.Sky = [] {
            TSkyView v;
            v.Zenith = v.Horizon = {0, 0, 0, 1};
            v.Tint = {1, 1, 1, 0};
            v.Background = 11;
            return v;
        };
        FrameHooks.GameRunning = [] { return true; };
    }
    void TearDown() override
    {
        FrameHooks = TFrameHooks{};
        if (gl_.Window().HasContext())
            glDeleteTextures(TextureSlotCount, TextureNames);
        SetMessageHandler(nullptr);
    }

    // One frame of this HUD in a client of w x h pixels, read back whole.
    bool Render(int w, int h, const THudView& hud)
    {
        if (!gl_.Open(w, h))
            return false;
        glClearColor(0, 0, 0, 0);
        InitGL(w, h);
        SetFixedGLState();
        glGenTextures(TextureSlotCount, TextureNames);
        if (!LoadTexture(0, "font.tga", 1))
            return false;
        FrameHooks.Hud = [hud] { return hud; };
        RenderFrame(w, h);
        glFinish();
        w_ = w;
        h_ = h;
        pixels_.assign(static_cast<size_t>(w) * h * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
        return true;
    }

    // Virtual-screen units to pixels (the projection stretches 0..ScreenWidth over the client).
    int Column(double x) const { return static_cast<int>(std::floor(x * w_ / ScreenWidth)); }
    int Row(double y) const { return static_cast<int>(std::floor(y * h_ / ScreenHeight)); }

    // The pixel columns holding a lit pixel between heights y0 and y1 (units).
    std::vector<bool> LitColumns(double y0, double y1) const
    {
        std::vector<bool> lit(static_cast<size_t>(w_), false);
        for (int row = std::max(0, Row(y0)); row <= std::min(h_ - 1, Row(y1)); ++row)
            for (int col = 0; col < w_; ++col) {
                const unsigned char* p = &pixels_[(static_cast<size_t>(row) * w_ + col) * 3];
                if (p[0] + p[1] + p[2] > 150)
                    lit[col] = true;
            }
        return lit;
    }
    // Whether any column in [x0, x1] (units) is lit.
    bool AnyLit(const std::vector<bool>& lit, double x0, double x1) const
    {
        for (int col = std::max(0, Column(x0)); col <= std::min(w_ - 1, Column(x1)); ++col)
            if (lit[col])
                return true;
        return false;
    }
    // Runs of lit columns, as [first, last] pixel columns.
    static std::vector<std::pair<int, int>> Runs(const std::vector<bool>& lit)
    {
        std::vector<std::pair<int, int>> runs;
        for (int col = 0; col < static_cast<int>(lit.size()); ++col) {
            if (!lit[col])
                continue;
            if (!runs.empty() && runs.back().second >= col - 3)
                runs.back().second = col; // one glyph may have a gap of a few pixels
            else
                runs.push_back({col, col});
        }
        return runs;
    }

    TGLFixtureWindow gl_;
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> pixels_;
};

} // namespace

TEST_P(HudOnScreen, CounterMessagesAndScoresLieInsideThePlayArea)
{
    const TClientSize size = GetParam();
    THudView hud;
    hud.Goal = 1;
    hud.FliesLeft = 8;
    hud.Scores.assign(6, 8);
    hud.Colors.assign(6, TColor4{1, 1, 1, 1});
    hud.Messages = {{"HOH", {1, 1, 1, 1}}};
    hud.MessageTimer = 100;
    ASSERT_TRUE(Render(size.W, size.H, hud));
    const double left = VisibleLeft, right = VisibleRight;
    SCOPED_TRACE(testing::Message() << size.W << " x " << size.H << ": play area " << left << " .. " << right);

    // "FLIES LEFT: 8", size 5 at the top: the last glyph's cell is 10 units wide, centred 6
    // units inside the play area's right edge; the 13 cells run 130 units to the left of it.
    const std::vector<bool> counter = LitColumns(474 - 4, 474 + 4);
    const auto runs = Runs(counter);
    ASSERT_FALSE(runs.empty()) << "no counter drawn";
    EXPECT_TRUE(AnyLit(counter, right - 10, right - 2)) << "the number is not on screen";
    EXPECT_FALSE(AnyLit(counter, right - 19, right - 13)) << "no space before the number";
    EXPECT_TRUE(AnyLit(counter, right - 31, right - 21)) << "no colon before the space";
    EXPECT_GE(runs.front().first, Column(right - 131)) << "counter starts left of its first cell";
    EXPECT_LE(runs.front().first, Column(right - 121)) << "the counter's first glyph is missing";
    EXPECT_GE(runs.front().first, Column(left));
    EXPECT_LT(runs.back().second, Column(right));

    // The message is centred on the play area, at mid-height.
    const auto message = Runs(LitColumns(240 - 6, 240 + 6));
    ASSERT_FALSE(message.empty()) << "no message drawn";
    const double centre = (message.front().first + message.back().second + 1) / 2.0;
    EXPECT_NEAR(centre, Column((left + right) / 2), w_ / static_cast<double>(ScreenWidth) * 1.5);

    // Six scores spread evenly over the play area, every one of them visible.
    const auto scores = Runs(LitColumns(20 - 5, 20 + 5));
    ASSERT_EQ(scores.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const double expected = left + (i + 1) * (right - left) / 7;
        EXPECT_NEAR((scores[i].first + scores[i].second + 1) / 2.0, Column(expected),
                    w_ / static_cast<double>(ScreenWidth) * 1.5)
            << "score " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, HudOnScreen,
                         ::testing::Values(TClientSize{800, 600}, TClientSize{1280, 720}, TClientSize{2560, 1080},
                                           TClientSize{1280, 1024}),
                         [](const ::testing::TestParamInfo<TClientSize>& info) {
                             return std::to_string(info.param.W) + "x" + std::to_string(info.param.H);
                         });
