// Checks the TGA writer of the asset generators and the nine generated pictures the way the
// game meets them: file format, sizes, atlas cells and their margins, the glyphs of the font,
// and the layout of the seasonal backgrounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// The writer lives with the generators, outside the game's libraries; compile it in here.
#include "../../tools/assetgen/common/tga.cpp"
#include "build_paths.h"

namespace {

namespace fs = std::filesystem;

const fs::path DataDir = QB_DATA_DIR;

struct Picture {
    int type = 0, bits = 0, width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows as stored: the first is the bottom of the picture

    uint8_t Alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// An independent reader of true-colour TGA (types 2 and 10, 24 or 32 bits); 24-bit pixels
// come back with alpha 255.
Picture Decode(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 18)
        throw std::runtime_error("short header");
    Picture p;
    p.type = bytes[2];
    p.width = bytes[12] | bytes[13] << 8;
    p.height = bytes[14] | bytes[15] << 8;
    p.bits = bytes[16];
    if ((p.type != 2 && p.type != 10) || (p.bits != 24 && p.bits != 32) || bytes[0] != 0 || bytes[1] != 0)
        throw std::runtime_error("not a plain true-colour TGA");
    const int bpp = p.bits / 8;
    const size_t count = static_cast<size_t>(p.width) * p.height;
    p.rgba.reserve(count * 4);
    size_t at = 18;
    auto pixel = [&](size_t from) {
        if (from + bpp > bytes.size())
            throw std::runtime_error("pixel data cut short");
        p.rgba.insert(p.rgba.end(), {bytes[from + 2], bytes[from + 1], bytes[from], bpp == 4 ? bytes[from + 3] : uint8_t(255)});
    };
    while (p.rgba.size() < count * 4) {
        if (p.type == 2) {
            pixel(at);
            at += bpp;
            continue;
        }
        if (at >= bytes.size())
            throw std::runtime_error("missing packet header");
        const int header = bytes[at++];
        const int n = (header & 0x7f) + 1;
        if (p.rgba.size() / 4 + n > count)
            throw std::runtime_error("packet runs past the picture");
        if (header & 0x80) {
            for (int i = 0; i < n; ++i)
                pixel(at);
            at += bpp;
        } else {
            for (int i = 0; i < n; ++i, at += bpp)
                pixel(at);
        }
    }
    if (at != bytes.size())
        throw std::runtime_error("trailing bytes after the pixels");
    return p;
}

Picture Load(const std::string& name)
{
    std::ifstream in(DataDir / name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + (DataDir / name).string());
    return Decode(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// ------------------------------------------------------------------ the writer

tga::Image Sample(int width, int height)
{
    // Long runs (past one packet), single odd pixels, alpha-only changes and rows that differ.
    tga::Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.Rgba[(static_cast<size_t>(y) * width + x) * 4];
            const bool run = x < 200;
            p[0] = run ? 10 : static_cast<uint8_t>(x * 7 + y);
            p[1] = run ? 20 : static_cast<uint8_t>(x * 3);
            p[2] = static_cast<uint8_t>(run ? 30 + y : x);
            p[3] = static_cast<uint8_t>(run ? 255 : (x % 3 == 0 ? 0 : 128));
        }
    return image;
}

struct WriterCase {
    int bits;
    tga::Encoding encoding;
    int type;
};

class TgaWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(TgaWriter, RoundTripsThroughAnIndependentReader)
{
    const WriterCase c = GetParam();
    const tga::Image image = Sample(300, 5);
    const std::vector<uint8_t> bytes = tga::Encode(image, c.bits, c.encoding);
    const Picture p = Decode(bytes);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.bits, c.bits);
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 5);
    // Origin bottom-left: rows are stored bottom-up, in memory order.
    EXPECT_EQ(bytes[17] & 0x30, 0);
    for (size_t i = 0; i < image.Rgba.size(); ++i) {
        const uint8_t expected = (c.bits == 24 && i % 4 == 3) ? 255 : image.Rgba[i];
        ASSERT_EQ(p.rgba[i], expected) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TgaWriter,
                         ::testing::Values(WriterCase{24, tga::Encoding::Raw, 2}, WriterCase{24, tga::Encoding::Rle, 10},
                                           WriterCase{32, tga::Encoding::Raw, 2}, WriterCase{32, tga::Encoding::Rle, 10}));

TEST(TgaWriterRle, CompressesUniformRowsAndNeverCrossesARow)
{
    tga::Image flat{130, 2, std::vector<uint8_t>(130 * 2 * 4, 77)};
    const std::vector<uint8_t> bytes = tga::Encode(flat, 32, tga::Encoding::Rle);
    // Per row: a run of 128 and a run of 2, each one header and one pixel.
    EXPECT_EQ(bytes.size(), 18u + 2 * 2 * (1 + 4));
    EXPECT_EQ(bytes[18], 0xff);
    EXPECT_EQ(bytes[18 + 5], 0x81);
}

TEST(TgaWriterErrors, RefusesWhatTheFormatCannotHold)
{
    const tga::Image ok = Sample(4, 4);
    EXPECT_THROW(tga::Encode(ok, 16, tga::Encoding::Raw), std::invalid_argument);
    EXPECT_THROW(tga::Encode(tga::Image{4, 4, std::vector<uint8_t>(10)}, 32, tga::Encoding::Raw), std::invalid_argument);
    EXPECT_THROW(tga::Encode(tga::Image{0, 4, {}}, 32, tga::Encoding::Rle), std::invalid_argument);
    EXPECT_THROW(tga::Encode(tga::Image{70000, 1, std::vector<uint8_t>(70000 * 4)}, 32, tga::Encoding::Raw),
                 std::invalid_argument);
    EXPECT_THROW(tga::Write((fs::temp_directory_path() / "no-such-folder-qb" / "x.tga").string(), ok, 32,
                            tga::Encoding::Raw),
                 std::runtime_error);
}

// ------------------------------------------------------------------ the generated pictures

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(DataDir))
            GTEST_SKIP() << "no data folder at " << DataDir << " (build the qb_assets target)";
    }
};

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST_F(Pictures, HaveAlphaPowerOfTwoSizesAndTheirAspect)
{
    const struct {
        const char* name;
        int aspect; // height / width for the font (1:2), width / height otherwise
    } files[] = {{"font.tga", 2},     {"ikonki.tga", 1}, {"ripple.tga", 1},     {"zaba.tga", 1},         {"lisc2.tga", 1},
                 {"tlo.tga", 2},      {"tlo2jesien.tga", 2}, {"tlo2zima.tga", 2}, {"tlo2wiosna.tga", 2}};
    std::map<int, int> types;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const Picture p = Load(f.name);
        EXPECT_TRUE(PowerOfTwo(p.width) && PowerOfTwo(p.height)) << p.width << " x " << p.height;
        if (std::string(f.name) == "font.tga")
            EXPECT_EQ(p.height, p.width * 2);
        else
            EXPECT_EQ(p.width, p.height * f.aspect);
        // Every picture shows what lies behind it somewhere, so every one needs alpha.
        EXPECT_EQ(p.bits, 32);
        ++types[p.type];
    }
    // Both readers of the game meet a real file.
    EXPECT_GT(types[2], 0);
    EXPECT_GT(types[10], 0);
}

