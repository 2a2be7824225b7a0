// The real window's pacing under a private X server: four seconds on the title untouched, about
// ten seconds of scripted play typed into the game, then the frame intervals from the game's frame log, the
// processor time it used as a share of one core, its peak memory, and the time from process start to the
// first frame shown, in the real window and headless; the time from each lane key's press to the frame
// that shows its dart (from the report of the play's recording); each thread's turn on the processor. It
// counts the fouls the play threw (by their sound in the play's recording, played back headless) and gives
// no figures when it threw none.
//
//   window_pacing [--seconds S] [--starts N] [--software | --renderer NAME] [--load]
//                 [--exe PATH | --plain-sdl | --plain-sdl-surface] [--config FILE]
//                 [--scaling game|server]
//
// --software asks for the processor's way instead of the game's own choice (SDL's software
// renderer in builds that have no way of their own); --renderer asks for one by the name of the
// game's setting (auto, software, opengl, opengles2); --load keeps
// every core busy meanwhile (stress-ng --cpu, or busy loops of our own where it is missing; the
// cores it may use, so under taskset -c 0,1 two busy programs);
// --exe measures another build of the game; --config hands it a settings file (vsync = no, for
// one); --scaling names where the X server's picture is scaled (MORVELIN_X11_SCALING: by the
// game or by the server's XRender) instead of the game's own choice; --plain-sdl measures a plain SDL program
// of the same picture and pace, the peer of the game's figures, and --plain-sdl-surface the same program
// scaling on its own side into the window's surface, which SDL sends through X shared memory. Build in
// Release for figures that mean anything.
#include "support/recording.h"
#include "support/sound_match.h"
#include "support/x_display.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;
constexpr double FRAME_MS = 13.0;

struct Options {
    double seconds = 10.0;
    int starts = 5;
    bool software = false;
    std::string renderer; // "": the game's own choice
    bool load = false;
    std::string exe = MORVELIN_EXE;
    std::string config;        // absolute; "": none
    bool plain = false;        // the plain SDL program instead of the game: nothing to check, no headless
    bool plainSurface = false; // that program scaling on its own side, into the window's surface
    std::string scaling;       // MORVELIN_X11_SCALING: "" the game's own choice, "game" or "server"
};

// Every core busy for the length of the measurement: stress-ng where it is installed, else one
// spinning child a core. Each child ends by itself after `seconds`, should we not be there.
struct Load {
    std::vector<pid_t> pids;
    bool stressNg = false;
};

// The cores this process may run on (fewer than the machine's under taskset), which the game
// and the X server started from it share.
long UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return sysconf(_SC_NPROCESSORS_ONLN);
}

Load StartLoad(int seconds) {
    Load load;
    long cores = UsableCores();
    std::string stress = FindProgram("stress-ng");
    if (!stress.empty()) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(127);
            std::string count = std::to_string(cores);
            std::string timeout = std::to_string(seconds) + "s";
            execl(stress.c_str(), stress.c_str(), "--cpu", count.c_str(), "--timeout", timeout.c_str(),
                  "--quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) load.pids.push_back(pid);
        load.stressNg = pid > 0;
        return load;
    }
    for (long i = 0; i < cores; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            alarm(unsigned(seconds));
            for (;;)
                __asm__ __volatile__("" ::: "memory");
        }
        if (pid > 0) load.pids.push_back(pid);
    }
    return load;
}

