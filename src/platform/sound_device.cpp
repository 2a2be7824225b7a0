// The sound device over the mixer: every command runs under the back-end's guard, which for the
// SDL back-end is the audio lock (the callback mixes on its own thread) and for the headless one
// is mixing up to the virtual clock first, so that a command takes effect at the sample of the
// moment it is given.
#include "platform/sound_device.h"

#include "platform/backend.h"
#include "platform/sound_mixer.h"
#include "platform/warn.h"

namespace {

struct SoundDeviceState {
    const PlatformBackend* backend; // the one in force when it opened; null: closed
};

SoundDeviceState Device;

struct CommandGuard {
    CommandGuard() {
        if (Device.backend) Device.backend->lockSound();
    }
    ~CommandGuard() {
        if (Device.backend) Device.backend->unlockSound();
    }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;
};

} // namespace

bool OpenSoundDevice() {
    CloseSoundDevice();
    const PlatformBackend& backend = Backend();
    if (!backend.openSound()) {
        Warn("cannot open the sound device: %s", backend.lastError());
        return false;
    }
    Device.backend = &backend;
    return true;
}

void CloseSoundDevice() {
    if (!Device.backend) return;
    // The mix stops first (the callback ends, or the recording is finished), then the buffers go.
    Device.backend->closeSound();
    Device.backend = nullptr;
    MixerReleaseAll();
}

SoundBufferId CreateSoundBuffer(uint32_t bytes) {
    if (!Device.backend || bytes < SOUND_BUFFER_MIN_BYTES || bytes > SOUND_BUFFER_MAX_BYTES)
        return NO_SOUND_BUFFER;
    CommandGuard guard;
    return MixerCreate(bytes);
}

bool LockSoundBuffer(SoundBufferId id, uint8_t** first, uint32_t* firstBytes, uint8_t** second,
                     uint32_t* secondBytes) {
    uint8_t* samples = nullptr;
    uint32_t length = 0;
    {
        CommandGuard guard;
        samples = MixerSamples(id);
        length = MixerQuery(id).length;
    }
    if (!samples) return false;
    // The whole buffer is one region: the game writes a buffer once, before it ever plays.
    *first = samples;
    *firstBytes = length;
    *second = nullptr;
    *secondBytes = 0;
    return true;
}

void UnlockSoundBuffer(SoundBufferId) {}

void PlaySoundBuffer(SoundBufferId id, bool looping) {
    CommandGuard guard;
    MixerPlay(id, looping);
}

void StopSoundBuffer(SoundBufferId id) {
    CommandGuard guard;
    MixerStop(id);
}

void RewindSoundBuffer(SoundBufferId id) {
    CommandGuard guard;
    MixerRewind(id);
}

bool SetSoundBufferVolume(SoundBufferId id, int32_t hundredthsDb) {
    CommandGuard guard;
    return MixerSetVolume(id, hundredthsDb);
}

bool SetSoundBufferPan(SoundBufferId id, int32_t hundredthsDb) {
    CommandGuard guard;
    return MixerSetPan(id, hundredthsDb);
}

void ReleaseSoundBuffer(SoundBufferId id) {
    CommandGuard guard;
    MixerRelease(id);
}

void SetSoundBufferGroup(SoundBufferId id, SoundGroup group) {
    CommandGuard guard;
    MixerSetGroup(id, group);
}

void SetSoundGroupVolume(SoundGroup group, int percent) {
    CommandGuard guard;
    MixerSetGroupVolume(group, percent);
}

SoundBufferState QuerySoundBuffer(SoundBufferId id) {
    CommandGuard guard;
    return MixerQuery(id);
}

bool QuerySoundDevice(SoundDeviceInfo* info) {
    if (!Device.backend) return false;
    return Device.backend->soundInfo(info);
}
