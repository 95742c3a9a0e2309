// The pond around the frogs: birds, crickets, wind, crows, other frogs, flies and rain.
#include <cmath>

#include "sounds/sounds.h"

namespace assetgen::snd {

namespace {

// A whistled note gliding from f0 to f1 (a bird's basic gesture); `curve` bends the glide.
void Chirp(Buffer& b, double at, double dur, double f0, double f1, double gain, double curve = 1.0,
           double edge = 0.2)
{
    AddTone(b, at, dur, [=](double u) { return f0 + (f1 - f0) * std::pow(u, curve); },
            [=](double u) { return gain * Bump(u, edge); }, 0.06, 0.02);
}

// A held whistle with a gentle vibrato.
void Whistle(Buffer& b, double at, double dur, double f0, double f1, double gain, double vibrato)
{
    AddTone(b, at, dur,
            [=](double u) { return (f0 + (f1 - f0) * u) * (1.0 + vibrato * std::sin(TwoPi * 7.0 * u * dur)); },
            [=](double u) { return gain * Bump(u, 0.15); }, 0.05);
}

// A soft hoot (cuckoo, dove): low, round, a breath of noise at the onset.
void Hoot(Buffer& b, Rng& rng, double at, double dur, double f0, double f1, double gain)
{
    AddTone(b, at, dur, [=](double u) { return f0 + (f1 - f0) * u; },
            [=](double u) { return gain * AttackDecay(u * dur, 0.03, dur * 0.9) * Bump(u, 0.08); }, 0.12, 0.03);
    Biquad bp;
    bp.SetBandPass(f0 * 2, 3);
    Buffer breath = Silence(dur * 0.5);
    for (size_t i = 0; i < breath.size(); ++i)
        breath[i] = static_cast<float>(bp.Process(static_cast<float>(rng.Noise())) * 0.12 * gain *
                                       Bump(static_cast<double>(i) / breath.size(), 0.3));
    MixInto(b, breath, at);
}

Buffer Bird1()
{
    // A cascading trill: quick notes falling from high to low.
    Buffer b = Silence(1.15);
    for (int k = 0; k < 15; ++k) {
        const double f = 5400 - 170.0 * k;
        Chirp(b, 0.05 + 0.06 * k, 0.038, f * 1.12, f * 0.88, 1.0 - 0.03 * k);
    }
    return b;
}

Buffer Bird2()
{
    // A cuckoo: "cu-ckoo", twice.
    Rng rng(902);
    Buffer b = Silence(2.0);
    for (int k = 0; k < 2; ++k) {
        const double at = 0.05 + 0.95 * k;
        Hoot(b, rng, at, 0.17, 690, 670, 1.0);
        Hoot(b, rng, at + 0.27, 0.32, 560, 540, 0.9);
    }
    return b;
}

Buffer Bird3()
{
    // A fluting phrase of slurred notes, oriole-like.
    Buffer b = Silence(1.3);
    const double notes[][2] = {{1800, 2400}, {2400, 2050}, {2050, 2750}, {2750, 2250}, {2250, 1900}};
    for (int k = 0; k < 5; ++k) Whistle(b, 0.05 + 0.2 * k, 0.22, notes[k][0], notes[k][1], 1.0, 0.01);
    return b;
}

Buffer Bird4()
{
    // A warble: a fast frequency wobble in three bursts.
    Buffer b = Silence(1.5);
    for (int k = 0; k < 3; ++k) {
        const double rate = 28 + 5 * k, centre = 3200 + 250 * k;
        AddTone(b, 0.05 + 0.48 * k, 0.36, [=](double u) { return centre + 550 * std::sin(TwoPi * rate * u * 0.36); },
                [](double u) { return Bump(u, 0.15); }, 0.05);
    }
    return b;
}

Buffer Bird5()
{
    // "Fee-bee", "fee-bee": two pure whistles a step apart.
    Buffer b = Silence(2.05);
    for (int k = 0; k < 2; ++k) {
        const double at = 0.05 + 1.0 * k;
        Whistle(b, at, 0.36, 4050, 3950, 1.0, 0.0);
        Whistle(b, at + 0.44, 0.42, 3450, 3380, 0.85, 0.0);
    }
    return b;
}

Buffer Bird6()
{
    // A sparrow: three upward chirps, then a buzzy trill.
    Buffer b = Silence(1.25);
    for (int k = 0; k < 3; ++k) Chirp(b, 0.05 + 0.11 * k, 0.06, 2500, 4600, 1.0, 0.7);
    AddTone(b, 0.45, 0.7, [](double u) { return 3600 - 300 * u; },
            [](double u) { return 0.8 * Bump(u, 0.1) * (0.55 + 0.45 * std::sin(TwoPi * 38 * u * 0.7)); }, 0.1, 0.05);
    return b;
}

Buffer Bird7()
{
    // A blackbird-like melody: unhurried notes with slides between them.
    Buffer b = Silence(2.3);
    const double phrase[][3] = {{0.05, 0.25, 1760}, {0.33, 0.18, 2200}, {0.55, 0.16, 1980}, {0.75, 0.3, 2640},
                                {1.12, 0.15, 2350}, {1.32, 0.2, 1980}, {1.6, 0.5, 2960}};
    for (const auto& n : phrase) Whistle(b, n[0], n[1], n[2] * 0.96, n[2], 1.0, 0.012);
    return b;
}

Buffer Bird8()
{
    // "Tea-cher, tea-cher...": a high note and a low note, four times.
    Buffer b = Silence(1.4);
    for (int k = 0; k < 4; ++k) {
        const double at = 0.05 + 0.32 * k;
        Chirp(b, at, 0.09, 5200, 4900, 1.0);
        Chirp(b, at + 0.13, 0.11, 3900, 3600, 0.9);
    }
    return b;
}

Buffer Bird9()
{
    // A wren's trill: faster and faster chirps switching between two pitches, then a flourish.
    Buffer b = Silence(1.9);
    double at = 0.05, gap = 0.065;
    for (int k = 0; k < 24; ++k) {
        const double f = k % 2 ? 4500 : 6000;
        Chirp(b, at, 0.028, f * 1.05, f * 0.95, 0.9);
        at += gap;
        gap = std::max(0.032, gap * 0.95);
    }
    Chirp(b, at + 0.05, 0.2, 3000, 6200, 1.0, 0.6, 0.1);
    return b;
}

Buffer Bird10()
{
    // A dove: "coo-COO-coo, coo".
    Rng rng(910);
    Buffer b = Silence(2.4);
    Hoot(b, rng, 0.05, 0.35, 470, 500, 0.8);
    Hoot(b, rng, 0.5, 0.55, 540, 480, 1.0);
    Hoot(b, rng, 1.15, 0.3, 480, 460, 0.75);
    Hoot(b, rng, 1.65, 0.6, 470, 440, 0.8);
    return b;
}

Buffer Bird11()
{
    // Twittering: a scatter of quick chirps up and down.
    Rng rng(911);
    Buffer b = Silence(1.7);
    for (int k = 0; k < 20; ++k) {
        const double at = 0.05 + 1.5 * rng.Uniform();
        const double f0 = rng.Range(3000, 6500), f1 = f0 * rng.Range(0.7, 1.4);
        Chirp(b, at, rng.Range(0.02, 0.06), f0, f1, rng.Range(0.5, 1.0));
    }
    return b;
}

Buffer Bird12()
{
    // "Whip-poor-will", twice.
    Buffer b = Silence(1.9);
    for (int k = 0; k < 2; ++k) {
        const double at = 0.05 + 0.9 * k;
        Chirp(b, at, 0.12, 1500, 3000, 1.0, 0.5, 0.15);
        Whistle(b, at + 0.17, 0.1, 2300, 2150, 0.8, 0.0);
        Chirp(b, at + 0.33, 0.28, 1800, 3400, 1.0, 2.0, 0.12);
    }
    return b;
}

// Short bursts of a high carrier: the cricket's wing file.
void CricketPulses(Buffer& b, double at, int pulses, double period, double pulseLength, double carrier, double gain)
{
    for (int k = 0; k < pulses; ++k)
        AddTone(b, at + k * period, pulseLength, [=](double) { return carrier; },
                [=](double u) { return gain * Bump(u, 0.35); }, 0.15);
}

// A buzz through a resonant body: used for croaks and caws. f0(u) is the pulse rate.
template <class PitchFn>
Buffer Buzz(Rng& rng, double length, PitchFn pitch, double f1, double f2, double rough, double noise)
{
    Buffer b = Silence(length);
    Biquad r1, r2, lp;
    r1.SetBandPass(f1, 4);
    r2.SetBandPass(f2, 5);
    lp.SetLowPass(5000, 0.7);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double u = static_cast<double>(i) / b.size();
        phase += pitch(u) * (1.0 + rough * rng.Noise()) / Rate;
        phase -= std::floor(phase);
        const double src = (1.0 - 2.0 * phase) + noise * rng.Noise(); // sawtooth and breath
        const double v = r1.Process(static_cast<float>(src)) + 0.7 * r2.Process(static_cast<float>(src));
        b[i] = lp.Process(static_cast<float>(v));
    }
    return b;
}

void Shape(Buffer& b, double attack, double release)
{
    const double length = Seconds(static_cast<int>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<float>(b[i] * Window(Seconds(static_cast<int>(i)), length, attack, release));
}

Buffer Caw(Rng& rng, double length, double f0)
{
    // A crow's caw: harsh, nasal, the pitch rising a little then falling.
    Buffer b = Buzz(rng, length, [=](double u) { return f0 * (1.0 + 0.12 * std::sin(Pi * u) - 0.15 * u); }, 1250,
                    1900, 0.08, 0.35);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        b[i] = static_cast<float>(b[i] * (0.7 + 0.3 * std::sin(TwoPi * 60 * t)));
    }
    Shape(b, 0.02, length * 0.5);
    return b;
}

// A fly buzzing past: louder, brighter and higher as it comes near, lower as it leaves.
void AddFly(Buffer& b, Rng& rng, double length, double wingHz, double closest, double speed, double wander)
{
    Biquad lp;
    OnePole smooth(30);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double x = (t - closest) / speed;
        const double near = 1.0 / (1.0 + x * x);
        const double doppler = 1.0 + 0.07 * std::tanh(-x);
        const double drift = smooth.Process(static_cast<float>(rng.Noise())) * 4.0;
        const double f = wingHz * doppler * (1.0 + 0.03 * std::sin(TwoPi * wander * t) + 0.02 * drift);
        phase += f / Rate;
        phase -= std::floor(phase);
        // A wing beat is more a pulse than a sine: a sawtooth softened by the low-pass below.
        const double src = (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase) * 0.5 + (1.0 - 2.0 * phase) * 0.5;
        if (i % 64 == 0) lp.SetLowPass(600 + 3200 * near, 0.9);
        b[i] += static_cast<float>(lp.Process(static_cast<float>(src)) * (0.08 + near) *
                                   Window(t, length, 0.25, 0.3));
    }
}

} // namespace

