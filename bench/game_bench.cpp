// A whole scripted match, headless, in the real program: the title, three games with catches,
// a wound and a drop, the three result tables and the start of the next match, with the music
// when the music file is there. Reports the frames per second of the run (start-up included)
// and its peak resident memory; with argument 1 the run also records its replay (--record), with
// argument 2 that replay is verified (--headless --replay), its recording left out of the figures.
// A plain run keeps the best match's replay in memory, as the game does by default.
// MORVELIN_BENCH_PROGRAM names another build's morvelin to measure instead (scripts/bench.sh
// puts an older build's beside ours).
#include "support/match_script.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Here() {
    std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/'));
}

std::string ProgramPath() {
    if (const char* other = std::getenv("MORVELIN_BENCH_PROGRAM")) return other;
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    std::string path(self, size_t(length));
    return path.substr(0, path.find_last_of('/')) + "/../morvelin";
}

void BM_WholeMatch(benchmark::State& state) {
    ScriptedMatch match = WholeMatchScript();
    const std::string& script = match.script;
    // A second argument other than 0: a long session of that many frames, the match and then the
    // game left to itself, with its music (46,200 frames: ten minutes at 77 a second).
    const int lastFrame = state.range(1) > 0 ? int(state.range(1)) : match.last;
    char pattern[] = "/tmp/morvelin-bench-XXXXXX";
    std::string dir = mkdtemp(pattern) ? pattern : "";
    std::string program = ProgramPath();
    if (dir.empty() || access(program.c_str(), X_OK) != 0) {
        state.SkipWithError("no program or no directory to run it in");
        return;
    }
    std::ofstream(dir + "/input.txt") << script;
    std::ifstream music(Here() + "/../assets/Morvelin.sqm", std::ios::binary);
    bool withMusic = music.good();
    if (withMusic) std::ofstream(dir + "/Morvelin.sqm", std::ios::binary) << music.rdbuf();

    const int mode = int(state.range(0));
    const std::string frameCount = std::to_string(lastFrame);
    if (mode == 2) {
        // The replay to verify, recorded once beforehand.
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
            execl(program.c_str(), program.c_str(), "--headless", "--frames", frameCount.c_str(), "--input",
                  "input.txt", "--record", "match.replay", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the recording failed");
            return;
        }
    }
    long peakKb = 0;
    double seconds = 0;
    double cpuSeconds = 0; // the processor time of the run, steadier than its length on a busy machine
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
            const char* frames = frameCount.c_str();
            if (mode == 2)
                execl(program.c_str(), program.c_str(), "--headless", "--replay", "match.replay",
                      static_cast<char*>(nullptr));
            else if (mode == 1)
                execl(program.c_str(), program.c_str(), "--headless", "--frames", frames, "--input",
                      "input.txt", "--record", "match.replay", static_cast<char*>(nullptr));
            else
                execl(program.c_str(), program.c_str(), "--headless", "--frames", frames, "--input",
                      "input.txt", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the run failed");
            break;
        }
        seconds += elapsed;
        cpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    for (const char* name :
         {"/input.txt", "/Morvelin.sqm", "/MorBest.dat", "/MorBest.replay", "/match.replay"})
        std::remove((dir + name).c_str());
    rmdir(dir.c_str());
    state.counters["frames"] = lastFrame;
    state.counters["frames_per_s"] =
        benchmark::Counter(double(lastFrame) * double(state.iterations()) / (seconds > 0 ? seconds : 1));
    state.counters["peak_rss_kB"] = double(peakKb);
    state.counters["music"] = withMusic ? 1 : 0;
    state.counters["us_per_frame"] = seconds * 1e6 / (double(lastFrame) * double(state.iterations()));
    state.counters["cpu_us_per_frame"] = cpuSeconds * 1e6 / (double(lastFrame) * double(state.iterations()));
}

BENCHMARK(BM_WholeMatch)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 46200})
    ->Args({2, 46200})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