struct Atlas {
    const char* name;
    int columns, rows;
};

// Largest alpha in a part of a cell given in cell fractions (0..1, v from the bottom).
int MaxAlpha(const Picture& p, const Atlas& a, int cell, double u0, double v0, double u1, double v1)
{
    const int cw = p.width / a.columns, ch = p.height / a.rows;
    const int x0 = (cell % a.columns) * cw, y0 = p.height - (cell / a.columns + 1) * ch;
    int best = 0;
    for (int y = y0 + static_cast<int>(v0 * ch); y < y0 + static_cast<int>(v1 * ch + 0.5); ++y)
        for (int x = x0 + static_cast<int>(u0 * cw); x < x0 + static_cast<int>(u1 * cw + 0.5); ++x)
            best = std::max(best, static_cast<int>(p.Alpha(x, y)));
    return best;
}

TEST_F(Pictures, AtlasCellsKeepAClearMargin)
{
    // The beam inset is 1/32 of a cell, so nothing may lie there or a neighbour bleeds in. The
    // tongue band (icon cell 5) is the one exception on purpose: it tiles along its beam, so it
    // runs through its own top and bottom edges; its sides stay clear.
    for (const Atlas a : {Atlas{"font.tga", 8, 16}, Atlas{"ikonki.tga", 8, 8}, Atlas{"zaba.tga", 4, 4}}) {
        const Picture p = Load(a.name);
        const double m = 1.0 / 32;
        for (int cell = 0; cell < a.columns * a.rows; ++cell) {
            SCOPED_TRACE(std::string(a.name) + " cell " + std::to_string(cell));
            const bool tongue = std::string(a.name) == "ikonki.tga" && cell == 5;
            EXPECT_EQ(MaxAlpha(p, a, cell, 0, 0, m, 1), 0);
            EXPECT_EQ(MaxAlpha(p, a, cell, 1 - m, 0, 1, 1), 0);
            if (!tongue) {
                EXPECT_EQ(MaxAlpha(p, a, cell, 0, 0, 1, m), 0);
                EXPECT_EQ(MaxAlpha(p, a, cell, 0, 1 - m, 1, 1), 0);
            }
        }
    }
}

