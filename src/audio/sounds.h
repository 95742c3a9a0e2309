// Sound effects by id (0..33), the 3-D listener and the volumes.
// Until InitSound has succeeded every operation here is a silent no-op, so the pond and the
// menus run unchanged in tests without a sound device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TSoundEntry {
    int32_t Sample = 0;   // our buffer handle; never 0 after a successful start-up
    int32_t Channel = 0;  // the voice started last for this sample
    bool Active = false;  // a looped sample is playing on Channel
    bool Looped = false;
    float Position[3] = {0, 0, 0}; // of the last play request
    int32_t Rate = 0;              // the sample's own rate in Hz: a frequency maps to pitch Hz / Rate
    float MinDistance = 100, MaxDistance = 3000;
    bool Is3D = true;              // loaded for 3-D playback: positions apply
};

extern std::vector<TSoundEntry> Sounds;

// Sound ids used by the callers.
enum : int {
    SndHopBig = 0, SndHop = 1, SndSplash = 2, SndSmack1 = 3, SndGulp = 6, SndBurp1 = 7,
    SndBird1 = 9, SndCricket1 = 21, SndWind = 23, SndCrow1 = 24, SndFrogs1 = 27, SndFlies1 = 31,
    SndRain = 33
};

// Starts the sound system, loads the 34 samples (the splash advancing per sample), creates
// OggPlayer and applies the volumes. On failure it has shown its message box and returns
// false: the caller ends the program.
bool InitSound();
bool LoadSample(const std::string& name, int id, bool looped, bool hardware3D, double minDistance, double maxDistance);
void PlaySample(int id, bool positioned, int frequency, double x, double y, double z);
void StopSample(int id);
void ApplyVolumes();
void ResetListener();
void SetListener(double x, double y);
// Closes the device at program end (stops and frees OggPlayer first).
void ShutdownSound();

// The master gain of every effect voice on the 0..255 scale (255 = as recorded); the music
// has its own (TOggPlayer::SetVolume). ApplyVolumes sets it from the settings.
void SetEffectVolume(int volume);
// The voice (0..31) that a channel handle still holds, or -1 when the handle is 0 or stale
// (its voice has been reused since).
int VoiceOfChannel(int32_t channel);

// Every PlaySample and StopSample call is also reported here when set, so tests can see which
// sound the game asked for (StopSample reports frequency -1).
using TSampleObserver = std::function<void(int id, bool positioned, int frequency, double x, double y, double z)>;
void SetSampleObserver(TSampleObserver observer);

// The path to open for a sound or music file named with backslashes ("Data\hop.wav",
// "data\muzyka1.ogg"): slashes, and the data folder as "data" ("data/hop.wav"), relative to
// the current folder.
std::string LocalDataPath(const std::string& name);
