// The pond's surroundings in four seasons: a view across the water to the far shore. The sky
// above the shore is left transparent (the game's sky shows through), the shore sits about
// two-fifths of the way up, and the water below holds only a faint reflection, so the ripples
// drawn behind the picture stay visible. The same trees stand in every season; their leaves,
// the ground and the reeds change. Colours are daylight colours: the game multiplies the
// picture by the light of the hour.
#include <cmath>
#include <vector>

#include "pictures/canvas.h"
#include "pictures/pictures.h"

namespace pic {

namespace {

// The picture's 512 rows span 408 world units, so the water line at 236 - 72 = 164 units falls on
// row 164 * 512 / 408, about 205.8, rounded to Shore.
constexpr int W = 1024, H = 512;
// The water line in pixels from the bottom: world y = 236 on a picture that spans y 72..480.
constexpr float Shore = 206;
constexpr float Pi = 3.14159265f;

// The kind selects a way of drawing in DrawTree: conifers take a path of their own, willows get
// hanging strands, poplars a slimmer shape, and fruit trees blossom and fruit.
enum class Kind { Broadleaf, Conifer, Poplar, Willow, Fruit };

// Positions are in pixels, with x at the trunk and height measured from a base at Shore + 6. The
// seed gives each tree its own random stream, so a change in how one tree is drawn leaves the
// others as they were.
struct Tree {
    Kind kind;
    float x, height, width;
    bool back; // the row further away: smaller, hazier
    uint32_t seed;
};

// One layout for every season.
std::vector<Tree> Layout()
{
    // The fixed seed and the absence of a season argument keep the trees the same all year. One
    // stream serves both rows in order, so an extra draw in the back row also shifts the front
    // trees' offsets and seeds.
    Rng rng(20240611);
    std::vector<Tree> trees;
    // Back row: a loose line of smaller trees.
    for (float x = 10; x < W; x += rng.Range(55, 95)) {
        const Kind kinds[] = {Kind::Broadleaf, Kind::Conifer, Kind::Broadleaf, Kind::Poplar, Kind::Conifer};
        // Values in a braced list are evaluated left to right, which fixes the order of the draws;
        // in ordinary call arguments the order could differ between compilers.
        trees.push_back({kinds[rng.Below(5)], x, rng.Range(55, 95), rng.Range(36, 60), true, static_cast<uint32_t>(rng.Next())});
    }
    // Front row: groups with gaps of open sky between them.
    const struct {
        Kind kind;
        float x, height, width;
    } front[] = {
        {Kind::Broadleaf, 70, 175, 120}, {Kind::Conifer, 150, 190, 62}, {Kind::Fruit, 215, 105, 80},
        {Kind::Willow, 330, 150, 130},   {Kind::Poplar, 455, 185, 44},  {Kind::Broadleaf, 520, 140, 100},
        {Kind::Fruit, 640, 95, 78},      {Kind::Broadleaf, 760, 200, 140}, {Kind::Conifer, 850, 165, 56},
        {Kind::Poplar, 905, 170, 40},    {Kind::Broadleaf, 975, 130, 95},
    };
    // Only the position is varied, by up to 8 pixels, so the gaps in the table survive.
    for (const auto& f : front)
        trees.push_back({f.kind, f.x + rng.Range(-8, 8), f.height, f.width, false, static_cast<uint32_t>(rng.Next())});
    return trees;
}

// The order of the tones matters: Crown paints leaves from first to last with the lightest on top,
// and Conifer reads exactly three conifer entries by index.
struct Palette {
    Color hillFar, hillNear, ground, groundLight, bank, bark, reed, reedHead;
    std::vector<Color> leaves;   // broadleaf crowns, dark to light
    std::vector<Color> conifer;  // dark to light
    float haze;                  // how much the back row fades towards the hills
};

Palette PaletteFor(Season s)
{
    switch (s) {
    case Season::Summer:
        return {Rgb(0x9bb8a8), Rgb(0x5f8a55), Rgb(0x5c9a30), Rgb(0x86c04a), Rgb(0x5a4428), Rgb(0x5e4630),
                Rgb(0x6f9a3a), Rgb(0x6a3f1e),
                {Rgb(0x2c5a1c), Rgb(0x3f7a26), Rgb(0x5a9a32), Rgb(0x86be48)},
                {Rgb(0x1c4226), Rgb(0x2a5e34), Rgb(0x3f7a44)}, 0.35f};
    // Autumn needs five leaf tones: the fallen leaves in DrawBackground pick from entries 1 to 4,
    // and DrawTree reads entry 3.
    case Season::Autumn:
        return {Rgb(0xb8a898), Rgb(0x8a7048), Rgb(0x9a7a36), Rgb(0xc09a48), Rgb(0x5a4028), Rgb(0x4e3a2a),
                Rgb(0xb89a5a), Rgb(0x5a3418),
                {Rgb(0x9a3a14), Rgb(0xd0601a), Rgb(0xee9a2a), Rgb(0xf6c844), Rgb(0xb8401e)},
                {Rgb(0x1e4028), Rgb(0x2c5632), Rgb(0x43703f)}, 0.35f};
    // The empty leaf list works because DrawTree returns before the crown for every winter tree,
    // and the bushes replace it with tones of their own.
    case Season::Winter:
        return {Rgb(0xc8d4e4), Rgb(0x9aaabc), Rgb(0xeef2fa), Rgb(0xffffff), Rgb(0x6a6470), Rgb(0x4a3e38),
                Rgb(0xb8a880), Rgb(0x6a4a30),
                {},
                {Rgb(0x1a3828), Rgb(0x264a34), Rgb(0x35603f)}, 0.4f};
    case Season::Spring:
    default:
        return {Rgb(0xa8c4b0), Rgb(0x74a060), Rgb(0x6cb038), Rgb(0x9cd45a), Rgb(0x5a4428), Rgb(0x66503a),
                Rgb(0x7cb848), Rgb(0x6a4a24),
                {Rgb(0x4a8a2a), Rgb(0x6aaa36), Rgb(0x96cc4c), Rgb(0xc0e470)},
                {Rgb(0x1e4a2a), Rgb(0x2e6638), Rgb(0x4a8448)}, 0.35f};
    }
}

// Gives the drawing helpers one way onto the canvas, with the same frame for every shape. It only
// refers to the canvas, which must outlive it. Shapes are distance functions, negative inside, and
// later ones cover earlier ones.
class Painter {
public:
    Painter(Canvas& c) : c_(c), f_{0, 0, 1, 0, 0, W, H} {}