TEST_F(Pictures, EveryGlyphHasInkAndRoomBetweenLetters)
{
    const Atlas font{"font.tga", 8, 16};
    const Picture p = Load(font.name);
    for (int cell = 0; cell < 128; ++cell) {
        SCOPED_TRACE("glyph cell " + std::to_string(cell));
        const int ink = MaxAlpha(p, font, cell, 0, 0, 1, 1);
        if (cell == 63 || cell >= 79) {
            // Never drawn; ink here would mean the table has slipped by a cell.
            EXPECT_EQ(ink, 0);
            continue;
        }
        EXPECT_GT(ink, 200);
        // Letters are placed one cell apart: a sixteenth of the cell stays free at each side.
        EXPECT_LT(MaxAlpha(p, font, cell, 0, 0, 1.0 / 16, 1), 26);
        EXPECT_LT(MaxAlpha(p, font, cell, 1 - 1.0 / 16, 0, 1, 1), 26);
    }
}

TEST_F(Pictures, SpriteCellsInUseHaveInk)
{
    const Atlas icons{"ikonki.tga", 8, 8}, frog{"zaba.tga", 4, 4};
    const Picture pi = Load(icons.name), pf = Load(frog.name);
    for (int cell : {3, 5, 13, 14, 15, 16, 17, 18})
        EXPECT_GT(MaxAlpha(pi, icons, cell, 0, 0, 1, 1), 128) << "icon cell " << cell;
    for (int cell : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13})
        EXPECT_GT(MaxAlpha(pf, frog, cell, 0, 0, 1, 1), 128) << "frog sheet cell " << cell;
}

TEST_F(Pictures, FrogSitsOnThePadAndItsLidsCoverItsEyes)
{
    const Atlas frog{"zaba.tga", 4, 4};
    const Picture p = Load(frog.name);
    for (int body : {0, 1}) {
        SCOPED_TRACE("body " + std::to_string(body));
        // Below the pad's surface (v = 0.25) only the legs are seen.
        EXPECT_LT(MaxAlpha(p, frog, body, 0, 0, 1, 0.24), 8);
        // The hip and the shoulder, where the legs join, lie on the body.
        EXPECT_EQ(MaxAlpha(p, frog, body, 0.59, 0.46, 0.61, 0.48), 255);
        EXPECT_GT(MaxAlpha(p, frog, body, 0.14, 0.30, 0.16, 0.32), 200);
    }
    // Every opaque pixel of a shut lid lies on the body, and the lid covers the overlay's eye:
    // the iris is where the overlay has its most saturated yellow.
    const int cw = p.width / 4, ch = p.height / 4;
    for (int o : {0, 1}) {
        int covered = 0, iris = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                auto px = [&](int cell) { return p.At((cell % 4) * cw + x, p.height - (cell / 4 + 1) * ch + y); };
                const uint8_t* lid = px(9 + o);
                const uint8_t* overlay = px(2 + o);
                if (lid[3] > 128) {
                    EXPECT_GT(px(o)[3], 128) << "lid off the body at " << x << ", " << y;
                }
                if (overlay[3] > 200 && overlay[0] > 200 && overlay[1] > 150 && overlay[2] < 120) {
                    ++iris;
                    covered += lid[3] > 200;
                }
            }
        EXPECT_GT(iris, 20);
        EXPECT_EQ(covered, iris);
    }
}