void StopLoad(Load* load) {
    // stress-ng stops its workers on SIGINT; our own spinners simply go.
    for (pid_t pid : load->pids)
        kill(pid, load->stressNg ? SIGINT : SIGKILL);
    for (pid_t pid : load->pids)
        waitpid(pid, nullptr, 0);
    load->pids.clear();
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t at = static_cast<size_t>(share * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// How the scheduler treats a thread, as its stat says: policy and real-time priority, or the nice
// of an ordinary turn.
std::string TurnOf(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos) return "unknown";
    // After the name in brackets the fields count from the state, field 3.
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> field(3);
    for (std::string word; fields >> word;)
        field.push_back(word);
    if (field.size() <= 41) return "unknown";
    int policy = std::atoi(field[41].c_str());
    if (policy == SCHED_RR || policy == SCHED_FIFO)
        return std::string(policy == SCHED_RR ? "real-time, round robin" : "real-time, first in first out") +
               ", priority " + field[40];
    return "ordinary, nice " + field[19];
}

// The game thread's turn (its process's first thread), and its other threads' by name.
std::string TurnsOf(pid_t pid) {
    std::string proc = "/proc/" + std::to_string(pid);
    std::string turns = TurnOf(proc + "/stat");
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", ignored)) {
        if (task.path().filename() == std::to_string(pid)) continue;
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        turns += "; " + name + ": " + TurnOf(task.path() / "stat");
    }
    return turns;
}

double Mean(const std::vector<double>& values) {
    double sum = 0.0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0.0 : sum / double(values.size());
}

// The peak resident memory of a running process alone, in KiB (VmHWM); the figure of wait4 also
// counts the children it started.
long PeakKibOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// User and system time of a running process so far, in seconds.
double CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0.0;
    std::stringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0.0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index == 14 || index == 15) ticks += std::atof(field.c_str());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

std::vector<std::string> GameEnvironment(const XDisplay& display, const std::string& log,
                                         const std::string& dir, const Options& options) {
    // No settings file or best score of the machine's user reaches the game.
    std::vector<std::string> environment = {"DISPLAY=" + display.name, "SDL_AUDIODRIVER=dummy",
                                            "MORVELIN_FRAME_LOG=" + log, "XDG_CONFIG_HOME=" + dir,
                                            "XDG_DATA_HOME=" + dir};
    if (options.software) {
        environment.push_back("SDL_RENDER_DRIVER=software");
        environment.push_back("MORVELIN_RENDERER=software");
        environment.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
    }
    if (!options.renderer.empty()) environment.push_back("MORVELIN_RENDERER=" + options.renderer);
    if (!options.scaling.empty()) environment.push_back("MORVELIN_X11_SCALING=" + options.scaling);
    return environment;
}

// Milliseconds from the fork to the first frame on screen, or -1.
double TimeToFirstFrame(const std::string& exe, const std::vector<std::string>& args,
                        const std::vector<std::string>& environment, const std::string& dir,
                        const std::string& log, bool closeAfter) {
    std::filesystem::remove(log);
    Child game;
    long long started = MonotonicMicros();
    if (!StartChild(exe, args, dir, environment, "", "", &game)) return -1.0;
    double ms = -1.0;
    if (WaitForFrames(log, 1, 60000) >= 1) {
        std::vector<FrameStamp> stamps = ReadFrameLog(log);
        if (!stamps.empty()) ms = double(stamps.front().micros - started) / 1000.0;
    }
    // SDL turns SIGTERM into a quit request, which the game closes in order.
    if (closeAfter) kill(game.pid, SIGTERM);
    if (!WaitChild(&game, 30000)) KillChild(&game);
    return ms;
}

void PrintStartTimes(const char* what, std::vector<double> times) {
    times.erase(std::remove(times.begin(), times.end(), -1.0), times.end());
    if (times.empty()) {
        std::printf("%-34s no frame shown\n", what);
        return;
    }
    std::printf("%-34s median %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu starts)\n", what,
                Percentile(times, 0.5), *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), times.size());
}

// A player's ten seconds: SPACE on the title, the three lanes' keys, SPACE through the tables,
// round and round. The top row's digits, which the game takes as its keypad keys: Xvfb keeps no
// Num Lock of its own, so a Num_Lock sent before the window opens never reaches SDL's state.
const char* const PlayCycle[] = {"space", "1", "2", "3", "space", "space"};

