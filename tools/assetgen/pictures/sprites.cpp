// The sprite sheets: the frog and fly sheet, the icon sheet, the ripple ring and the lily pad.
// Parts the game tints (frog body, legs, flies, pads) are painted in light neutral tones so the
// tint decides their hue; the frog's overlay keeps its own colours.
#include <cmath>
#include <vector>

#include "pictures/canvas.h"
#include "pictures/pictures.h"

namespace pic {

namespace {

constexpr float Pi = 3.14159265f;
const Vec Lo{0, 0}, Hi{1, 1};

// ---------------------------------------------------------------- frog, facing right
// Cell space: u right, v up; one world unit is 1/30 of the cell. The body rests on the pad's
// surface at v = 0.25; the mouth is at (0.73, 0.60), the hip at (0.10, 0.27), the shoulder at
// (0.60, 0.47), which is where the code attaches the tongue and the legs.
const Vec EyeCentre{0.680f, 0.722f};
constexpr float IrisRadius = 0.047f;
const Vec MouthHinge{0.615f, 0.594f};

float MouthWedge(Vec p)
{
    // The lower jaw drops: a wedge opening forwards from the hinge.
    const Vec up = Rotate({1, 0}, 7), down = Rotate({1, 0}, -24);
    return SdPolygon(p, {MouthHinge, MouthHinge + up * 0.4f, MouthHinge + down * 0.4f}) - 0.004f;
}

float FrogBody(Vec p, bool open)
{
    // A sitting frog: torso tilted up towards the head, the hump of the hips on the back.
    const float body = SdEllipse(p, {0.40f, 0.45f}, 0.27f, 0.165f, 28);
    const float hump = SdCircle(p, {0.31f, 0.52f}, 0.13f);
    const float head = SdEllipse(p, {0.69f, 0.60f}, 0.19f, 0.114f, -5);
    const float haunch = SdCircle(p, {0.19f, 0.38f}, 0.11f);
    const float eye = SdCircle(p, EyeCentre + Vec{-0.004f, -0.008f}, 0.066f);
    float d = SmoothUnion(body, head, 0.07f);
    d = SmoothUnion(d, hump, 0.06f);
    d = SmoothUnion(d, haunch, 0.05f);
    d = SmoothUnion(d, eye, 0.03f);
    if (open)
        d = std::max(d, -MouthWedge(p));
    return d;
}

// Light from above: the back is lightest, the flanks darker, and a darker rim outlines the
// silhouette so the frog reads against any background.
Color FrogSkin(Vec p, float d)
{
    const float top = Smooth(0.28f, 0.78f, p.y);
    const float rim = Smooth(-0.03f, 0.0f, d);
    return Grey((0.74f + 0.26f * top) * (1 - 0.42f * rim));
}

void PaintFrogBody(Canvas& c, const Frame& f, bool open)
{
    c.Fill(f, Lo, Hi, [&](Vec p) { return FrogBody(p, open); },
           [&](Vec p) { return FrogSkin(p, FrogBody(p, open)); });
}

void PaintFrogOverlay(Canvas& c, const Frame& f, bool open)
{
    auto inside = [&](Vec p) { return FrogBody(p, open) + 0.012f; };
    // Pale throat and belly below a line along the flank.
    const Vec a{0.12f, 0.34f}, b{0.88f, 0.545f};
    c.Fill(f, Lo, Hi, inside, [&](Vec p) {
        const Vec n = Rotate(b - a, -90) * (1.0f / Length(b - a));
        const float below = Dot(p - a, n);
        return Color{1.0f, 0.98f, 0.86f, 0.62f * Smooth(-0.015f, 0.06f, below)};
    });
    // Spots on the back.
    const struct {
        float x, y, r;
    } spots[] = {{0.27f, 0.56f, 0.038f}, {0.40f, 0.59f, 0.032f}, {0.20f, 0.47f, 0.028f},
                 {0.52f, 0.575f, 0.024f}, {0.33f, 0.48f, 0.024f}, {0.16f, 0.39f, 0.02f}};
    for (const auto& s : spots)
        c.Fill(f, Lo, Hi, [&](Vec p) { return std::max(SdEllipse(p, {s.x, s.y}, s.r * 1.25f, s.r, 15), inside(p)); },
               [](Vec) { return Color{0.10f, 0.16f, 0.04f, 0.42f}; });
    // Eardrum behind the eye.
    c.Fill(f, Lo, Hi, [&](Vec p) { return std::max(SdCircle(p, {0.565f, 0.645f}, 0.036f), inside(p)); },
           [&](Vec p) {
               const float r = Length(p - Vec{0.565f, 0.645f});
               return Color{0.2f, 0.16f, 0.06f, 0.18f + 0.3f * Smooth(0.02f, 0.036f, r)};
           });
    // Nostril.
    c.FillColor(f, Lo, Hi, [](Vec p) { return SdEllipse(p, {0.835f, 0.648f}, 0.010f, 0.006f, 20); },
                {0.1f, 0.08f, 0.05f, 0.75f});
    if (open) {
        // The inside of the mouth, darkest at the hinge.
        c.Fill(f, Lo, Hi, [&](Vec p) { return std::max(MouthWedge(p) - 0.01f, SdCircle(p, MouthHinge, 0.13f)); },
               [&](Vec p) {
                   const float t = Length(p - MouthHinge) / 0.13f;
                   return Color{0.45f + 0.2f * t, 0.10f + 0.1f * t, 0.14f + 0.08f * t, 1 - Smooth(0.6f, 1.0f, t)};
               });
    } else {
        // Mouth line from the snout back to a corner that turns down.
        const Vec line[] = {{0.868f, 0.585f}, {0.80f, 0.588f}, {0.73f, 0.594f}, {0.65f, 0.592f}, {0.605f, 0.575f}};
        c.FillColor(f, Lo, Hi, [&](Vec p) {
            float d = 1e9f;
            for (int i = 0; i + 1 < 5; ++i)
                d = std::min(d, SdSegment(p, line[i], line[i + 1], 0.0065f));
            return d;
        }, {0.12f, 0.08f, 0.05f, 0.85f});
    }
    // The eye: golden iris, dark horizontal pupil looking forwards, a glint.
    c.Fill(f, Lo, Hi, [](Vec p) { return SdCircle(p, EyeCentre, IrisRadius); }, [](Vec p) {
        const float r = Length(p - EyeCentre) / IrisRadius;
        return Mix(Color{0.98f, 0.84f, 0.32f, 1}, Color{0.55f, 0.38f, 0.08f, 1}, Smooth(0.55f, 1.0f, r));
    });
    c.FillColor(f, Lo, Hi, [](Vec p) { return SdEllipse(p, EyeCentre + Vec{0.010f, -0.002f}, 0.028f, 0.017f); },
                {0.03f, 0.03f, 0.04f, 1});
    c.FillColor(f, Lo, Hi, [](Vec p) { return SdCircle(p, EyeCentre + Vec{-0.016f, 0.018f}, 0.011f); },
                {1, 1, 1, 0.95f});
}

void PaintEyelid(Canvas& c, const Frame& f)
{
    const float r = IrisRadius + 0.007f;
    c.Fill(f, Lo, Hi, [&](Vec p) { return SdCircle(p, EyeCentre, r); }, [&](Vec p) {
        const float d = SdCircle(p, EyeCentre, r);
        const float seam = std::abs(p.y - (EyeCentre.y - 0.006f + 0.25f * (p.x - EyeCentre.x) * (p.x - EyeCentre.x) / r));
        float g = 0.78f + 0.22f * Smooth(EyeCentre.y - r, EyeCentre.y + r, p.y);
        g *= 1 - 0.35f * Smooth(-0.012f, 0, d);
        g *= 1 - 0.55f * (1 - Smooth(0.002f, 0.008f, seam));
        return Grey(g);
    });
}

// Legs. A bone's cell is stretched along the bone: across the cell is the band's width, along
// it the bone's drawn length; the end nearer the body is at the top. Shapes are laid out in
// "q space", where one unit is the band's width in both directions, so the rounded ends stay
// round after stretching. aspect = band width / drawn length.
Vec ToQ(Vec p, float aspect) { return {p.x - 0.5f, (p.y - 0.5f) / aspect}; }

// Round on its section, faint dark bands across, as frog legs have.
Color LegSkin(Vec q, float d, float halfLength, float bands)
{
    const float across = Clamp01(std::abs(q.x) / 0.46f);
    float g = 0.70f + 0.30f * (1 - across * across);
    g *= 1 - 0.3f * Smooth(-0.08f, 0, d);
    if (bands > 0) {
        const float t = (q.y + halfLength) / (2 * halfLength);
        const float s = 0.5f + 0.5f * std::cos(t * bands * 2 * Pi);
        g *= 1 - 0.16f * Smooth(0.55f, 0.9f, s);
    }
    return Grey(g);
}

void PaintLimb(Canvas& c, const Frame& f, float aspect, float rTop, float rBottom, float bands)
{
    const float h = 0.5f / aspect;
    const Vec top{0, h - 0.5f}, bottom{0, -h + 0.5f};
    auto sdf = [&](Vec p) { return SdTaper(ToQ(p, aspect), top, bottom, rTop, rBottom) * aspect; };
    c.Fill(f, Lo, Hi, sdf, [&](Vec p) {
        const Vec q = ToQ(p, aspect);
        return LegSkin(q, SdTaper(q, top, bottom, rTop, rBottom), h, bands);
    });
}

// A limb ending in splayed digits with webbing between them: the hind foot and the hand.
void PaintFoot(Canvas& c, const Frame& f, float aspect, int digits, float palmAt, float rAnkle)
{
    const float h = 0.5f / aspect;
    const Vec ankle{0, h - 0.48f};
    const Vec palm{0, -h + palmAt};
    std::vector<Vec> tips;
    for (int i = 0; i < digits; ++i) {
        const float s = digits == 1 ? 0 : (i / float(digits - 1)) * 2 - 1;
        tips.push_back({s * 0.34f, -h + 0.12f + 0.05f * std::abs(s)});
    }
    auto shape = [&](Vec q) {
        float d = SdTaper(q, ankle, palm, rAnkle, 0.2f);
        for (const Vec& t : tips)
            d = SmoothUnion(d, SdTaper(q, palm, t, 0.12f, 0.07f), 0.05f);
        for (const Vec& t : tips)
            d = std::min(d, SdCircle(q, t, 0.095f));
        return d;
    };
    // Webbing first, translucent.
    std::vector<Vec> web{palm + Vec{0, 0.15f}};
    for (const Vec& t : tips)
        web.push_back(t + Vec{0, 0.12f});
    web.push_back(palm + Vec{0, 0.15f});
    c.Fill(f, Lo, Hi, [&](Vec p) { return SdPolygon(ToQ(p, aspect), web) * aspect; },
           [](Vec) { return Grey(0.82f, 0.7f); });
    c.Fill(f, Lo, Hi, [&](Vec p) { return shape(ToQ(p, aspect)) * aspect; }, [&](Vec p) {
        const Vec q = ToQ(p, aspect);
        return LegSkin(q, shape(q), h, 0);
    });
}

// The off-field marker: a small frog face seen from the front, symmetric. The same cell is the
// thigh, stretched along the bone with its top at the hip, so the face keeps a plain rounded
// outline and soft eyes that pass for markings on a leg.
void PaintMarker(Canvas& c, const Frame& f)
{
    const Vec eyeL{0.33f, 0.62f}, eyeR{0.67f, 0.62f};
    auto head = [](Vec p) { return SdEllipse(p, {0.5f, 0.5f}, 0.44f, 0.42f); };
    c.Fill(f, Lo, Hi, head, [&](Vec p) {
        const float d = head(p);
        return Grey((0.74f + 0.26f * Smooth(0.1f, 0.8f, p.y)) * (1 - 0.4f * Smooth(-0.06f, 0, d)));
    });
    for (Vec e : {eyeL, eyeR}) {
        c.Fill(f, Lo, Hi, [&](Vec p) { return SdCircle(p, e, 0.11f); },
               [&](Vec p) { return Grey(0.6f + 0.4f * Smooth(0.11f, 0.06f, Length(p - e))); });
        c.FillColor(f, Lo, Hi, [&](Vec p) { return SdEllipse(p, e + Vec{0, -0.01f}, 0.05f, 0.034f); }, Grey(0.55f));
    }
}

// ---------------------------------------------------------------- fly, seen from above, head up
void PaintFlyBody(Canvas& c, const Frame& f)
{
    // Legs: three thin dark hairs each side.
    for (int side : {-1, 1})
        for (int i = 0; i < 3; ++i) {
            const Vec a{0.5f + side * 0.08f, 0.60f - 0.06f * i};
            const Vec k{0.5f + side * 0.27f, 0.66f - 0.14f * i};
            const Vec e{0.5f + side * 0.33f, 0.78f - 0.30f * i};
            c.FillColor(f, Lo, Hi, [&](Vec p) {
                return std::min(SdSegment(p, a, k, 0.011f), SdTaper(p, k, e, 0.011f, 0.006f));
            }, Grey(0.35f));
        }
    // A dark body: the game's grey tint leaves it a near-black fly that shows against the sky,
    // with lighter edges and wings that catch the light against dark leaves.
    auto abdomen = [](Vec p) { return SdEllipse(p, {0.5f, 0.33f}, 0.165f, 0.22f); };
    auto thorax = [](Vec p) { return SdEllipse(p, {0.5f, 0.57f}, 0.175f, 0.145f); };
    c.Fill(f, Lo, Hi, abdomen, [&](Vec p) {
        const float s = 0.5f + 0.5f * std::cos((p.y - 0.33f) * 2 * Pi / 0.11f);
        const float rim = Smooth(-0.03f, 0, abdomen(p));
        const float g = (0.55f + 0.35f * rim) * (1 - 0.35f * Smooth(0.6f, 0.95f, s));
        return Color{g * 0.9f, g * 0.97f, g, 1};
    });
    c.Fill(f, Lo, Hi, thorax, [&](Vec p) {
        const float stripe = std::abs(std::abs(p.x - 0.5f) - 0.05f);
        const float rim = Smooth(-0.03f, 0, thorax(p));
        return Grey((0.5f + 0.35f * rim) * (1 - 0.4f * (1 - Smooth(0.01f, 0.025f, stripe))));
    });
    c.FillColor(f, Lo, Hi, [](Vec p) { return SdEllipse(p, {0.5f, 0.745f}, 0.14f, 0.085f); }, Grey(0.5f));
    for (int side : {-1, 1}) {
        const Vec e{0.5f + side * 0.095f, 0.77f};
        c.Fill(f, Lo, Hi, [&](Vec p) { return SdEllipse(p, e, 0.085f, 0.095f, side * 20.0f); }, [&](Vec p) {
            const float r = Length(p - e) / 0.09f;
            return Scaled(Color{0.95f, 0.42f, 0.32f, 1}, 1 - 0.45f * r * r);
        });
        c.FillColor(f, Lo, Hi, [&](Vec p) { return SdCircle(p, e + Vec{-side * 0.02f, 0.03f}, 0.018f); },
                    Grey(1.0f, 0.8f));
    }
}

// The wing's root is at the middle of the cell's right edge; it spreads left, swept back a little.
void PaintFlyWing(Canvas& c, const Frame& f)
{
    const Vec root{0.93f, 0.5f};
    auto wing = [&](Vec p) {
        const Vec q = Rotate(p - root, 8);
        return SdEllipse(q, {-0.44f, 0}, 0.44f, 0.17f, 0) ;
    };
    c.Fill(f, Lo, Hi, wing, [&](Vec p) {
        const float d = wing(p);
        const Vec q = Rotate(p - root, 8);
        // Veins fan out from the root.
        float vein = 1;
        for (float a : {-9.0f, -3.0f, 3.5f, 10.0f}) {
            const Vec dir = Rotate({-1, 0}, a);
            const float dist = std::abs(q.x * dir.y - q.y * dir.x);
            vein = std::min(vein, Smooth(0.004f, 0.012f, dist));
        }
        const float rim = Smooth(-0.02f, 0, d);
        const float alpha = 0.45f + 0.3f * (1 - vein) + 0.35f * rim;
        return Grey(1.0f, Clamp01(alpha));
    });
}

} // namespace

tga::Image DrawFrogSheet()
{
    Canvas c(512, 512);
    auto cell = [&](int n) { return c.Cell(4, 4, n); };
    PaintFrogBody(c, cell(0), false);
    PaintFrogBody(c, cell(1), true);
    PaintFrogOverlay(c, cell(2), false);
    PaintFrogOverlay(c, cell(3), true);
    PaintMarker(c, cell(4));
    // Bone aspects from the bones' drawn sizes (band width / length with 2 units at each end).
    PaintLimb(c, cell(5), 4.0f / 19.0f, 0.45f, 0.36f, 2);   // shank
    PaintFoot(c, cell(6), 3.0f / 13.0f, 3, 0.9f, 0.36f);    // hind foot
    PaintLimb(c, cell(7), 2.8f / 8.5f, 0.46f, 0.40f, 0);    // upper arm
    PaintFoot(c, cell(8), 4.0f / 10.0f, 3, 0.7f, 0.42f);    // forearm and hand
    PaintEyelid(c, cell(9));
    PaintEyelid(c, cell(10));
    PaintFlyBody(c, cell(12));
    PaintFlyWing(c, cell(13));
    return c.ToImage();
}

// ---------------------------------------------------------------- icons
namespace {

void PaintSnowflake(Canvas& c, const Frame& f, int kind)
{
    const Vec centre{0.5f, 0.5f};
    const float arm = 0.42f;
    auto flake = [&](Vec p) {
        Vec q = p - centre;
        // Fold into one twelfth of the circle: six arms, each mirror-symmetric.
        float ang = std::atan2(q.y, q.x);
        const float sector = Pi / 3;
        ang = std::fmod(ang + 2 * Pi, sector);
        if (ang > sector / 2)
            ang = sector - ang;
        const float r = Length(q);
        const Vec s{r * std::cos(ang), r * std::sin(ang)};
        float d = SdTaper(s, {0, 0}, {arm, 0}, 0.045f, 0.028f);
        switch (kind) {
        case 0: // branches half-way out
            d = std::min(d, SdSegment(s, {0.22f, 0}, Vec{0.22f, 0} + Rotate({0.13f, 0}, 60), 0.026f));
            break;
        case 1: // a plate in the middle, small tips
            d = std::min(d, SdCircle(s, {0, 0}, 0.13f));
            d = std::min(d, SdSegment(s, {0.30f, 0}, Vec{0.30f, 0} + Rotate({0.08f, 0}, 55), 0.024f));
            break;
        case 2: // fern: two pairs of branches
            d = std::min(d, SdSegment(s, {0.15f, 0}, Vec{0.15f, 0} + Rotate({0.10f, 0}, 60), 0.024f));
            d = std::min(d, SdSegment(s, {0.28f, 0}, Vec{0.28f, 0} + Rotate({0.12f, 0}, 60), 0.024f));
            break;
        default: // round beads at the tips
            d = std::min(d, SdCircle(s, {arm - 0.02f, 0}, 0.06f));
            d = std::min(d, SdCircle(s, {0.18f, 0}, 0.05f));
            break;
        }
        return d;
    };
    // A faint halo makes tiny flakes read as soft dots.
    c.Fill(f, Lo, Hi, [&](Vec p) { return SdCircle(p, centre, 0.3f); },
           [&](Vec p) { return Grey(1, 0.22f * (1 - Length(p - centre) / 0.3f)); });
    c.FillColor(f, Lo, Hi, flake, Grey(1));
}

} // namespace

tga::Image DrawIcons()
{
    Canvas c(512, 512);
    auto cell = [&](int n) { return c.Cell(8, 8, n); };
    // 3: the frog's shadow, a soft round blob.
    c.Fill(cell(3), Lo, Hi, [](Vec p) { return SdCircle(p, {0.5f, 0.5f}, 0.46f); }, [](Vec p) {
        const float r = Length(p - Vec{0.5f, 0.5f}) / 0.46f;
        return Grey(1, std::pow(Clamp01(1 - r * r), 1.6f));
    });
    // 5: a tongue segment, a soft band that tiles from top to bottom. The beam samples the cell
    // only 1/32 of a cell from its ends, and smaller mipmaps blend the ends with what lies
    // beyond, so the band runs through its top and bottom margins: the joints stay seamless.
    Frame band = cell(5);
    band.ClipY0 = static_cast<int>(band.OriginY);
    band.ClipY1 = static_cast<int>(band.OriginY + band.Scale);
    c.Fill(band, Lo, Hi, [](Vec) { return -1.0f; }, [](Vec p) {
        const float x = std::abs(p.x - 0.5f);
        const float groove = 1 - 0.12f * (1 - Smooth(0.0f, 0.05f, x));
        return Grey((0.8f + 0.2f * (1 - Smooth(0.05f, 0.4f, x))) * groove, Smooth(0.47f, 0.33f, x));
    });
    for (int k = 0; k < 4; ++k)
        PaintSnowflake(c, cell(13 + k), k);
    // 17: a raindrop, a thin streak fading at both ends, densest low down.
    c.Fill(cell(17), Lo, Hi, [](Vec p) { return SdTaper(p, {0.5f, 0.93f}, {0.5f, 0.09f}, 0.03f, 0.07f); },
           [](Vec p) { return Grey(1, Smooth(0.92f, 0.45f, p.y) * Smooth(0.05f, 0.25f, p.y)); });
    // 18: a water drop, round head at the bottom, tail thinning upwards.
    c.Fill(cell(18), Lo, Hi, [](Vec p) {
        return SmoothUnion(SdCircle(p, {0.5f, 0.22f}, 0.17f), SdTaper(p, {0.5f, 0.25f}, {0.5f, 0.94f}, 0.12f, 0.015f), 0.05f);
    }, [](Vec p) {
        const float tail = Smooth(0.95f, 0.35f, p.y);
        const float glint = 1 - Smooth(0.02f, 0.07f, Length(p - Vec{0.44f, 0.27f}));
        return Grey(0.82f + 0.18f * glint, 0.25f + 0.75f * tail);
    });
    return c.ToImage();
}

tga::Image DrawRipple()
{
    Canvas c(256, 256);
    const Vec centre{0.5f, 0.5f};
    // A bright crest just inside the edge with a faint darker trough inside it.
    c.Fill(c.Whole(), Lo, Hi, [](Vec) { return -1.0f; }, [&](Vec p) {
        const float r = Length(p - centre);
        const float crest = std::exp(-std::pow((r - 0.462f) / 0.017f, 2.0f));
        const float trough = std::exp(-std::pow((r - 0.415f) / 0.022f, 2.0f));
        const float a = Clamp01(crest + 0.25f * trough);
        if (a < 1e-3f)
            return Color{};
        return Grey(Clamp01(crest / std::max(a, 1e-3f)) * 0.95f + 0.05f, a);
    });
    return c.ToImage();
}

tga::Image DrawPad()
{
    Canvas c(512, 512);
    const Frame f = c.Whole();
    const Vec centre{0.5f, 0.5f};
    const float radius = 0.475f;
    const float notchAngle = -32, notchHalf = 6;
    auto notch = [&](Vec p) {
        const Vec a = centre + Vec{0.004f, 0.004f};
        const Vec d1 = Rotate({1, 0}, notchAngle + notchHalf), d2 = Rotate({1, 0}, notchAngle - notchHalf);
        return SdPolygon(p, {a, a + d1 * 0.7f, a + d2 * 0.7f});
    };
    auto leaf = [&](Vec p) {
        // A slightly wavy outline with the notch cut in, its edges rounded.
        const Vec q = p - centre;
        const float wave = 0.006f * std::sin(std::atan2(q.y, q.x) * 7) + 0.004f * std::sin(std::atan2(q.y, q.x) * 13 + 1);
        return -SmoothUnion(-(Length(q) - radius - wave), notch(p), 0.012f);
    };
    c.Fill(f, Lo, Hi, leaf, [&](Vec p) {
        const Vec q = p - centre;
        const float r = Length(q);
        const float d = leaf(p);
        float g = 0.76f + 0.10f * (Fractal2(p.x * 14, p.y * 14, 7, 4) - 0.5f);
        // Darker towards the centre, a lighter rim, a shaded front edge for thickness.
        g += 0.08f * Smooth(0.1f, 0.42f, r);
        g = Mix(Grey(g), Grey(0.97f), Smooth(-0.05f, -0.012f, d)).r;
        g *= 1 - 0.35f * Smooth(-0.01f, 0, d);
        g *= 1 - 0.12f * Smooth(0.1f, -0.4f, q.y) * Smooth(-0.04f, -0.01f, d);
        // Veins fanning out from the stem, gently curved, fading before the rim.
        const float ang = std::atan2(q.y, q.x);
        float vein = 0;
        for (int i = 0; i < 17; ++i) {
            const float va = (notchAngle + notchHalf + 12) * Pi / 180 + i * (2 * Pi - (2 * notchHalf + 24) * Pi / 180) / 16;
            float delta = std::remainder(ang - va - 0.15f * r, 2 * Pi);
            const float dist = std::abs(delta) * r;
            const float width = 0.0045f * (1 - r / radius) + 0.0015f;
            vein = std::max(vein, (1 - Smooth(width * 0.5f, width * 1.6f, dist)) * Smooth(radius - 0.01f, radius - 0.08f, r));
        }
        g = g + (1.0f - g) * 0.75f * vein;
        return Grey(g);
    });
    return c.ToImage();
}

} // namespace pic

