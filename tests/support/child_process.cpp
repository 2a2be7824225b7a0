/*
 * Starts programs with fork and exec and collects how they ended. RunChild does it in one call: it
 * reads both output pipes until they close, then waits for the child. StartChild, WaitChild and
 * KillChild split that up around a Child that the caller keeps, and Reap fills in its result.
 * SaidInAChild forks without exec and brings a string back through a pipe. Times are in
 * microseconds of the monotonic clock, so changes to the wall clock do not move a deadline.
 */
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pointers lead into `program` and `args`, which must outlive the vector; execv needs the null
// at the end.
std::vector<char*> ArgvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Only in the child between fork and exec.
void RedirectOrExit(int fd, const char* path) {
    int file = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : open("/dev/null", O_WRONLY);
    if (file < 0 || dup2(file, fd) < 0) _exit(127);
    close(file);
}

[[noreturn]] void BecomeProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& dir, const std::vector<std::string>& environment) {
    // Exit status 127 stands for a failed setup or exec, as in a shell. It has to be _exit: exit
    // would run the parent's atexit handlers and flush its copied stdio buffers a second time.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string& variable : environment)
        putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv = ArgvOf(program, args);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// With WNOHANG wait4 returns 0 while the child runs, so false leaves `child` not ended. An exit
// with 3 gives status 3 and signal 0; a SIGKILL gives -1 and 9.
bool Reap(Child* child, int options) {
    int status = 0;
    pid_t got = wait4(child->pid, &status, options, &child->usage);
    if (got != child->pid) return false;
    child->ended = true;
    child->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

} // namespace

long long MonotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepMillis(int ms) {
    // 1500 ms becomes 1 s and 500000000 ns. An interrupted nanosleep writes the time left back
    // into `wait`, so the loop sleeps only the rest.
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options) {
    ChildRun run;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return run;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    long long start = MonotonicMicros();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The pipes now live on as 1 and 2. A read end kept open here would hide from the child
        // that the parent had stopped reading.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
        for (const std::string& variable : options.environment)
            putenv(const_cast<char*>(variable.c_str()));
        // Runs after the directory and the variables are set, so it sees both. Its status 126
        // tells a refused preparation from the 127 of a failed start.
        if (options.prepare && !options.prepare()) _exit(126);
        BecomeProgram(program, args, "", {});
    }
    // The parent must drop its write ends, or the reads below would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }
    // Both pipes to their ends together; past the deadline the child is killed and drained.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        int wait = -1;
        // Once the child has been killed the wait is unlimited again, and the loop goes on until
        // both pipes close.
        if (options.timeoutMs >= 0 && !run.timedOut) {
            long long left = start + options.timeoutMs * 1000LL - MonotonicMicros();
            if (left <= 0) {
                kill(pid, SIGKILL);
                run.timedOut = true;
            } else {
                // Rounded up so that poll does not spin with a wait of 0: 400 microseconds left
                // give 1 ms, 2500 give 3.
                wait = static_cast<int>(left / 1000) + 1;
            }
        }
        int ready = poll(fds, 2, wait);
        if (ready < 0 && errno != EINTR) break;
        // After an interrupted poll `ready` is -1 and the revents mean nothing, so the pass is
        // skipped and the time left is worked out again.
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    rusage usage{};
    // wait4 rather than waitpid, for the child's own rusage with its peak memory.
    wait4(pid, &status, 0, &usage);
    run.seconds = static_cast<double>(MonotonicMicros() - start) / 1e6;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

bool StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                const std::vector<std::string>& environment, const std::string& outPath,
                const std::string& errPath, Child* child) {
    pid_t pid = fork();
    if (pid == 0) {
        // The directory changes before the outputs are opened, so relative output paths are taken
        // from `dir`.
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        RedirectOrExit(1, outPath.empty() ? nullptr : outPath.c_str());
        RedirectOrExit(2, errPath.empty() ? nullptr : errPath.c_str());
        BecomeProgram(program, args, "", environment);
    }
    *child = Child{};
    // After a failed fork this is -1, which KillChild leaves alone.
    child->pid = pid;
    return pid > 0;
}

// Polls every 10 ms, trying once before it looks at the deadline: a timeout of 0 is a single check
// that does not sleep.
bool WaitChild(Child* child, int timeoutMs) {
    if (child->ended) return true;
    long long deadline = MonotonicMicros() + timeoutMs * 1000LL;
    for (;;) {
        if (Reap(child, WNOHANG)) return true;
        if (MonotonicMicros() >= deadline) return false;
        SleepMillis(10);
    }
}

void KillChild(Child* child) {
    // A reaped pid may already belong to another process, and kill with -1 would signal every
    // process it may.
    if (child->ended || child->pid <= 0) return;
    kill(child->pid, SIGKILL);
    Reap(child, 0);
}

std::string SaidInAChild(const std::function<std::string()>& body, bool* ended) {
    *ended = false;
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        std::string said = body();
        (void)!write(report[1], said.data(), said.size());
        _exit(0);
    }
    close(report[1]);
    std::string said;
    char buffer[512];
    // Read to the end before waitpid: a child with more to say than the pipe holds would otherwise
    // block in write while the parent waited for it.
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(got));
    close(report[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) *ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return pid < 0 ? "no fork" : said;
}