Buffer MakeBird(int which)
{
    static Buffer (*const birds[])() = {Bird1, Bird2, Bird3, Bird4, Bird5, Bird6,
                                        Bird7, Bird8, Bird9, Bird10, Bird11, Bird12};
    return birds[which - 1]();
}

Buffer MakeCricket1()
{
    // Chirps of four quick pulses, a little more than twice a second.
    Rng rng(1021);
    Buffer b = Silence(2.6);
    for (int k = 0; k < 6; ++k) CricketPulses(b, 0.05 + 0.42 * k, 4, 0.03, 0.018, 4600, rng.Range(0.75, 1.0));
    return b;
}

Buffer MakeCricket2()
{
    // A long even trill, higher and faster, in two stretches.
    Rng rng(1022);
    Buffer b = Silence(3.2);
    for (int stretch = 0; stretch < 2; ++stretch) {
        const double at = 0.05 + 1.6 * stretch;
        for (int k = 0; k < 80; ++k) {
            const double u = k / 80.0;
            CricketPulses(b, at + k * 0.0165, 1, 0.0165, 0.009, 6300, Bump(u, 0.12) * rng.Range(0.8, 1.0));
        }
    }
    return b;
}

Buffer MakeWind()
{
    // Filtered noise whose band wanders while a gust swells and fades, with a faint whistle.
    Rng rng(1023);
    const double length = 5.0;
    Buffer b = Silence(length);
    Biquad band, low, whistle;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = Seconds(static_cast<int>(i));
        const double u = t / length;
        const double gust = std::pow(std::sin(Pi * u), 1.5) * (0.75 + 0.25 * std::sin(TwoPi * 0.9 * t + 1.0));
        if (i % 64 == 0) {
            band.SetBandPass(320 + 520 * gust, 1.4);
            low.SetLowPass(180 + 120 * gust, 0.7);
            whistle.SetBandPass(880 + 260 * std::sin(TwoPi * 0.3 * t), 18);
        }
        const float n = static_cast<float>(rng.Noise());
        const double v = band.Process(n) * 0.9 + low.Process(n) * 0.7 + whistle.Process(n) * 0.5 * gust;
        b[i] = static_cast<float>(v * gust);
    }
    return b;
}

