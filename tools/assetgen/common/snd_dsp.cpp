/*
 * Supplies the sound generator with seeded random numbers, filters, an oscillator, envelopes and
 * whole-buffer operations. The filter and oscillator objects carry state from one sample to the
 * next, so samples must be fed in order and each voice needs its own object. The buffer functions
 * work in place or only measure. Levels build on one another: Normalize uses HeardLevel, which
 * weights a copy and passes it to LoudestWindowRms.
 */
#include "common/snd_dsp.h"

#include <algorithm>
#include <cmath>

namespace assetgen::snd {

// The multiplier is odd, so different seeds always give different starting states, and the added
// constant keeps seed 0 from starting at state 0.
Rng::Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

uint64_t Rng::Next()
{
    // splitmix64: tiny, fast and well mixed.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53; the largest
// result is 1 - 2^-53, so 1 is never returned.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
double Rng::Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
double Rng::Noise() { return Uniform() * 2.0 - 1.0; }
// For n of 1 or less nothing is drawn, so the sequence does not move on.
int Rng::Int(int n) { return n <= 1 ? 0 : static_cast<int>(Uniform() * n); }

void Biquad::Set(double b0, double b1, double b2, double a0, double a1, double a2)
{
    // Dividing by a0 here lets Process use the recurrence without a division per sample.
    b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = a1 / a0; a2_ = a2 / a0;
}

namespace {
// Radians per sample. The clamp, 5 Hz to 21609 Hz, keeps the angle strictly between 0 and Pi, so
// its sine, and alpha for a positive q, stay above zero.
double Omega(double freq) { return TwoPi * std::clamp(freq, 5.0, Rate * 0.49) / Rate; }
} // namespace

void Biquad::SetLowPass(double freq, double q)
{
    const double w = Omega(freq), c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::SetHighPass(double freq, double q)
{
    const double w = Omega(freq), c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::SetBandPass(double freq, double q)
{
    const double w = Omega(freq), c = std::cos(w), alpha = std::sin(w) / (2 * q);
    Set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::SetPeak(double freq, double q, double gainDb)
{
    const double w = Omega(freq), c = std::cos(w), alpha = std::sin(w) / (2 * q);
    // The gain at the centre is a squared, hence 40 and not 20: 12 dB gives a of about 1.995 and a
    // centre gain of about 3.98.
    const double a = std::pow(10.0, gainDb / 40.0);
    Set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

float Biquad::Process(float x)
{
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // The older values must move first; otherwise both delay slots would hold the same sample.
    x2_ = x1_; x1_ = x; y2_ = y1_; y1_ = y;
    return static_cast<float>(y);
}

void OnePole::SetCutoff(double cutoff)
{
    // The floor of 0.1 Hz keeps the coefficient above zero, so the output still follows its input.
    // A cutoff of 1000 Hz gives about 0.133.
    a_ = 1.0 - std::exp(-TwoPi * std::max(cutoff, 0.1) / Rate);
}

double Osc::Value() const { return std::sin(TwoPi * phase); }

void Osc::Advance(double freq)
{
    phase += freq / Rate;
    // Subtracting the floor also copes with negative frequencies and steps of more than a cycle:
    // 0.9 + 0.25 wraps to 0.15.
    phase -= std::floor(phase);
}

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * Rate)); }
double Seconds(int samples) { return static_cast<double>(samples) / Rate; }
Buffer Silence(double seconds) { return Buffer(static_cast<size_t>(Samples(seconds)), 0.0f); }

double AttackDecay(double t, double attack, double decay)
{
    if (t < 0) return 0;
    // With an attack of 0 the comparison is false for every t that gets here, so the division by
    // attack is skipped.
    const double rise = t < attack ? 0.5 - 0.5 * std::cos(Pi * t / attack) : 1.0;
    return rise * std::exp(-std::max(0.0, t - attack) / decay);
}

double Window(double t, double length, double rampIn, double rampOut)
{
    if (t <= 0 || t >= length) return 0;
    // A ramp of zero length never reaches its division, since the test above has already returned
    // for t at or beyond either end. Where ramps overlap, the rise wins.
    if (t < rampIn) return 0.5 - 0.5 * std::cos(Pi * t / rampIn);
    if (t > length - rampOut) return 0.5 - 0.5 * std::cos(Pi * (length - t) / rampOut);
    return 1;
}

void MixInto(Buffer& dst, const Buffer& src, double at, double gain)
{
    // A negative start is moved to 0 rather than cutting off the head of src.
    const size_t start = static_cast<size_t>(std::max(0, Samples(at)));
    if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[start + i] += static_cast<float>(src[i] * gain);
}

void FadeEdges(Buffer& b, double fadeIn, double fadeOut)
{
    const size_t n = b.size();
    if (n == 0) return;
    // At least one sample fades, so the division is defined and the factor at i = 0 is 0. Four
    // samples get 0, 0.146, 0.5 and 0.854.
    const size_t in = std::min(n, static_cast<size_t>(std::max(1, Samples(fadeIn))));
    const size_t out = std::min(n, static_cast<size_t>(std::max(1, Samples(fadeOut))));
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(Pi * i / in));
    for (size_t i = 0; i < out; ++i)
        b[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(Pi * i / out));
}

void RemoveDc(Buffer& b)
{
    // y[n] = x[n] - x[n-1] + r*y[n-1], corner near 5 Hz.
    const double r = 1.0 - TwoPi * 5.0 / Rate;
    double px = 0, py = 0;
    for (float& s : b) {
        const double y = s - px + r * py;
        // px must keep the unfiltered sample, so it is saved before s is overwritten.
        px = s; py = y;
        s = static_cast<float>(y);
    }
}

float Peak(const Buffer& b)
{
    float p = 0;
    for (float s : b) p = std::max(p, std::fabs(s));
    return p;
}

double Rms(const Buffer& b)
{
    if (b.empty()) return 0;
    double sum = 0;
    for (float s : b) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / b.size());
}

double LoudestWindowRms(const Buffer& b)
{
    const size_t w = static_cast<size_t>(Samples(0.05));
    if (b.size() <= w) return Rms(b);
    double sum = 0, best = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        sum += static_cast<double>(b[i]) * b[i];
        // Running sum of squares over 2205 samples: the new one is added, the one that leaves is
        // taken off, and only full windows compete for best.
        if (i >= w) sum -= static_cast<double>(b[i - w]) * b[i - w];
        if (i + 1 >= w) best = std::max(best, sum);
    }
    // Repeated subtraction can leave a tiny negative rounding error, which the square root must
    // not see.
    return std::sqrt(std::max(0.0, best) / w);
}

