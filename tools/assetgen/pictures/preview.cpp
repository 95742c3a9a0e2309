// A software mock of the game's frame, drawn with the generated pictures the way the game draws
// them (modulated by the current colour, alpha-blended, the same cell and beam mapping, the
// fixed light's 0.9 on blue), so the pictures can be judged together before the game runs.
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "pictures/canvas.h"
#include "pictures/pictures.h"

namespace pic {

namespace {

constexpr float Pi = 3.14159265f;
// Scene positions are in these world units, with y upwards, and a Screen decides how many pixels a
// unit gets. At 2 pixels per unit the full frame is 1632 x 960 pixels.
constexpr int ScreenW = 816, ScreenH = 480;

// A picture with its box-filtered mipmaps, straight RGBA floats, row 0 at the bottom.
struct Texture {
    struct Level {
        int W, H;
        std::vector<float> Px;
    };
    std::vector<Level> Levels;

    // The font is never minified through mipmaps in the game: it keeps only its full size.
    explicit Texture(const tga::Image& image, bool mipmaps = true)
    {
        Level l{image.Width, image.Height, std::vector<float>(image.Rgba.size())};
        for (size_t i = 0; i < image.Rgba.size(); ++i)
            l.Px[i] = image.Rgba[i] / 255.0f;
        Levels.push_back(std::move(l));
        // Halving stops as soon as one side reaches 1, so a 512 x 512 sheet gets ten levels, from
        // 512 down to 1.
        while (mipmaps && Levels.back().W > 1 && Levels.back().H > 1) {
            // This reference points into Levels, so the new level must be finished before
            // push_back, which may reallocate the vector and leave it dangling.
            const Level& s = Levels.back();
            Level d{s.W / 2, s.H / 2, std::vector<float>(static_cast<size_t>(s.W / 2) * (s.H / 2) * 4)};
            for (int y = 0; y < d.H; ++y)
                for (int x = 0; x < d.W; ++x)
                    for (int k = 0; k < 4; ++k)
                        d.Px[(static_cast<size_t>(y) * d.W + x) * 4 + k] =
                            0.25f * (s.Px[((2 * y) * s.W + 2 * x) * 4 + k] + s.Px[((2 * y) * s.W + 2 * x + 1) * 4 + k] +
                                     s.Px[((2 * y + 1) * s.W + 2 * x) * 4 + k] + s.Px[((2 * y + 1) * s.W + 2 * x + 1) * 4 + k]);
            Levels.push_back(std::move(d));
        }
    }

    // Bilinear lookup in one mip level. The level must not be negative; one past the end falls
    // back to the smallest level kept, which for the font is its full size.
    Color Sample(float u, float v, int level) const
    {
        const Level& l = Levels[std::min<size_t>(level, Levels.size() - 1)];
        // Wrap like GL_REPEAT.
        const float x = (u - std::floor(u)) * l.W - 0.5f, y = (v - std::floor(v)) * l.H - 0.5f;
        // Texel centres lie at half positions, hence the 0.5 taken off above. With u = 0 on a
        // level 4 texels wide, x is -0.5, so x0 is -1 and fx is 0.5: half the last texel and half
        // the first.
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        float out[4] = {0, 0, 0, 0};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                // The remainder of a negative int is negative in C++, so the width is added and
                // the remainder taken again: for -1 in a width of 4 this gives 3.
                const int xi = ((x0 + i) % l.W + l.W) % l.W, yi = ((y0 + j) % l.H + l.H) % l.H;
                const float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
                for (int k = 0; k < 4; ++k)
                    out[k] += w * l.Px[(static_cast<size_t>(yi) * l.W + xi) * 4 + k];
            }
        return {out[0], out[1], out[2], out[3]};
    }
};

// 2-D affine transform: x' = a x + c y + e, y' = b x + d y + f.
struct Mat {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Vec Apply(Vec p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // The matrix passed in reaches the point first. Translate(10, 0).Then(Scale(2, 2)) takes (1,
    // 0) to (12, 0), not to (22, 0), so swapping the order of a chain moves the picture.
    Mat Then(const Mat& m) const // this, then m applied in local space: M = this * m
    {
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d,
                a * m.e + c * m.f + e, b * m.e + d * m.f + f};
    }
    static Mat Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Mat Scale(float x, float y) { return {x, 0, 0, y, 0, 0}; }
    // Positive angles turn anticlockwise, since y points up: 90 degrees takes (1, 0) to (0, 1).
    static Mat Rotate(float degrees)
    {
        const float r = degrees * Pi / 180, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
};

// The part of the world from (X0, Y0) at PixelsPerUnit pixels per unit, W x H pixels.
class Screen {
public:
    Screen(float x0, float y0, int pixelsPerUnit, int w, int h)
        : X0(x0), Y0(y0), PixelsPerUnit(pixelsPerUnit), W(w), H(h), px_(static_cast<size_t>(w) * h * 3, 0) {}
    const float X0, Y0;
    const int PixelsPerUnit, W, H;

