#include "platform/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// An id is the pool index below a generation count, so that an id kept after its buffer was
// released (the voice slots keep theirs past the close) never reaches a later buffer.
constexpr int INDEX_BITS = 9;
static_assert((1 << INDEX_BITS) == MIXER_BUFFER_COUNT);
constexpr uint32_t GENERATION_LIMIT = 1u << 21;

// A sound that far down is silence, as on the original's sound card.
constexpr int32_t SILENT_HUNDREDTHS_DB = -10000;

// The accumulators live on the stack of the mixing thread: a block of frames at a time.
constexpr uint32_t MIX_BLOCK_FRAMES = 512;

struct MixerBuffer {
    uint8_t* samples; // null: a free entry
    uint32_t length;
    uint32_t position;
    uint32_t generation;
    bool playing;
    bool looping;
    int32_t volume;
    int32_t pan;
    SoundGroup group;
    int32_t gainLeft;
    int32_t gainRight;
};

MixerBuffer Buffers[MIXER_BUFFER_COUNT];
// The player's volume of each group, in percent; it outlives the buffers.
int GroupPercent[SOUND_GROUP_COUNT] = {100, 100};

MixerBuffer* Find(SoundBufferId id) {
    if (id <= 0) return nullptr;
    uint32_t bits = static_cast<uint32_t>(id);
    MixerBuffer& buffer = Buffers[bits & (MIXER_BUFFER_COUNT - 1)];
    if (!buffer.samples || buffer.generation != (bits >> INDEX_BITS)) return nullptr;
    return &buffer;
}

int32_t GainOf(int32_t attenuation) {
    if (attenuation <= SILENT_HUNDREDTHS_DB) return 0;
    return static_cast<int32_t>(std::lround(MIXER_UNITY_GAIN * std::pow(10.0, attenuation / 2000.0)));
}

// The generation stays, so that the entry's next buffer gets ids of its own.
void Free(MixerBuffer& buffer) {
    delete[] buffer.samples;
    buffer.samples = nullptr;
    buffer.playing = false;
}

// The game's own law first, exact; the player's group volume after it, which at 100 changes nothing.
void UpdateGains(MixerBuffer& buffer) {
    MixerGains(buffer.volume, buffer.pan, &buffer.gainLeft, &buffer.gainRight);
    int percent = GroupPercent[buffer.group];
    if (percent == 100) return;
    buffer.gainLeft = static_cast<int32_t>(int64_t(buffer.gainLeft) * percent / 100);
    buffer.gainRight = static_cast<int32_t>(int64_t(buffer.gainRight) * percent / 100);
}

// Adds `frames` frames of one buffer into the accumulators and moves it on.
void MixBuffer(MixerBuffer& buffer, int32_t* acc, uint32_t frames) {
    const int32_t left = buffer.gainLeft;
    const int32_t right = buffer.gainRight;
    uint32_t done = 0;
    while (done < frames && buffer.playing) {
        uint32_t run = std::min(frames - done, buffer.length - buffer.position);
        if (left != 0 || right != 0) {
            const uint8_t* in = buffer.samples + buffer.position;
            int32_t* sum = acc + 2 * done;
            for (uint32_t i = 0; i < run; ++i) {
                int32_t value = int32_t(in[i]) - 128; // 8-bit unsigned: 128 is silence
                sum[2 * i] += (value * left) >> 8;
                sum[2 * i + 1] += (value * right) >> 8;
            }
        }
        done += run;
        buffer.position += run;
        if (buffer.position == buffer.length) {
            buffer.position = 0;
            if (!buffer.looping) buffer.playing = false;
        }
    }
}

// What MixBuffer leaves of one buffer after `frames` frames, at once: a sound played once stops
// at its end, rewound; a loop wraps as often as it must.
void AdvanceBuffer(MixerBuffer& buffer, uint32_t frames) {
    uint32_t left = buffer.length - buffer.position;
    if (frames < left) {
        buffer.position += frames;
        return;
    }
    buffer.position = 0;
    if (!buffer.looping || buffer.length == 0) {
        // An empty loop stays where it is; the mix would turn on it for ever.
        if (!buffer.looping) buffer.playing = false;
        return;
    }
    buffer.position = (frames - left) % buffer.length;
}

} // namespace

