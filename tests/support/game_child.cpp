#include "support/game_child.h"

#include "support/run_game_process.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads both pipes to their ends together, so that neither can fill and stall the child.
void Drain(int outFd, int errFd, std::string* out, std::string* err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

GameChild RunGameChild(const std::string& dir, const std::vector<std::string>& args,
                       const GameChildSetup& setup) {
    GameChild run;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (chdir(dir.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : setup.environment)
            setenv(name.c_str(), value.c_str(), 1);
        if (setup.prepare && !setup.prepare()) _exit(126);
        ExecGame(args);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    Drain(outPipe[0], errPipe[0], &run.out, &run.err);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

std::string RandomTapScript(unsigned seed, int frames, int taps) {
    static const char* const Keys[] = {"space", "kp1", "kp2", "kp3"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> frame(2, frames);
    std::uniform_int_distribution<int> key(0, 3);
    std::vector<std::pair<int, int>> events;
    for (int i = 0; i < taps; ++i)
        events.emplace_back(frame(random), key(random));
    std::sort(events.begin(), events.end());
    std::ostringstream text;
    text << "# " << taps << " random taps, seed " << seed << "\n";
    for (const auto& [at, k] : events)
        text << at << " tap " << Keys[k] << "\n";
    return text.str();
}
