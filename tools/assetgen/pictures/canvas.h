// A floating-point RGBA canvas and the few shapes the pictures are painted with. Shapes are
// signed distance functions: coverage comes from the distance to the outline, so every edge is
// anti-aliased at the canvas's own resolution without supersampling.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/tga.h"

namespace pic {

struct Vec {
    float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec a) { return std::sqrt(Dot(a, a)); }
inline Vec Rotate(Vec a, float degrees)
{
    const float r = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

// Straight (not premultiplied) colour.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
inline Color Grey(float v, float a = 1) { return {v, v, v, a}; }
inline Color Mix(Color p, Color q, float t)
{
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}
inline Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline Color Rgb(int hex, float a = 1)
{
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, a};
}

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Smooth(float e0, float e1, float x)
{
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Signed distances, negative inside.
inline float SdCircle(Vec p, Vec c, float r) { return Length(p - c) - r; }
// Not exact away from the outline, which is all coverage needs.
inline float SdEllipse(Vec p, Vec c, float rx, float ry, float degrees = 0)
{
    Vec q = Rotate(p - c, -degrees);
    const float k = Length({q.x / rx, q.y / ry});
    return (k - 1) * std::min(rx, ry);
}
// A capsule whose radius runs from ra at a to rb at b.
inline float SdTaper(Vec p, Vec a, Vec b, float ra, float rb)
{
    const Vec ba = b - a;
    const float h = std::clamp(Dot(p - a, ba) / std::max(Dot(ba, ba), 1e-12f), 0.0f, 1.0f);
    return Length(p - (a + ba * h)) - (ra + (rb - ra) * h);
}
inline float SdSegment(Vec p, Vec a, Vec b, float r) { return SdTaper(p, a, b, r, r); }
inline float SdBox(Vec p, Vec c, Vec half)
{
    const float dx = std::abs(p.x - c.x) - half.x, dy = std::abs(p.y - c.y) - half.y;
    const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}
// Exact distance to a convex or concave polygon.
float SdPolygon(Vec p, const std::vector<Vec>& v);
inline float SmoothUnion(float a, float b, float k)
{
    const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}

// Deterministic random numbers (splitmix64): the same pictures on every build.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state_;
};

// Smooth value noise in [0, 1], period-free, for outlines and textures.
float Noise1(float x, uint32_t seed);
float Noise2(float x, float y, uint32_t seed);
float Fractal2(float x, float y, uint32_t seed, int octaves);

// Where a shape is painted: local units (u right, v up) map to canvas pixels as
// pixel = Origin + local x Scale; nothing is painted outside Clip (pixels, half-open).
struct Frame {
    float OriginX = 0, OriginY = 0, Scale = 1;
    int ClipX0 = 0, ClipY0 = 0, ClipX1 = 0, ClipY1 = 0;
};

class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), px_(static_cast<size_t>(width) * height * 4, 0) {}
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The whole canvas as one unit square scaled by its width (v runs to height / width).
    Frame Whole() const { return {0, 0, static_cast<float>(width_), 0, 0, width_, height_}; }
    // Cell (col, row from the top) of a grid, as a unit square, with a clear margin of
    // marginFraction of the cell on every side.
    Frame Cell(int columns, int rows, int cell, float marginFraction = 1.0f / 32) const;

    // Premultiplied "over" of a straight colour with the given coverage.
    void Over(int x, int y, Color c, float coverage)
    {
        float* p = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
        const float a = c.a * coverage;
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
    // Multiply the alpha (and premultiplied colour) by k: cutting, fading.
    void Fade(int x, int y, float k)
    {
        float* p = &px_[(static_cast<size_t>(y) * width_ + x) * 4];
        for (int i = 0; i < 4; ++i)
            p[i] *= k;
    }
    float* At(int x, int y) { return &px_[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const float* At(int x, int y) const { return &px_[(static_cast<size_t>(y) * width_ + x) * 4]; }

    // Paint shade(p) where sdf(p) < 0, over the local box [lo, hi]. Distances are in local units.
    template <class Sdf, class Shade>
    void Fill(const Frame& f, Vec lo, Vec hi, Sdf&& sdf, Shade&& shade)
    {
        int x0, y0, x1, y1;
        PixelBox(f, lo, hi, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec p{(x + 0.5f - f.OriginX) / f.Scale, (y + 0.5f - f.OriginY) / f.Scale};
                const float coverage = Clamp01(0.5f - sdf(p) * f.Scale);
                if (coverage <= 0)
                    continue;
                const Color c = shade(p);
                if (c.a > 0)
                    Over(x, y, c, coverage);
            }
    }
    template <class Sdf>
    void FillColor(const Frame& f, Vec lo, Vec hi, Sdf&& sdf, Color c)
    {
        Fill(f, lo, hi, sdf, [c](Vec) { return c; });
    }
    // Keep only what lies inside sdf (alpha scaled by coverage) over the box.
    template <class Sdf>
    void Mask(const Frame& f, Vec lo, Vec hi, Sdf&& sdf)
    {
        int x0, y0, x1, y1;
        PixelBox(f, lo, hi, x0, y0, x1, y1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Vec p{(x + 0.5f - f.OriginX) / f.Scale, (y + 0.5f - f.OriginY) / f.Scale};
                Fade(x, y, Clamp01(0.5f - sdf(p) * f.Scale));
            }
    }

    // 8-bit RGBA, rows bottom-up. Transparent pixels take the colour of their nearest painted
    // neighbours, so filtering and mipmaps never pull a dark fringe into soft edges.
    tga::Image ToImage() const;

private:
    void PixelBox(const Frame& f, Vec lo, Vec hi, int& x0, int& y0, int& x1, int& y1) const
    {
        x0 = std::max(f.ClipX0, static_cast<int>(std::floor(f.OriginX + lo.x * f.Scale)) - 1);
        y0 = std::max(f.ClipY0, static_cast<int>(std::floor(f.OriginY + lo.y * f.Scale)) - 1);
        x1 = std::min(f.ClipX1, static_cast<int>(std::ceil(f.OriginX + hi.x * f.Scale)) + 1);
        y1 = std::min(f.ClipY1, static_cast<int>(std::ceil(f.OriginY + hi.y * f.Scale)) + 1);
    }

    int width_, height_;
    std::vector<float> px_; // premultiplied RGBA, row 0 at the bottom
};

} // namespace pic
