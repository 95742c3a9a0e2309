// The sky: season, weather, time of day, its colours, the seasonal pad colours and the
// ambient sounds.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/color.h"

struct TSkyKey {
    TColor4 Zenith;
    TColor4 Horizon;
    double Greyness = 0; // percent
};

struct TAmbientSound {
    int32_t Sound = -1; // sound id, or -1 for a silent entry
    int32_t FirstPhase = 0;
    int32_t LastPhase = 0;
};

class TNiebo {
public:
    TNiebo();

    void SetupSeason();
    void LoadClearSky();
    void LoadOvercastSky();
    void UpdateColors();
    void Tick();
    void ResetTime();
    void SetMidday();
    bool IsNight() const;
    void BuildAmbience();
    void PlayAmbience();

    TColor4 Zenith{0, 0, 0, 1};
    TColor4 Horizon{0, 0, 0, 1};
    TColor4 Tint{0.15f, 0.15f, 0.15f, 1};
    // R range, R base, G range, G base, B range, B base
    double PadColorRange[3] = {0, 0, 0};
    double PadColorBase[3] = {0, 0, 0};
    TSkyKey SkyKeys[15];
    uint8_t Season = 0;   // 0 summer, 1 autumn, 2 winter, 3 spring
    int32_t Background = 7;
    uint8_t Weather = 0;  // 0 fair, 1 rain, 2 snow
    bool Overcast = false;
    int32_t Time = 0;
    int32_t PhaseLength = 400;
    int32_t DayStart = 3;
    int32_t DayEnd = 10;
    std::vector<TAmbientSound> Ambience;
    int32_t AmbienceCooldown = 0;
};

extern TNiebo* Niebo;
