// The frog's own sounds: jumps, splash, tongue smacks, gulp and burps.
#include <cmath>

#include "sounds/sounds.h"

namespace assetgen::snd {

namespace {

// A soft low thud under a jump: the frog's legs pushing off the pad.
void AddThud(Buffer& b, double freq, double decay, double gain)
{
    AddTone(b, 0.0, decay * 6, [&](double u) { return freq * (1.0 - 0.4 * u); },
            [&](double u) { return gain * AttackDecay(u * decay * 6, 0.002, decay); });
}

// A spring's "boing": a glide upwards with a wobble that dies away.
Buffer Boing(double length, double fromHz, double toHz, double wobble, double seed)
{
    Buffer b = Silence(length);
    Osc osc;
    Rng rng(static_cast<uint64_t>(seed));
    const double wobbleRate = 26 + rng.Range(-2, 2);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double glide = 1.0 - std::exp(-t / (length * 0.25));
        const double f = (fromHz + (toHz - fromHz) * glide) *
                         (1.0 + wobble * std::sin(TwoPi * wobbleRate * t) * std::exp(-t / (length * 0.4)));
        const double p = TwoPi * osc.phase;
        const double tone = std::sin(p) + 0.35 * std::sin(2 * p) + 0.12 * std::sin(3 * p);
        b[i] = static_cast<float>(tone * AttackDecay(t, 0.004, length * 0.22));
        osc.Advance(f);
    }
    return b;
}

// A burst of filtered noise: `centre` Hz band, quick attack, decay in seconds.
Buffer NoiseBurst(Rng& rng, double length, double centre, double q, double attack, double decay)
{
    Buffer b = Silence(length);
    Biquad bp;
    bp.SetBandPass(centre, q);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        b[i] = static_cast<float>(bp.Process(static_cast<float>(rng.Noise())) * AttackDecay(t, attack, decay));
    }
    FadeEdges(b, 0.0005, length * 0.3); // the noise never stops on a step
    return b;
}

// One lip smack: a short noisy pop with a little wet resonance that rises in pitch.
void AddPop(Buffer& b, Rng& rng, double at, double centre, double resonance, double gain)
{
    MixInto(b, NoiseBurst(rng, 0.04, centre, 1.8, 0.0008, 0.006), at, gain);
    AddTone(b, at, 0.05, [&](double u) { return resonance * (1.0 + 0.6 * u); },
            [&](double u) { return 0.6 * gain * AttackDecay(u * 0.05, 0.001, 0.009); }, 0.3);
}

// A throat source for the burps: a rough buzz at f0(u) with a slow flutter, through mouth
// resonances that move with the vowel.
struct Formants { double f1, f2, f3; };

Buffer Belch(double length, uint64_t seed, double (*pitch)(double), Formants from, Formants to)
{
    Rng rng(seed);
    Buffer b = Silence(length);
    Biquad r1, r2, r3, body;
    body.SetLowPass(3500, 0.7);
    double phase = 0, flutter = 0;
    int pulseIndex = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double u = t / length;
        if (i % 64 == 0) {
            const Formants f{from.f1 + (to.f1 - from.f1) * u, from.f2 + (to.f2 - from.f2) * u,
                             from.f3 + (to.f3 - from.f3) * u};
            r1.SetBandPass(f.f1, 5);
            r2.SetBandPass(f.f2, 7);
            r3.SetBandPass(f.f3, 9);
        }
        // Jittered pitch and every other pulse weaker: the gravelly "fry" of a burp.
        flutter += 0.02 * (rng.Noise() - flutter);
        const double f0 = pitch(u) * (1.0 + 0.6 * flutter);
        const double prev = phase;
        phase += f0 / Rate;
        double src = 0;
        if (std::floor(phase) != std::floor(prev)) {
            ++pulseIndex;
            src = (pulseIndex % 2 ? 1.0 : 0.55) * (0.8 + 0.4 * rng.Uniform());
        }
        src += 0.03 * rng.Noise();
        const double v = 1.0 * r1.Process(static_cast<float>(src)) + 0.6 * r2.Process(static_cast<float>(src)) +
                         0.25 * r3.Process(static_cast<float>(src));
        const double env = Window(t, length, 0.035, length * 0.35) * (0.85 + 0.15 * std::sin(TwoPi * 7 * t));
        b[i] = body.Process(static_cast<float>(v * env));
    }
    return b;
}

// Rounds off the pulses' sharp peaks: a fuller, grittier burp at the same peak level.
Buffer Saturate(Buffer b, double drive)
{
    const double peak = Peak(b);
    if (peak <= 0) return b;
    // The low-pass takes off the fizz the rounding adds above the voice.
    Biquad lp;
    lp.SetLowPass(6000, 0.7);
    for (float& s : b) s = lp.Process(static_cast<float>(std::tanh(drive * s / peak) / std::tanh(drive)));
    return b;
}

} // namespace

