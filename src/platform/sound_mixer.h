// The mixer behind the sound device: a fixed pool of buffers and the loop that sums every sounding
// buffer, with its gains, into 16-bit stereo at 22050 Hz. Both back-ends use it: the SDL one from
// its audio callback, the headless one offline in step with the virtual clock. The pool is the
// only memory: sample bytes are allocated when a buffer is created (at start-up), never in a mix.
#pragma once

#include "platform/sound_types.h"

#include <cstdint>

// More than the 496 sound slots, so that even a slot overwritten without release finds room.
constexpr int MIXER_BUFFER_COUNT = 512;
// Unity gain of the fixed-point channel gains.
constexpr int32_t MIXER_UNITY_GAIN = 65536;

// Pool calls; none of them locks: the device takes its back-end's lock around them.
SoundBufferId MixerCreate(uint32_t bytes); // NO_SOUND_BUFFER when the pool is full or memory lacks
uint8_t* MixerSamples(SoundBufferId id);   // null for an id that names no live buffer
void MixerPlay(SoundBufferId id, bool looping);
void MixerStop(SoundBufferId id);
void MixerRewind(SoundBufferId id);
bool MixerSetVolume(SoundBufferId id, int32_t hundredthsDb);
bool MixerSetPan(SoundBufferId id, int32_t hundredthsDb);
void MixerSetGroup(SoundBufferId id, SoundGroup group);
void MixerSetGroupVolume(SoundGroup group, int percent); // every buffer of the group at once
void MixerRelease(SoundBufferId id);
void MixerReleaseAll();
SoundBufferState MixerQuery(SoundBufferId id);

// The channel gains of a volume and a pan, in units of MIXER_UNITY_GAIN.
void MixerGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right);

// Writes `frames` stereo frames (left, right) of everything sounding and moves every sounding
// buffer on by as much; a buffer played once stops at its end and rewinds.
void MixStereo(int16_t* out, uint32_t frames);
// Moves every sounding buffer on by `frames` exactly as MixStereo would, summing nothing: the
// sound nobody hears (a headless run without --audio) still plays out its positions and ends.
void MixerAdvance(uint32_t frames);