    // Paints over what is already there, so the order of calls is the depth order. There is no
    // bounds check: callers clip x and y to the screen first. Alpha is limited here, but colours
    // are limited only in ToImage.
    void Blend(int x, int y, Color c)
    {
        float* p = &px_[(static_cast<size_t>(y) * W + x) * 3];
        const float a = Clamp01(c.a);
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
    }

    // The light's warm cast: blue times 0.9.
    static Color Lit(Color c) { return {c.r, c.g, c.b * 0.9f, c.a}; }

    // Vertical gradient over a band of world y, untextured.
    void Gradient(float y0, float y1, Color c0, Color c1)
    {
        // The end row is excluded, so two bands that meet at the same height share no row.
        // Otherwise translucent bands would blend twice there and leave a visible line.
        for (int y = std::max(0, int((y0 - Y0) * PixelsPerUnit)); y < std::min(H, int((y1 - Y0) * PixelsPerUnit)); ++y) {
            const float t = ((y + 0.5f) / PixelsPerUnit + Y0 - y0) / (y1 - y0);
            const Color c = Lit(Mix(c0, c1, t));
            for (int x = 0; x < W; ++x)
                Blend(x, y, c);
        }
    }

    // A textured parallelogram: corners p[0], p[1], p[3] fix it (p[2] = p[1] + p[3] - p[0]).
    void Quad(const Texture& tex, const std::array<Vec, 4>& p, const std::array<Vec, 4>& t, Color colour)
    {
        colour = Lit(colour);
        // The corners of p and t must be listed in the same order: 0 to 1 is one edge and 0 to 3
        // the other. The sign of det only tells whether the shape is mirrored, and both kinds are
        // drawn.
        const Vec ex = p[1] - p[0], ey = p[3] - p[0];
        const float det = ex.x * ey.y - ex.y * ey.x;
        // A shape with no area, such as a beam whose ends coincide, is dropped here because det
        // divides below.
        if (std::abs(det) < 1e-9f)
            return;
        // Mip level from the texels each screen pixel covers.
        const Vec tu = t[1] - t[0], tv = t[3] - t[0];
        const auto& l0 = tex.Levels[0];
        const float texArea = std::abs((tu.x * l0.W) * (tv.y * l0.H) - (tu.y * l0.H) * (tv.x * l0.W));
        const float pixArea = std::abs(det) * PixelsPerUnit * PixelsPerUnit;
        // Each level cuts the texels per pixel by four, hence half the base-2 logarithm. A frog
        // cell spans about 124 texels; drawn 60 pixels wide, the area ratio is about 4.3 and level
        // 1 is used. Enlarged pictures have a ratio below 1, which is raised to 1 and gives level
        // 0.
        const int level = std::max(0, static_cast<int>(std::floor(0.5f * std::log2(std::max(texArea / pixArea, 1.0f)))));
        float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
        for (const Vec& q : p) {
            minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
            miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
        }
        // The box around the corners is clipped to the screen, which keeps Blend inside its
        // buffer. The added 1 keeps the last, partly covered row and column in the search.
        for (int y = std::max(0, int((miny - Y0) * PixelsPerUnit)); y < std::min(H, int((maxy - Y0) * PixelsPerUnit) + 1); ++y)
            for (int x = std::max(0, int((minx - X0) * PixelsPerUnit)); x < std::min(W, int((maxx - X0) * PixelsPerUnit) + 1); ++x) {
                const Vec w = Vec{(x + 0.5f) / PixelsPerUnit + X0, (y + 0.5f) / PixelsPerUnit + Y0} - p[0];
                // Solves w = ex * s + ey * r for the pixel's centre. Both s and r run from 0 to 1
                // inside the shape, and the same two numbers then place the point in the texture.
                const float s = (w.x * ey.y - w.y * ey.x) / det, r = (ex.x * w.y - ex.y * w.x) / det;
                if (s < 0 || s > 1 || r < 0 || r > 1)
                    continue;
                const Vec uv = t[0] + tu * s + tv * r;
                const Color texel = tex.Sample(uv.x, uv.y, level);
                Blend(x, y, {texel.r * colour.r, texel.g * colour.g, texel.b * colour.b, texel.a * colour.a});
            }
    }