double HeardLevel(const Buffer& b)
{
    // The ear hears low tones as quieter than the same energy at a few kilohertz; a gentle
    // high-pass (-6 dB per octave below 300 Hz) is enough to level a buzz against a whistle.
    Buffer weighted(b.size());
    const double a = std::exp(-TwoPi * 300.0 / Rate);
    double px = 0, py = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        py = a * (py + b[i] - px);
        px = b[i];
        weighted[i] = static_cast<float>(py);
    }
    return LoudestWindowRms(weighted);
}

void Normalize(Buffer& b, double loudness, double ceiling)
{
    const double level = HeardLevel(b);
    const double peak = Peak(b);
    // Silence has no gain that would reach the target and would divide by zero, so it stays as it
    // is.
    if (level <= 0 || peak <= 0) return;
    // The smaller gain wins. Level 0.1 and peak 0.5 with loudness 0.2 and ceiling 0.9 ask for 2
    // and 1.8; 1.8 is used, and the level ends at 0.18.
    const double gain = std::min(loudness / level, ceiling / peak);
    for (float& s : b) s = static_cast<float>(s * gain);
}

void CrossfadeLoop(Buffer& b, int loopLength, int crossfade)
{
    // Equal-power blend: the overhang and the head are unrelated material of equal level.
    for (int i = 0; i < crossfade && loopLength + i < static_cast<int>(b.size()); ++i) {
        const double t = static_cast<double>(i) / crossfade;
        const double in = std::sin(0.5 * Pi * t), out = std::cos(0.5 * Pi * t);
        // At i = 0 this is purely b[loopLength], the sample that followed the last one kept, which
        // is why the seam continues smoothly.
        b[i] = static_cast<float>(b[i] * in + b[loopLength + i] * out);
    }
    b.resize(static_cast<size_t>(loopLength));
}

void RotateLoopToZero(Buffer& b, int search)
{
    const int n = static_cast<int>(b.size());
    if (n < 2) return;
    int best = 0;
    double bestScore = 1e9;
    for (int i = 0; i < std::min(search, n); ++i) {
        // Score the step across the seam the turn would create plus how far from zero it starts.
        const double prev = b[(i + n - 1) % n];
        const double score = std::fabs(b[i]) + std::fabs(prev);
        // The strict comparison keeps the earliest of equal candidates, so an all-zero loop is not
        // turned.
        if (score < bestScore) { bestScore = score; best = i; }
    }
    std::rotate(b.begin(), b.begin() + best, b.end());
}

} // namespace assetgen::snd
