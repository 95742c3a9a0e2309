// The pond drawn for real (Xvfb, or SDL's offscreen driver without an X server) with the
// build's own pictures: each object must show where it is, in its colour, in its pass.
// The picture is also written to pond.ppm in the build folder (kept as docs/pond/pond.png).
#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "flow/sky.h"
#include "graphics/frame.h"
#include "graphics/textures.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "world_fixture.h"
#include "build_paths.h"

namespace {

constexpr int W = 816, H = 480; // one world unit per pixel

using TImage = std::vector<std::array<int, 3>>;

// Draws the pond through the real frame code and reads the pixels back, so that a test can compare
// pictures differing in one respect. SetUp adds window, GL context, textures, sky and frame hooks
// to the plain pond; tests then fill the global lists and call Render.
class PondRender : public PondTest {
protected:
    void SetUp() override
    {
        PondTest::SetUp();
        std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
        // Messages are gathered instead of shown, so a failed texture load waits on no dialog and
        // its text reaches the assertion below.
        SetMessageHandler([this](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            messages_.push_back(caption + ": " + text);
            return TMsgResult::Ok;
        });
        window_ = std::make_unique<TGLWindow>();
        ASSERT_TRUE(window_->Create("pond", W, H));
        ASSERT_EQ(window_->CreateContext(), TPixelFormatResult::Ok);
        window_->Show();
        SetGLAvailable(true);
        InitGL(W, H);
        SetFixedGLState();
        ASSERT_TRUE(LoadTextures()) << (messages_.empty() ? "" : messages_[0]);
        // World coordinates are used directly as pixel positions, which holds only while the field
        // is still W wide after the GL setup.
        ASSERT_EQ(PlayWidth, W);

        Niebo = new TNiebo;
        Niebo->Season = 0;
        Niebo->Background = 7;
        Niebo->SetupSeason();
        Niebo->SetMidday();

        FrameHooks = TFrameHooks{};
        FrameHooks.Sky = [] {
            TSkyView v;
            v.Zenith = Niebo->Zenith;
            v.Horizon = Niebo->Horizon;
            v.Tint = Niebo->Tint;
            v.Background = Niebo->Background;
            return v;
        };
        FrameHooks.DrawRipples = [] { DrawRipples(); };
        FrameHooks.DrawFrogs = [this](int pass) {
            // Pass 0 obeys drawWaterPass_ and any other pass drawPadPass_, so a test can blank the
            // frogs of one pass and leave the rest of the frame alone.
            if (pass == 0 ? drawWaterPass_ : drawPadPass_)
                DrawFrogs(pass);
        };
        FrameHooks.DrawPads = [] { DrawPads(); };
        FrameHooks.DrawFlies = [] { DrawFlies(); };
        FrameHooks.DrawParticles = [] { DrawParticles(); };
    }

    void TearDown() override
    {
        // The hooks read Niebo and one captures this fixture, so they are dropped before either
        // goes away.
        FrameHooks = TFrameHooks{};
        // Freed before the context goes: the GL driver otherwise leaks its copies at exit.
        glDeleteTextures(TextureSlotCount, TextureNames);
        SetGLAvailable(false);
        window_.reset();
        delete Niebo;
        Niebo = nullptr;
        SetMessageHandler(nullptr);
        PondTest::TearDown();
    }

    // The picture is read from the back buffer, so no buffer swap may come between drawing and
    // reading: a swap leaves that buffer's contents undefined.
    TImage Render()
    {
        RenderFrame(W, H);
        glFinish();
        std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        TImage image(static_cast<size_t>(W) * H);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = {px[i * 4], px[i * 4 + 1], px[i * 4 + 2]};
        return image;
    }

    // Lists cleared but the pads kept: the pond's background alone.
    TImage RenderWithout(const std::function<void()>& remove)
    {
        remove();
        return Render();
    }

    // There is no bounds check here; callers keep x below W and y below H, as Changed does by
    // clamping its box.
    static const std::array<int, 3>& At(const TImage& img, int x, int y) { return img[static_cast<size_t>(y) * W + x]; }

