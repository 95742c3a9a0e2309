// The recording of a network game whose two sides went apart: its confirmed ticks so far,
// written into the settings folder as "apart-<date>-<time>.qbr" for whoever looks into it. The
// other side can make that happen at will, so only the last MaxApartRecordings are kept.
#pragma once

#include <string>

struct TReplay;

constexpr int MaxApartRecordings = 10;

// Writes the recording, then deletes the oldest files of that name's pattern beyond the last
// MaxApartRecordings (nothing else in the folder); its path, or empty (and the reason told)
// when it cannot be written.
std::string WriteApartRecording(const TReplay& replay);
