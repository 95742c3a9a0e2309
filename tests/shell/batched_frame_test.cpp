// Batched drawing must not change a single pixel: whole scenes of the game (title, frogs
// settings, a level of each season in its weather, a calm level, the in-game menu, a result
// table) are drawn through the batched path and one quad at a time in the same run, at two
// window sizes, and the pictures compared byte for byte; the batched frames keep their still
// layers each way the frame can copy them, and draw from what they kept. Drawn for real (Xvfb,
// or SDL's offscreen driver).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "menus/menus.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "world/helpers.h"

#include "play_helpers.h"
#include "scene_games.h"
#include "build_paths.h"

namespace {

enum Key { Escape = 1, Down = 208, Select = 157 };

struct TSize {
    int W, H;
};
constexpr TSize Sizes[] = {{800, 600}, {1280, 720}};

class BatchedFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbbatchXXXXXX";
        folder_ = mkdtemp(tmpl);
        std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
        SetMessageHandler([this](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            messages_.push_back(caption + ": " + text);
            return TMsgResult::Ok;
        });
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        // Six hard computer frogs: the busiest pond the settings allow.
        Config->SetInteger("Game", "NumberOfFrogs", 6);
        for (int n = 1; n <= 6; ++n)
            Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);

        ASSERT_NO_FATAL_FAILURE(game_.Open("batch", 1280, 720, 2027, messages_));
    }

    void TearDown() override
    {
        SetBatchedDrawing(true);
        ForceKeptCopy(TKeptCopy::ByRenderer);
        LimitKeptTextures(0, false);
        HoldWorldWidth(0);
        game_.Close();
        delete Config;
        Config = nullptr;
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(folder_);
    }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            ProcessTick();
    }

    void Tap(int key, int times = 1) { TapKey(key, [this](int n) { Tick(n); }, times); }

    std::vector<unsigned char> Render(int w, int h, bool batched)
    {
        SetBatchedDrawing(batched);
        RenderFrame(w, h);
        glFinish();
        std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        game_.Window().Swap();
        return px;
    }

    // The scene as it stands, both ways, at every size.
    void ExpectSamePictures(const std::string& scene, const std::vector<TSize>& sizes = {std::begin(Sizes), std::end(Sizes)})
    {
        for (const TSize& s : sizes) {
            // Batched first, then one at a time, then batched twice: the order the paths run
            // in must not matter, and the second frame of the same picture keeps its still
            // layers, which the third draws from.
            const auto first = Render(s.W, s.H, true);
            const auto single = Render(s.W, s.H, false);
            const auto keeping = Render(s.W, s.H, true);
            const auto batched = Render(s.W, s.H, true);
            const std::string where = scene + " at " + std::to_string(s.W) + "x" + std::to_string(s.H);

            std::set<unsigned> colours;
            for (size_t i = 0; i < single.size(); i += 4)
                colours.insert(single[i] << 16 | single[i + 1] << 8 | single[i + 2]);
            EXPECT_GT(colours.size(), 50u) << where << ": hardly anything drawn";

            for (const auto* picture : {&first, &keeping, &batched}) {
                size_t wrong = 0, at = 0;
                for (size_t i = 0; i < single.size(); i += 4) {
                    if (single[i] != (*picture)[i] || single[i + 1] != (*picture)[i + 1] ||
                        single[i + 2] != (*picture)[i + 2]) {
                        if (wrong++ == 0)
                            at = i / 4;
                    }
                }
                EXPECT_EQ(wrong, 0u) << where << ": first wrong pixel at (" << at % s.W << ", " << at / s.W
                                     << "), batched frame "
                                     << (picture == &first ? 1 : picture == &keeping ? 2 : 3);
            }
        }
    }

    // A new game of six frogs at `level`, in the season's rain or snow, a while after midday.
    void PlayLevel(int level)
    {
        StartStormyGame(level);
        Tick(500);
        ASSERT_TRUE(Gra->Running);
    }

    // Two human frogs standing on their pads in fair weather, a little after midday.
    void PlayCalmLevel()
    {
        StartCalmGame();
        Tick(100);
        ASSERT_TRUE(Gra->Running);
    }

    // Transfers made over `frames` frames of the game drawn as it runs, a tick per frame.
    TFrameTransfers RunFrames(int frames)
    {
        const TFrameTransfers before = FrameTransfers();
        for (int i = 0; i < frames; ++i) {
            Tick();
            RenderFrame(800, 600);
            game_.Window().Swap();
        }
        const TFrameTransfers after = FrameTransfers();
        return {after.ReadBacks - before.ReadBacks, after.Uploads - before.Uploads, after.Copies - before.Copies};
    }

    std::string folder_;
    std::vector<std::string> messages_;
    TDrawnGame game_;
};

class KeptLayers : public BatchedFrame, public ::testing::WithParamInterface<TKeptCopy> {
protected:
    void SetUp() override
    {
        BatchedFrame::SetUp();
        ForceKeptCopy(GetParam());
    }
};

std::string CopyName(const ::testing::TestParamInfo<TKeptCopy>& info)
{
    return info.param == TKeptCopy::ReadBack ? "ReadBack" : "InsideGL";
}

