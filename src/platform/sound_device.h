// The sound card: static buffers of 8-bit unsigned mono PCM at 22050 Hz, written once, then
// restarted, looped, stopped, and set in volume and pan, all mixed by the device on its own.
// Volume and pan are in hundredths of a decibel: volume -10000..0; pan -10000 (left) .. 10000
// (right), a negative pan attenuating only the right channel, a positive one only the left.
#pragma once

#include "platform/sound_types.h"

#include <cstdint>

// Opening again closes what was open and starts afresh.
bool OpenSoundDevice();
void CloseSoundDevice(); // releases every buffer still alive

// Refuses lengths outside SOUND_BUFFER_MIN_BYTES..SOUND_BUFFER_MAX_BYTES and a closed device.
SoundBufferId CreateSoundBuffer(uint32_t bytes);
bool LockSoundBuffer(SoundBufferId id, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
                     uint32_t* secondBytes);
// Nothing to do: the buffer is the mixer's own memory. Kept so the lock has its pair, as the game calls it.
void UnlockSoundBuffer(SoundBufferId id);
void PlaySoundBuffer(SoundBufferId id, bool looping); // from the current position
void StopSoundBuffer(SoundBufferId id);               // the position stays
void RewindSoundBuffer(SoundBufferId id);
bool SetSoundBufferVolume(SoundBufferId id, int32_t hundredthsDb); // false, and unchanged, outside -10000..0
bool SetSoundBufferPan(SoundBufferId id, int32_t hundredthsDb);    // false, and unchanged, outside +-10000
void ReleaseSoundBuffer(SoundBufferId id);

// Puts a buffer in a group of the player's volume settings (sound_types.h).
void SetSoundBufferGroup(SoundBufferId id, SoundGroup group);
void SetSoundGroupVolume(SoundGroup group, int percent); // clamped to 0..100

SoundBufferState QuerySoundBuffer(SoundBufferId id);

// What the open device is; false when no device is open.
bool QuerySoundDevice(SoundDeviceInfo* info);
