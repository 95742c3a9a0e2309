/*
 * Implements the polygon distance, the value noise and the Canvas work that is too long to inline.
 * Noise runs in layers: a hash gives each integer lattice point a fixed value, Noise2 blends the
 * four around a position, and Noise1 and Fractal2 build on it. Canvas::Cell yields the Frame that
 * painting calls use for placement and clipping. Once painting is done, ToImage turns the
 * premultiplied floats into straight 8-bit colour without changing the canvas.
 */
#include "pictures/canvas.h"

namespace pic {

// Needs at least one vertex, as v[0] seeds the minimum. Distances stay squared until the single
// root at the end.
float SdPolygon(Vec p, const std::vector<Vec>& v)
{
    float d = Dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec e = v[j] - v[i], w = p - v[i];
        // The floor on the divisor lets a repeated vertex act as a point instead of dividing zero
        // by zero.
        const float h = std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-12f), 0.0f, 1.0f);
        const Vec b = w - e * h;
        d = std::min(d, Dot(b, b));
        // One end of the height test is inclusive and the other strict, so a vertex level with p
        // is not counted for both its edges. Each crossing flips the sign, leaving it negative
        // inside.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

namespace {

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// 24 bits fit a float exactly, so the result covers 0 to 1 inclusive.
float Lattice(int32_t x, int32_t y, uint32_t seed) { return (Hash(x, y, seed) & 0xffffff) / 16777215.0f; }

float Fade(float t) { return t * t * (3 - 2 * t); }

} // namespace

float Noise1(float x, uint32_t seed) { return Noise2(x, 0.5f, seed); }

float Noise2(float x, float y, uint32_t seed)
{
    // Floor, not truncation, keeps negatives continuous: x = -0.25 lies in cell -1 at fraction
    // 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const float tx = Fade(x - fx), ty = Fade(y - fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fractal2(float x, float y, uint32_t seed, int octaves)
{
    float sum = 0, weight = 0, amplitude = 1, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise2(x * frequency, y * frequency, seed + 101 * i) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.03f;
    }
    // Dividing by the summed amplitudes (1.75 for three octaves) keeps the result in [0, 1];
    // octaves must be at least 1.
    return sum / weight;
}

Frame Canvas::Cell(int columns, int rows, int cell, float marginFraction) const
{
    const int cw = width_ / columns, ch = height_ / rows;
    const int col = cell % columns, row = cell / columns;
    Frame f;
    f.OriginX = static_cast<float>(col * cw);
    // Cells count from the top but pixel rows from the bottom. On a 512 x 1024 canvas with 8 x 16
    // cells, cell 11 is column 3, row 1, with origin (192, 896).
    f.OriginY = static_cast<float>(height_ - (row + 1) * ch);
    f.Scale = static_cast<float>(cw);
    const int mx = static_cast<int>(std::ceil(cw * marginFraction)), my = static_cast<int>(std::ceil(ch * marginFraction));
    f.ClipX0 = col * cw + mx;
    f.ClipX1 = (col + 1) * cw - mx;
    f.ClipY0 = height_ - (row + 1) * ch + my;
    f.ClipY1 = height_ - row * ch - my;
    return f;
}

tga::Image Canvas::ToImage() const
{
    const size_t n = static_cast<size_t>(width_) * height_;
    std::vector<float> rgb(n * 3, 0);
    std::vector<uint8_t> known(n, 0);
    double sum[3] = {0, 0, 0}, weight = 0;
    for (size_t i = 0; i < n; ++i) {
        const float a = px_[i * 4 + 3];
        if (a > 1e-4f) {
            for (int k = 0; k < 3; ++k) {
                rgb[i * 3 + k] = px_[i * 4 + k] / a;
                // Sums premultiplied colour, so dividing by weight later gives an alpha-weighted
                // mean.
                sum[k] += px_[i * 4 + k];
            }
            weight += a;
            known[i] = 1;
        }
    }
    // Grow the painted colours into the transparent surroundings a few pixels deep.
    for (int pass = 0; pass < 6; ++pass) {
        // Marking into a copy limits growth to one pixel per pass; marking known directly would
        // smear colour along the scan direction.
        std::vector<uint8_t> next = known;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const size_t i = static_cast<size_t>(y) * width_ + x;
                if (known[i])
                    continue;
                float acc[3] = {0, 0, 0};
                int count = 0;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width_ || ny[k] >= height_)
                        continue;
                    const size_t j = static_cast<size_t>(ny[k]) * width_ + nx[k];
                    if (!known[j])
                        continue;
                    for (int c = 0; c < 3; ++c)
                        acc[c] += rgb[j * 3 + c];
                    ++count;
                }
                if (count) {
                    for (int c = 0; c < 3; ++c)
                        rgb[i * 3 + c] = acc[c] / count;
                    next[i] = 1;
                }
            }
        known.swap(next);
    }
    // Used for pixels the growth never reached; a blank canvas gives white.
    const float fallback[3] = {weight > 0 ? static_cast<float>(sum[0] / weight) : 1.0f,
                               weight > 0 ? static_cast<float>(sum[1] / weight) : 1.0f,
                               weight > 0 ? static_cast<float>(sum[2] / weight) : 1.0f};
    tga::Image image;
    image.Width = width_;
    image.Height = height_;
    image.Rgba.resize(n * 4);
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            image.Rgba[i * 4 + k] = byte(known[i] ? rgb[i * 3 + k] : fallback[k]);
        image.Rgba[i * 4 + 3] = byte(px_[i * 4 + 3]);
    }
    return image;
}

} // namespace pic