// The darts the play threw before GO, counted by their sounds: the window run's recording played
// back headless with its sound kept (--audio), and every start of a foul's SHOT2 in it (whole:
// its first milliseconds alone match the music, and SHOT1 sounds without a dart too). The play
// throws soon after each GO's countdown starts, mostly fouls. -1: no playback. A second playback,
// by this tree's own game (an older build may have no --report; the play is the same), writes the
// report that ties each dart to its frame.
long DartsThrown(const std::string& exe, const std::string& dir, const std::string& replay) {
    Child check;
    std::string wave = dir + "/play.wav";
    if (!StartChild(exe, {"--headless", "--replay", replay, "--audio", wave}, dir, {}, dir + "/check.txt",
                    dir + "/check-err.txt", &check))
        return -1;
    if (!WaitChild(&check, 120000)) KillChild(&check);
    Child report;
    if (StartChild(MORVELIN_EXE, {"--headless", "--replay", replay, "--report", dir + "/report.json"}, dir,
                   {}, "", "", &report) &&
        !WaitChild(&report, 120000))
        KillChild(&report);
    PcmRecording recording = ReadRecording(wave);
    if (!recording.valid || recording.channels != 2) return -1;
    std::vector<double> foul = LoadGameWave(std::string(MORVELIN_SOURCE_DIR) + "/assets/SHOT2.wav");
    StereoTrack track = TrackOf(recording.samples);
    TrackSpectrum spectrum = SpectrumOf(track, foul.size());
    return long(FindOnsets(spectrum, foul, 0.6, 0, track.Frames()).size());
}
// Each dart the play threw, in order: its lane (1 to 3) and the frame whose play took the key,
// from the report of the recording's playback (the key was read by the frame wait's pumps after
// the frame before; the dart shows in the frame after). Empty without a report.
struct Thrown {
    int lane;
    long keyFrame;
};
std::vector<Thrown> ThrowsOf(const std::string& reportPath) {
    std::vector<Thrown> throws;
    std::ifstream in(reportPath);
    nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    if (report.is_discarded() || !report.contains("matches")) return throws;
    for (const nlohmann::json& match : report["matches"])
        for (const nlohmann::json& dart : match["throws"])
            throws.push_back(Thrown{dart["lane"].get<int>(), dart["key_frame"].get<long>()});
    return throws;
}

bool IsLaneKey(const char* keysym) {
    return std::strcmp(keysym, "1") == 0 || std::strcmp(keysym, "2") == 0 || std::strcmp(keysym, "3") == 0;
}

constexpr int PLAY_STEP_MS = 700;
// The title left alone before the play, for its own figure.
constexpr double IDLE_SECONDS = 4.0;