Buffer MakeHopBig()
{
    Buffer b = Boing(0.24, 170, 640, 0.10, 11);
    AddThud(b, 95, 0.025, 0.3);
    Rng rng(12);
    MixInto(b, NoiseBurst(rng, 0.03, 900, 1.2, 0.001, 0.006), 0.0, 0.25);
    return b;
}

Buffer MakeHop()
{
    Buffer b = Boing(0.13, 260, 560, 0.05, 21);
    AddThud(b, 120, 0.018, 0.35);
    return b;
}

Buffer MakeSplash()
{
    Rng rng(31);
    const double length = 0.62;
    Buffer b = Silence(length);
    // The slap on the surface: bright noise whose band slides down as the spray falls.
    Biquad bp, lp;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        if (i % 32 == 0) {
            bp.SetBandPass(700 + 2600 * std::exp(-t / 0.06), 0.9);
            lp.SetLowPass(700 + 5000 * std::exp(-t / 0.12), 0.7);
        }
        const double n = rng.Noise();
        b[i] = static_cast<float>(1.2 * bp.Process(static_cast<float>(n)) * AttackDecay(t, 0.003, 0.07) +
                                  0.5 * lp.Process(static_cast<float>(n)) * AttackDecay(t, 0.01, 0.16));
    }
    // The watery tail: bubbles that ring and rise in pitch as they burst.
    for (int k = 0; k < 22; ++k) {
        const double at = 0.03 + 0.45 * std::pow(rng.Uniform(), 1.6);
        const double f0 = rng.Range(500, 1700);
        const double dur = rng.Range(0.025, 0.06);
        const double gain = 0.35 * (1.0 - at / 0.55) * rng.Range(0.5, 1.0);
        AddTone(b, at, dur, [&](double u) { return f0 * (1.0 + 0.9 * u); },
                [&](double u) { return gain * AttackDecay(u * dur, 0.002, dur * 0.35); });
    }
    // A deeper "plunk" of the body going under.
    AddTone(b, 0.01, 0.18, [](double u) { return 180 + 140 * u; },
            [](double u) { return 0.45 * AttackDecay(u * 0.18, 0.004, 0.05); });
    b.resize(static_cast<size_t>(Samples(length)));
    return b;
}

Buffer MakeSmack1()
{
    Rng rng(41);
    Buffer b = Silence(0.14);
    AddPop(b, rng, 0.01, 2200, 900, 1.0);
    // The sticky release of wet lips after the pop.
    MixInto(b, NoiseBurst(rng, 0.08, 3800, 3.0, 0.01, 0.02), 0.03, 0.25);
    return Saturate(b, 2.0);
}

Buffer MakeSmack2()
{
    Rng rng(42);
    Buffer b = Silence(0.18);
    AddPop(b, rng, 0.01, 1700, 700, 1.0);
    AddPop(b, rng, 0.085, 2500, 1100, 0.7);
    return Saturate(b, 2.0);
}

Buffer MakeSmack3()
{
    Rng rng(43);
    Buffer b = Silence(0.22);
    AddPop(b, rng, 0.01, 2800, 1200, 0.8);
    AddPop(b, rng, 0.06, 2000, 850, 1.0);
    AddPop(b, rng, 0.12, 3000, 1300, 0.55);
    return Saturate(b, 2.0);
}

Buffer MakeGulp()
{
    Rng rng(51);
    const double length = 0.32;
    Buffer b = Silence(length);
    // The throat closing...
    MixInto(b, NoiseBurst(rng, 0.05, 500, 2.5, 0.002, 0.01), 0.005, 0.6);
    // ...and the swallowed lump: two bubbly "ulp"s, the second smaller and lower.
    AddTone(b, 0.02, 0.13, [](double u) { return 170 + 300 * u * u; },
            [](double u) { return AttackDecay(u * 0.13, 0.008, 0.05); }, 0.4, 0.15);
    AddTone(b, 0.15, 0.12, [](double u) { return 140 + 200 * u * u; },
            [](double u) { return 0.6 * AttackDecay(u * 0.12, 0.008, 0.04); }, 0.4, 0.15);
    AddThud(b, 80, 0.03, 0.4);
    b.resize(static_cast<size_t>(Samples(length)));
    return b;
}

Buffer MakeBurp1()
{
    return Saturate(Belch(0.55, 61, [](double u) { return 92.0 - 22.0 * u; }, {620, 980, 2500}, {520, 900, 2400}), 2.5);
}

Buffer MakeBurp2()
{
    // A long, comic one: the pitch climbs and sags as the vowel opens from "o" to "a".
    return Saturate(Belch(0.82, 62, [](double u) { return 70.0 + 45.0 * std::sin(Pi * u) - 15.0 * u; },
                          {430, 780, 2300}, {720, 1150, 2600}),
                    2.5);
}

} // namespace assetgen::snd
