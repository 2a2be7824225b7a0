// The SDL2 sound device: our own mixer fills the audio callback with 16-bit stereo at 22050 Hz
// and SDL converts that to whatever the sound card runs at. The callback buffer is 256 frames,
// 11.6 ms: a restart given by the game is mixed into the next callback, so it leaves the mixer
// within 11.6 ms of the call. The game thread's commands take the audio lock, which the callback
// holds only while it mixes one buffer.
//
// The output may come and go under the game: a sound server that stops or is not there yet, a
// card pulled out. The device stays open to the game (its buffers live in our mixer), and the
// frame loop's pump tries the default output again every half second until one answers.
#include "platform/sdl/sdl_sound.h"

#include "platform/sound_mixer.h"
#include "platform/warn.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int DEVICE_BUFFER_FRAMES = 256;
constexpr int CHANNELS = 2;
// Often enough that a server started again is heard within a second, seldom enough that the
// attempts (a failed connection to a sound server each, about a millisecond) cost the frames
// nothing. A driver whose attempt takes longer than a frame (ALSA looking for a card that is not
// there, some 100 ms) is tried far less often. Closing an output that went away waits for SDL to
// drain it, some 30 ms: one long frame when it goes.
constexpr Uint32 RETRY_MS = 500;
constexpr Uint32 SLOW_ATTEMPT_MS = 13;
constexpr Uint32 SLOW_RETRY_MS = 10000;
// What comes and goes under a running game is a sound server; PipeWire's answers as PulseAudio.
constexpr const char* SERVER_DRIVER = "pulseaudio";
// Real-time just below the sound server's own thread (PulseAudio's 5), so that the server is
// never held up by its client; above every ordinary thread. Without real-time, the nice level
// SDL gives a time-critical thread.
constexpr int AUDIO_THREAD_PRIORITY = 4;
constexpr int AUDIO_THREAD_NICE = -20;

struct SdlSound {
    bool wanted;              // open to the game, whether or not an output answers now
    SDL_AudioDeviceID device; // 0: no output at the moment
    SDL_AudioSpec obtained;
    Uint32 nextTry;
    char lostDriver[32];             // the driver of the output that went away; "" before any did
    std::atomic<bool> firstCallback; // set with each new output, for its audio thread
};

SdlSound Sound;

int HeldStandardError = -1; // the real standard error while it is held aside

// The audio thread runs ahead of everything else a busy machine runs, as a desktop's sound
// clients do: real-time when RealtimeKit gave it that or the system lets us take it ourselves,
// else at the highest priority an ordinary thread may have. Runs on the audio thread itself.
void RaiseAudioThread() {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0 &&
        (policy == SCHED_RR || policy == SCHED_FIFO))
        return;
    param.sched_priority = AUDIO_THREAD_PRIORITY;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), AUDIO_THREAD_NICE);
}

void SDLCALL FillAudio(void*, Uint8* stream, int length) {
    if (Sound.firstCallback.exchange(false)) RaiseAudioThread();
    // SDL hands out buffers from its own allocator, aligned for any sample type.
    MixStereo(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / (2 * CHANNELS));
}

// A driver named in SDL_AUDIODRIVER that this SDL does not have can never answer.
bool DriverCanAppear() {
    const char* named = SDL_getenv("SDL_AUDIODRIVER");
    if (!named || !*named) return true;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        size_t length = std::strlen(driver);
        // The variable may be a comma-separated list of drivers to try in turn.
        for (const char* at = std::strstr(named, driver); at; at = std::strstr(at + 1, driver))
            if ((at == named || at[-1] == ',') && (at[length] == '\0' || at[length] == ',')) return true;
    }
    return false;
}

// The driver and the device, SDL's choice of driver where no hint names one.
bool StartDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // SDL's audio thread asks RealtimeKit for a real-time slot as it starts, where a desktop
    // offers one; the first callback makes up for it where none answers.
    SDL_SetHintWithPriority(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1", SDL_HINT_DEFAULT);
    Sound.firstCallback.store(true);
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

// The audio subsystem starts afresh with each output: a sound server's connection dies with the
// server, and only a new start of the driver makes a new one. `driver` null: SDL's own choice
// (SDL_AUDIODRIVER, or every driver in turn). What the drivers' libraries print on the way is
// held aside: the game's own line says what failed.
bool StartOutput(const char* driver) {
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    HoldStandardErrorAside();
    bool started = StartDevice();
    RestoreStandardError();
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return started;
}

void StopOutput() {
    if (Sound.device == 0) return;
    SDL_CloseAudioDevice(Sound.device); // waits for a callback under way, then no more come
    Sound.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

void HoldStandardErrorAside() {
    if (HeldStandardError >= 0) return;
    std::fflush(stderr);
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    HeldStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (HeldStandardError >= 0) dup2(nowhere, STDERR_FILENO);
    close(nowhere);
}

void RestoreStandardError() {
    if (HeldStandardError < 0) return;
    std::fflush(stderr);
    dup2(HeldStandardError, STDERR_FILENO);
    close(HeldStandardError);
    HeldStandardError = -1;
}

bool SdlOpenSound() {
    if (!DriverCanAppear()) return false;
    Sound.wanted = true;
    Sound.lostDriver[0] = '\0';
    if (!StartOutput(nullptr))
        Warn("%s: no sound output yet; the game starts silent and keeps looking", SDL_GetError());
    Sound.nextTry = SDL_GetTicks() + RETRY_MS;
    return true;
}

void SdlCloseSound() {
    StopOutput();
    Sound.wanted = false;
}

void SdlKeepSoundAlive() {
    if (!Sound.wanted) return;
    // SDL marks a device whose output went away (SDL_AUDIODEVICEREMOVED) as stopped; we never
    // stop ours ourselves. Its callback still runs, into nowhere, until it is closed.
    if (Sound.device != 0) {
        if (SDL_GetAudioDeviceStatus(Sound.device) != SDL_AUDIO_STOPPED) return;
        const char* driver = SDL_GetCurrentAudioDriver();
        SDL_strlcpy(Sound.lostDriver, driver ? driver : "", sizeof Sound.lostDriver);
        StopOutput();
        Sound.nextTry = SDL_GetTicks();
    }
    Uint32 now = SDL_GetTicks();
    if (static_cast<int32_t>(now - Sound.nextTry) < 0) return;
    // The player's choice stands; otherwise the output that went, or a sound server appearing.
    const char* driver = nullptr;
    if (!SDL_getenv("SDL_AUDIODRIVER")) driver = Sound.lostDriver[0] ? Sound.lostDriver : SERVER_DRIVER;
    StartOutput(driver);
    Uint32 took = SDL_GetTicks() - now;
    Sound.nextTry = SDL_GetTicks() + (took > SLOW_ATTEMPT_MS ? SLOW_RETRY_MS : RETRY_MS);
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
