// The display modes that the system offers for its primary display, for Konfig's mode list.
#pragma once

#include <cstdint>
#include <vector>

struct TDisplayMode {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t Frequency = 0; // Hz; 0 when the display does not say
};

inline bool operator==(const TDisplayMode& a, const TDisplayMode& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.BitsPerPixel == b.BitsPerPixel &&
           a.Frequency == b.Frequency;
}

// Every mode of display 0 in the system's own order, all depths, duplicates kept. SDL's video
// must be running. A 32-bit pixel with 24 significant bits counts as 32 bits per pixel, as the
// game counts it when it changes the mode.
std::vector<TDisplayMode> PrimaryDisplayModes();
