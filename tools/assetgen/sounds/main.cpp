// assetgen_sounds <output folder>: writes the game's 34 sound effects and its title tune.
#include <cstdio>
#include <string>

#include "common/wav.h"
#include "sounds/sounds.h"

namespace assetgen::snd {

namespace {

// Loudest-50-ms RMS and the peak ceiling of each layer.
struct LayerMix { double loudness, ceiling; };

// Finish multiplies only the loudness by a recording's own level; the ceiling applies unscaled to
// the whole layer.
LayerMix MixOf(Layer layer)
{
    switch (layer) {
    case Layer::Frog: return {0.30, 0.89};
    case Layer::Ambience: return {0.13, 0.60};
    case Layer::Rain: return {0.055, 0.35};
    }
    // Reached only by a value outside the three cases above, so that every path returns a mix.
    return {0.1, 0.5};
}

// The table stores makers that are called with no arguments, so the variant number is fixed as a
// template argument: Bird<3> is a plain function that calls MakeBird(3).
template <int N>
Buffer Bird() { return MakeBird(N); }
template <int N>
Buffer FrogCall() { return MakeFrogCall(N); }
template <int N>
Buffer Crow() { return MakeCrow(N); }

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<Recording>& AllRecordings()
{
    // The number in each row scales its layer's loudness target: hop.wav aims at 0.6 * 0.30 =
    // 0.18, splash.wav at the full 0.30.
    static const std::vector<Recording> table = {
        {"hopgl.wav", Layer::Frog, 1.0, MakeHopBig},
        {"hop.wav", Layer::Frog, 0.6, MakeHop},
        {"splash.wav", Layer::Frog, 1.0, MakeSplash},
        {"mlask1.wav", Layer::Frog, 0.9, MakeSmack1},
        {"mlask2.wav", Layer::Frog, 0.9, MakeSmack2},
        {"mlask3.wav", Layer::Frog, 0.9, MakeSmack3},
        {"gulp1.wav", Layer::Frog, 1.0, MakeGulp},
        {"burp1.wav", Layer::Frog, 1.0, MakeBurp1},
        {"burp2.wav", Layer::Frog, 1.0, MakeBurp2},
        {"ptak1.wav", Layer::Ambience, 0.85, Bird<1>},
        {"ptak2.wav", Layer::Ambience, 1.0, Bird<2>},
        {"ptak3.wav", Layer::Ambience, 0.85, Bird<3>},
        {"ptak4.wav", Layer::Ambience, 0.8, Bird<4>},
        {"ptak5.wav", Layer::Ambience, 0.8, Bird<5>},
        {"ptak6.wav", Layer::Ambience, 0.85, Bird<6>},
        {"ptak7.wav", Layer::Ambience, 0.85, Bird<7>},
        {"ptak8.wav", Layer::Ambience, 0.8, Bird<8>},
        {"ptak9.wav", Layer::Ambience, 0.8, Bird<9>},
        {"ptak10.wav", Layer::Ambience, 1.0, Bird<10>},
        {"ptak11.wav", Layer::Ambience, 0.85, Bird<11>},
        {"ptak12.wav", Layer::Ambience, 0.85, Bird<12>},
        {"swierszcz1.wav", Layer::Ambience, 0.7, MakeCricket1},
        {"swierszcz2.wav", Layer::Ambience, 0.65, MakeCricket2},
        {"wiatr1.wav", Layer::Ambience, 1.0, MakeWind},
        {"wrona1.wav", Layer::Ambience, 1.0, Crow<1>},
        {"wrona2.wav", Layer::Ambience, 1.0, Crow<2>},
        {"wrona3.wav", Layer::Ambience, 1.0, Crow<3>},
        {"zaby1.wav", Layer::Ambience, 1.0, FrogCall<1>},
        {"zaby2.wav", Layer::Ambience, 1.0, FrogCall<2>},
        {"zaby3.wav", Layer::Ambience, 1.0, FrogCall<3>},
        {"zaby4.wav", Layer::Ambience, 0.9, FrogCall<4>},
        {"muchy1.wav", Layer::Ambience, 0.9, MakeFlies1},
        {"muchy2.wav", Layer::Ambience, 0.9, MakeFlies2},
        {"deszcz.wav", Layer::Rain, 1.0, MakeRain},
    };
    return table;
}

// Takes the buffer by value and edits that copy in place, so the caller gets the result only
// through the return value.
Buffer Finish(Buffer b, Layer layer, double level)
{
    const LayerMix mix = MixOf(layer);
    if (layer == Layer::Rain) {
        // A loop: no fades (they would pulse at every turn); start it at a zero crossing.
        Normalize(b, mix.loudness * level, mix.ceiling);
        RotateLoopToZero(b, Samples(0.01));
        return b;
    }
    // The offset goes first, so that it doesn't count towards the level measured next; the fades
    // come last, so the finished edges are the ones that reach silence.
    RemoveDc(b);
    Normalize(b, mix.loudness * level, mix.ceiling);
    FadeEdges(b, 0.002, 0.01);
    return b;
}

} // namespace assetgen::snd

int main(int argc, char** argv)
{
    using namespace assetgen;
    using namespace assetgen::snd;
    // Exit codes: 2 for wrong usage, 1 for a failed write, 0 when everything is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::string error;
    // Files are written in table order, and the first failure ends the run, leaving the earlier
    // ones in the folder.
    for (const Recording& r : AllRecordings()) {
        const Buffer b = Finish(r.make(), r.layer, r.level);
        if (!WriteWavMono16(folder + "/" + r.file, b, Rate, error)) {
            std::fprintf(stderr, "assetgen_sounds: %s\n", error.c_str());
            return 1;
        }
    }
    // The tune skips Finish: ComposeTitleTune has already scaled its peak to 0.8 and turned the
    // loop to a quiet point, and edge fades would be heard at each turn. Its samples are
    // interleaved, left then right.
    const std::vector<float> tune = ComposeTitleTune();
    if (!WriteOggVorbis(folder + "/muzyka1.ogg", tune, TuneChannels, 0.4f, error)) {
        std::fprintf(stderr, "assetgen_sounds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
