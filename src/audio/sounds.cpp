#include "audio/sounds.h"

#include "audio/oggplayer.h"
#include "config/config.h"
#include "platform/msgbox.h"
#include "platform/progress.h"
#include "platform/sound_device.h"
#include "platform/wav_loader.h"

#include <algorithm>
#include <cstdio>
#include <utility>

std::vector<TSoundEntry> Sounds;

namespace {
struct TSoundFile {
    const char* name;
    bool looped;
};

const TSoundFile SoundFiles[] = {
    {"hopgl.wav", false},      {"hop.wav", false},        {"splash.wav", false},     {"mlask1.wav", false},
    {"mlask2.wav", false},     {"mlask3.wav", false},     {"gulp1.wav", false},      {"burp1.wav", false},
    {"burp2.wav", false},      {"ptak1.wav", false},      {"ptak2.wav", false},      {"ptak3.wav", false},
    {"ptak4.wav", false},      {"ptak5.wav", false},      {"ptak6.wav", false},      {"ptak7.wav", false},
    {"ptak8.wav", false},      {"ptak9.wav", false},      {"ptak10.wav", false},     {"ptak11.wav", false},
    {"ptak12.wav", false},     {"swierszcz1.wav", false}, {"swierszcz2.wav", false}, {"wiatr1.wav", false},
    {"wrona1.wav", false},     {"wrona2.wav", false},     {"wrona3.wav", false},     {"zaby1.wav", false},
    {"zaby2.wav", false},      {"zaby3.wav", false},      {"zaby4.wav", false},      {"muchy1.wav", false},
    {"muchy2.wav", false},     {"deszcz.wav", true},
};

// Who holds each effect voice. A channel handle is (serial << 5) | voice, so a handle kept
// by an entry after its voice went to another sound no longer matches and stops nothing.
struct TVoiceSlot {
    int32_t channel = 0;
    uint64_t started = 0; // play order, for taking the oldest one-shot when all are busy
    bool loop = false;    // held by an active loop: never taken
};

static_assert(SoundVoiceCount == 32, "channel handles keep the voice in their low five bits");

TVoiceSlot Slots[SoundVoiceCount];
uint64_t PlayCounter = 0;
int32_t ChannelSerial = 0;
// The effects sit 4 dB below their files: six frogs splashing in the rain then peak a good
// decibel below full scale without any limiter's help. The volume scales on top of it.
constexpr float EffectHeadroom = 0.63f;
float EffectGain = 250.0f / 255.0f * EffectHeadroom;
TSampleObserver Observer;

int TakeVoice()
{
    int oldest = -1;
    for (int v = 0; v < SoundVoiceCount; ++v) {
        if (Slots[v].loop)
            continue;
        if (!SoundVoiceBusy(v))
            return v;
        if (oldest < 0 || Slots[v].started < Slots[oldest].started)
            oldest = v;
    }
    return oldest >= 0 ? oldest : 0;
}

int32_t NewChannel(int voice)
{
    if (++ChannelSerial >= (1 << 26))
        ChannelSerial = 1;
    Slots[voice].channel = (ChannelSerial << 5) | voice;
    Slots[voice].started = ++PlayCounter;
    return Slots[voice].channel;
}

// The listener faces the screen: forward (0, 0, -1), up (0, -1, 0) in the game's left-handed
// space (x right, y up the screen), where that puts +x on the listener's right. OpenAL is
// right-handed; mirroring z keeps every left and right as they were, so a frog left of the
// centre is heard on the left. Every sound has z = 0, so only the orientation changes.
void PlaceListener(float x, float y)
{
    const float position[3] = {x, y, -0.0f};
    const float forward[3] = {0, 0, 1};
    const float up[3] = {0, -1, 0};
    SoundSetListener(position, forward, up);
}

bool ValidId(int id)
{
    return SoundDeviceIsOpen() && id >= 0 && id < static_cast<int>(Sounds.size()) && Sounds[id].Sample != 0;
}
} // namespace

bool InitSound()
{
    if (SoundDeviceIsOpen())
        ShutdownSound();
    // Opens the system's default audio device; failing that, says why on the terminal and in a
    // message box, and starts no sound at all.
    std::string error;
    if (!SoundOpenDevice(error)) {
        // The same words on the terminal, with the way round it, before the box waits for a click.
        std::fprintf(stderr, "qbgame: Error while inititalizing soundcard! %s\nqbgame: start with --no-sound to play without sound\n",
                     error.c_str());
        ShowMessage("Error", "Error while inititalizing soundcard!\r\n" + error, TMsgButtons::Ok, TMsgIcon::Error);
        return false;
    }
    int id = 0;
    for (const TSoundFile& file : SoundFiles) {
        if (!LoadSample(file.name, id, file.looped, true, 100, 3000)) {
            ShutdownSound();
            return false;
        }
        StepProgress();
        ++id;
    }
    if (!OggPlayer)
        OggPlayer = new TOggPlayer();
    ApplyVolumes();
    return true;
}