    // Cells count from the top left, row by row, while v grows upwards, hence the subtraction from
    // 1. Cell 13 of a 4 x 4 sheet is column 1 of the bottom row. The matrix also moves the offset
    // x, y, so a rotation turns about the matrix's origin and not about the cell's centre.
    void Cell(const Texture& tex, int cell, int columns, int rows, const Mat& m, float x, float y, float half, Color c)
    {
        // Trims 1/64 of a cell from each side, so that filtering at the edge does not pull in the
        // neighbouring cell.
        const float eu = 1.0f / (64 * columns), ev = 1.0f / (64 * rows);
        const float uL = float(cell % columns) / columns + eu, uR = uL + 1.0f / columns - 2 * eu;
        const float vB = 1 - float(cell / columns) / rows - 1.0f / rows + ev, vT = vB + 1.0f / rows - 2 * ev;
        Quad(tex,
             {m.Apply({x - half, y - half}), m.Apply({x + half, y - half}), m.Apply({x + half, y + half}),
              m.Apply({x - half, y + half})},
             {Vec{uL, vB}, Vec{uR, vB}, Vec{uR, vT}, Vec{uL, vT}}, c);
    }

    // Stretches a cell from a to b, 2 * half wide. With flip 1 the cell's bottom lies at a; any
    // other value puts its top there.
    void Beam(const Texture& tex, int cell, int flip, Vec a, Vec b, float half, int n, Color c)
    {
        const float e = 1.0f / (32 * n);
        const float uL = float(cell % n) / n + e, uR = uL + 1.0f / n - 2 * e;
        const float vB = 1 - float(cell / n) / n - 1.0f / n + e, vT = vB + 1.0f / n - 2 * e;
        Vec d = b - a;
        const float len = Length(d);
        // Coinciding ends would divide by zero, so they get a downward direction; the resulting
        // quad has no length and Quad skips it.
        d = len > 0 ? d * (1 / len) : Vec{0, -1};
        const Vec nrm{d.y, -d.x};
        const float tA = flip == 1 ? vB : vT, tB = flip == 1 ? vT : vB;
        Quad(tex, {a + nrm * half, a - nrm * half, b - nrm * half, b + nrm * half},
             {Vec{uL, tA}, Vec{uR, tA}, Vec{uR, tB}, Vec{uL, tB}}, c);
    }

    // Colours are limited to 0..1 and rounded to the nearest byte, and alpha is set to opaque.
    // Rows stay bottom first, as in Texture.
    tga::Image ToImage() const
    {
        tga::Image out{W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H * 4)};
        for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i) {
            for (int k = 0; k < 3; ++k)
                out.Rgba[i * 4 + k] = static_cast<uint8_t>(std::lround(Clamp01(px_[i * 3 + k]) * 255));
            out.Rgba[i * 4 + 3] = 255;
        }
        return out;
    }

private:
    std::vector<float> px_;
};

// WritePreviews fills this by position, so the order of the fields must match its list.
struct Sheets {
    Texture Font, Icons, Ripple, Frog, Pad, Background;
};

// Maps a character to its font cell: digits 0 to 9, letters 10 to 35 with both cases alike, marks
// from 36, so '?' is 39. Anything else, such as a space, gives -1.
int Glyph(unsigned char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'Z')
        return 10 + ch - 'A';
    if (ch >= 'a' && ch <= 'z')
        return 10 + ch - 'a';
    const std::string marks = ".:,?!";
    if (auto i = marks.find(static_cast<char>(ch)); i != std::string::npos)
        return 36 + static_cast<int>(i);
    return -1;
}