Buffer MakeCrow(int caws)
{
    Rng rng(1030 + static_cast<uint64_t>(caws));
    Buffer b = Silence(0.15 + 0.5 * caws);
    for (int k = 0; k < caws; ++k) MixInto(b, Caw(rng, 0.34 - 0.02 * k, 520 - 25 * k + 15 * caws), 0.05 + 0.5 * k);
    return b;
}

Buffer MakeFrogCall(int which)
{
    Rng rng(1040 + static_cast<uint64_t>(which));
    Buffer b;
    switch (which) {
    case 1: // "rib-bit", twice
        b = Silence(0.95);
        for (int k = 0; k < 2; ++k) {
            Buffer rib = Buzz(rng, 0.09, [](double) { return 95.0; }, 700, 1500, 0.02, 0.05);
            Buffer bit = Buzz(rng, 0.13, [](double u) { return 120.0 + 30.0 * u; }, 900, 1800, 0.02, 0.05);
            Shape(rib, 0.01, 0.03);
            Shape(bit, 0.01, 0.05);
            MixInto(b, rib, 0.05 + 0.45 * k);
            MixInto(b, bit, 0.19 + 0.45 * k);
        }
        break;
    case 2: // a deep bullfrog "rumm", twice
        b = Silence(1.6);
        for (int k = 0; k < 2; ++k) {
            Buffer rumm = Buzz(rng, 0.6, [](double u) { return 88.0 - 10.0 * u; }, 260, 620, 0.03, 0.02);
            for (size_t i = 0; i < rumm.size(); ++i)
                rumm[i] *= static_cast<float>(0.65 + 0.35 * std::sin(TwoPi * 18 * Seconds(static_cast<int>(i))));
            Shape(rumm, 0.05, 0.2);
            MixInto(b, rumm, 0.05 + 0.8 * k);
        }
        break;
    case 3: // "krek-krek-krek..."
        b = Silence(1.1);
        for (int k = 0; k < 5; ++k) {
            Buffer krek = Buzz(rng, 0.07, [](double) { return 290.0; }, 1200, 2300, 0.05, 0.1);
            Shape(krek, 0.006, 0.03);
            MixInto(b, krek, 0.05 + 0.2 * k, 1.0 - 0.08 * k);
        }
        break;
    default: // a tree frog's quick high clicks
        b = Silence(0.9);
        for (int k = 0; k < 8; ++k) {
            Buffer click = Buzz(rng, 0.03, [](double) { return 420.0; }, 2200, 3300, 0.04, 0.05);
            Shape(click, 0.004, 0.015);
            MixInto(b, click, 0.05 + 0.095 * k);
        }
        break;
    }
    return b;
}

