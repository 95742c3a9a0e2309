/*
 * Builds small TGA files byte by byte and checks what the reader makes of them: the pixels on
 * success, the message box on failure. Header and operator+ put a file together, and Load or
 * FailureText passes it to the reader from memory. The fixture keeps the last picture and its
 * messages, and a new Load clears the messages so that their count belongs to one file. Two tests
 * go through LoadTGA and a path instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/textures.h"
#include "platform/msgbox.h"

namespace {
using TBytes = std::vector<uint8_t>;

// An 18-byte header with the fields not set here left at 0. Width and height are stored low byte
// first: 20000 is 0x4E20, so byte 12 holds 0x20 and byte 13 holds 0x4E.
TBytes Header(int type, int width, int height, int depth)
{
    TBytes h(18, 0);
    h[2] = static_cast<uint8_t>(type);
    h[12] = width & 0xFF;
    h[13] = (width >> 8) & 0xFF;
    h[14] = height & 0xFF;
    h[15] = (height >> 8) & 0xFF;
    h[16] = static_cast<uint8_t>(depth);
    return h;
}

// Takes the left side by value, so a temporary Header can be extended and returned.
TBytes operator+(TBytes a, const TBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TMessage {
    std::string Caption, Text;
};

// Captures the reader's message boxes instead of showing them.
class TgaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageHandler([this](const std::string& c, const std::string& t, TMsgButtons, TMsgIcon) {
            messages.push_back({c, t});
            return TMsgResult::Ok;
        });
    }
    // The handler holds this fixture's address, so it must be gone before the fixture is.
    void TearDown() override { SetMessageHandler(nullptr); }

    bool Load(const TBytes& file)
    {
        messages.clear();
        return LoadTGAFromMemory(image, file.data(), file.size());
    }
    // The one message of a failed load.
    std::string FailureText(const TBytes& file)
    {
        EXPECT_FALSE(Load(file));
        EXPECT_EQ(messages.size(), 1u);
        // A failed load must leave no pixels behind, neither half of the new picture nor the one
        // loaded before it.
        EXPECT_TRUE(image.Pixels.empty());
        return messages.empty() ? "" : messages[0].Text;
    }

    TTextureImage image;
    std::vector<TMessage> messages;
};
} // namespace

TEST_F(TgaTest, PicturesSwapRedAndBlueAndKeepAlpha)
{
    struct TCase {
        const char* what;
        TBytes file;
        int format, width, height;
        TBytes pixels;
    };
    // File order B, G, R (, A).
    const TCase cases[] = {
        {"raw, 24 bits, 2 x 1", Header(2, 2, 1, 24) + TBytes{1, 2, 3, 4, 5, 6}, TexFormatRGB, 2, 1,
         TBytes{3, 2, 1, 6, 5, 4}},
        {"raw, 32 bits, 1 x 2", Header(2, 1, 2, 32) + TBytes{1, 2, 3, 4, 5, 6, 7, 8}, TexFormatRGBA, 1, 2,
         TBytes{3, 2, 1, 4, 7, 6, 5, 8}},
        {"run-length, 32 bits, one run of 2", Header(10, 2, 1, 32) + TBytes{129, 1, 2, 3, 4}, TexFormatRGBA, 2, 1,
         TBytes{3, 2, 1, 4, 3, 2, 1, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(c.file));
        EXPECT_EQ(image.Format, c.format);
        EXPECT_EQ(image.BitsPerPixel, c.format == TexFormatRGBA ? 32 : 24);
        EXPECT_EQ(image.Width, c.width);
        EXPECT_EQ(image.Height, c.height);
        EXPECT_EQ(image.Pixels, c.pixels);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(TgaTest, RunLengthPacketsOfEveryHeaderSizeAcrossRows)
{
    struct TCase {
        uint8_t header;
        int pixels;
        bool run;
    };
    // A packet header below 128 announces header + 1 pixels stored one by one; from 128 up it
    // announces header - 127 copies of one pixel. These are the smallest and largest of both
    // kinds.
    const TCase cases[] = {{0, 1, false}, {127, 128, false}, {128, 1, true}, {255, 128, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.header));
        // A picture 16 wide: a packet of 128 pixels runs over 8 rows.
        TBytes file = Header(10, 16, (c.pixels + 15) / 16, 24);
        // Rounded up to whole rows: a packet of 1 pixel still needs a row of 16, which leaves 15
        // to fill, while 128 pixels fill 8 rows exactly.
        const int total = 16 * ((c.pixels + 15) / 16);
        file.push_back(c.header);
        if (c.run) {
            file.insert(file.end(), {10, 20, 30});
        } else {
            // Blue counts up with the pixel, so a lost or swapped pixel shows.
            for (int i = 0; i < c.pixels; ++i)
                file.insert(file.end(), {static_cast<uint8_t>(i), 20, 30});
        }
        // The rest of the picture: runs of one grey pixel.
        for (int left = total - c.pixels; left > 0; left -= 128) {
            const int n = left < 128 ? left : 128;
            // A run of n has the header 127 + n: 15 pixels left give 142.
            file.push_back(static_cast<uint8_t>(127 + n));
            file.insert(file.end(), {99, 99, 99});
        }
        ASSERT_TRUE(Load(file));
        ASSERT_EQ(image.Pixels.size(), static_cast<size_t>(total) * 3);
        for (int i = 0; i < c.pixels; ++i) {
            const uint8_t blue = c.run ? 10 : static_cast<uint8_t>(i);
            ASSERT_EQ(image.Pixels[i * 3 + 0], 30);
            ASSERT_EQ(image.Pixels[i * 3 + 1], 20);
            ASSERT_EQ(image.Pixels[i * 3 + 2], blue) << "pixel " << i;
        }
        // The filler must start right behind the packet. With 128 pixels there is none, and the
        // index would lie past the end.
        if (c.pixels < total) {
            EXPECT_EQ(image.Pixels[c.pixels * 3], 99);
        }
    }
}

TEST_F(TgaTest, EveryReaderFailureHasItsMessage)
{
    struct TCase {
        const char* what;
        TBytes file;
        const char* text;
    };
    // The sizes are chosen to fail at one step. 2 x 2 at 24 bits needs 12 bytes and gets 11.
    // Header 128 yields one of two pixels and then the file ends. Runs of 130 - 127 = 3 and 129 -
    // 127 = 2 make 5 pixels where 4 fit.
    const TCase cases[] = {
        {"short file header", TBytes{0, 0, 2, 0, 0}, "Could not read file header"},
        {"short info header", TBytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1}, "Could not read info header"},
        {"width 0", Header(2, 0, 4, 24) + TBytes(48, 0), "Invalid texture information"},
        {"height 0", Header(10, 4, 0, 32), "Invalid texture information"},
        {"16 bits", Header(2, 1, 1, 16) + TBytes{0, 0}, "Invalid texture information"},
        {"truncated raw data", Header(2, 2, 2, 24) + TBytes(11, 7), "Could not read image data"},
        {"no RLE header", Header(10, 2, 1, 24) + TBytes{128, 1, 2, 3}, "Could not read RLE header"},
        {"short raw packet", Header(10, 2, 1, 24) + TBytes{1, 1, 2, 3, 4}, "Could not read image data"},
        {"short run packet", Header(10, 2, 1, 24) + TBytes{129, 1, 2}, "Could not read from file"},
        {"packet past the end", Header(10, 2, 2, 24) + TBytes{130, 1, 2, 3, 129, 1, 2, 3},
         "Too many pixels read"},
        {"oversized", Header(2, 20000, 20000, 32), "Could not allocate memory for image"},
        // 16384 x 16384 x 4 would be a gigabyte: the file is checked first (raw) or the picture
        // grows only with what arrives (run-length), so both fail at once on their short data.
        {"huge raw header, tiny file", Header(2, 16384, 16384, 32) + TBytes(64, 0), "Could not read image data"},
        {"huge run-length header, tiny file", Header(10, 16384, 16384, 32) + TBytes{255, 1, 2, 3, 4},
         "Could not read RLE header"},
        // 65535 x 65535 x 4 overflows 32 bits; it is refused, not wrapped.
        {"size past 32 bits", Header(2, 65535, 65535, 32), "Could not allocate memory for image"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FailureText(c.file), c.text);
        // FailureText has already reported a missing message; this keeps messages[0] from being
        // read on an empty list.
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].Caption, "ERROR");
        }
    }
}

TEST_F(TgaTest, OtherImageTypesAreRefusedWithTheirCode)
{
    // The rest of the file is a valid 1 x 1 picture, so the type alone causes the refusal.
    for (int type : {0, 1, 3, 9, 11, 255}) {
        EXPECT_FALSE(Load(Header(type, 1, 1, 24) + TBytes{1, 2, 3}));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Caption, "Invalid Image");
        EXPECT_EQ(messages[0].Text, "TGA file be type 2 or type 10\r\nJest=" + std::to_string(type));
    }
}

TEST_F(TgaTest, MissingFileNamesItsPath)
{
    const std::string path = "data/no-such-picture.tga";
    EXPECT_FALSE(LoadTGA(image, path));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Caption, "ERROR");
    EXPECT_EQ(messages[0].Text, "Nie mozna otworzyc tekstury! " + path);
}

TEST_F(TgaTest, ReadsFromAFileLikeFromMemory)
{
    const auto path = std::filesystem::temp_directory_path() / "qb_tga_test.tga";
    // 130 is a run of 3 pixels; blue 9, green 8, red 7 come out as 7, 8, 9 three times.
    const TBytes file = Header(10, 3, 1, 24) + TBytes{130, 9, 8, 7};
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // LoadTGA opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    ASSERT_TRUE(LoadTGA(image, path.string()));
    EXPECT_EQ(image.Pixels, (TBytes{7, 8, 9, 7, 8, 9, 7, 8, 9}));
    // Truncated on disk: the same message as in memory.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), 20);
    // The 20 bytes are the header, the run's packet byte and one of its three colour bytes.
    EXPECT_FALSE(LoadTGA(image, path.string()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Could not read from file");
    std::filesystem::remove(path);
}
