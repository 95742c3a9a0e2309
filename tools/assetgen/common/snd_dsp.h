// Small signal-processing kit for the sound generator: a seeded random source, filters,
// envelopes, mixing and loudness helpers. Everything works on mono float buffers at 44100 Hz.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen::snd {

constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;

using Buffer = std::vector<float>;

// Every sound draws from its own fixed seed, so each build writes identical files.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t Next();
    double Uniform();                  // [0, 1)
    double Range(double lo, double hi);
    double Noise();                    // [-1, 1)
    int Int(int n);                    // 0..n-1
private:
    uint64_t state_;
};

// RBJ biquad; the Set* calls keep the state, so a filter can sweep while it runs.
class Biquad {
public:
    void SetLowPass(double freq, double q);
    void SetHighPass(double freq, double q);
    void SetBandPass(double freq, double q);   // 0 dB at the centre
    void SetPeak(double freq, double q, double gainDb);
    float Process(float x);
private:
    void Set(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// One-pole low-pass for smoothing and gentle tone shaping.
class OnePole {
public:
    explicit OnePole(double cutoff = 1000.0) { SetCutoff(cutoff); }
    void SetCutoff(double cutoff);
    float Process(float x) { y_ += a_ * (x - y_); return static_cast<float>(y_); }
private:
    double a_ = 1, y_ = 0;
};

// Sine oscillator with a running phase, so its frequency can glide without clicks.
class Osc {
public:
    double Sine(double freq) { double v = Value(); Advance(freq); return v; }
    double Value() const;
    void Advance(double freq);
    double phase = 0; // in cycles, 0..1
};

int Samples(double seconds);
double Seconds(int samples);
Buffer Silence(double seconds);

// Attack then exponential decay: rises over `attack` seconds, falls by e every `decay` seconds.
double AttackDecay(double t, double attack, double decay);
// 0 at both ends of [0, length], 1 on the plateau between raised-cosine ramps.
double Window(double t, double length, double rampIn, double rampOut);

// Adds `src` times `gain` into `dst` starting at `at` seconds, growing `dst` when needed.
void MixInto(Buffer& dst, const Buffer& src, double at, double gain = 1.0);
// Raised-cosine fades at both ends; the first and last samples become exactly 0.
void FadeEdges(Buffer& b, double fadeIn, double fadeOut);
// Removes any DC offset (a first-order high-pass at a few hertz).
void RemoveDc(Buffer& b);

float Peak(const Buffer& b);
double Rms(const Buffer& b);
// The RMS of the loudest 50 ms stretch: what a listener hears as the sound's level.
double LoudestWindowRms(const Buffer& b);
// LoudestWindowRms of `b` after a rough ear weighting that discounts the low bass.
double HeardLevel(const Buffer& b);
// Scales `b` so its heard level reaches `loudness`, but never lets the peak pass `ceiling`.
void Normalize(Buffer& b, double loudness, double ceiling);

// `b` holds `loopLength` + `crossfade` samples; blends the overhang into the head so the
// result (exactly `loopLength` samples) continues from its last sample into its first.
void CrossfadeLoop(Buffer& b, int loopLength, int crossfade);
// Turns a seamless loop so it starts at the sample nearest a zero crossing within `search`
// samples of the head (moving the seam there loses and adds nothing).
void RotateLoopToZero(Buffer& b, int search);

} // namespace assetgen::snd