Buffer MakeFlies1()
{
    Rng rng(1051);
    const double length = 2.0;
    Buffer b = Silence(length);
    AddFly(b, rng, length, 195, 1.0, 0.28, 3.1);
    return b;
}

Buffer MakeFlies2()
{
    // Two flies, one chasing the other.
    Rng rng(1052);
    const double length = 2.8;
    Buffer b = Silence(length);
    AddFly(b, rng, length, 222, 1.1, 0.3, 4.3);
    AddFly(b, rng, length, 176, 1.65, 0.35, 2.2);
    return b;
}

Buffer MakeRain()
{
    // A steady bed of hiss plus a thousand tiny drops, made a little longer than the loop and
    // blended back over its head so the end runs on into the start.
    Rng rng(1060);
    const double loop = 5.0, overlap = 0.4;
    Buffer b = Silence(loop + overlap);
    Biquad hp, lp, body;
    hp.SetHighPass(500, 0.7);
    lp.SetLowPass(7000, 0.7);
    body.SetBandPass(1400, 0.6);
    for (float& s : b) {
        const float n = static_cast<float>(rng.Noise());
        s = lp.Process(hp.Process(n)) * 0.35f + body.Process(n) * 0.25f;
    }
    const int drops = static_cast<int>(220 * (loop + overlap));
    for (int k = 0; k < drops; ++k) {
        const double at = rng.Uniform() * (loop + overlap - 0.02);
        const double f = rng.Range(1800, 6000), dur = rng.Range(0.004, 0.012);
        const double gain = 0.5 * std::pow(rng.Uniform(), 3.0);
        AddTone(b, at, dur, [=](double u) { return f * (1.0 + 0.3 * u); },
                [=](double u) { return gain * AttackDecay(u * dur, 0.0005, dur * 0.3); });
    }
    b.resize(static_cast<size_t>(Samples(loop + overlap)));
    CrossfadeLoop(b, Samples(loop), Samples(overlap));
    return b;
}

} // namespace assetgen::snd
