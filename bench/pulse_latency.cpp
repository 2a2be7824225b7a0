// How late the game is heard through a real sound server: a private PulseAudio with a null sink
// (tests/support/pulse_server), its monitor read by parec through a pipe, each block stamped as
// it arrives, so a sample's time at the monitor is known to within parec's small fragment.
//
//   pulse_latency [--restarts N] [--presses N] [--pipewire]
//
// --pipewire measures through PipeWire's PulseAudio service instead of PulseAudio itself.
//
// 1. Restart to monitor: the game's sound device (SDL_AUDIODRIVER=pulseaudio) in this process;
//    a loud buffer restarted N times at random moments of the callback period, from the
//    PlaySoundSlot call to its first sample at the monitor; for the device as built (256 frames)
//    and, for comparison, other SDL buffer sizes and PULSE_LATENCY_MSEC settings.
// 2. Key to dart: the real game under Xvfb; xdotool presses 1, 2 and 3 (the top row) at the start of
//    each game (fouls, SHOT2), from the moment the press is handed to an xdotool that stays (it
//    reads its commands as they come) to the dart's first sample.
// Figures are upper bounds: they include parec's fragment (2 ms).
#include "entry/backend_choice.h"
#include "platform/run_options.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sound_device.h"
#include "platform/sound_mixer.h"
#include "sound/sound_table.h"
#include "support/pulse_server.h"
#include "support/run_game_process.h"
#include "support/sound_match.h"
#include "support/x_display.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int RATE = 22050;

// The monitor as it arrives: samples, and for each read the frames so far and when they came.
struct Arrival {
    size_t frames;
    long long micros;
};
struct MonitorPipe {
    pid_t pid = -1;
    int fd = -1;
    std::thread reader;
    std::mutex lock;
    std::vector<int16_t> samples;
    std::vector<Arrival> arrivals;
    std::atomic<bool> done{false};
};

bool StartMonitorPipe(const PulseServer& server, MonitorPipe* monitor) {
    std::string parec = FindProgram("parec");
    int fds[2];
    if (parec.empty() || pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::string serverArg = "--server=" + server.address;
        execl(parec.c_str(), "parec", serverArg.c_str(), "--device=morvelin.monitor", "--format=s16le",
              "--rate=22050", "--channels=2", "--raw", "--latency-msec=2", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    monitor->pid = pid;
    monitor->fd = fds[0];
    monitor->reader = std::thread([monitor] {
        std::vector<char> buffer(1 << 14);
        std::string partial;
        for (;;) {
            ssize_t got = read(monitor->fd, buffer.data(), buffer.size());
            if (got <= 0) break;
            long long now = MonotonicMicros();
            partial.append(buffer.data(), size_t(got));
            std::lock_guard<std::mutex> hold(monitor->lock);
            size_t whole = partial.size() / 4 * 4;
            for (size_t i = 0; i < whole; i += 2)
                monitor->samples.push_back(
                    int16_t(uint16_t(uint8_t(partial[i])) | uint16_t(uint8_t(partial[i + 1])) << 8));
            partial.erase(0, whole);
            monitor->arrivals.push_back(Arrival{monitor->samples.size() / 2, now});
        }
        monitor->done = true;
    });
    return true;
}

void StopMonitorPipe(MonitorPipe* monitor) {
    if (monitor->pid > 0) {
        kill(monitor->pid, SIGTERM);
        waitpid(monitor->pid, nullptr, 0);
    }
    if (monitor->reader.joinable()) monitor->reader.join();
    if (monitor->fd >= 0) close(monitor->fd);
}

// When frame k reached the monitor: the end of the read that brought it, less the frames after it.
long long MicrosOfFrame(const MonitorPipe& monitor, size_t frame) {
    for (const Arrival& arrival : monitor.arrivals)
        if (arrival.frames > frame)
            return arrival.micros - (long long)(arrival.frames - 1 - frame) * 1000000 / RATE;
    return -1;
}

// The first frame that arrived after `micros`.
size_t FirstFrameAfter(const MonitorPipe& monitor, long long micros) {
    size_t frames = 0;
    for (const Arrival& arrival : monitor.arrivals) {
        if (arrival.micros > micros) return frames;
        frames = arrival.frames;
    }
    return frames;
}

void WaitForData(MonitorPipe* monitor) {
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> hold(monitor->lock);
            if (!monitor->samples.empty()) return;
        }
        SleepMillis(10);
    }
}

struct Figures {
    std::vector<double> ms;
    void Print(const char* what) const {
        if (ms.empty()) {
            std::printf("  %-44s no measurement\n", what);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-44s median %5.1f ms  best %5.1f  90%% %5.1f  worst %5.1f  (%zu)\n", what,
                    sorted[sorted.size() / 2], sorted.front(), sorted[sorted.size() * 9 / 10], sorted.back(),
                    sorted.size());
    }
};

