/*
 * Runs the pond's day and its background sounds. Season and Overcast choose fifteen colour keys in
 * SetupSeason, and UpdateColors blends the two keys around Time into Zenith, Horizon and Tint.
 * Tick moves Time on until the night at the end of the day. BuildAmbience lists the season's
 * sounds with the phases they belong to, and PlayAmbience picks from that list at random, staying
 * silent while it is empty.
 */
#include "flow/sky.h"

#include <algorithm>

#include "audio/sounds.h"
#include "flow/tick.h"
#include "graphics/screen.h"
#include "world/helpers.h"

// May be null: SaveWorld and LoadWorld check it before copying the sky.
TNiebo* Niebo = nullptr;

namespace {

// Greyness is the share of the tint that follows brightness instead of hue: 100 gives a neutral
// tint, 30 keeps 70 percent of the sky's colour.
struct TKeyRow {
    float Zenith[3];
    float Horizon[3];
    double Greyness;
};

// The day of a clear sky: night, dawn, a blue noon, a coloured sunset, night again.
const TKeyRow ClearKeys[15] = {
    {{0, 0, 0}, {0, 0, 0}, 100},
    {{0, 0, 0}, {0, 0, 0}, 100},
    {{0.02f, 0.05f, 0.4f}, {0, 0, 0}, 50},
    {{0.05f, 0.2f, 0.9f}, {0, 0.1f, 0.5f}, 100},
    {{0.3f, 0.5f, 1.0f}, {0.2f, 0.3f, 0.8f}, 100},
    {{0.4f, 0.7f, 1.0f}, {0.2f, 0.5f, 0.9f}, 100},
    {{0.5f, 0.8f, 1.0f}, {0.6f, 0.7f, 1.0f}, 100},
    {{0.3f, 0.4f, 0.6f}, {0.6f, 0.8f, 1.0f}, 90},
    {{0.2f, 0.4f, 0.7f}, {0.3f, 0.7f, 1.0f}, 70},
    {{0.1f, 0.3f, 0.6f}, {1.0f, 0.8f, 0.1f}, 40},
    {{0.0f, 0.2f, 0.6f}, {1.0f, 0.4f, 0.1f}, 30},
    {{0.0f, 0.2f, 0.5f}, {0.8f, 0.2f, 0.0f}, 50},
    {{0.0f, 0.1f, 0.2f}, {0.0f, 0.2f, 0.3f}, 100},
    {{0.0f, 0.0f, 0.08f}, {0.0f, 0.0f, 0.12f}, 100},
    {{0, 0, 0}, {0, 0, 0}, 100},
};

struct TByteRow {
    uint8_t Zenith[3];
    uint8_t Horizon[3];
};

// Keys 2..13 of the grey sky as bytes; keys 0, 1 and 14 are black as in the clear sky.
const TByteRow OvercastBytes[12] = {
    {{20, 26, 44}, {0, 0, 0}},
    {{86, 99, 114}, {43, 47, 47}},
    {{119, 125, 125}, {75, 82, 90}},
    {{109, 115, 120}, {61, 65, 65}},
    {{157, 162, 168}, {77, 77, 77}},
    {{147, 147, 147}, {60, 62, 62}},
    {{152, 163, 169}, {84, 95, 103}},
    {{118, 108, 99}, {54, 51, 48}},
    {{102, 94, 77}, {49, 45, 45}},
    {{101, 80, 97}, {38, 34, 34}},
    {{58, 50, 35}, {22, 20, 20}},
    {{43, 36, 40}, {13, 13, 13}},
};

TColor4 Rgb(const float c[3]) { return TColor4{c[0], c[1], c[2], 1}; }

// The bytes are divided by 256, not 255: the grey sky never reaches full white.
TColor4 FromBytes(const uint8_t c[3]) { return TColor4{c[0] / 256.0f, c[1] / 256.0f, c[2] / 256.0f, 1}; }

// Lies beyond any phase Tick can reach: Time stops at 5599 with phases of 400, which is phase 13.
constexpr int AnyTime = 999;

} // namespace

TNiebo::TNiebo()
{
    Season = 0;
    Background = 0;
    Weather = 0;
    Overcast = false;
    Time = 0;
    PhaseLength = 400;
    AmbienceCooldown = 0;
    // Comes last, as it reads Season and Overcast and divides by PhaseLength.
    SetupSeason();
}

void TNiebo::LoadClearSky()
{
    for (int k = 0; k < 15; ++k) {
        SkyKeys[k].Zenith = Rgb(ClearKeys[k].Zenith);
        SkyKeys[k].Horizon = Rgb(ClearKeys[k].Horizon);
        SkyKeys[k].Greyness = ClearKeys[k].Greyness;
    }
}

void TNiebo::LoadOvercastSky()
{
    LoadClearSky(); // black night keys and the shared Greyness column
    for (int k = 2; k <= 13; ++k) {
        SkyKeys[k].Zenith = FromBytes(OvercastBytes[k - 2].Zenith);
        SkyKeys[k].Horizon = FromBytes(OvercastBytes[k - 2].Horizon);
    }
}

// Has to run again after Season or Overcast changes, since the keys and pad colours are only
// chosen here.
void TNiebo::SetupSeason()
{
    DayStart = 3;
    DayEnd = 10;
    if (Overcast)
        LoadOvercastSky();
    else
        LoadClearSky();

    auto setPads = [this](double rr, double rb, double gr, double gb, double br, double bb) {
        PadColorRange[0] = rr; PadColorBase[0] = rb;
        PadColorRange[1] = gr; PadColorBase[1] = gb;
        PadColorRange[2] = br; PadColorBase[2] = bb;
    };
    switch (Season) {
    case 0:
    case 3:
        setPads(0.3, 0.0, 0.3, 0.3, 0.05, 0.0);
        break;
    case 1:
        setPads(0.4, 0.4, 0.3, 0.3, 0.0, 0.0);
        break;
    case 2: {
        // One grey for every pad of a winter level.
        double v = 0.94 - RandomFloat() * 0.4;
        setPads(0, v, 0, v, 0, v);
        break;
    }
    // Any other season keeps the pad colours set before.
    default:
        break;
    }
    UpdateColors();
}

