#include "platform/splash.h"

#include <gtest/gtest.h>

#include <array>

namespace {
std::array<int, 3> At(const TSplashWindow& s, int x, int y)
{
    unsigned char rgb[3] = {1, 2, 3};
    EXPECT_TRUE(s.Pixel(x, y, rgb));
    return {rgb[0], rgb[1], rgb[2]};
}

// Counts white pixels in a rectangle (the text).
int WhitePixels(const TSplashWindow& s, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += At(s, x, y) == std::array<int, 3>{255, 255, 255};
    return n;
}
} // namespace

TEST(Splash, GaugeTitleAndStatusAreWhereTheFormPutsThem)
{
    TSplashWindow splash;
    ASSERT_TRUE(splash.Open("QUONBREL VESK", "Loading", 17));
    const std::array<int, 3> bar{211, 211, 211}, back{92, 92, 92}, black{0, 0, 0};
    EXPECT_EQ(At(splash, 11, 43), back);
    EXPECT_EQ(At(splash, 444, 43), back);

    // 434 x 11 gauge at (11, 38): 8 of 17 fill 434 x 8 / 17 = 204 pixels.
    splash.SetProgress(8);
    EXPECT_EQ(At(splash, 11, 38), bar);
    EXPECT_EQ(At(splash, 11 + 203, 48), bar);
    EXPECT_EQ(At(splash, 11 + 204, 43), back);
    EXPECT_EQ(At(splash, 11, 37), black);
    EXPECT_EQ(At(splash, 11, 49), black);

    // The gauge stops at its maximum.
    splash.SetProgress(43);
    EXPECT_EQ(splash.Progress(), 17);
    EXPECT_EQ(At(splash, 444, 43), bar);

    // Title in the top band, centred; status line below the gauge at the left.
    EXPECT_GT(WhitePixels(splash, 1, 1, 454, 37), 200);
    int first = -1, last = -1;
    for (int x = 0; x < TSplashWindow::ClientWidth; ++x)
        if (WhitePixels(splash, x, 1, x + 1, 37) > 0) {
            if (first < 0)
                first = x;
            last = x;
        }
    EXPECT_NEAR(first, TSplashWindow::ClientWidth - 1 - last, 3); // centred
    EXPECT_GT(last - first, 200);
    EXPECT_GT(WhitePixels(splash, 11, 50, 60, 74), 20);
    EXPECT_EQ(WhitePixels(splash, 100, 50, 454, 74), 0);
}
