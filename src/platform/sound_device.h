// Our layer over OpenAL Soft for the sound effects: one output device and context, mono
// 16-bit sample buffers, a fixed pool of effect voices and the listener. Coordinates are
// OpenAL's own (right-handed); the effects layer above converts the game's coordinates.
// Everything runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The effect mixer's channel count: one source per voice, made when the device opens.
constexpr int SoundVoiceCount = 32;

// Opens the default output device (or the loopback device chosen by SoundUseLoopback) and
// its context, with the inverse-distance-clamped model and the voice pool. On failure `error`
// gets OpenAL's own error text and nothing stays open.
bool SoundOpenDevice(std::string& error);
void SoundCloseDevice();
bool SoundDeviceIsOpen();

// Tests only: the next SoundOpenDevice opens OpenAL Soft's loopback device, which mixes into
// memory (float stereo at `rate` Hz) only when SoundRenderLoopback asks; rate 0 goes back to
// the default device.
void SoundUseLoopback(int rate);
// Mixes `frames` stereo frames (interleaved left, right) from the open loopback device.
void SoundRenderLoopback(float* stereo, int frames);

// A mono 16-bit buffer at `rate` Hz; 0 (and `error` set) when OpenAL refuses it.
uint32_t SoundCreateBuffer(const int16_t* samples, size_t count, int rate, std::string& error);

// Voices 0..SoundVoiceCount-1. Bind stops the voice and gives it a buffer, looping, the
// distance range, pitch 1, gain 1 and a place at the listener (relative (0, 0, 0)).
void SoundVoiceBind(int voice, uint32_t buffer, bool looped, float referenceDistance, float maxDistance);
// An absolute position in the world.
void SoundVoiceSetPosition(int voice, float x, float y, float z);
void SoundVoiceSetPitch(int voice, float pitch);
void SoundVoiceSetGain(int voice, float gain);
// Starts the voice unless it is playing already (a playing loop keeps its place).
void SoundVoicePlay(int voice);
void SoundVoiceStop(int voice);
// Playing or paused.
bool SoundVoiceBusy(int voice);

void SoundSetListener(const float position[3], const float forward[3], const float up[3]);