// Here size is half a glyph's width and x is the centre of a glyph: the first for align 0, the
// last for align 2. For align 1 the whole text is centred on x: "12" at size 6 has its glyphs at x
// - 6 and x + 6.
void Print(Screen& s, const Sheets& t, const std::string& text, int align, float x, float y, float size, Color c)
{
    const float n = static_cast<float>(text.size());
    if (align == 1)
        x -= size * (n - 1);
    else if (align == 2)
        x -= 2 * size * (n - 1);
    for (unsigned char ch : text) {
        // A character without a glyph paints nothing but still advances, which is how spaces work.
        if (int g = Glyph(ch); g >= 0)
            s.Cell(t.Font, g, 8, 16, Mat{}, x, y, size, c);
        x += 2 * size;
    }
}

// A frog as the game draws it, with its legs in the standing pose.
void DrawFrog(Screen& s, const Sheets& t, float X, float Y, int facing, Color colour, bool tongue, Vec fly, bool blink,
              bool stretched = false)
{
    const float size = 15;
    // The shadow lies at a fixed height on the water and grows wider and fainter as the frog
    // rises: alpha is about 0.33 at Y = 87.5 and 0.24 at Y = 190. A frog below 80 is in the water
    // and casts none.
    if (Y >= 80) {
        const float k = Clamp01(1 - Y / 480);
        const Mat m = Mat::Translate(X, 76).Then(Mat::Scale(1.5f - 0.5f * k, 0.4f - 0.1f * k));
        s.Cell(t.Icons, 3, 8, 8, m, 0, 0, size, {0, 0, 0, 0.4f * k});
    }
    // This offset hits the mouth painted at (0.73, 0.60) of the 30-unit cell: 0.5 + 7/30 and 0.5 +
    // 3/30. Facing must be 1 or -1, as it also mirrors the body and the legs.
    const Vec mouth{X + 7.0f * facing, Y + 3};
    if (tongue) {
        // Seven points from the fly back to the mouth, thinning towards the tip.
        for (int i = 0; i < 6; ++i) {
            const Vec a = fly + (mouth - fly) * (i / 6.0f), b = fly + (mouth - fly) * ((i + 1) / 6.0f);
            s.Beam(t.Icons, 5, 0, a, b, 0.5f + 0.15f * i, 8, {0.7f, 0.4f, 0.5f, 1});
        }
    }
    const Mat body = Mat::Translate(X, Y).Then(Mat::Scale(float(facing), 1));
    // The open-mouth version of each part is the cell right after the closed one, so one offset
    // serves body, overlay and eyelid.
    const int o = tongue ? 1 : 0;
    s.Cell(t.Frog, 0 + o, 4, 4, body, 0, 0, size, colour);
    s.Cell(t.Frog, 2 + o, 4, 4, body, 0, 0, size, {1, 1, 1, 1});
    if (blink)
        s.Cell(t.Frog, 9 + o, 4, 4, body, 0, 0, size, colour);
    // Angles are in degrees from straight up, turning towards the frog's back: 90 points backwards
    // and 180 down. Half is half the band's width and frame the cell in the frog sheet.
    struct BoneDef {
        float length, angle, half;
        int frame;
    };
    // Standing: the rest angles; high in a jump: the stretch angles.
    const BoneDef hind[3] = {{size, stretched ? 180.0f : 285.0f, 3.0f, 4},
                             {size, stretched ? 170.0f : 125.0f, 2.0f, 5},
                             {size * 0.6f, stretched ? 200.0f : 255.0f, 1.5f, 6}};
    const BoneDef front[2] = {{size * 0.3f, stretched ? 250.0f : 210.0f, 1.4f, 7},
                              {size * 0.4f, stretched ? 300.0f : 220.0f, 2.0f, 8}};
    // Each bone starts where the last one ended. The drawn band runs 2 units past both joints so
    // that neighbours overlap without a gap: a 15-unit shank is drawn 19 long and 4 wide, the 4/19
    // its cell was painted for. Changing a length or width here calls for the same change in the
    // sheet.
    auto leg = [&](const BoneDef* bones, int count, Vec start, float shade) {
        for (int i = 0; i < count; ++i) {
            const float a = bones[i].angle * Pi / 180;
            const Vec end{start.x - std::sin(a) * bones[i].length * facing, start.y + std::cos(a) * bones[i].length};
            const Vec d1{start.x + std::sin(a) * 2 * facing, start.y - std::cos(a) * 2};
            const Vec d2{end.x - std::sin(a) * 2 * facing, end.y + std::cos(a) * 2};
            s.Beam(t.Frog, bones[i].frame, -1, d1, d2, bones[i].half, 4,
                   {colour.r * shade, colour.g * shade, colour.b * shade, 1});
            start = end;
        }
    };
    // The hip and shoulder match the points painted in the body cell: 0.5 - 12/30 = 0.10 across
    // and 0.5 - 7/30 = 0.27 up for the hip. The darker shades set the legs off from the body they
    // overlap.
    leg(hind, 3, {X - 12.0f * facing, Y - 7}, 0.9f);
    leg(front, 2, {X + 3.0f * facing, Y - 1}, 0.93f);
}