void MixerGains(int32_t volume, int32_t pan, int32_t* left, int32_t* right) {
    // A pan to one side takes nothing from that side: it only lowers the other one.
    *left = GainOf(volume - std::max(pan, 0));
    *right = GainOf(volume + std::min(pan, 0));
}

SoundBufferId MixerCreate(uint32_t bytes) {
    for (int index = 0; index < MIXER_BUFFER_COUNT; ++index) {
        MixerBuffer& buffer = Buffers[index];
        if (buffer.samples) continue;
        uint8_t* samples = new (std::nothrow) uint8_t[bytes];
        if (!samples) return NO_SOUND_BUFFER;
        std::memset(samples, 128, bytes); // unwritten, a buffer is silent
        uint32_t generation = buffer.generation % (GENERATION_LIMIT - 1) + 1;
        buffer = MixerBuffer{};
        buffer.samples = samples;
        buffer.length = bytes;
        buffer.generation = generation;
        UpdateGains(buffer);
        return static_cast<SoundBufferId>((buffer.generation << INDEX_BITS) | uint32_t(index));
    }
    return NO_SOUND_BUFFER;
}

uint8_t* MixerSamples(SoundBufferId id) {
    MixerBuffer* buffer = Find(id);
    return buffer ? buffer->samples : nullptr;
}

void MixerPlay(SoundBufferId id, bool looping) {
    if (MixerBuffer* buffer = Find(id)) {
        buffer->playing = true;
        buffer->looping = looping;
    }
}

void MixerStop(SoundBufferId id) {
    if (MixerBuffer* buffer = Find(id)) buffer->playing = false;
}

void MixerRewind(SoundBufferId id) {
    if (MixerBuffer* buffer = Find(id)) buffer->position = 0;
}

bool MixerSetVolume(SoundBufferId id, int32_t hundredthsDb) {
    MixerBuffer* buffer = Find(id);
    if (!buffer || hundredthsDb < -10000 || hundredthsDb > 0) return false;
    buffer->volume = hundredthsDb;
    UpdateGains(*buffer);
    return true;
}

bool MixerSetPan(SoundBufferId id, int32_t hundredthsDb) {
    MixerBuffer* buffer = Find(id);
    if (!buffer || hundredthsDb < -10000 || hundredthsDb > 10000) return false;
    buffer->pan = hundredthsDb;
    UpdateGains(*buffer);
    return true;
}

void MixerSetGroup(SoundBufferId id, SoundGroup group) {
    MixerBuffer* buffer = Find(id);
    if (!buffer || group < 0 || group >= SOUND_GROUP_COUNT) return;
    buffer->group = group;
    UpdateGains(*buffer);
}

void MixerSetGroupVolume(SoundGroup group, int percent) {
    if (group < 0 || group >= SOUND_GROUP_COUNT) return;
    GroupPercent[group] = std::clamp(percent, 0, 100);
    for (MixerBuffer& buffer : Buffers)
        if (buffer.samples && buffer.group == group) UpdateGains(buffer);
}

void MixerRelease(SoundBufferId id) {
    if (MixerBuffer* buffer = Find(id)) Free(*buffer);
}

void MixerReleaseAll() {
    for (MixerBuffer& buffer : Buffers)
        Free(buffer);
}

SoundBufferState MixerQuery(SoundBufferId id) {
    MixerBuffer* buffer = Find(id);
    if (!buffer) return SoundBufferState{};
    return SoundBufferState{true,           buffer->playing, buffer->looping, buffer->position,
                            buffer->length, buffer->volume,  buffer->pan};
}

void MixerAdvance(uint32_t frames) {
    if (frames == 0) return;
    for (MixerBuffer& buffer : Buffers)
        if (buffer.playing) AdvanceBuffer(buffer, frames);
}

void MixStereo(int16_t* out, uint32_t frames) {
    int32_t acc[2 * MIX_BLOCK_FRAMES];
    while (frames > 0) {
        uint32_t block = std::min(frames, MIX_BLOCK_FRAMES);
        std::memset(acc, 0, sizeof(int32_t) * 2 * block);
        for (MixerBuffer& buffer : Buffers)
            if (buffer.playing) MixBuffer(buffer, acc, block);
        for (uint32_t i = 0; i < 2 * block; ++i)
            out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
        out += 2 * block;
        frames -= block;
    }
}
