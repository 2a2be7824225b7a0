// The sound card: static buffers of 8-bit unsigned mono PCM at 22050 Hz, written once, then
// restarted, looped, stopped, and set in volume and pan, all mixed by the device on its own.
// Volume and pan are in hundredths of a decibel: volume -10000..0; pan -10000 (left) .. 10000
// (right), a negative pan attenuating only the right channel, a positive one only the left.
#pragma once

#include <cstdint>

using SoundBufferId = int;
constexpr SoundBufferId NO_SOUND_BUFFER = -1;

constexpr uint32_t SOUND_BUFFER_MIN_BYTES = 4;
// About 47 s: a bound of our own, so that no music file can make the game synthesise gigabytes.
constexpr uint32_t SOUND_BUFFER_MAX_BYTES = 1u << 20;
constexpr int SOUND_SAMPLE_RATE = 22050;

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

// The player's volume settings: every buffer belongs to a group, whose final gain (0 to 100
// percent, 100 at start) applies after the buffer's own volume and pan. A new buffer is an effect.
enum SoundGroup : int { SOUND_GROUP_EFFECTS, SOUND_GROUP_MUSIC, SOUND_GROUP_COUNT };
void SetSoundBufferGroup(SoundBufferId id, SoundGroup group);
void SetSoundGroupVolume(SoundGroup group, int percent); // clamped to 0..100

struct SoundBufferState {
    bool exists;
    bool playing;
    bool looping;
    uint32_t position;
    uint32_t length;
    int32_t volume;
    int32_t pan;
};
SoundBufferState QuerySoundBuffer(SoundBufferId id);

// What the open device is: the driver, the format its mixer writes, and the frames of one device
// buffer (0 for the offline mixer, which has none). False when no device is open.
struct SoundDeviceInfo {
    const char* driver;
    int rate;
    int channels;
    int bufferFrames;
};
bool QuerySoundDevice(SoundDeviceInfo* info);