    struct TChange {
        int count = 0;
        double r = 0, g = 0, b = 0; // mean colour of the changed pixels in the second picture
    };

    // Pixels of box [x0, x1] x [y0, y1] that differ clearly between two pictures.
    static TChange Changed(const TImage& before, const TImage& after, int x0, int y0, int x1, int y1)
    {
        TChange c;
        for (int y = std::max(0, y0); y <= std::min(H - 1, y1); ++y) {
            for (int x = std::max(0, x0); x <= std::min(W - 1, x1); ++x) {
                const auto& a = At(before, x, y);
                const auto& b = At(after, x, y);
                // The three channel differences are added up: 15 + 15 + 10 = 40 still counts as
                // equal, 41 as changed. Slight rounding or blending noise is thus ignored.
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40) {
                    ++c.count;
                    c.r += b[0];
                    c.g += b[1];
                    c.b += b[2];
                }
            }
        }
        // With no changed pixel the means stay 0, so a check that one channel exceeds another
        // fails instead of dividing by zero.
        if (c.count) {
            c.r /= c.count;
            c.g /= c.count;
            c.b /= c.count;
        }
        return c;
    }

    static void WritePpm(const TImage& img, const std::string& path)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // A failed assertion returns from this function only; the calling test carries on.
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "P6\n%d %d\n255\n", W, H);
        for (int y = H - 1; y >= 0; --y) // GL rows come bottom-up
            for (int x = 0; x < W; ++x)
                for (int k = 0; k < 3; ++k)
                    std::fputc(At(img, x, y)[k], f);
        std::fclose(f);
    }

    std::unique_ptr<TGLWindow> window_;
    std::vector<std::string> messages_;
    bool drawWaterPass_ = true, drawPadPass_ = true;
};

