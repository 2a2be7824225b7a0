// The sound card's buffers as the game and the mixer speak of them: ids, groups, their state and
// what the open device is. Volume and pan are in hundredths of a decibel.
#pragma once

#include <cstdint>

using SoundBufferId = int;
constexpr SoundBufferId NO_SOUND_BUFFER = -1;

constexpr uint32_t SOUND_BUFFER_MIN_BYTES = 4;
// About 47 s: a bound of our own, so that no music file can make the game synthesise gigabytes.
constexpr uint32_t SOUND_BUFFER_MAX_BYTES = 1u << 20;
constexpr int SOUND_SAMPLE_RATE = 22050;

// The player's volume settings: every buffer belongs to a group, whose final gain (0 to 100
// percent, 100 at start) applies after the buffer's own volume and pan. A new buffer is an effect.
enum SoundGroup : int { SOUND_GROUP_EFFECTS, SOUND_GROUP_MUSIC, SOUND_GROUP_COUNT };

struct SoundBufferState {
    bool exists;
    bool playing;
    bool looping;
    uint32_t position;
    uint32_t length;
    int32_t volume;
    int32_t pan;
};

// What the open device is: the driver, the format its mixer writes, and the frames of one device
// buffer (0 for the offline mixer, which has none).
struct SoundDeviceInfo {
    const char* driver;
    int rate;
    int channels;
    int bufferFrames;
};