TEST_F(Pictures, RippleIsARingTouchingTheEdgesAndPadIsRound)
{
    const Picture r = Load("ripple.tga");
    const int cx = r.width / 2, cy = r.height / 2;
    EXPECT_EQ(r.Alpha(cx, cy), 0);
    int edge = 0;
    for (int x = 0; x < r.width / 16; ++x)
        edge = std::max(edge, static_cast<int>(r.Alpha(x, cy)));
    EXPECT_GT(edge, 200);

    const Picture pad = Load("lisc2.tga");
    EXPECT_EQ(pad.Alpha(pad.width / 2 - pad.width / 8, pad.height / 2), 255);
    for (int x : {0, pad.width - 1})
        for (int y : {0, pad.height - 1})
            EXPECT_EQ(pad.Alpha(x, y), 0);
}

struct Tone {
    double r = 0, g = 0, b = 0;
};

// Mean colour, weighted by alpha, of the rows between two heights (fractions from the bottom).
Tone MeanColour(const Picture& p, double v0, double v1)
{
    Tone t;
    double w = 0;
    for (int y = static_cast<int>(v0 * p.height); y < static_cast<int>(v1 * p.height); ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = p.At(x, y);
            const double a = px[3] / 255.0;
            t.r += px[0] * a, t.g += px[1] * a, t.b += px[2] * a, w += a;
        }
    if (w > 0)
        t.r /= w, t.g /= w, t.b /= w;
    return t;
}

double MeanAlpha(const Picture& p, double v0, double v1)
{
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(v0 * p.height); y < static_cast<int>(v1 * p.height); ++y)
        for (int x = 0; x < p.width; ++x, ++n)
            sum += p.Alpha(x, y) / 255.0;
    return sum / n;
}

TEST_F(Pictures, BackgroundsShowSkyAboveShoreAndWaterBelow)
{
    std::map<std::string, Tone> tones;
    for (const char* name : {"tlo.tga", "tlo2jesien.tga", "tlo2zima.tga", "tlo2wiosna.tga"}) {
        SCOPED_TRACE(name);
        const Picture p = Load(name);
        // The picture spans y 72..480 of the screen; the shore lies near y 236, two-fifths up.
        EXPECT_EQ(MeanAlpha(p, 0.9, 1.0), 0.0) << "the sky must show through at the top";
        EXPECT_GT(MeanAlpha(p, 0.405, 0.415), 0.98) << "the shore is solid";
        // Ripples are drawn behind the picture: the open water must let them through.
        EXPECT_LT(MeanAlpha(p, 0.0, 0.3), 0.05);
        EXPECT_LT(MeanAlpha(p, 0.3, 0.4), 0.25);
        tones[name] = MeanColour(p, 0.42, 0.85);
    }
    // Seasons that differ at a glance: green summer and spring, orange-brown autumn, white winter.
    const Tone summer = tones["tlo.tga"], autumn = tones["tlo2jesien.tga"], winter = tones["tlo2zima.tga"],
               spring = tones["tlo2wiosna.tga"];
    EXPECT_GT(summer.g, summer.r * 1.2);
    EXPECT_GT(spring.g, spring.r * 1.1);
    EXPECT_GT(autumn.r, autumn.g * 1.2);
    EXPECT_GT(autumn.g, autumn.b);
    auto brightness = [](const Tone& t) { return t.r + t.g + t.b; };
    auto spread = [](const Tone& t) { return std::max({t.r, t.g, t.b}) - std::min({t.r, t.g, t.b}); };
    EXPECT_LT(spread(winter), spread(summer));
    EXPECT_LT(spread(winter), spread(autumn));
    EXPECT_GT(brightness(spring), brightness(summer));
}

} // namespace