    // The box from lo to hi has to enclose the whole shape, so callers pad it by a few pixels for
    // soft edges and ragged rims.
    template <class Sdf, class Shade>
    void Fill(Vec lo, Vec hi, Sdf&& sdf, Shade&& shade)
    {
        c_.Fill(f_, lo, hi, sdf, shade);
    }

    // A leafy blob: round with a ragged rim, lit from the upper left, speckled like foliage.
    void Leaves(Vec c, float r, Color col, uint32_t seed, float rough = 1)
    {
        // The raggedness grows with the blob but stops at 6 pixels: radius 5 gives a factor of 3,
        // radius 20 gives 6. Small blobs are therefore not eaten away by their own rim.
        auto sdf = [=](Vec p) {
            return SdCircle(p, c, r) + rough * (Fractal2(p.x / 3.5f, p.y / 3.5f, seed, 2) - 0.5f) * std::min(6.0f, r * 0.6f);
        };
        Fill(c - Vec{r + 4, r + 4}, c + Vec{r + 4, r + 4}, sdf, [=](Vec p) {
            // q is the offset from the centre in radii, with y upwards. At (-0.7, 0.7) lit comes
            // to about 0.98, at (0.7, -0.7) to about 0.13, which makes the upper left the bright
            // side.
            const Vec q = (p - c) * (1 / r);
            const float lit = Clamp01(0.55f + 0.45f * (-0.55f * q.x + 0.8f * q.y));
            const float speck = Noise2(p.x / 2.2f, p.y / 2.2f, seed + 7);
            return Scaled(col, (0.78f + 0.32f * lit) * (0.9f + 0.2f * speck));
        });
    }

    // Draws a tapered stroke from a to b. The box is padded with ra at both ends, so ra should be
    // the larger radius; callers pass the thick end first.
    void Limb(Vec a, Vec b, float ra, float rb, Color col)
    {
        Fill(Vec{std::min(a.x, b.x) - ra - 2, std::min(a.y, b.y) - ra - 2},
             Vec{std::max(a.x, b.x) + ra + 2, std::max(a.y, b.y) + ra + 2},
             [=](Vec p) { return SdTaper(p, a, b, ra, rb); }, [=](Vec p) {
                 // Lit on the left side of the bark.
                 const Vec d = b - a;
                 // Signed distance from the axis, negative to the left when looking from a to b.
                 // For a limb drawn upwards the left edge gets brightness 1.15 and the right edge
                 // 0.85. The lower bound on the length avoids dividing by zero when a equals b.
                 const float side = ((p - a).x * d.y - (p - a).y * d.x) / std::max(Length(d), 1e-3f);
                 return Scaled(col, 0.85f + 0.3f * Clamp01(0.5f - side / (2 * std::max(ra, 0.5f))));
             });
    }

