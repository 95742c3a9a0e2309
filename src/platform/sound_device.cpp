/*
 * Keeps the one OpenAL device, its context, the voice pool and the list of sample buffers in a
 * single state object shared by the functions here. SoundOpenDevice fills it and SoundCloseDevice
 * empties it; a non-null context marks the device as open, and without one the voice, listener and
 * buffer calls do nothing or report failure. A sound goes from SoundCreateBuffer to a voice
 * through SoundVoiceBind, then takes its position, pitch and gain, and starts with SoundVoicePlay.
 * Bind has to come first because it resets those settings.
 */
#include "platform/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// An OpenAL without OpenAL Soft's extensions (the browser's, on Web Audio): the names the code
// below asks for. alcGetProcAddress finds no loopback device there, and no extension is assumed.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
typedef ALCdevice*(ALC_APIENTRY* LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void(ALC_APIENTRY* LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <vector>

namespace {
struct TDeviceState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int loopbackRate = 0; // chosen by SoundUseLoopback; 0 = the default device
    ALuint voices[SoundVoiceCount] = {};
    // Each buffer made by SoundCreateBuffer, kept so that SoundCloseDevice can delete it; callers
    // hold the bare id and never free it.
    std::vector<ALuint> buffers;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

TDeviceState& State()
{
    static TDeviceState state;
    return state;
}

std::string AlcErrorText(ALCdevice* device)
{
    // alcGetError clears the error as it returns it, so the code is read once and kept.
    ALCenum code = alcGetError(device);
    if (code == ALC_NO_ERROR)
        code = ALC_INVALID_DEVICE; // the open failed without saying why
    const ALCchar* text = alcGetString(nullptr, code);
    return text ? text : "Unknown error";
}

// " (device NAME)" for the device OpenAL opens by default, or nothing when it names none.
std::string NamedDevice()
{
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    if (!name || !*name)
        return "";
    return std::string(" (device \"") + name + "\")";
}

std::string AlErrorText(ALenum code)
{
    const ALchar* text = alGetString(code);
    return text ? text : "Unknown error";
}

// The voices array holds real source names only while a context is open, so the range check alone
// would not do. Voice() checks nothing itself and relies on this having passed.
bool ValidVoice(int voice) { return State().context && voice >= 0 && voice < SoundVoiceCount; }

ALuint Voice(int voice) { return State().voices[voice]; }
} // namespace

bool SoundOpenDevice(std::string& error)
{
    TDeviceState& s = State();
    if (s.context)
        return true;
    alcGetError(nullptr); // forget an error left by an earlier attempt

    std::vector<ALCint> attributes;
    if (s.loopbackRate > 0) {
        // Both functions belong to an OpenAL Soft extension, so they are looked up at run time and
        // either may come back null.
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        s.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !s.render) {
            error = "The loopback device is not available";
            return false;
        }
        s.device = openLoopback(nullptr);
        // Key and value pairs closed by a 0. A loopback device has no hardware to take a format
        // from, so channels, sample type and rate must be given; they fix what SoundRenderLoopback
        // writes.
        attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                      ALC_FREQUENCY, s.loopbackRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
        s.loopback = true;
    } else {
        s.device = alcOpenDevice(nullptr);
        s.loopback = false;
        // A pond full of frogs over rain and ambience can sum past full scale: OpenAL Soft's
        // limiter then turns the peaks down instead of clipping them. (Tests mix without it,
        // so their levels stay exactly linear.) An OpenAL without the limiter is asked for
        // nothing it does not know.
        if (s.device && alcIsExtensionPresent(s.device, "ALC_SOFT_output_limiter"))
            attributes = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    }
    if (!s.device) {
        // OpenAL's own error for a failed open says nothing true (often "Out of Memory"): the
        // cause is that no output device would open.
        error = "no sound output device could be opened" + NamedDevice();
        return false;
    }
    // A null list asks for the device's default attributes.
    s.context = alcCreateContext(s.device, attributes.empty() ? nullptr : attributes.data());
    if (!s.context || !alcMakeContextCurrent(s.context)) {
        // The text is built before the device is closed, because AlcErrorText asks that device for
        // its error.
        error = "the sound output device could not be started" + NamedDevice() + ": " + AlcErrorText(s.device);
        // The context exists here when it was created but could not be made current.
        if (s.context)
            alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s.context = nullptr;
        s.device = nullptr;
        return false;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Drops any older error, so that the check below judges alGenSources alone.
    alGetError();
    alGenSources(SoundVoiceCount, s.voices);
    ALenum code = alGetError();
    if (code != AL_NO_ERROR) {
        error = AlErrorText(code);
        // The context is already set, so SoundCloseDevice does not return early and takes down
        // both context and device.
        SoundCloseDevice();
        return false;
    }
    return true;
}

// Sources go before buffers because OpenAL refuses to delete a buffer still attached to a source,
// and the context is released as current before it is destroyed. A second call finds no context
// and does nothing.
void SoundCloseDevice()
{
    TDeviceState& s = State();
    if (!s.context)
        return;
    for (ALuint voice : s.voices)
        alSourceStop(voice);
    alDeleteSources(SoundVoiceCount, s.voices);
    for (ALuint& v : s.voices)
        v = 0;
    if (!s.buffers.empty())
        alDeleteBuffers(static_cast<ALsizei>(s.buffers.size()), s.buffers.data());
    s.buffers.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    s.loopback = false;
}

bool SoundDeviceIsOpen() { return State().context != nullptr; }

// Leaves a device that is already open as it is, since SoundOpenDevice returns early then; close
// it first to switch.
void SoundUseLoopback(int rate) { State().loopbackRate = rate; }

void SoundRenderLoopback(float* stereo, int frames)
{
    TDeviceState& s = State();
    if (s.loopback && s.device && s.render && frames > 0)
        s.render(s.device, stereo, frames);
}

uint32_t SoundCreateBuffer(const int16_t* samples, size_t count, int rate, std::string& error)
{
    TDeviceState& s = State();
    if (!s.context) {
        error = "No sound device is open";
        return 0;
    }
    // OpenAL keeps the first error until it is read, so a stale one would be blamed on this
    // buffer.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ALenum code = alGetError();
    if (code == AL_NO_ERROR) {
        // Mono matters: OpenAL places only mono buffers in space. The size is in bytes, so 22050
        // samples are passed as 44100.
        alBufferData(buffer, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(count * sizeof(int16_t)), rate);
        code = alGetError();
        if (code != AL_NO_ERROR)
            alDeleteBuffers(1, &buffer);
    }
    if (code != AL_NO_ERROR) {
        error = AlErrorText(code);
        return 0;
    }
    s.buffers.push_back(buffer);
    return buffer;
}

void SoundVoiceBind(int voice, uint32_t buffer, bool looped, float referenceDistance, float maxDistance)
{
    if (!ValidVoice(voice))
        return;
    ALuint src = Voice(voice);
    // OpenAL rejects a new buffer on a source that is playing or paused, so the stop must come
    // first. The settings after it overwrite whatever the voice's previous sound left behind.
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(src, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
    alSourcef(src, AL_REFERENCE_DISTANCE, referenceDistance);
    alSourcef(src, AL_MAX_DISTANCE, maxDistance);
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(src, AL_PITCH, 1.0f);
    alSourcef(src, AL_GAIN, 1.0f);
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(src, AL_POSITION, 0, 0, 0);
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
}

void SoundVoiceSetPosition(int voice, float x, float y, float z)
{
    if (!ValidVoice(voice))
        return;
    // Bind left the source relative to the listener; without this switch the world position would
    // be taken as an offset from the listener. It stays absolute until the next Bind.
    alSourcei(Voice(voice), AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(Voice(voice), AL_POSITION, x, y, z);
}

void SoundVoiceSetPitch(int voice, float pitch)
{
    // A pitch of zero or less is ignored and the old one stays, while a negative gain below
    // becomes silence.
    if (ValidVoice(voice) && pitch > 0)
        alSourcef(Voice(voice), AL_PITCH, pitch);
}

void SoundVoiceSetGain(int voice, float gain)
{
    if (ValidVoice(voice))
        alSourcef(Voice(voice), AL_GAIN, gain < 0 ? 0 : gain);
}

void SoundVoicePlay(int voice)
{
    if (!ValidVoice(voice))
        return;
    ALint state = AL_STOPPED;
    alGetSourcei(Voice(voice), AL_SOURCE_STATE, &state);
    // alSourcePlay on a playing source would start it again from the beginning. A paused one
    // resumes.
    if (state != AL_PLAYING)
        alSourcePlay(Voice(voice));
}

void SoundVoiceStop(int voice)
{
    if (ValidVoice(voice))
        alSourceStop(Voice(voice));
}

bool SoundVoiceBusy(int voice)
{
    if (!ValidVoice(voice))
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(Voice(voice), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

void SoundSetListener(const float position[3], const float forward[3], const float up[3])
{
    if (!State().context)
        return;
    // OpenAL takes the orientation as six floats, the forward vector and then the up vector.
    const ALfloat orientation[6] = {forward[0], forward[1], forward[2], up[0], up[1], up[2]};
    alListener3f(AL_POSITION, position[0], position[1], position[2]);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
}