void DrawFly(Screen& s, const Sheets& t, float X, float Y, float heading, float size, float wingPhase)
{
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    const Mat m = Mat::Translate(X, Y).Then(Mat::Rotate(heading));
    const float w = std::sin(wingPhase) * 40 - 15;
    // The wing's root is near the right edge of its cell, so this shift brings the root close to
    // the origin and the rotation swings the wing about it. The other wing is mirrored before it
    // is rotated, so both open by the same angle; the body comes last and covers the roots.
    s.Cell(t.Frog, 13, 4, 4, m.Then(Mat::Rotate(w)), -0.9f * size, 0.1f * size, size, grey);
    s.Cell(t.Frog, 13, 4, 4, m.Then(Mat::Scale(-1, 1)).Then(Mat::Rotate(w)), -0.9f * size, 0.1f * size, size, grey);
    s.Cell(t.Frog, 12, 4, 4, m, 0, 0, size, grey);
}

// The pad is seen at a low angle, so it is a fifth as high as it is wide, centred on the water at
// y = 80. Mirroring swaps the texture's left and right and leaves the corners alone.
void DrawPadAt(Screen& s, const Sheets& t, float X, float radius, bool mirrored, Color c)
{
    const float u0 = mirrored ? 1.0f : 0.0f, u1 = 1 - u0;
    const float h = radius / 5;
    s.Quad(t.Pad, {Vec{X - radius, 80 - h}, Vec{X + radius, 80 - h}, Vec{X + radius, 80 + h}, Vec{X - radius, 80 + h}},
           {Vec{u0, 0}, Vec{u1, 0}, Vec{u1, 1}, Vec{u0, 1}}, c);
}

void DrawRippleAt(Screen& s, const Sheets& t, float X, float Y, float radius, float alpha)
{
    const float h = radius * 0.25f;
    s.Quad(t.Ripple, {Vec{X - radius, Y - h}, Vec{X + radius, Y - h}, Vec{X + radius, Y + h}, Vec{X - radius, Y + h}},
           {Vec{0, 0}, Vec{1, 0}, Vec{1, 1}, Vec{0, 1}}, {0.95f, 0.98f, 1, std::min(alpha, 1.0f)});
}

// The sky's colours at one hour: zenith, horizon and the tint of the background picture.
struct Hour {
    Color zenith, horizon, tint;
};
// Midday of the clear palette, as the title screen shows it, and the sunset of key 10.
const Hour Midday{{0.3f, 0.4f, 0.6f, 1}, {0.6f, 0.8f, 1.0f, 1}, {0.714f, 0.729f, 0.749f, 1}};
const Hour Sunset{{0.0f, 0.2f, 0.6f, 1}, {1.0f, 0.4f, 0.1f, 1}, {0.61f, 0.47f, 0.50f, 1}};