TEST_P(KeptLayers, EveryScreenLooksTheSameDrawnOneQuadAtATime)
{
    Tick(60);
    ASSERT_NE(Winieta, nullptr);
    ExpectSamePictures("title");
    // The world's width and left edge change under a frame of the same size (a replay holds the
    // width it was recorded with): nothing kept for the old ones may show.
    HoldWorldWidth(640);
    ExpectSamePictures("title held at 640 units", {{1280, 720}});
    HoldWorldWidth(0);

    Tap(Down, 2);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 1);
    ExpectSamePictures("frogs settings");

    PlayCalmLevel();
    ExpectSamePictures("calm level");

    const char* seasons[] = {"summer", "autumn", "winter", "spring"};
    for (int level = 1; level <= 4; ++level) {
        PlayLevel(level);
        ASSERT_EQ(Niebo->Season, (level + 3) % 4);
        ExpectSamePictures(std::string(seasons[Niebo->Season]) + " level");
    }

    Tap(Escape);
    ASSERT_FALSE(Gra->Running);
    ASSERT_EQ(Winieta->Screen, 3);
    ExpectSamePictures("in-game menu");

    PlayLevel(2);
    Gra->FinishLevel();
    Tick(30);
    ASSERT_TRUE(Gra->LevelFinished);
    ExpectSamePictures("result table");
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);
}

// Steady scenes read nothing back: the title and a menu keep their still layers once, a calm
// level (whose sky changes every tick) only the background's texels; a graphics card's copy
// inside GL reads nothing back at all.
TEST_P(KeptLayers, SteadyScenesReadNothingBackFrameAfterFrame)
{
    const bool readBack = GetParam() == TKeptCopy::ReadBack;
    auto expectSteady = [&](const std::string& scene) {
        const TFrameTransfers settling = RunFrames(20);
        const TFrameTransfers steady = RunFrames(200);
        EXPECT_LE(steady.ReadBacks, 2u) << scene;
        EXPECT_LE(steady.Uploads, 2u) << scene;
        EXPECT_LE(steady.Copies, 2u) << scene;
        if (!readBack) {
            EXPECT_EQ(settling.ReadBacks + settling.Uploads + steady.ReadBacks + steady.Uploads, 0u) << scene;
        } else {
            EXPECT_EQ(settling.Copies + steady.Copies, 0u) << scene;
        }
        return settling;
    };
    Tick(60);
    const TFrameTransfers title = expectSteady("title");
    // The title stands still: its layers were kept, the one way forced.
    EXPECT_GE(readBack ? title.ReadBacks : title.Copies, 1u);

    Tap(Down, 2);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 1);
    expectSteady("frogs settings");

    PlayCalmLevel();
    const TFrameTransfers calm = expectSteady("calm level");
    // Only the texels are kept, and only by reading them back.
    EXPECT_EQ(calm.Copies, 0u);
    if (readBack) {
        EXPECT_GE(calm.ReadBacks, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(BothCopies, KeptLayers, ::testing::Values(TKeptCopy::ReadBack, TKeptCopy::InsideGL),
                         CopyName);

// A frame that a driver's texture cannot hold keeps nothing, and looks the same.
TEST_F(BatchedFrame, AFrameTooLargeForATextureIsDrawnWithoutKeptLayers)
{
    struct TLimit {
        int Largest;
        bool PowersOfTwoOnly;
        const char* Name;
    };
    const TLimit limits[] = {{512, false, "largest texture 512"}, {0, true, "textures of powers of two only"}};
    auto expectNothingKept = [&](const std::string& scene) {
        for (const TLimit& limit : limits) {
            LimitKeptTextures(limit.Largest, limit.PowersOfTwoOnly);
            const TFrameTransfers before = FrameTransfers();
            ExpectSamePictures(scene + ", " + limit.Name);
            const TFrameTransfers after = FrameTransfers();
            EXPECT_EQ(after.ReadBacks + after.Uploads + after.Copies, before.ReadBacks + before.Uploads + before.Copies)
                << scene << ", " << limit.Name;
        }
    };
    Tick(60);
    expectNothingKept("title");
    PlayLevel(2);
    expectNothingKept("rainy level");
}

TEST_F(BatchedFrame, TheFontLoadedWithoutSmallerLevelsDrawsAsWithThem)
{
    // The font is read with plain linear filtering, so it is loaded without mipmaps: its texts
    // must look exactly as with the whole chain the mipmap builder makes.
    Tick(60);
    Tap(Down, 2);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 1);
    std::vector<std::vector<unsigned char>> alone;
    for (const TSize& s : Sizes)
        alone.push_back(Render(s.W, s.H, true));

    TTextureImage font;
    ASSERT_TRUE(LoadTGA(font, "data/font.tga"));
    BindTexture(0);
    GLint levels = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levels);
    EXPECT_EQ(levels, 0) << "the font has smaller levels";
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, font.BitsPerPixel / 8, font.Width, font.Height, font.Format,
                                GL_UNSIGNED_BYTE, font.Pixels.data()),
              0);
    UnbindTexture();
    for (size_t i = 0; i < std::size(Sizes); ++i) {
        const auto chain = Render(Sizes[i].W, Sizes[i].H, true);
        size_t wrong = 0;
        for (size_t p = 0; p < chain.size(); p += 4)
            wrong += chain[p] != alone[i][p] || chain[p + 1] != alone[i][p + 1] || chain[p + 2] != alone[i][p + 2];
        EXPECT_EQ(wrong, 0u) << "frogs settings at " << Sizes[i].W << "x" << Sizes[i].H;
    }
}

} // namespace