// The device as the game opens it, or with another SDL buffer size for comparison.
SDL_AudioDeviceID OpenWithSamples(int samples) {
    SDL_AudioSpec wanted{};
    wanted.freq = SOUND_SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = Uint16(samples);
    wanted.callback = [](void*, Uint8* stream, int length) {
        MixStereo(reinterpret_cast<int16_t*>(stream), uint32_t(length) / 4);
    };
    SDL_AudioSpec got{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device) SDL_PauseAudioDevice(device, 0);
    return device;
}

// 1. Restarts of a loud buffer, each heard at the monitor. `samples` 0: the game's own device.
Figures MeasureRestarts(const PulseServer& server, int samples, int restarts) {
    Figures figures;
    ChooseBackend(false);
    SDL_AudioDeviceID own = 0;
    if (samples == 0) {
        if (InitSound(0) != 1) return figures;
    } else {
        // The pool needs an open device; the game's is closed again at once for our own.
        if (InitSound(0) != 1) return figures;
        SdlCloseSound();
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        own = OpenWithSamples(samples);
        if (!own) return figures;
    }
    SoundBufferId id = CreateSoundBuffer(SOUND_SAMPLE_RATE / 10);
    uint8_t *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    LockSoundBuffer(id, &first, &firstBytes, &second, &secondBytes);
    for (uint32_t i = 0; i < firstBytes; ++i)
        first[i] = (i / 11) % 2 ? 255 : 0; // a 1 kHz square at full scale
    auto play = [&](bool restart) {
        if (own) SDL_LockAudioDevice(own);
        if (restart) {
            MixerStop(id);
            MixerRewind(id);
            MixerPlay(id, false);
        } else {
            MixerStop(id);
        }
        if (own) SDL_UnlockAudioDevice(own);
    };
    auto command = [&](bool restart) {
        if (own) {
            play(restart);
        } else {
            StopSoundBuffer(id);
            if (restart) {
                RewindSoundBuffer(id);
                PlaySoundBuffer(id, false);
            }
        }
    };
    MonitorPipe monitor;
    if (!StartMonitorPipe(server, &monitor)) return figures;
    WaitForData(&monitor);
    SleepMillis(300);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 12000);
    for (int n = 0; n < restarts; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        long long start = MonotonicMicros();
        command(true);
        long long heard = -1;
        for (int polls = 0; polls < 500 && heard < 0; ++polls) {
            SleepMillis(2);
            std::lock_guard<std::mutex> hold(monitor.lock);
            for (size_t k = FirstFrameAfter(monitor, start); k < monitor.samples.size() / 2; ++k)
                if (std::abs(int(monitor.samples[2 * k])) > 8000) {
                    heard = MicrosOfFrame(monitor, k);
                    break;
                }
        }
        if (heard >= 0) figures.ms.push_back(double(heard - start) / 1000.0);
        SleepMillis(120); // the buffer ends (100 ms) and the monitor falls silent
        command(false);
        SleepMillis(30);
    }
    StopMonitorPipe(&monitor);
    if (own) {
        SDL_CloseAudioDevice(own);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        MixerReleaseAll();
        ReleaseSound(); // nothing left open; the table's ids name nothing now
    } else {
        ReleaseSound();
    }
    return figures;
}

