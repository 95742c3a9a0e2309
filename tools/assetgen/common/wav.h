// Writing WAV files: mono 16-bit PCM, the only format the game's sound effects use.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

// Writes `samples` (nominally -1..1; anything beyond is clamped) as a mono 16-bit PCM WAV
// at `rate` Hz. Returns false, with the reason in `error`, when the file cannot be written.
bool WriteWavMono16(const std::string& path, const std::vector<float>& samples, int rate,
                    std::string& error);

// The 16-bit value a sample becomes: rounded to nearest and clamped to -32767..32767.
short ToPcm16(float sample);

} // namespace assetgen