// Paints one whole frame from back to front; with no depth buffer, moving a call changes what
// hides what. The screen is taken by value, so each call draws on its own pixels.
tga::Image Compose(const Sheets& t, Season season, Screen s, const Hour& hour = Midday)
{
    const Color zenith = hour.zenith, horizon = hour.horizon, tint = hour.tint;
    // The lower half runs the sky's colours in reverse, as a reflection that meets the sky at y =
    // 240.
    s.Gradient(0, 240, zenith, horizon);
    s.Gradient(240, 480, horizon, zenith);
    const float ripples[][4] = {{120, 150, 30, 0.3f}, {300, 110, 60, 0.25f}, {520, 165, 14, 0.4f}, {700, 125, 40, 0.3f},
                                {620, 95, 90, 0.2f}, {420, 190, 8, 0.35f}, {230, 178, 20, 0.3f}};
    for (const auto& r : ripples)
        DrawRippleAt(s, t, r[0], r[1], r[2], r[3]);
    s.Quad(t.Background, {Vec{0, 72}, Vec{816, 72}, Vec{816, 480}, Vec{0, 480}},
           {Vec{0, 0}, Vec{1, 0}, Vec{1, 1}, Vec{0, 1}}, tint);

    const Color green{0.1f, 0.9f, 0, 1}, pink{1.0f, 0.1f, 0.7f, 1};
    // A swimming frog behind the water band.
    DrawFrog(s, t, 560, 76, -1, pink, false, {}, false);
    // Gives the water's own colour at height y, the same mix as the first gradient, so the bands
    // laid over the swimming frog veil it without changing the water's hue. Both bands have alpha
    // 0.95 at y = 70, so no seam shows there.
    auto band = [&](float y, float a) {
        const float k = y / 240;
        return Color{zenith.r * (1 - k) + horizon.r * k, zenith.g * (1 - k) + horizon.g * k, zenith.b * (1 - k) + horizon.b * k, a};
    };
    s.Gradient(70, 80, band(70, 0.95f), band(80, 0.2f));
    s.Gradient(0, 70, band(0, 0.95f), band(70, 0.95f));

    Color pad{0.15f, 0.45f, 0.03f, 1};
    if (season == Season::Autumn)
        pad = {0.62f, 0.42f, 0, 1};
    else if (season == Season::Winter)
        pad = {0.74f, 0.74f, 0.74f, 1};
    DrawPadAt(s, t, 170, 95, false, pad);
    DrawPadAt(s, t, 420, 60, true, Scaled(pad, 0.85f));
    DrawPadAt(s, t, 700, 130, false, Scaled(pad, 1.15f));
    // At Y = 87.5 the cell's resting line, a quarter of the way up its 30 units, falls at y = 80,
    // the middle of the pads.
    DrawFrog(s, t, 150, 87.5f, 1, green, false, {}, false);
    // The tongue's target is the position of the first fly below; move both together.
    DrawFrog(s, t, 430, 87.5f, 1, pink, true, {480, 150}, false);
    DrawFrog(s, t, 655, 87.5f, -1, {0.95f, 0.8f, 0.1f, 1}, false, {}, true);
    DrawFrog(s, t, 300, 190, 1, {0.2f, 0.5f, 1.0f, 1}, false, {}, false, true);
    DrawFly(s, t, 480, 150, 200, 5, 0.3f);
    DrawFly(s, t, 250, 300, 60, 4, 2.0f);
    DrawFly(s, t, 640, 260, 300, 7, 4.0f);
    // Weather of the season.
    Rng rng(static_cast<uint64_t>(season) + 5);
    // The generator is seeded from the season, so repeated runs scatter the same weather. Summer
    // and spring draw the numbers but paint nothing.
    for (int i = 0; i < 60; ++i) {
        const float x = rng.Range(0, 816), y = rng.Range(120, 480), size = rng.Range(1.5f, 5.5f);
        if (season == Season::Winter) {
            const Mat m = Mat::Translate(x, y).Then(Mat::Rotate(rng.Range(0, 360)));
            s.Cell(t.Icons, 13 + rng.Below(4), 8, 8, m, 0, 0, size, {1, 1, 1, rng.Range(0.3f, 0.8f)});
        } else if (season == Season::Autumn && i < 40) {
            const float big = rng.Range(1.5f, 11.5f);
            s.Cell(t.Icons, 17, 8, 8, Mat{}, x, y, big, {0.8f, 0.8f, 1, rng.Range(0.2f, 0.6f)});
        }
    }
    // Drops thrown up by a splash beside the swimming frog.
    for (int i = 0; i < 8; ++i) {
        // The eight drops fan out from -70 to +70 degrees around straight up. Each streak has its
        // tail at p and its round head at the far end, in the direction of flight.
        const float a = (i / 7.0f - 0.5f) * 140 * Pi / 180, v = 1.5f + 0.4f * (i % 3), size = 1.5f + 0.2f * i;
        const Vec p{560 + 30 * std::sin(a), 88 + 10 * std::cos(a) + 4 * (i % 2)};
        const Vec vel{std::sin(a) * v * 0.6f, std::cos(a) * v - 1};
        s.Beam(t.Icons, 18, -1, p, p + vel * (4 * size), 1.5f * size, 8, {0.85f, 0.85f, 1, 0.5f});
    }
    Print(s, t, "LEVEL 3", 1, 408, 260, 7, {1, 1, 1, 1});
    Print(s, t, "EAT FLIES BEFORE THE NIGHT!", 1, 408, 230, 7, {1, 0.8f, 0.9f, 1});
    Print(s, t, "12", 1, 816 / 5.0f, 20, 6, green);
    Print(s, t, "7", 1, 2 * 816 / 5.0f, 20, 6, pink);
    Print(s, t, "FLIES LEFT: 9", 2, 810, 474, 5, {1, 1, 1, 0.7f});
    return s.ToImage();
}

} // namespace

