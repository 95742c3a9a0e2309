// The recording of a network game whose two sides went apart: its confirmed ticks so far,
// written into the settings folder as "apart-<date>-<time>.qbr" for whoever looks into it.
#pragma once

#include <string>

struct TReplay;

// Writes the recording; its path, or empty (and the reason told) when it cannot be written.
std::string WriteApartRecording(const TReplay& replay);
