// The network lines on the title's sky, drawn for real (GL under Xvfb) over a black pond, with
// the game's name at the top of its bob: every pixel of the lines lies above every pixel of the
// name and inside the picture, at 800 x 600 and in a wide and a narrow window, however many
// lines a host shows.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_paths.h"
#include "graphics/frame.h"
#include "graphics/gl_fixture.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "menus/menus.h"
#include "platform/msgbox.h"

namespace {

struct TClient {
    int W, H;
};

// Where the name's and the lines' pixels lie, in rows from the bottom and columns.
struct TExtent {
    int NameTop = -1;                      // the highest row holding the name
    int LinesBottom = 1 << 30, LinesTop = -1; // the lowest and highest rows holding a line
    int LinesLeft = 1 << 30, LinesRight = -1;
    int LinePixels = 0;
};

class TitleNotice : public ::testing::TestWithParam<TClient> {
protected:
    void SetUp() override
    {
        std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
        SetMessageHandler([](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            ADD_FAILURE() << caption << ": " << text;
            return TMsgResult::Ok;
        });
        FrameHooks = TFrameHooks{};
        FrameHooks.Sky = [] {
            TSkyView v;
            v.Zenith = v.Horizon = {0, 0, 0, 1};
            v.Tint = {1, 1, 1, 0};
            v.Background = 11;
            return v;
        };
        FrameHooks.GameRunning = [] { return false; };
        FrameHooks.MenuExists = [] { return true; };
        FrameHooks.DrawMenu = [this] { menu_.Draw(); };
        // The name stands highest at phase 0: cos(0) lifts it by its full bob.
        TickCount = 0;
    }
    void TearDown() override
    {
        FrameHooks = TFrameHooks{};
        MenuHooks.TitleNotice = nullptr;
        if (opened_)
            glDeleteTextures(TextureSlotCount, TextureNames);
        SetMessageHandler(nullptr);
    }

    // The title with these lines on its sky in a client of w x h pixels.
    bool Render(const TClient& c, const std::vector<std::string>& lines, TExtent& out)
    {
        if (!opened_) {
            if (!gl_.Open(c.W, c.H))
                return false;
            opened_ = true;
            glGenTextures(TextureSlotCount, TextureNames);
            if (!LoadTexture(0, "font.tga", 1))
                return false;
        }
        glClearColor(0, 0, 0, 0);
        InitGL(c.W, c.H);
        SetFixedGLState();
        MenuHooks.TitleNotice = [lines] { return lines; };
        RenderFrame(c.W, c.H);
        glFinish();
        std::vector<unsigned char> px(static_cast<size_t>(c.W) * c.H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, c.W, c.H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        out = TExtent{};
        // Above the menu's own lines, which end at a height of 200 of the canvas's 360.
        for (int row = c.H * 200 / 360; row < c.H; ++row)
            for (int col = 0; col < c.W; ++col) {
                const unsigned char* p = &px[(static_cast<size_t>(row) * c.W + col) * 3];
                const int r = p[0], g = p[1], b = p[2];
                if (r + g + b < 90)
                    continue;
                // The name is green (red at most half its green); the lines pale yellow.
                if (g > 40 && r * 10 < g * 7) {
                    out.NameTop = std::max(out.NameTop, row);
                } else if (r > 40 && r * 10 > g * 8 && r * 10 < g * 12 && b * 10 < r * 9) {
                    out.LinesBottom = std::min(out.LinesBottom, row);
                    out.LinesTop = std::max(out.LinesTop, row);
                    out.LinesLeft = std::min(out.LinesLeft, col);
                    out.LinesRight = std::max(out.LinesRight, col);
                    ++out.LinePixels;
                }
            }
        return true;
    }

    TGLFixtureWindow gl_;
    bool opened_ = false;
    TWinieta menu_;
};

TEST_P(TitleNotice, TheLinesNeverTouchTheGamesName)
{
    const TClient c = GetParam();
    // What a waiting host shows at most: a notice, the port, this machine's addresses, the
    // internet address and the invite code with LET IN BY CODE; the longest line a host's few
    // addresses make.
    const std::vector<std::string> host = {
        "THE OTHER SIDE NEVER SAID HELLO",
        "WAITING FOR PLAYER 2 ON PORT 24750",
        "THIS MACHINE: 192.168.100.200  10.200.30.40  172.17.0.1  10.0.0.7",
        "INTERNET ADDRESS: 203.0.113.250:24750 (MAPPED BY NAT-PMP)",
        "INVITE CODE: HXS7-HJ9Q-44X   LET IN BY CODE: HXS7-HJ9Q-44_",
    };
    for (size_t n = 1; n <= host.size(); ++n) {
        const std::vector<std::string> lines(host.end() - static_cast<std::ptrdiff_t>(n), host.end());
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << ", " << n << " lines");
        TExtent e;
        ASSERT_TRUE(Render(c, lines, e));
        ASSERT_GE(e.NameTop, 0) << "no name drawn";
        ASSERT_GT(e.LinePixels, 0) << "no line drawn";
        EXPECT_GT(e.LinesBottom, e.NameTop + 1) << "a line touches the name";
        EXPECT_LT(e.LinesTop, c.H - 1) << "a line leaves the picture at its top";
        // Inside the play field, whose sides are the canvas's.
        const double pixelsPerUnit = static_cast<double>(c.W) / ScreenWidth;
        EXPECT_GE(e.LinesLeft, static_cast<int>(VisibleLeft * pixelsPerUnit)) << "a line leaves the field at its left";
        EXPECT_LE(e.LinesRight, static_cast<int>(VisibleRight * pixelsPerUnit) + 1)
            << "a line leaves the field at its right";
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, TitleNotice,
                         ::testing::Values(TClient{800, 600}, TClient{1600, 600}, TClient{600, 800}),
                         [](const ::testing::TestParamInfo<TClient>& info) {
                             return std::to_string(info.param.W) + "x" + std::to_string(info.param.H);
                         });

} // namespace