void TNiebo::UpdateColors()
{
    // At Time 1000 with phases of 400, k0 is 2, k1 is 3 and r is 200, halfway: a clear zenith's
    // blue is 0.65, between 0.4 and 0.9. The limit of 14 keeps both indexes inside the table.
    int k0 = std::min(Time / PhaseLength, 14);
    int k1 = std::min(k0 + 1, 14);
    int r = Time % PhaseLength;
    const TSkyKey& a = SkyKeys[k0];
    const TSkyKey& b = SkyKeys[k1];
    auto lerp = [&](float x, float y) { return static_cast<float>(x + r * (y - x) / PhaseLength); };

    Zenith = TColor4{lerp(a.Zenith.R, b.Zenith.R), lerp(a.Zenith.G, b.Zenith.G), lerp(a.Zenith.B, b.Zenith.B), 1};
    Horizon = TColor4{lerp(a.Horizon.R, b.Horizon.R), lerp(a.Horizon.G, b.Horizon.G), lerp(a.Horizon.B, b.Horizon.B), 1};

    // Weighted brightness, averaged over zenith and horizon.
    double lum = ((Zenith.R + Horizon.R) * 0.3 + (Zenith.G + Horizon.G) * 0.59 + (Zenith.B + Horizon.B) * 0.11) / 2;
    double d = (a.Greyness + r * (b.Greyness - a.Greyness) / PhaseLength) / 100;
    auto tint = [&](float z, float h) {
        // The added 0.15 keeps a black sky from giving a black tint; the clamp below stops bright
        // skies at 1.
        double v = (z + h) / 2.0 * (1 - d) + lum * d + 0.15;
        return static_cast<float>(std::clamp(v, 0.0, 1.0));
    };
    Tint = TColor4{tint(Zenith.R, Horizon.R), tint(Zenith.G, Horizon.G), tint(Zenith.B, Horizon.B), 1};
}

void TNiebo::Tick()
{
    // Time halts one step before key 14, so the night lasts until ResetTime or SetMidday.
    if (Time < 14 * PhaseLength - 1)
        ++Time;
    UpdateColors();
}

// The colours keep their values until UpdateColors next runs, for instance in Tick.
void TNiebo::ResetTime() { Time = 0; }

void TNiebo::SetMidday()
{
    // With phases of 400 this is 2799, the last step of phase 6.
    Time = (14 * PhaseLength - 1) / 2;
    UpdateColors();
}

// True only at the end of the day; the dark phases at its start do not count.
bool TNiebo::IsNight() const { return Time >= 14 * PhaseLength - 1; }

void TNiebo::BuildAmbience()
{
    // The list must start empty, because a sound listed twice would be picked twice as often.
    Ambience.clear();
    auto add = [this](int sound, int first, int last) { Ambience.push_back(TAmbientSound{sound, first, last}); };
    if (Season == 2) {
        add(SndWind, 0, AnyTime);
        add(-1, 0, AnyTime); // a silent entry: some tries bring only quiet
        add(SndFlies1, 0, AnyTime);
        add(SndFlies1 + 1, 0, AnyTime);
        for (int s = SndCrow1; s < SndCrow1 + 3; ++s)
            add(s, 3, 9);
        return;
    }
    if (Season == 1)
        add(SndWind, 0, AnyTime);
    add(SndFlies1, 0, AnyTime);
    add(SndFlies1 + 1, 0, AnyTime);
    for (int s = SndFrogs1; s < SndFrogs1 + 4; ++s)
        add(s, 0, AnyTime);
    for (int s = SndBird1; s < SndBird1 + 12; ++s)
        add(s, DayStart, DayEnd - 1);
    // Phase limits are inclusive, so with a day from 3 to 10 birds sing in phases 3 to 9 and
    // crickets in 0 to 3 and from 10 on. Phase 3 has both.
    for (int s = SndCricket1; s < SndCricket1 + 2; ++s) {
        add(s, 0, DayStart);
        add(s, DayEnd, AnyTime);
    }
}

void TNiebo::PlayAmbience()
{
    if (Ambience.empty())
        return;
    if (AmbienceCooldown > 0)
        --AmbienceCooldown;
    // After a pick sets 70, the next 20 calls stay quiet (69 down to 50). From 49 to 1 a call
    // passes with a chance of 1 in 35, and at 0 every call tries.
    if (AmbienceCooldown >= 50)
        return;
    if (AmbienceCooldown > 0 && RandomInt(35) != 0)
        return;
    const TAmbientSound& entry = Ambience[RandomInt(static_cast<int>(Ambience.size()))];
    int phase = Time / PhaseLength;
    // A pick outside its phases leaves the cooldown alone, so another try can follow soon.
    if (phase < entry.FirstPhase || phase > entry.LastPhase)
        return;
    if (entry.Sound >= 0) {
        int frequency = 40100 + RandomInt(8000);
        double x = RandomFloat() * ScreenWidth;
        double y = RandomFloat() * 480;
        TickEffects().Sound(entry.Sound, false, frequency, x, y, 0);
    }
    // A silent entry sets the pause too, which is how it brings quiet.
    AmbienceCooldown = 70;
}
