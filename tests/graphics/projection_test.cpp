/*
 * Checks how a client size in pixels becomes the virtual screen, which is 480 units high with a
 * width that follows the window's shape. SetProjection writes its results to globals, so the
 * checks read them straight after the call for that size.
 */
#include <gtest/gtest.h>

#include "graphics/screen.h"

TEST(Projection, VirtualScreenForEveryClientSize)
{
    struct TRow {
        int w, h;
        int screenWidth;
        double playLeft, playRight, visibleLeft, visibleRight;
        int playWidth;
    };
    // 1280 x 720 gives 480 x 1280 / 720 = 853.3, so 853 units; the middle is 426.5 and the play
    // area 426.5 - 408 = 18.5 to 834.5. At 640 units the same sum gives -88 to 728, of which 0 to
    // 640 is visible.
    const TRow rows[] = {
        {800, 600, 640, -88, 728, 0, 640, 640},
        {640, 480, 640, -88, 728, 0, 640, 640},
        {1024, 768, 640, -88, 728, 0, 640, 640},
        {1280, 1024, 600, -108, 708, 0, 600, 600},
        {1680, 1050, 768, -24, 792, 0, 768, 768},
        {1280, 720, 853, 18.5, 834.5, 18.5, 834.5, 816},
        {1920, 1080, 853, 18.5, 834.5, 18.5, 834.5, 816},
        {1366, 768, 854, 19, 835, 19, 835, 816},
        // 480 x 17 / 16 = 510 exactly; 480 x 1001 / 600 = 800.8 rounds up, giving an odd width
        {17, 16, 510, -153, 663, 0, 510, 510},
        {1001, 600, 801, -7.5, 808.5, 0, 801, 801},
        // Exact halves round to the even neighbour: 480 x 1 / 64 = 7.5 -> 8, 480 x 3 / 64 = 22.5 -> 22
        {1, 64, 8, -404, 412, 0, 8, 8},
        {3, 64, 22, -397, 419, 0, 22, 22},
        // A height of 0 counts as 1.
        {2, 0, 960, 72, 888, 72, 888, 816},
    };
    for (const TRow& r : rows) {
        SetProjection(r.w, r.h);
        SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
        EXPECT_EQ(ScreenHeight, 480);
        EXPECT_EQ(ScreenWidth, r.screenWidth);
        EXPECT_DOUBLE_EQ(PlayHalfWidth, 408);
        EXPECT_DOUBLE_EQ(PlayLeft, r.playLeft);
        EXPECT_DOUBLE_EQ(PlayRight, r.playRight);
        EXPECT_DOUBLE_EQ(VisibleLeft, r.visibleLeft);
        EXPECT_DOUBLE_EQ(VisibleRight, r.visibleRight);
        EXPECT_EQ(PlayWidth, r.playWidth);
    }
}

TEST(Projection, VisibleWidthIsAlwaysThePlayWidth)
{
    // Widths run 1, 8, 15 up to 3998.
    for (int w = 1; w <= 4000; w += 7)
        for (int h : {1, 200, 480, 600, 1080, 2160}) {
            SetProjection(w, h);
            ASSERT_DOUBLE_EQ(VisibleRight - VisibleLeft, PlayWidth) << w << " x " << h;
        }
}