// 2. Keys typed into the real window, each dart found in the monitor by its WAVE.
Figures MeasureKeys(const PulseServer& server, const std::string& dir, int presses) {
    Figures figures;
    XDisplay display;
    std::string error;
    if (!StartXDisplay(640, 480, &display, &error)) {
        std::printf("  no X display: %s\n", error.c_str());
        return figures;
    }
    WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    std::vector<std::string> environment = {"DISPLAY=" + display.name, "SDL_AUDIODRIVER=pulseaudio",
                                            "SDL_RENDER_DRIVER=software",
                                            "MORVELIN_FRAME_LOG=" + dir + "/frames.log"};
    for (const std::string& variable : PulseClientEnvironment(server))
        environment.push_back(variable);
    MonitorPipe monitor;
    StartMonitorPipe(server, &monitor);
    WaitForData(&monitor);
    Child game;
    StartChild(MORVELIN_EXE, {"--window=1"}, dir, environment, "", dir + "/stderr.txt", &game);
    WaitForWindow(display, "Morvelin", 30000);
    WaitForFrames(dir + "/frames.log", 70, 30000);
    // The darts by the first 40 ms of their sounds: SHOT2 is one slot, and the next foul cuts it.
    std::vector<double> shot2 = LoadGameWave(std::string(MORVELIN_SOURCE_DIR) + "/assets/SHOT2.wav");
    std::vector<double> shot1 = LoadGameWave(std::string(MORVELIN_SOURCE_DIR) + "/assets/SHOT1.wav");
    shot2.resize(std::min<size_t>(shot2.size(), 882));
    shot1.resize(std::min<size_t>(shot1.size(), 882));
    const char* keys[3] = {"1", "2", "3"}; // the top row: Xvfb keeps no Num Lock for the keypad
    std::vector<long long> started;
    KeyTyper typer;
    bool typing = StartKeyTyper(display, &typer);
    while (typing && int(started.size()) < presses) {
        // A new game: the three darts 120 ms apart, before any GO; the table; the next game.
        HoldKey(display, "space");
        SleepMillis(30);
        for (const char* key : keys) {
            long long sentAt = 0;
            typing = typing && TypeKey(&typer, key, 40, &sentAt);
            if (typing) started.push_back(sentAt);
            SleepMillis(60);
        }
        SleepMillis(1000);
        HoldKey(display, "space"); // closes the play scene
        SleepMillis(1200);
        HoldKey(display, "space"); // closes the result table: a new match
        SleepMillis(1200);
    }
    StopKeyTyper(&typer);
    StopMonitorPipe(&monitor);
    HoldKey(display, "Escape");
    if (!WaitChild(&game, 20000)) KillChild(&game);
    StopXDisplay(&display);

    StereoTrack track = TrackOf(monitor.samples);
    TrackSpectrum spectrum = SpectrumOf(track, shot2.size());
    for (size_t i = 0; i < started.size(); ++i) {
        size_t from = FirstFrameAfter(monitor, started[i]);
        size_t to = from + RATE / 4;
        long long heard = -1;
        // A foul's SHOT2, or SHOT1 should the lane have gone already.
        for (const std::vector<double>* sound : {&shot2, &shot1}) {
            std::vector<Onset> onsets = FindOnsets(spectrum, *sound, 0.6, from, to);
            if (!onsets.empty()) {
                long long at = MicrosOfFrame(monitor, onsets[0].frame);
                if (heard < 0 || at < heard) heard = at;
            }
        }
        if (heard < 0) continue;
        figures.ms.push_back(double(heard - started[i]) / 1000.0);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    int restarts = 50;
    int presses = 30;
    SoundServerKind kind = SoundServerKind::PULSEAUDIO;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pipewire") == 0) kind = SoundServerKind::PIPEWIRE;
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--restarts") == 0) restarts = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--presses") == 0) presses = std::atoi(argv[i + 1]);
    }
    char pattern[] = "/tmp/morvelin-pulse-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::string dir = pattern;
    PulseServer server = PulseServerIn(dir + "/pulse", 48000, kind);
    std::string error;
    if (!StartPulseServer(&server, &error)) {
        std::printf("no sound server: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& variable : PulseClientEnvironment(server))
        putenv(strdup(variable.c_str()));
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    std::printf("%s null sink at 48000 Hz; the game writes 22050 Hz 16-bit stereo\n",
                kind == SoundServerKind::PIPEWIRE ? "PipeWire (pipewire-pulse)" : "PulseAudio");
    std::printf("restart to first sample at the monitor, %d restarts:\n", restarts);
    struct Setting {
        const char* name;
        int samples;
        const char* latency; // PULSE_LATENCY_MSEC, or null for SDL's own request
    };
    const Setting settings[] = {
        {"the game's device: 256 frames (11.6 ms)", 0, nullptr},
        {"128 frames (5.8 ms)", 128, nullptr},
        {"512 frames (23.2 ms)", 512, nullptr},
        {"1024 frames (46.4 ms)", 1024, nullptr},
        {"256 frames, PULSE_LATENCY_MSEC=30", 256, "30"},
        {"256 frames, PULSE_LATENCY_MSEC=60", 256, "60"},
    };
    for (const Setting& setting : settings) {
        if (setting.latency)
            setenv("PULSE_LATENCY_MSEC", setting.latency, 1);
        else
            unsetenv("PULSE_LATENCY_MSEC");
        MeasureRestarts(server, setting.samples, restarts).Print(setting.name);
    }
    unsetenv("PULSE_LATENCY_MSEC");
    std::printf("the lanes' keys 1-3 of the top row (fouls) to the dart's first sample at the monitor, real "
                "window:\n");
    std::filesystem::create_directories(dir + "/game");
    MeasureKeys(server, dir + "/game", presses).Print("from the press handed to xdotool");
    StopPulseServer(&server, SIGTERM);
    std::filesystem::remove_all(dir);
    return 0;
}