void WritePreviews(const std::map<std::string, tga::Image>& pictures, const std::string& outFolder)
{
    // A missing picture throws, and main reports it and returns 1; previews written before that
    // stay on disk. The names must match those in main's Outputs table.
    auto get = [&](const char* name) -> const tga::Image& {
        auto it = pictures.find(name);
        if (it == pictures.end())
            throw std::runtime_error(std::string("preview needs ") + name);
        return it->second;
    };
    const std::pair<Season, const char*> seasons[] = {{Season::Summer, "tlo.tga"},
                                                      {Season::Autumn, "tlo2jesien.tga"},
                                                      {Season::Winter, "tlo2zima.tga"},
                                                      {Season::Spring, "tlo2wiosna.tga"}};
    // Runs parallel to seasons: entry i of both belongs to the same frame.
    const char* names[] = {"preview_summer.tga", "preview_autumn.tga", "preview_winter.tga", "preview_spring.tga"};
    for (int i = 0; i < 4; ++i) {
        Sheets t{Texture(get("font.tga"), false), Texture(get("ikonki.tga")), Texture(get("ripple.tga")),
                 Texture(get("zaba.tga")),  Texture(get("lisc2.tga")),  Texture(get(seasons[i].second))};
        // Every pixel is opaque by now, so 24 bits lose nothing.
        tga::Write(outFolder + "/" + names[i], Compose(t, seasons[i].first, Screen(0, 0, 2, 2 * ScreenW, 2 * ScreenH)), 24,
                   tga::Encoding::Raw);
        // The extra views are made from the summer pictures only. At 8 pixels per unit, 1280 x 800
        // pixels show 160 x 100 units: the first close-up covers the frog catching a fly, the
        // second the swimming and the blinking frog.
        if (i == 0) {
            tga::Write(outFolder + "/preview_closeup.tga", Compose(t, seasons[i].first, Screen(385, 62, 8, 1280, 800)), 24,
                       tga::Encoding::Raw);
            // One pixel per unit, a little smaller than the default 800 x 600 window: the smallest
            // text must stay legible there.
            tga::Write(outFolder + "/preview_small.tga", Compose(t, seasons[i].first, Screen(0, 0, 1, ScreenW, ScreenH)), 24,
                       tga::Encoding::Raw);
            tga::Write(outFolder + "/preview_sunset.tga",
                       Compose(t, seasons[i].first, Screen(0, 0, 2, 2 * ScreenW, 2 * ScreenH), Sunset), 24,
                       tga::Encoding::Raw);
            tga::Write(outFolder + "/preview_closeup2.tga", Compose(t, seasons[i].first, Screen(530, 55, 8, 1280, 800)), 24,
                       tga::Encoding::Raw);
        }
    }
}

} // namespace pic
