// The game's sound effects and title tune, each made by one function of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/snd_dsp.h"

namespace assetgen::snd {

// How loud a sound sits in the mix: the frog's own sounds carry the game, the ambience is
// background colour and the rain is a soft bed under everything.
enum class Layer { Frog, Ambience, Rain };

struct Recording {
    std::string file;
    Layer layer;
    double level;      // extra trim inside the layer (1 = the layer's own loudness)
    Buffer (*make)();
};

// Every sound effect in id order (0..33), as the game loads them.
const std::vector<Recording>& AllRecordings();

// Normalises, fades and checks one effect as its layer asks.
Buffer Finish(Buffer b, Layer layer, double level);

// The frog's own sounds.
Buffer MakeHopBig();
Buffer MakeHop();
Buffer MakeSplash();
Buffer MakeSmack1();
Buffer MakeSmack2();
Buffer MakeSmack3();
Buffer MakeGulp();
Buffer MakeBurp1();
Buffer MakeBurp2();

// The pond around them.
Buffer MakeBird(int which); // 1..12
Buffer MakeCricket1();
Buffer MakeCricket2();
Buffer MakeWind();
Buffer MakeCrow(int caws);
Buffer MakeFrogCall(int which); // 1..4
Buffer MakeFlies1();
Buffer MakeFlies2();
Buffer MakeRain();

// The title tune: interleaved stereo at 44100 Hz, one seamless loop.
std::vector<float> ComposeTitleTune();
constexpr int TuneChannels = 2;

// Encodes interleaved float PCM as Ogg Vorbis (quality -0.1..1). False with `error` on failure.
bool WriteOggVorbis(const std::string& path, const std::vector<float>& interleaved, int channels,
                    float quality, std::string& error);

// --- building blocks shared by the makers -----------------------------------------------

// Adds a tone of `dur` seconds at `start`: freq(u) and amp(u) take u = 0..1 across the tone;
// h2, h3 are the levels of the second and third harmonics.
template <class FreqFn, class AmpFn>
void AddTone(Buffer& b, double start, double dur, FreqFn freq, AmpFn amp, double h2 = 0, double h3 = 0)
{
    const int n = Samples(dur);
    const int first = Samples(start);
    if (static_cast<int>(b.size()) < first + n) b.resize(static_cast<size_t>(first + n), 0.0f);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;
        const double p = TwoPi * phase;
        const double v = std::sin(p) + h2 * std::sin(2 * p) + h3 * std::sin(3 * p);
        // A few samples of fade at either end, whatever the envelope: a tone never starts or
        // stops on a step.
        const double edge = std::min(1.0, std::min(i, n - 1 - i) / (0.002 * Rate));
        b[static_cast<size_t>(first + i)] += static_cast<float>(v * amp(u) * edge);
        phase += freq(u) / Rate;
        phase -= std::floor(phase);
    }
}

// A smooth bump 0..1..0 across u = 0..1 with short raised-cosine edges of `edge` (share of u).
inline double Bump(double u, double edge)
{
    if (u <= 0 || u >= 1) return 0;
    if (u < edge) return 0.5 - 0.5 * std::cos(Pi * u / edge);
    if (u > 1 - edge) return 0.5 - 0.5 * std::cos(Pi * (1 - u) / edge);
    return 1;
}

} // namespace assetgen::snd
