// Placeholder until the mixer lands: no sound device, so the game runs silent.
#include "platform/sound_device.h"

bool OpenSoundDevice() { return false; }
void CloseSoundDevice() {}
SoundBufferId CreateSoundBuffer(uint32_t) { return NO_SOUND_BUFFER; }
bool LockSoundBuffer(SoundBufferId, uint8_t**, uint32_t*, uint8_t**, uint32_t*) { return false; }
void UnlockSoundBuffer(SoundBufferId) {}
void PlaySoundBuffer(SoundBufferId, bool) {}
void StopSoundBuffer(SoundBufferId) {}
void RewindSoundBuffer(SoundBufferId) {}
bool SetSoundBufferVolume(SoundBufferId, int32_t) { return false; }
bool SetSoundBufferPan(SoundBufferId, int32_t) { return false; }
void ReleaseSoundBuffer(SoundBufferId) {}
SoundBufferState QuerySoundBuffer(SoundBufferId) { return SoundBufferState{}; }