// Takes three pictures: the full scene, the pond with pads only, and the pond without pads. Frogs,
// flies and tongue are looked for between the first two, pads between the last two.
TEST_F(PondRender, EveryObjectShowsInItsPlaceAndColour)
{
    Gra->FrogsCollision = false;
    AddPad(160, 95);
    AddPad(440, 75);
    AddPad(700, 85);

    TZaba& green = AddStandingFrog(150, ComputerSlot(2), 1);
    green.Color = {0.35f, 0.85f, 0.3f, 1};
    TZaba& red = AddStandingFrog(450, ComputerSlot(2), -1);
    red.Color = {0.95f, 0.35f, 0.3f, 1};
    TZaba& jumper = AddFrog(300, 230, ComputerSlot(2), 1);
    jumper.Color = {0.3f, 0.6f, 0.95f, 1};
    jumper.State = Airborne;
    jumper.VY = 3;
    TZaba& swimmer = AddFrog(580, 76, ComputerSlot(2), 1);
    swimmer.Color = {0.95f, 0.85f, 0.3f, 1};
    swimmer.State = Swimming;
    swimmer.VY = 0.5;
    TZaba& away = AddFrog(-40, 330, ComputerSlot(2), -1);
    away.Color = {0.9f, 0.4f, 0.9f, 1};
    away.State = Airborne;

    TMucha& prey = AddFly(225, 150);
    AddFly(520, 300, 2).Size = 7;
    AddFly(700, 400);
    // Only the leg step runs, not the frogs' full Update, so the legs get 40 ticks to take their
    // pose while the frogs are not moved along.
    for (auto& f : Zaby) {
        for (int i = 0; i < 40; ++i)
            f->UpdateLegs();
    }
    green.Target = &prey;
    green.ShootTongue(5, 0.5);
    // Nine ticks leave the tongue stretched out; a whole run takes 41, as the tongue tests show.
    for (int i = 0; i < 9; ++i)
        green.UpdateTongue();
    ASSERT_TRUE(green.TongueOut);
    Ripples.push_back(std::make_unique<TRipple>(580, 80, 25, 0.6));
    SplashBurst(580, 2.5, 15);
    for (int i = 0; i < 3; ++i)
        UpdateParticles();

    const TImage scene = Render();
    // Written before the checks, so the picture is there to look at when one of them fails.
    WritePpm(scene, std::string(QB_BINARY_DIR) + "/pond.ppm");
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);

    // The same pond without the frogs, flies and the rest.
    auto flies = std::move(Muchy);
    // Moving a list hands over its pointers without destroying the objects, so references such as
    // green and jumper stay valid for the checks below.
    auto frogs = std::move(Zaby);
    auto particles = std::move(Particles);
    auto ripples = std::move(Ripples);
    Muchy.clear();
    Zaby.clear();
    const TImage empty = Render();
    // And without the pads too.
    auto pads = std::move(Liscie);
    Liscie.clear();
    const TImage bare = Render();
    // Everything goes back to the global lists, so that TearDown frees it in the order ClearLists
    // needs, flies before frogs.
    Liscie = std::move(pads);
    Zaby = std::move(frogs);
    Muchy = std::move(flies);
    Particles = std::move(particles);
    Ripples = std::move(ripples);

    // Frogs show in their own colours.
    struct FrogCase {
        const TZaba& frog;
        const char* name;
        int channel; // the channel that must lead
    };
    const FrogCase frogs_[] = {{green, "green", 1}, {red, "red", 0}, {jumper, "blue", 2}};
    for (const FrogCase& c : frogs_) {
        const int x = static_cast<int>(c.frog.X), y = static_cast<int>(c.frog.Y);
        // The box is 25 by 17 pixels, 425 in all, so the frog has to change roughly a quarter of
        // it.
        const TChange ch = Changed(empty, scene, x - 12, y - 4, x + 12, y + 12);
        EXPECT_GT(ch.count, 100) << c.name;
        const double rgb[3] = {ch.r, ch.g, ch.b};
        for (int k = 0; k < 3; ++k) {
            if (k != c.channel) {
                EXPECT_GT(rgb[c.channel], rgb[k]) << c.name << " channel " << k;
            }
        }
    }

    // The swimmer is seen through the water band, the jumper casts a shadow on the water.
    EXPECT_GT(Changed(empty, scene, 570, 66, 590, 86).count, 50);
    // At x = 300 there is open water: the first pad ends at 160 + 95 = 255 and the second begins
    // at 440 - 75 = 365. The jumper itself is far above, at 230, so only its shadow can darken
    // this pixel, by at least 8 percent.
    const auto& lit = At(empty, 300, 76);
    const auto& shaded = At(scene, 300, 76);
    EXPECT_LT(shaded[0] + shaded[1] + shaded[2], (lit[0] + lit[1] + lit[2]) * 0.92);

    // The tongue: pink between the mouth and its tip.
    const TTongueSegment& tip = green.Tongue[0];
    // Point 3 is the middle of the seven, with the tip at 0 and the root at 6, so its surroundings
    // show the tongue and not the frog's head.
    const TTongueSegment& mid = green.Tongue[3];
    const TChange tongue = Changed(empty, scene, static_cast<int>(mid.X) - 3, static_cast<int>(mid.Y) - 3,
                                   static_cast<int>(mid.X) + 3, static_cast<int>(mid.Y) + 3);
    EXPECT_GT(tongue.count, 3);
    EXPECT_GT(tongue.r, tongue.g);
    EXPECT_GT(Distance(tip.X, tip.Y, green.MouthX(), green.MouthY()), 30);

    // Flies, the off-field marker at the left edge, the ripple and the pads.
    EXPECT_GT(Changed(empty, scene, 515, 295, 525, 305).count, 10);
    EXPECT_GT(Changed(empty, scene, 695, 395, 705, 405).count, 5);
    // The frog stands at x = -40, out of the picture, so the change at the edge near its height of
    // 330 comes from its marker.
    EXPECT_GT(Changed(empty, scene, 0, 326, 5, 334).count, 5);
    // The box lies inside the first pad, which spans 65 to 255, and is 121 by 5 pixels, 605 in
    // all.
    EXPECT_GT(Changed(bare, empty, 100, 78, 220, 82).count, 200);
    EXPECT_GT(Changed(bare, empty, 650, 78, 750, 82).count, 150);
}