int Run(const Options& options) {
    XDisplay display;
    std::string error;
    if (!StartXDisplay(SCREEN_W, SCREEN_H, &display, &error)) {
        std::fprintf(stderr, "window_pacing: %s\n", error.c_str());
        return 1;
    }
    std::string dir =
        std::filesystem::temp_directory_path() / ("morvelin-pacing-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm",
                               dir + "/Morvelin.sqm", std::filesystem::copy_options::overwrite_existing);
    std::string log = dir + "/frames.log";
    std::vector<std::string> environment = GameEnvironment(display, log, dir, options);

    Load load;
    if (options.load) load = StartLoad(int(options.seconds) + 60 + 2 * options.starts);
    Child game;
    long long started = MonotonicMicros();
    // Recorded, so that the play can be checked afterwards; a frame's record costs microseconds.
    std::string replay = dir + "/play.replay";
    std::vector<std::string> args = {"--record", replay};
    if (options.plain) args.clear();
    if (options.plainSurface) args = {"--surface"};
    if (!options.config.empty()) args.insert(args.end(), {"--config", options.config});
    if (!StartChild(options.exe, args, dir, environment, dir + "/stdout.txt", dir + "/stderr.txt", &game) ||
        WaitForFrames(log, 1, 60000) < 1) {
        std::fprintf(stderr, "window_pacing: the game showed no frame\n");
        KillChild(&game);
        StopLoad(&load);
        StopXDisplay(&display);
        return 1;
    }
    long long firstFrame = ReadFrameLog(log).front().micros;

    // Play, and take the processor time of the steady part from /proc: from 1 s in to the end.
    auto sleepUntil = [](long long micros) {
        timespec at{time_t(micros / 1000000), long(micros % 1000000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
    };
    // First the title as it stands, no key pressed, from 1 s in for IDLE_SECONDS.
    long long idleFrom = firstFrame + 1000000;
    long long idleTo = idleFrom + static_cast<long long>(IDLE_SECONDS * 1e6);
    sleepUntil(idleFrom);
    double idleCpuFrom = CpuSecondsOf(game.pid);
    double idleServerFrom = CpuSecondsOf(display.server);
    idleFrom = MonotonicMicros();
    sleepUntil(idleTo);
    double idleCpu = CpuSecondsOf(game.pid) - idleCpuFrom;
    double idleServer = CpuSecondsOf(display.server) - idleServerFrom;
    idleTo = MonotonicMicros();
    double idleSpan = double(idleTo - idleFrom) / 1e6;
    long long playFrom = idleTo;
    long long playTo = idleTo + static_cast<long long>(options.seconds * 1e6);
    double cpuFrom = CpuSecondsOf(game.pid);
    double serverFrom = CpuSecondsOf(display.server);
    playFrom = MonotonicMicros();
    struct Press {
        int lane;
        long long sentAt; // the monotonic time it was handed to xdotool
    };
    std::vector<Press> presses;
    KeyTyper typer;
    bool typing = StartKeyTyper(display, &typer);
    for (int step = 0; typing; ++step) {
        long long at = playFrom + static_cast<long long>(step) * PLAY_STEP_MS * 1000;
        if (at >= playTo) break;
        sleepUntil(at);
        const char* key = PlayCycle[step % (sizeof PlayCycle / sizeof PlayCycle[0])];
        if (IsLaneKey(key)) {
            // Each press at its own point of a frame, the points spread evenly over the frame in
            // turn (steps of the golden ratio), so that a few presses time what presses at any
            // moment would: the floor of 19.5 ms is their average.
            std::vector<FrameStamp> shown = ReadFrameLog(log);
            double point = std::fmod(0.5 + double(presses.size()) * 0.6180339887, 1.0);
            if (!shown.empty())
                sleepUntil(shown.back().micros + static_cast<long long>((2.0 + point) * FRAME_MS * 1000));
        }
        long long sentAt = 0;
        typing = TypeKey(&typer, key, 80, &sentAt);
        if (IsLaneKey(key)) presses.push_back(Press{key[0] - '0', sentAt});
    }
    StopKeyTyper(&typer);
    if (!typing) std::fprintf(stderr, "window_pacing: xdotool stopped taking keys\n");
    sleepUntil(playTo);
    double cpuTo = CpuSecondsOf(game.pid);
    double serverTo = CpuSecondsOf(display.server);
    playTo = MonotonicMicros();
    long peakAloneKib = PeakKibOf(game.pid);
    std::string turn = TurnsOf(game.pid);
    HoldKey(display, "Escape");
    if (!WaitChild(&game, 30000)) {
        std::fprintf(stderr, "window_pacing: ESC did not end the game\n");
        KillChild(&game);
    }
    long long ended = MonotonicMicros();
    long darts = options.plain ? 0 : DartsThrown(options.exe, dir, replay);
    if (!options.plain && darts <= 0) {
        // A run that threw nothing measured the title and empty lanes: no figures for it.
        const char* why =
            darts < 0 ? "its recording could not be played back" : "the keys did not reach the game";
        std::printf("window_pacing: NO DART LANDED (%s): no figures\n", why);
        std::fprintf(stderr, "window_pacing: no dart landed: %s\n", why);
        StopLoad(&load);
        StopXDisplay(&display);
        std::filesystem::remove_all(dir);
        return 3;
    }

    std::vector<FrameStamp> stamps = ReadFrameLog(log);
    std::vector<double> intervals;
    for (size_t i = 1; i < stamps.size(); ++i)
        intervals.push_back(double(stamps[i].micros - stamps[i - 1].micros) / 1000.0);
    long shorter =
        std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms < FRAME_MS - 0.05; });
    double span = stamps.size() > 1 ? double(stamps.back().micros - stamps.front().micros) / 1e6 : 0.0;

    std::printf("window_pacing: %s renderer, Xvfb %dx%d, %.1f s of scripted play%s, exit status %d\n",
                options.software           ? "software"
                : options.renderer.empty() ? "the game's own choice of"
                                           : options.renderer.c_str(),
                SCREEN_W, SCREEN_H, options.seconds,
                options.load ? (load.stressNg ? ", every core busy (stress-ng)" : ", every core busy") : "",
                game.status);
    if (options.plainSurface)
        std::printf(
            "the plain SDL program               (no game: a picture scaled by SDL_BlitScaled into the "
            "window's surface)\n");
    else if (options.plain)
        std::printf(
            "the plain SDL program               (no game: a picture converted and stretched by SDL)\n");
    else
        std::printf(
            "darts thrown before GO             %ld (their sounds in the play's recording, played back)\n",
            darts);
    if (!options.plain) {
        // Each dart to the last press of its lane sent before the frame that took it was handed
        // over: the key was read after the frame before, and the dart shows in the frame after.
        std::vector<Thrown> throws = ThrowsOf(dir + "/report.json");
        std::vector<double> toDart;
        std::vector<bool> used(presses.size(), false);
        long late = 0; // presses sent before the frame whose wait should have read them
        for (const Thrown& dart : throws) {
            size_t taken = size_t(dart.keyFrame); // line K of the log, at index K - 1
            if (taken < 2 || taken >= stamps.size()) continue;
            long found = -1;
            for (size_t p = 0; p < presses.size(); ++p)
                if (presses[p].lane == dart.lane && presses[p].sentAt < stamps[taken - 1].micros)
                    found = long(p);
            if (found < 0 || used[size_t(found)] ||
                stamps[taken - 1].micros - presses[size_t(found)].sentAt > PLAY_STEP_MS * 1000LL)
                continue;
            used[size_t(found)] = true;
            const Press& press = presses[size_t(found)];
            if (stamps[taken - 2].micros > press.sentAt) ++late;
            toDart.push_back(double(stamps[taken].micros - press.sentAt) / 1000.0);
        }
        if (toDart.empty())
            std::printf("key press to the dart's frame  no figure (%zu presses sent, %zu darts)\n",
                        presses.size(), throws.size());
        else
            std::printf("key press to the dart's frame  median %.1f ms  mean %.1f ms  p99 %.1f ms  "
                        "(%zu presses; floor 19.5 ms by the game's rule: %.2f)\n",
                        Percentile(toDart, 0.5), Mean(toDart), Percentile(toDart, 0.99), toDart.size(),
                        Percentile(toDart, 0.5) / 19.5);
        std::printf(
            "                                   %zu presses sent, %zu darts; %ld not read in the wait after "
            "the frame they came in\n",
            presses.size(), throws.size(), late);
    }
    std::printf("frames shown                       %zu in %.2f s (%.1f per second)\n", stamps.size(), span,
                span > 0 ? double(stamps.size() - 1) / span : 0.0);
    std::printf("frame interval                     median %.2f ms   99th percentile %.2f ms\n",
                Percentile(intervals, 0.5), Percentile(intervals, 0.99));
    std::printf("                                   1st percentile %.2f ms   min %.2f ms   max %.2f ms\n",
                Percentile(intervals, 0.01), Percentile(intervals, 0.0), Percentile(intervals, 1.0));
    std::printf("intervals under %.0f ms              %ld of %zu\n", FRAME_MS, shorter, intervals.size());
    double life = double(ended - started) / 1e6;
    double cpu = Seconds(game.usage.ru_utime) + Seconds(game.usage.ru_stime);
    std::printf("processor time, steady play        %.1f %% of one core (%.2f s in %.2f s)\n",
                100.0 * (cpuTo - cpuFrom) / (double(playTo - playFrom) / 1e6), cpuTo - cpuFrom,
                double(playTo - playFrom) / 1e6);
    // What the game hands the X server (copies, scaling) is work done for it, just not in its process.
    std::printf("processor time of the X server     %.1f %% of one core in the same time\n",
                100.0 * (serverTo - serverFrom) / (double(playTo - playFrom) / 1e6));
    std::printf("game and X server together, play   %.1f %% of one core\n",
                100.0 * (cpuTo - cpuFrom + serverTo - serverFrom) / (double(playTo - playFrom) / 1e6));
    std::printf(
        "idle title: game / X server        %.1f %% / %.1f %% of one core, together %.1f %% (%.2f s)\n",
        100.0 * idleCpu / idleSpan, 100.0 * idleServer / idleSpan, 100.0 * (idleCpu + idleServer) / idleSpan,
        idleSpan);
    std::printf("processor time, whole run          %.1f %% of one core (%.2f s user+system in %.2f s)\n",
                100.0 * cpu / life, cpu, life);
    std::printf("the game thread's turn in play     %s\n", turn.c_str());
    std::printf("peak memory (resident)             %.1f MiB the game alone, %.1f MiB with its children\n",
                double(peakAloneKib) / 1024.0, double(game.usage.ru_maxrss) / 1024.0);
    std::printf("process start to first frame      %.1f ms (this run)\n",
                double(firstFrame - started) / 1000.0);

    std::vector<double> windowed, headless;
    for (int i = 0; i < options.starts; ++i)
        windowed.push_back(TimeToFirstFrame(options.exe,
                                            options.plainSurface ? std::vector<std::string>{"--surface"}
                                                                 : std::vector<std::string>{},
                                            environment, dir, log, true));
    std::vector<std::string> headlessEnvironment = {"MORVELIN_FRAME_LOG=" + log};
    for (int i = 0; i < options.starts && !options.plain; ++i)
        headless.push_back(TimeToFirstFrame(options.exe, {"--headless", "--frames", "1"}, headlessEnvironment,
                                            dir, log, false));
    PrintStartTimes("start to first frame, real window", windowed);
    if (!options.plain) PrintStartTimes("start to first frame, headless", headless);
    StopLoad(&load);

    StopXDisplay(&display);
    std::filesystem::remove_all(dir);
    return game.status == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
        } else if (arg == "--starts" && i + 1 < argc) {
            options.starts = std::atoi(argv[++i]);
        } else if (arg == "--software") {
            options.software = true;
        } else if (arg == "--renderer" && i + 1 < argc) {
            options.renderer = argv[++i];
        } else if (arg == "--load") {
            options.load = true;
        } else if (arg == "--exe" && i + 1 < argc) {
            options.exe =
                std::filesystem::absolute(argv[++i]).string(); // the game starts in a folder of its own
        } else if (arg == "--plain-sdl" || arg == "--plain-sdl-surface") {
            options.plain = true;
            options.plainSurface = arg == "--plain-sdl-surface";
            options.exe = PLAIN_SDL_EXE;
        } else if (arg == "--scaling" && i + 1 < argc) {
            options.scaling = argv[++i];
        } else if (arg == "--config" && i + 1 < argc) {
            options.config = std::filesystem::absolute(argv[++i]).string();
        } else {
            std::fprintf(stderr,
                         "usage: window_pacing [--seconds S] [--starts N] [--software | --renderer NAME]"
                         " [--load] [--exe PATH | --plain-sdl | --plain-sdl-surface] [--config FILE]"
                         " [--scaling game|server]\n");
            return 2;
        }
    }
    if (options.seconds < 2.0) options.seconds = 2.0;
    return Run(options);
}
