// The rows of a picture that hold any alpha: the frame leaves the others out of its filling,
// so a row missed here would be a row of the picture missing on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/textures.h"

namespace {

// A 3-wide RGBA picture whose row y has alpha alphas[y] in its last pixel only.
TTextureImage Picture(const std::vector<int>& alphas)
{
    TTextureImage image;
    image.Width = 3;
    image.Height = static_cast<int32_t>(alphas.size());
    image.BitsPerPixel = 32;
    image.Format = TexFormatRGBA;
    image.Pixels.assign(static_cast<size_t>(image.Width) * image.Height * 4, 200); // colour, alpha 200
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x)
            image.Pixels[(y * image.Width + x) * 4 + 3] = 0;
        image.Pixels[(y * image.Width + 2) * 4 + 3] = static_cast<uint8_t>(alphas[y]);
    }
    return image;
}

TEST(AlphaRows, FromTheFirstToTheLastRowWithAnyAlpha)
{
    struct TCase {
        std::vector<int> Alphas;
        int First, Last;
    } cases[] = {
        {{0, 0, 1, 0, 255, 0}, 2, 4}, // the faintest alpha counts; clear rows between stay in
        {{9, 0, 0, 0}, 0, 0},
        {{0, 0, 0, 7}, 3, 3},
        {{255, 255}, 0, 1},
    };
    for (const TCase& c : cases) {
        const TAlphaRows rows = FindAlphaRows(Picture(c.Alphas));
        EXPECT_EQ(rows.First, c.First) << ::testing::PrintToString(c.Alphas);
        EXPECT_EQ(rows.Last, c.Last) << ::testing::PrintToString(c.Alphas);
        EXPECT_EQ(rows.Height, static_cast<int>(c.Alphas.size()));
        EXPECT_EQ(rows.Width, 3);
    }
}

TEST(AlphaRows, AClearPictureHasNoneAndOneWithoutAlphaIsSolid)
{
    const TAlphaRows clear = FindAlphaRows(Picture({0, 0, 0}));
    EXPECT_LT(clear.Last, clear.First);

    TTextureImage rgb;
    rgb.Width = 2;
    rgb.Height = 5;
    rgb.BitsPerPixel = 24;
    rgb.Format = TexFormatRGB;
    rgb.Pixels.assign(2 * 5 * 3, 0); // black, and no alpha to be clear with
    const TAlphaRows solid = FindAlphaRows(rgb);
    EXPECT_EQ(solid.First, 0);
    EXPECT_EQ(solid.Last, 4);
}

} // namespace
