// The SDL2 sound device: our own mixer fills the audio callback with 16-bit stereo at 22050 Hz
// and SDL converts that to whatever the sound card runs at. The callback buffer is 256 frames,
// 11.6 ms: a restart given by the game is mixed into the next callback, so it leaves the mixer
// within 11.6 ms of the call. The game thread's commands take the audio lock, which the callback
// holds only while it mixes one buffer.
#include "platform/sound_mixer.h"

#include <SDL.h>

namespace {

constexpr int DEVICE_BUFFER_FRAMES = 256;
constexpr int CHANNELS = 2;

struct SdlSound {
    SDL_AudioDeviceID device; // 0: none
    SDL_AudioSpec obtained;
};

SdlSound Sound;

void SDLCALL FillAudio(void*, Uint8* stream, int length) {
    // SDL hands out buffers from its own allocator, aligned for any sample type.
    MixStereo(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / (2 * CHANNELS));
}

} // namespace

bool SdlOpenSound() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = SOUND_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = CHANNELS;
    wanted.samples = DEVICE_BUFFER_FRAMES;
    wanted.callback = FillAudio;
    // No changes allowed: the callback always gets the format above and SDL does the converting.
    Sound.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &Sound.obtained, 0);
    if (Sound.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(Sound.device, 0);
    return true;
}

void SdlCloseSound() {
    if (Sound.device == 0) return;
    SDL_CloseAudioDevice(Sound.device); // waits for a callback under way, then no more come
    Sound.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlLockSound() {
    if (Sound.device != 0) SDL_LockAudioDevice(Sound.device);
}

void SdlUnlockSound() {
    if (Sound.device != 0) SDL_UnlockAudioDevice(Sound.device);
}

bool SdlSoundInfo(SoundDeviceInfo* info) {
    if (Sound.device == 0) return false;
    const char* driver = SDL_GetCurrentAudioDriver();
    *info = SoundDeviceInfo{driver ? driver : "?", Sound.obtained.freq, Sound.obtained.channels,
                            Sound.obtained.samples};
    return true;
}