TEST_F(PondRender, FrogsDrawInTheirPassAndMirrorWhenFacingLeft)
{
    AddPad(400, 100);
    TZaba& standing = AddStandingFrog(400, ComputerSlot(0), 1);
    standing.Color = {0.4f, 0.9f, 0.4f, 1};
    TZaba& swimming = AddFrog(650, 74, ComputerSlot(0), 1);
    swimming.Color = {0.4f, 0.9f, 0.4f, 1};
    swimming.State = Swimming;
    for (auto& f : Zaby)
        f->UpdateLegs();

    // The baseline keeps water and pads and lacks only the frogs, so later differences are frog
    // pixels.
    drawWaterPass_ = drawPadPass_ = false;
    const TImage none = Render();
    drawWaterPass_ = true;
    const TImage water = Render();
    drawWaterPass_ = false;
    drawPadPass_ = true;
    const TImage padPass = Render();
    EXPECT_GT(Changed(none, water, 635, 60, 665, 90).count, 50);
    // Exactly zero is asked for in the other frog's box: a frog drawn in both passes would fail
    // here or in the matching check below.
    EXPECT_EQ(Changed(none, water, 380, 75, 420, 110).count, 0);
    EXPECT_GT(Changed(none, padPass, 380, 75, 420, 110).count, 100);
    EXPECT_EQ(Changed(none, padPass, 635, 60, 665, 90).count, 0);

    // Facing left, the frog (body, overlay and legs) is the mirror image of itself facing right.
    Zaby.erase(Zaby.begin() + 1);
    // The pad pass is still the only one switched on, and the swimmer has just been removed, so
    // both pictures hold the standing frog alone.
    const TImage right = Render();
    standing.Facing = -1;
    // The legs are worked out again after the turn; otherwise they would keep the pose of the
    // right-facing frog.
    standing.UpdateLegs();
    const TImage left = Render();
    // Each frog pixel of the right-facing picture is looked up in the left-facing one twice: at
    // the same place and reflected about x = 400. For dx = 10, pixel 410 is compared with 410 and
    // with 390.
    int same = 0, mirrored = 0, total = 0;
    for (int y = 70; y < 120; ++y) {
        for (int dx = -25; dx <= 25; ++dx) {
            auto differs = [&](const TImage& img, int x) {
                const auto& a = At(none, x, y);
                const auto& b = At(img, x, y);
                return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40;
            };
            const bool r = differs(right, 400 + dx);
            if (!r)
                continue;
            ++total;
            same += differs(left, 400 + dx);
            mirrored += differs(left, 400 - dx);
        }
    }
    ASSERT_GT(total, 150);
    // The margin allows for outline pixels: pixel 410 covers 410 to 411, whose exact reflection is
    // pixel 389, one beside the one tested.
    EXPECT_GT(mirrored, total * 0.9);
    // A frog that ignored Facing would match itself everywhere, making same equal to total, and
    // fail here.
    EXPECT_LT(same, mirrored);
}

// An alpha of 3 must give the very picture that 1 gives, so values above 1 count as full.
TEST_F(PondRender, RipplesAboveFullAlphaDrawFullyOpaque)
{
    auto renderRipple = [this](double alpha) {
        Ripples.clear();
        Ripples.push_back(std::make_unique<TRipple>(400, 60, 120, alpha));
        return Render();
    };
    const TImage none = RenderWithout([] { Ripples.clear(); });
    const TImage opaque = renderRipple(1.0);
    const TImage over = renderRipple(3.0);
    const TImage half = renderRipple(0.5);
    EXPECT_GT(Changed(none, opaque, 270, 25, 530, 95).count, 200);
    // This count overlooks differences of up to 40; the next check demands equality pixel by
    // pixel.
    EXPECT_EQ(Changed(opaque, over, 0, 0, W - 1, H - 1).count, 0);
    EXPECT_EQ(opaque, over);
    // Shows that alpha matters at all, without which the equality above would prove nothing.
    EXPECT_NE(opaque, half);
}

} // namespace