    template <class Sdf>
    void Flat(Vec lo, Vec hi, Sdf&& sdf, Color col)
    {
        Fill(lo, hi, sdf, [=](Vec) { return col; });
    }

    Canvas& canvas() { return c_; }

private:
    Canvas& c_;
    Frame f_;
};

// Branches that fork towards the sky; winter puts snow on their upper side.
void Branches(Painter& p, Rng& rng, Vec from, float angle, float length, float width, int depth, const Palette& pal,
              bool snow, std::vector<Vec>* tips)
{
    // An angle of 0 points straight up and the sign chooses the side; the children then start from
    // the far end.
    const Vec dir = Rotate({0, 1}, angle);
    const Vec to = from + dir * length;
    p.Limb(from, to, width, width * 0.68f, pal.bark);
    // Only limbs leaning more than 20 degrees and thicker than 0.6 carry snow. The strip is a
    // thinner taper shifted upwards, so bark stays visible beneath it.
    if (snow && std::abs(angle) > 20 && width > 0.6f)
        p.Flat(Vec{std::min(from.x, to.x) - width - 3, std::min(from.y, to.y) - 3},
               Vec{std::max(from.x, to.x) + width + 3, std::max(from.y, to.y) + width + 4},
               [=](Vec q) { return SdTaper(q, from + Vec{0, width * 0.7f}, to + Vec{0, width * 0.5f}, width * 0.6f, width * 0.35f); },
               Rgb(0xf4f8ff));
    // The recursion ends here and the far end is recorded as a tip. Starting at depth 4, one
    // branch ends in 16 to 81 tips, depending on how often it forks in three.
    if (depth == 0) {
        if (tips)
            tips->push_back(to);
        return;
    }
    const int forks = rng.Below(3) == 0 ? 3 : 2;
    for (int i = 0; i < forks; ++i) {
        // Two forks take -1 and 1, three take -1, 0 and 1, so the middle one roughly carries on
        // the parent's direction.
        const float spread = forks == 2 ? (i == 0 ? -1.0f : 1.0f) : (i - 1.0f);
        // Three quarters of the parent's angle pulls growth back towards the sky. A parent at 40
        // degrees with a spread of 27 and no jitter gives children at 57 and 3.
        const float a = angle * 0.75f + spread * rng.Range(18, 36) + rng.Range(-8, 8);
        Branches(p, rng, to, a, length * rng.Range(0.62f, 0.8f), width * 0.66f, depth - 1, pal, snow, tips);
    }
}

// Builds foliage out of overlapping Leaves blobs, one layer per tone. An empty list of tones
// paints nothing. Each blob draws from rng, so the number of tones and blobs affects whatever the
// caller draws next.
void Crown(Painter& p, Rng& rng, Vec centre, float rx, float ry, const std::vector<Color>& tones, uint32_t seed, int blobs,
           float blobScale = 1)
{
    // Shadowed blobs first, lit ones over them towards the top left.
    for (size_t layer = 0; layer < tones.size(); ++layer) {
        // Runs from 0 for the darkest layer to 1 for the lightest; a single tone stays at 0
        // instead of dividing by zero. Later layers have fewer and smaller blobs: with 20 blobs
        // and four tones the first three get 20, 16 and 12.
        const float t = tones.size() > 1 ? layer / float(tones.size() - 1) : 0;
        const int count = static_cast<int>(blobs * (1.0f - 0.55f * t));
        for (int i = 0; i < count; ++i) {
            // The square root spreads the blobs evenly over the area; a plain uniform radius would
            // crowd them at the centre.
            const float a = rng.Range(0, 2 * Pi), r = std::sqrt(rng.Uniform()) * (1 - 0.4f * t);
            Vec c = centre + Vec{std::cos(a) * rx * r * 0.8f, std::sin(a) * ry * r * 0.8f};
            c = c + Vec{-rx * 0.16f * t, ry * 0.22f * t};
            const float br = rng.Range(0.22f, 0.36f) * std::min(rx, ry) * (1 - 0.4f * t) * blobScale;
            p.Leaves(c, br, tones[layer], seed + static_cast<uint32_t>(layer * 97 + i));
        }
    }
}

void Conifer(Painter& p, const Tree& t, const Palette& pal, bool snow)
{
    const float base = Shore + 6, top = base + t.height;
    // The limb starts one radius above the base, so its rounded end just touches the base.
    p.Limb({t.x, base + t.width * 0.07f}, {t.x, base + t.height * 0.2f}, t.width * 0.07f, t.width * 0.06f, pal.bark);
    const int tiers = 6;
    // Tiers go from bottom to top, each covering the upper part of the one below. For a height of
    // 190 they start 24.7 pixels apart and are 57 tall, so more than half of each overlaps the
    // next.
    for (int i = 0; i < tiers; ++i) {
        const float k = i / float(tiers);
        const float y0 = base + t.height * (0.12f + 0.78f * k), y1 = y0 + t.height * 0.3f;
        const float half = t.width * 0.5f * (1 - 0.8f * k);
        // Only the last tier would overshoot: it starts at 0.77 of the height and would end at
        // 1.07, so its tip is held to the top of the tree.
        const std::vector<Vec> tri{{t.x - half, y0}, {t.x + half, y0}, {t.x, std::min(y1, top)}};
        const uint32_t seed = t.seed + i;
        auto sdf = [=](Vec q) { return SdPolygon(q, tri) + (Noise2(q.x / 2.5f, q.y / 2.5f, seed) - 0.5f) * 3.0f; };
        const Vec lo{t.x - half - 3, y0 - 3}, hi{t.x + half + 3, y1 + 3};
        p.Fill(lo, hi, sdf, [=](Vec q) {
            // Falls from about 1 at the left edge to 0 at the right, so the lightest green gathers
            // at the upper left of each tier.
            const float side = Clamp01(0.5f - (q.x - t.x) / (2 * half + 1));
            const float row = Clamp01((q.y - y0) / (y1 - y0));
            Color c = Mix(pal.conifer[0], pal.conifer[1], side);
            c = Mix(c, pal.conifer[2], side * row * 0.6f);
            return Scaled(c, 0.9f + 0.2f * Noise2(q.x / 2, q.y / 2, seed + 3));
        });
        if (snow) {
            // Snow lies along each tier's skirt, the part the tier above leaves in sight, with a
            // rim of green under it.
            auto cap = [=](Vec q) {
                const float wave = 3 * (Noise1(q.x / 5, seed + 9) - 0.5f);
                const float above = (y0 + 3 + wave * 0.5f) - q.y;
                const float below = q.y - (y0 + (y1 - y0) * 0.3f + wave);
                // The largest of several distances is the overlap of their shapes: at least 1.2
                // pixels inside the tier, above the green rim, and below a wavy line about 30
                // percent up.
                return std::max({sdf(q) + 1.2f, above, below});
            };
            p.Fill(lo, hi, cap, [=](Vec q) {
                return Mix(Rgb(0xdfe8f6), Rgb(0xffffff), Clamp01(0.5f - (q.x - t.x) / (2 * half + 1)));
            });
        }
    }
}

// Draws one tree in one of three ways: tiers for a conifer, bare branches in winter, otherwise a
// trunk with a crown. Each of the first two returns early, so the leaf colours below are reached
// only outside winter.
void DrawTree(Painter& p, const Tree& t, Season s, const Palette& pal)
{
    Rng rng(t.seed);
    const float base = Shore + 6;
    const bool bare = s == Season::Winter && t.kind != Kind::Conifer;
    if (t.kind == Kind::Conifer) {
        Conifer(p, t, pal, s == Season::Winter);
        return;
    }
    if (bare || (t.kind == Kind::Willow && s == Season::Winter)) {
        std::vector<Vec> tips;
        const float trunk = t.width * (t.kind == Kind::Poplar ? 0.09f : 0.07f);
        // Narrows the fan for poplars: the outer branches start near 28 degrees on other trees but
        // near 9.8 on a poplar.
        const float spreadScale = t.kind == Kind::Poplar ? 0.35f : 1.0f;
        const Vec fork{t.x, base + t.height * 0.35f};
        p.Limb({t.x, base + trunk}, fork, trunk, trunk * 0.8f, pal.bark);
        for (int i = 0; i < 3; ++i) {
            const float a = (i - 1) * 28 * spreadScale + rng.Range(-6, 6);
            Branches(p, rng, fork, a, t.height * 0.28f, trunk * 0.7f, 4, pal, true, &tips);
        }
        // In winter a willow is told apart by bare yellowish twigs, which hang 25 to 60 pixels
        // from every branch tip.
        if (t.kind == Kind::Willow)
            for (const Vec& tip : tips)
                p.Limb(tip, tip + Vec{rng.Range(-2, 2), -rng.Range(25, 60)}, 0.6f, 0.35f, Rgb(0xa08a48));
        return;
    }

    // Trunk and the main limbs under the crown.
    const Color bark = pal.bark;
    const float crownY = base + t.height * (t.kind == Kind::Poplar ? 0.55f : 0.62f);
    const float trunk = t.width * (t.kind == Kind::Poplar ? 0.1f : 0.075f);
    p.Limb({t.x, base + trunk}, {t.x + rng.Range(-4, 4), crownY}, trunk, trunk * 0.6f, bark);
    for (int i = 0; i < 3; ++i)
        p.Limb({t.x, base + t.height * 0.35f}, {t.x + (i - 1) * t.width * 0.28f, crownY + rng.Range(0, t.height * 0.15f)},
               trunk * 0.5f, trunk * 0.3f, bark);

    std::vector<Color> tones = pal.leaves;
    if (s == Season::Autumn) {
        // Each tree its own mix of autumn colours.
        const Color dominant = pal.leaves[1 + rng.Below(static_cast<int>(pal.leaves.size()) - 1)];
        tones = {Scaled(pal.leaves[0], 0.9f), Mix(pal.leaves[0], dominant, 0.6f), dominant, Mix(dominant, pal.leaves[3], 0.5f)};
        if (t.kind == Kind::Poplar || t.kind == Kind::Willow)
            tones = {Rgb(0x9a7a1a), Rgb(0xd0a82a), Rgb(0xf0cc48), Rgb(0xf8e080)};
    }
    // Fruit trees and some of the distant trees are in blossom in spring.
    const bool blossom = s == Season::Spring && (t.kind == Kind::Fruit || (t.kind == Kind::Broadleaf && t.seed % 3 == 0));
    // A blossoming broadleaf has a seed divisible by 3 by definition and so always turns white;
    // only fruit trees can get the pink tones.
    if (blossom)
        tones = t.seed % 3 == 0 ? std::vector<Color>{Rgb(0xb8a8b0), Rgb(0xe4dce0), Rgb(0xf6f2f4), Rgb(0xffffff)}
                                : std::vector<Color>{Rgb(0xc8a0b0), Rgb(0xf0c8d8), Rgb(0xfce4ec), Rgb(0xffffff)};

    const float rx = t.width * 0.5f;
    // Other crowns come to about 0.48 of the height. A tree 200 tall gets ry of about 96 and a
    // centre about 109 above the base, so the crown reaches down to some 12 pixels above it and
    // hides most of the trunk.
    const float ry = t.kind == Kind::Poplar ? t.height * 0.42f : (t.height - (crownY - base)) * 0.95f + t.height * 0.12f;
    const Vec centre{t.x, t.kind == Kind::Poplar ? base + t.height - ry : base + t.height - ry * 0.95f};
    // Grows with the crown's area so that large crowns stay dense: radii of 70 and 96 give 84
    // blobs.
    const int blobs = static_cast<int>(10 + rx * ry / 90);
    if (t.kind == Kind::Willow) {
        // Curtains of hanging leafy twigs: most behind the crown, some in front of it.
        auto strands = [&](int count, float top, const Color& shade) {
            for (int i = 0; i < count; ++i) {
                const float x = t.x + rng.Range(-rx * 1.05f, rx * 1.05f);
                // Near 1 over the trunk and about 0.09 at the outermost strands. It makes the
                // upper ends follow a dome, while the lower ends rise by up to about 32 pixels
                // towards the sides.
                const float edge = std::max(0.0f, 1 - std::pow((x - t.x) / (rx * 1.1f), 2.0f));
                const float y0 = centre.y + top * ry * std::sqrt(edge) - rng.Range(0, 10);
                const float y1 = base + rng.Range(6, 40) + (1 - edge) * 35;
                const Color c = Scaled(tones[1 + rng.Below(static_cast<int>(tones.size()) - 1)], rng.Range(0.85f, 1.05f));
                const Color leafColour{c.r * shade.r, c.g * shade.g, c.b * shade.b, 1};
                // A strand of small leaves swaying a little as it hangs.
                const float sway = rng.Range(0, 2 * Pi), drift = rng.Range(-4, 4);
                // Walks down the strand in steps of 2.6 pixels. The leaves shrink from 1.9 to
                // about 1.2, and drift leans the whole strand sideways while the sine makes it
                // sway.
                for (float y = y0; y > y1; y -= 2.6f) {
                    const float k = (y0 - y) / std::max(y0 - y1, 1.0f);
                    const Vec leaf{x + drift * k + 1.4f * std::sin(sway + y * 0.15f), y};
                    const float r = 1.9f - 0.7f * k;
                    p.Fill(leaf - Vec{3, 4}, leaf + Vec{3, 4}, [=](Vec q) { return SdEllipse(q, leaf, r * 0.8f, r * 1.4f); },
                           [=](Vec q) { return Scaled(leafColour, 0.9f + 0.2f * Clamp01((leaf.x - q.x) / r + 0.5f)); });
                }
            }
        };
        // These strands start above the crown's centre and are darkened to read as depth; the
        // second call uses full colour and starts below the centre, so the lit crown stays
        // visible.
        strands(90, 0.4f, Color{0.75f, 0.8f, 0.75f, 1});
        Crown(p, rng, centre + Vec{0, ry * 0.2f}, rx, ry * 0.6f, tones, t.seed, blobs);
        strands(30, -0.1f, Color{1, 1, 1, 1});
        return;
    }
    Crown(p, rng, centre, rx, ry, tones, t.seed, blobs);
    if (s == Season::Spring && !blossom) {
        // Blossom and catkins dotted over the fresh leaves.
        for (int i = 0; i < static_cast<int>(rx * ry / 40); ++i) {
            const float a = rng.Range(0, 2 * Pi), r = std::sqrt(rng.Uniform()) * 0.9f;
            const Vec c = centre + Vec{std::cos(a) * rx * r, std::sin(a) * ry * r};
            const Color col = rng.Below(3) == 0 ? Rgb(0xfff4c0) : Rgb(0xffffff);
            p.Flat(c - Vec{3, 3}, c + Vec{3, 3}, [=](Vec q) { return SdCircle(q, c, 1.3f); }, col);
        }
    }
    if (s == Season::Summer && t.kind == Kind::Fruit) {
        for (int i = 0; i < 14; ++i) {
            // The radius stays within 0.85 of the crown so that no fruit hangs in the air beyond
            // the leaves.
            const float a = rng.Range(0, 2 * Pi), r = std::sqrt(rng.Uniform()) * 0.85f;
            const Vec c = centre + Vec{std::cos(a) * rx * r, std::sin(a) * ry * r};
            p.Flat(c - Vec{4, 4}, c + Vec{4, 4}, [=](Vec q) { return SdCircle(q, c, 2.2f); }, Rgb(0xd83a2a));
        }
    }
}

// Rushes and reeds at the water's edge, some with their brown heads.
void Reeds(Painter& p, Rng& rng, float x, int count, Season s, const Palette& pal)
{
    for (int i = 0; i < count; ++i) {
        const float bx = x + rng.Range(-14, 14);
        const float h = rng.Range(18, 52) * (s == Season::Spring ? 0.6f : 1.0f);
        const float lean = rng.Range(-0.35f, 0.35f);
        const Vec a{bx, Shore - 2}, b{bx + lean * h, Shore + h};
        const Color c = Scaled(pal.reed, rng.Range(0.75f, 1.1f));
        p.Limb(a, b, 1.3f, 0.3f, c);
        if (s != Season::Spring && rng.Below(4) == 0) {
            const Vec head = a + (b - a) * 0.82f;
            // Unit vector along the stem; b is always above a, so the length cannot be zero. The
            // head follows the lean, 5 pixels to each side of a point 82 percent up.
            const Vec dir = (b - a) * (1 / Length(b - a));
            p.Fill(head - Vec{6, 10}, head + Vec{6, 10},
                   [=](Vec q) { return SdTaper(q, head - dir * 5, head + dir * 5, 2.6f, 2.4f); },
                   [=](Vec) { return pal.reedHead; });
            // The snow sits just past the head's upper end, at 4.5 to 6 pixels along the stem, so
            // brown shows beneath it.
            if (s == Season::Winter)
                p.Flat(head - Vec{6, 10}, head + Vec{6, 10},
                       [=](Vec q) { return SdTaper(q, head + dir * 4.5f, head + dir * 6, 2.2f, 1.2f); }, Rgb(0xffffff));
        }
    }
}

} // namespace

// Paints from far to near: hills, woods, back trees, haze, front trees, bushes, bank, flowers and
// reeds. The order matters twice: the haze alters everything painted so far, and the reflection
// copies finished pixels, so whatever should be mirrored has to be drawn before it.
tga::Image DrawBackground(Season season)
{
    Canvas canvas(W, H);
    Painter p(canvas);
    const Palette pal = PaletteFor(season);
    const uint32_t seed = 4242;

    // Far hills, then a band of distant woods along the shore.
    p.Fill({0, Shore - 2}, {W, Shore + 90}, [&](Vec q) {
        // The second noise coordinate is constant, so the outline depends on x alone and each
        // column has a single top. A noise value of 0.5 puts it 42.5 pixels above the shore.
        const float top = Shore + 30 + 55 * Fractal2(q.x / 260, 0.3f, seed, 3) - 15;
        return q.y - top;
    }, [&](Vec q) { return Mix(pal.hillFar, pal.hillNear, 0.15f * Fractal2(q.x / 40, q.y / 40, seed + 1, 2)); });
    p.Fill({0, Shore - 2}, {W, Shore + 60}, [&](Vec q) {
        // The absolute sine makes a row of rounded humps like distant treetops, and the noise
        // varies their spacing and height so that they do not look regular.
        const float bumps = 7 * std::abs(std::sin(q.x / 9.0f + 3 * Noise1(q.x / 50, seed + 2))) + 14 * Noise1(q.x / 70, seed + 3);
        return q.y - (Shore + 8 + bumps);
    }, [&](Vec q) {
        const float k = Clamp01((q.y - Shore) / 40);
        Color c = Mix(pal.hillNear, Scaled(pal.hillNear, 0.8f), 0.4f * Noise2(q.x / 3, q.y / 3, seed + 4));
        return Mix(c, pal.hillFar, 0.3f * k);
    });

    const std::vector<Tree> trees = Layout();
    for (const Tree& t : trees)
        if (t.back) {
            DrawTree(p, t, season, pal);
        }
    // Haze over the back row so the front trees stand out.
    for (int y = static_cast<int>(Shore); y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Colours are held multiplied by alpha, so the hill colour is scaled by px[3] before
            // blending, and alpha itself is left alone. With haze 0.35 an opaque 0.2 moves towards
            // a hill value of 0.6 and becomes 0.34. Untouched sky is skipped and stays
            // transparent.
            float* px = canvas.At(x, y);
            if (px[3] <= 0)
                continue;
            for (int k = 0; k < 3; ++k)
                px[k] += (pal.hillFar.r * (k == 0) + pal.hillFar.g * (k == 1) + pal.hillFar.b * (k == 2)) * px[3] * pal.haze -
                         px[k] * pal.haze;
        }
    for (const Tree& t : trees)
        if (!t.back)
            DrawTree(p, t, season, pal);

    // Bushes along the bank.
    Rng rng(seed + 11);
    // Bushes, flowers and reeds share one stream, and Crown draws from it once per tone and blob.
    // Seasons with other tones or extra blossom therefore place these details differently, unlike
    // the trees.
    for (float x = rng.Range(0, 40); x < W; x += rng.Range(40, 110)) {
        const float w = rng.Range(14, 34);
        std::vector<Color> tones = pal.leaves;
        if (season == Season::Winter)
            tones = {Rgb(0x7a6a60), Rgb(0xc8d0dc), Rgb(0xf0f4fa)};
        if (season == Season::Autumn)
            tones = {Rgb(0x7a3418), Rgb(0xb04a1a), Rgb(0xd8782a)};
        Crown(p, rng, {x, Shore + 8 + w * 0.35f}, w, w * 0.55f, tones, static_cast<uint32_t>(rng.Next()), 6, 1.3f);
        if (season == Season::Spring && rng.Below(2) == 0)
            for (int i = 0; i < 10; ++i) {
                const Vec c{x + rng.Range(-w, w) * 0.8f, Shore + 8 + rng.Range(0, w * 0.7f)};
                const Color col = rng.Below(2) ? Rgb(0xffffff) : Rgb(0xffc8dc);
                p.Flat(c - Vec{3, 3}, c + Vec{3, 3}, [=](Vec q) { return SdCircle(q, c, 1.5f); }, col);
            }
    }

    // The bank: grass, fallen leaves or snow on a strip of earth that meets the water.
    p.Fill({0, Shore - 3}, {W, Shore + 14}, [&](Vec q) {
        // The larger of two distances keeps only the strip between them: under the uneven upper
        // edge and above Shore - 1.
        return std::max(q.y - (Shore + 7 + 4 * Fractal2(q.x / 30, 0.7f, seed + 5, 3)), Shore - 1 - q.y);
    }, [&](Vec q) {
        // Climbs from 0 at Shore - 1 to 1 at Shore + 7, taking the colour from bare earth through
        // ground to highlights.
        const float top = Clamp01((q.y - Shore + 1) / 8);
        Color c = Mix(pal.bank, pal.ground, Smooth(0.15f, 0.55f, top));
        c = Mix(c, pal.groundLight, 0.5f * Smooth(0.6f, 1.0f, top) * Noise2(q.x / 4, q.y / 3, seed + 6));
        return Scaled(c, 0.92f + 0.16f * Noise2(q.x / 2, q.y / 2, seed + 8));
    });
    // Flowers in spring, fallen leaves in autumn.
    if (season == Season::Spring || season == Season::Autumn || season == Season::Summer) {
        const int count = season == Season::Summer ? 40 : 160;
        for (int i = 0; i < count; ++i) {
            const Vec c{rng.Range(0, W), Shore + rng.Range(2, 9)};
            Color col;
            if (season == Season::Autumn)
                col = pal.leaves[1 + rng.Below(4)];
            else
                col = rng.Below(3) == 0 ? Rgb(0xffe040) : (rng.Below(2) ? Rgb(0xffffff) : Rgb(0xf0a0c8));
            p.Flat(c - Vec{3, 3}, c + Vec{3, 3}, [=](Vec q) { return SdCircle(q, c, 1.2f); }, col);
        }
    }
    // Clumps of at least 6 stems, drawn after the bank so that they stand in front of it.
    for (float x = rng.Range(20, 60); x < W; x += rng.Range(50, 140))
        Reeds(p, rng, x, 6 + rng.Below(10), season, pal);

    // The water: a dim, rippled reflection of the shore fading out with depth, and a faint
    // bright line where the water meets the bank.
    const int depth = 70;
    for (int k = 1; k <= depth; ++k) {
        const int y = static_cast<int>(Shore) - k;
        // Samples 1.1 rows up for each row down, which squeezes the mirror image slightly: row 196
        // reads row 217. Sources lie above Shore and targets below it, so the loop never reads its
        // own output.
        const int src = static_cast<int>(Shore) + static_cast<int>(k * 1.1f);
        if (y < 0 || src >= H)
            continue;
        // Strongest at the shore and gone at the last row: 0.34 at most, about 0.12 halfway down
        // and 0 at k = 70.
        const float fade = 0.34f * std::pow(1 - k / float(depth), 1.5f);
        const float wobble = 2.0f * std::sin(k * 0.9f);
        for (int x = 0; x < W; ++x) {
            // Each row shifts sideways as a whole by up to 2 pixels; at the picture's borders the
            // outermost column is repeated.
            const int sx = std::clamp(x + static_cast<int>(std::lround(wobble)), 0, W - 1);
            const float* s = canvas.At(sx, src);
            float* d = canvas.At(x, y);
            // The copied colour already contains its own alpha, so it is scaled by fade alone,
            // while what lies underneath is weakened by the combined coverage. Transparent sky
            // thus reflects as nothing.
            const float a = s[3] * fade;
            // Darker and bluer than the shore itself.
            d[0] = s[0] * fade * 0.55f + d[0] * (1 - a);
            d[1] = s[1] * fade * 0.62f + d[1] * (1 - a);
            d[2] = s[2] * fade * 0.75f + d[2] * (1 - a);
            d[3] = a + d[3] * (1 - a);
        }
    }
    // A band 1.4 pixels high centred 1.6 below the shore. It is drawn after the reflection, which
    // would otherwise tint it.
    p.Flat({0, Shore - 4}, {W, Shore}, [&](Vec q) { return std::abs(q.y - (Shore - 1.6f)) - 0.7f; }, Color{0.9f, 0.95f, 1, 0.35f});
    return canvas.ToImage();
}

} // namespace pic
