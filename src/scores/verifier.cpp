// The parent's side of a verification: posix_spawn (safe in a threaded server, unlike a bare
// fork), the replay in a sealed memfd, the report through a pipe read under a deadline.
#include "scores/verifier.h"

#include "scores/limits.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

// The replay in memory, sealed so that the child can only read it.
int ReplayInMemory(const std::string& bytes) {
    int fd = memfd_create("replay", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (!WriteAll(fd, bytes) ||
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The server's environment for the child; a sanitized build's child looks for no leaks, since
// the sanitizer's leak check would need the very calls the child is denied.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0)
            asan = std::string(*variable) + ":detect_leaks=0";
        else
            variables.push_back(*variable);
    }
    variables.push_back(asan);
    return variables;
}

} // namespace

VerifierEnd VerifyReplay(const std::string& bytes, const VerifierLimits& limits) {
    VerifierEnd end;
    int replay = ReplayInMemory(bytes);
    int pipeFds[2];
    if (replay < 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (replay >= 0) close(replay);
        end.report.clear();
        return end;
    }
    std::string cpu = std::to_string(limits.cpuSeconds);
    std::string memory = std::to_string(limits.memoryBytes);
    std::vector<std::string> argStrings = {"morvelin-scores", "--verify-child", cpu, memory,
                                           "/proc/self/fd/3"};
    std::vector<char*> args;
    for (std::string& arg : argStrings)
        args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, replay, 3);
    // Nothing else of the server's (its sockets, its database) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    close(replay);
    if (spawned != 0) {
        close(pipeFds[0]);
        return end;
    }

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wallSeconds);
    auto leftMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now())
            .count();
    };
    bool tooLong = false;
    char buffer[65536];
    for (;;) {
        long left = leftMs();
        if (left <= 0) {
            end.timedOut = true;
            break;
        }
        pollfd wait = {pipeFds[0], POLLIN, 0};
        if (poll(&wait, 1, int(left)) <= 0) continue;
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (end.report.size() + size_t(got) > SCORES_REPORT_MAX) {
            tooLong = true;
            break;
        }
        end.report.append(buffer, size_t(got));
    }
    close(pipeFds[0]);
    // A child that closed its output may still be running: it has until the deadline to end.
    int status = 0;
    pid_t ended = 0;
    while (!end.timedOut && !tooLong && (ended = waitpid(pid, &status, WNOHANG)) == 0) {
        if (leftMs() <= 0) {
            end.timedOut = true;
            break;
        }
        usleep(2000);
    }
    if (ended != pid) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (tooLong) {
        end.report.clear();
        end.tooMuch = true;
        return end;
    }
    if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && !end.timedOut) end.signal = WTERMSIG(status);
    return end;
}