// ---------------------------------------------------------------- the program's icon
namespace pic {

namespace {

// The icon's frog is the game's frog in its own green, sitting on a lily pad, with a front leg
// and a hind foot of simple shapes: at 16 pixels only the outline and the eye survive, so the
// whole figure carries a dark outline one pixel wide at every size.
const Color IconGreen{0.42f, 0.74f, 0.22f, 1};
const Color IconPad{0.16f, 0.50f, 0.20f, 1};
const Color IconOutline{0.05f, 0.16f, 0.05f, 1};

float IconArm(Vec p) { return SdTaper(p, {0.60f, 0.44f}, {0.70f, 0.285f}, 0.045f, 0.03f); }
float IconHand(Vec p) { return SdEllipse(p, {0.725f, 0.275f}, 0.06f, 0.022f); }
float IconFoot(Vec p) { return SdEllipse(p, {0.30f, 0.27f}, 0.14f, 0.028f, -4); }
float IconPadShape(Vec p)
{
    const float leaf = SdEllipse(p, {0.47f, 0.235f}, 0.46f, 0.085f);
    // The notch, a wedge cut from the front edge.
    return std::max(leaf, -SdPolygon(p, {{0.30f, 0.225f}, {0.255f, 0.13f}, {0.34f, 0.13f}}));
}
float IconFrog(Vec p)
{
    float d = FrogBody(p, false);
    d = std::min(d, IconArm(p));
    d = std::min(d, IconHand(p));
    return std::min(d, IconFoot(p));
}

// The settings program's badge: a steel cog of eight teeth in the lower right corner.
const Vec CogCentre{0.775f, 0.245f};
float Cog(Vec p)
{
    const Vec q = p - CogCentre;
    constexpr float Sector = 2 * Pi / 8;
    const float a = std::remainder(std::atan2(q.y, q.x), Sector);
    const Vec t = Rotate({Length(q), 0}, a * 180 / Pi);
    const float tooth = SdBox(t, {0.133f, 0}, {0.032f, 0.029f}) - 0.006f;
    const float cog = std::min(SdCircle(p, CogCentre, 0.118f), tooth);
    return std::max(cog, -SdCircle(p, CogCentre, 0.042f));
}

void PaintCog(Canvas& c, const Frame& f, float outline)
{
    const Vec lo{-0.1f, -0.1f}, hi{1.1f, 1.1f};
    c.FillColor(f, lo, hi, [&](Vec p) { return Cog(p) - outline; }, IconOutline);
    c.Fill(f, lo, hi, Cog, [](Vec p) {
        const float light = Smooth(CogCentre.y - 0.18f, CogCentre.y + 0.18f, p.y - 0.4f * (p.x - CogCentre.x));
        const float rim = Smooth(-0.025f, 0.0f, Cog(p));
        return Scaled(Color{0.70f, 0.76f, 0.82f, 1}, (0.7f + 0.35f * light) * (1 - 0.3f * rim));
    });
}

} // namespace

tga::Image DrawAppIcon(int size, bool settings)
{
    Canvas c(size, size);
    // The figure spans u 0.01..0.94 and v 0.15..0.80: centred, with a narrow margin all round.
    Frame f = c.Whole();
    f.Scale = size / 1.02f;
    f.OriginX = size * 0.5f - 0.475f * f.Scale;
    f.OriginY = size * 0.5f - 0.475f * f.Scale;
    const Vec lo{-0.1f, -0.1f}, hi{1.1f, 1.1f};
    const float px = 1.0f / f.Scale;
    const float outline = std::max(px, 0.012f);

    c.FillColor(f, lo, hi, [&](Vec p) { return IconPadShape(p) - outline; }, IconOutline);
    c.Fill(f, lo, hi, IconPadShape, [&](Vec p) {
        const float rim = Smooth(-0.03f, 0.0f, IconPadShape(p));
        return Scaled(IconPad, 1.1f - 0.35f * rim + 0.25f * Smooth(0.2f, 0.3f, p.y));
    });
    c.FillColor(f, lo, hi, [&](Vec p) { return IconFrog(p) - outline; }, IconOutline);
    auto tinted = [](Color grey) { return Color{grey.r * IconGreen.r, grey.g * IconGreen.g, grey.b * IconGreen.b, 1}; };
    for (auto part : {IconFoot, IconArm, IconHand})
        c.Fill(f, lo, hi, part, [&](Vec p) { return tinted(Grey(0.8f - 0.25f * Smooth(-0.02f, 0, part(p)))); });
    c.Fill(f, lo, hi, [](Vec p) { return FrogBody(p, false); },
           [&](Vec p) { return tinted(FrogSkin(p, FrogBody(p, false))); });
    PaintFrogOverlay(c, f, false);
    if (settings)
        PaintCog(c, f, outline);
    return c.ToImage();
}

} // namespace pic
