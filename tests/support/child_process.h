// The one way the tests and the window benchmark start other programs: a child in a directory of
// its own with extra variables, either waited for at once with its output collected (RunChild),
// or left running while the test drives it (StartChild, WaitChild, KillChild). Uses nothing of
// GoogleTest, so that the benchmarks can link it.
#pragma once

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct ChildOptions {
    std::string dir;                      // "" : the test's own directory
    std::vector<std::string> environment; // "NAME=VALUE", added to the test's own
    // Runs in the child after the fork, in `dir`; false ends the child with status 126.
    std::function<bool()> prepare;
    int timeoutMs = -1; // past it the child is killed; -1: no limit
};

struct ChildRun {
    int exitStatus = -1; // -1 when it did not exit normally (or could not be started)
    int signal = 0;      // the signal that ended it, 0 when none did
    std::string out;
    std::string err;
    double seconds = 0; // from the fork to the end
    long maxRssKb = 0;  // the child's peak resident memory (its rusage)
    bool timedOut = false;
};

// Runs the program (a full path) to its end, reading its output as it comes so that neither
// stream can fill and stall it.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options = {});

// A child left running, its output in files.
struct Child {
    pid_t pid = -1;
    int status = -1; // exit status once it has ended normally, -1 otherwise
    int signal = 0;  // the signal that ended it, 0 when none did
    bool ended = false;
    rusage usage{}; // what it used, once ended
};

// Starts the program in `dir` with extra "NAME=VALUE" variables; "" for a path discards that output.
bool StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                const std::vector<std::string>& environment, const std::string& outPath,
                const std::string& errPath, Child* child);
// Waits up to `timeoutMs` for the child to end; false if it is still running.
bool WaitChild(Child* child, int timeoutMs);
// Ends a child that did not end by itself (SIGKILL) and reaps it.
void KillChild(Child* child);

// Runs `body` in a forked child (a window's own libraries, kept out of this process) and returns
// what it said; *ended is whether it ended by itself with status 0. The child ends with _exit,
// so the system's libraries give no leak report.
std::string SaidInAChild(const std::function<std::string()>& body, bool* ended);

long long MonotonicMicros();
void SleepMillis(int ms);