bool LoadSample(const std::string& name, int id, bool looped, bool hardware3D, double minDistance, double maxDistance)
{
    if (id < 0)
        return false;
    if (static_cast<int>(Sounds.size()) < id + 1)
        Sounds.resize(id + 1);
    TMonoSound wav;
    std::string error;
    uint32_t buffer = 0;
    if (LoadWav(LocalDataPath("Data\\" + name), wav, error))
        buffer = SoundCreateBuffer(wav.Samples.data(), wav.Samples.size(), wav.Rate, error);
    if (buffer == 0) {
        ShowMessage("Error", "Error reading sound file " + name + "\r\n" + error, TMsgButtons::Ok, TMsgIcon::Error);
        return false;
    }
    TSoundEntry& e = Sounds[id];
    e.Sample = static_cast<int32_t>(buffer);
    e.Rate = wav.Rate;
    e.MinDistance = static_cast<float>(minDistance);
    e.MaxDistance = static_cast<float>(maxDistance);
    e.Is3D = hardware3D;
    e.Active = false;
    e.Looped = looped;
    return true;
}

void PlaySample(int id, bool positioned, int frequency, double x, double y, double z)
{
    if (Observer)
        Observer(id, positioned, frequency, x, y, z);
    if (!ValidId(id))
        return;
    TSoundEntry& e = Sounds[id];
    e.Position[0] = static_cast<float>(x);
    e.Position[1] = static_cast<float>(y);
    e.Position[2] = static_cast<float>(z);
    // A new voice for every play, except a loop that already plays: that one is only moved,
    // re-pitched and kept going.
    if (!e.Active) {
        int voice = TakeVoice();
        SoundVoiceBind(voice, static_cast<uint32_t>(e.Sample), e.Looped, e.MinDistance, e.MaxDistance);
        SoundVoiceSetGain(voice, EffectGain);
        e.Channel = NewChannel(voice);
        if (e.Looped) {
            e.Active = true;
            Slots[voice].loop = true;
        }
    }
    int voice = VoiceOfChannel(e.Channel);
    if (voice < 0)
        return;
    if (positioned && e.Is3D)
        SoundVoiceSetPosition(voice, e.Position[0], e.Position[1], -e.Position[2]);
    if (frequency != 0 && e.Rate > 0)
        SoundVoiceSetPitch(voice, static_cast<float>(frequency) / static_cast<float>(e.Rate));
    SoundVoicePlay(voice);
}

void StopSample(int id)
{
    if (Observer)
        Observer(id, false, -1, 0, 0, 0);
    if (!ValidId(id))
        return;
    TSoundEntry& e = Sounds[id];
    int voice = VoiceOfChannel(e.Channel);
    if (voice >= 0) {
        SoundVoiceStop(voice);
        Slots[voice].loop = false;
    }
    e.Active = false;
}

void SetEffectVolume(int volume)
{
    if (volume < 0)
        volume = 0;
    if (volume > 255)
        volume = 255;
    EffectGain = static_cast<float>(volume) / 255.0f * EffectHeadroom;
    // A master volume: voices already sounding follow it too.
    for (int v = 0; v < SoundVoiceCount; ++v)
        SoundVoiceSetGain(v, EffectGain);
}

void ApplyVolumes()
{
    // A hand-edited file may hold any number: the volumes are 0..25 before they are scaled.
    const int effect = std::clamp(Config ? Config->GetInteger("Sound", "SoundVolume", 25) : 25, 0, 25);
    const int music = std::clamp(Config ? Config->GetInteger("Sound", "MusicVolume", 25) : 25, 0, 25);
    SetEffectVolume(effect * 10);
    if (OggPlayer)
        OggPlayer->SetVolume(music * 10);
}

void ResetListener() { PlaceListener(0, 0); }

void SetListener(double x, double y) { PlaceListener(static_cast<float>(x), static_cast<float>(y)); }

int VoiceOfChannel(int32_t channel)
{
    if (channel <= 0)
        return -1;
    int voice = channel & (SoundVoiceCount - 1);
    return Slots[voice].channel == channel ? voice : -1;
}

void ShutdownSound()
{
    delete OggPlayer;
    OggPlayer = nullptr;
    Sounds.clear();
    for (TVoiceSlot& slot : Slots)
        slot = TVoiceSlot{};
    SoundCloseDevice();
}

void SetSampleObserver(TSampleObserver observer) { Observer = std::move(observer); }

std::string LocalDataPath(const std::string& name)
{
    std::string path = name;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    // The names spell the data folder "Data" or "data"; on disk it is "data", and the file
    // system may tell the two apart.
    if (path.compare(0, 5, "Data/") == 0)
        path[0] = 'd';
    return path;
}
