#include "support/x_display.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

bool Reap(Child* child, int options) {
    int status = 0;
    pid_t got = wait4(child->pid, &status, options, &child->usage);
    if (got != child->pid) return false;
    child->ended = true;
    child->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

} // namespace

long long MonotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SleepMillis(int ms) {
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {}
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

bool StartXDisplay(int width, int height, XDisplay* display, std::string* error) {
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        *error = "Xvfb is not installed (package xvfb)";
        return false;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        *error = "no pipe";
        return false;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server picks a free display number and writes it to us; -noreset keeps the
    // keyboard locks when the last client goes; -retro paints the root, so an uncovered screen shows.
    std::vector<std::string> args = {
        "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
        "-retro"};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        RedirectOrExit(1, nullptr);
        RedirectOrExit(2, nullptr);
        std::vector<char*> argv = ArgvOf(xvfb, args);
        execv(xvfb.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        *error = "cannot start Xvfb";
        return false;
    }
    display->server = pid;
    std::string number;
    long long deadline = MonotonicMicros() + 30 * 1000000LL;
    while (number.find('\n') == std::string::npos && MonotonicMicros() < deadline) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0) continue;
        char buffer[32];
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos) {
        StopXDisplay(display);
        *error = "Xvfb did not report a display number";
        return false;
    }
    display->name = std::string(":").append(number, 0, number.find('\n'));
    return true;
}

void StopXDisplay(XDisplay* display) {
    if (display->server <= 0) return;
    Child server;
    server.pid = display->server;
    kill(server.pid, SIGTERM);
    if (!WaitChild(&server, 10000)) KillChild(&server);
    display->server = -1;
}

bool StartChild(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                const std::vector<std::string>& environment, const std::string& outPath,
                const std::string& errPath, Child* child) {
    pid_t pid = fork();
    if (pid == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        RedirectOrExit(1, outPath.empty() ? nullptr : outPath.c_str());
        RedirectOrExit(2, errPath.empty() ? nullptr : errPath.c_str());
        for (const std::string& variable : environment)
            putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv = ArgvOf(program, args);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    *child = Child{};
    child->pid = pid;
    return pid > 0;
}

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
    if (child->ended || child->pid <= 0) return;
    kill(child->pid, SIGKILL);
    Reap(child, 0);
}

int RunOnDisplay(const XDisplay& display, const std::vector<std::string>& args, std::string* out,
                 int timeoutMs) {
    if (args.empty()) return -1;
    std::string program = FindProgram(args[0]);
    if (program.empty()) return -1;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    std::string variable = "DISPLAY=" + display.name;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        if (dup2(pipeFds[1], 1) < 0) _exit(127);
        close(pipeFds[1]);
        RedirectOrExit(2, nullptr);
        putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv = ArgvOf(program, rest);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return -1;
    }
    Child tool;
    tool.pid = pid;
    std::string text;
    long long deadline = MonotonicMicros() + timeoutMs * 1000LL;
    for (;;) {
        pollfd ready{pipeFds[0], POLLIN, 0};
        int waited = poll(&ready, 1, 100);
        if (waited > 0) {
            char buffer[512];
            ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<size_t>(got));
        }
        if (MonotonicMicros() >= deadline) break;
    }
    close(pipeFds[0]);
    if (!WaitChild(&tool, static_cast<int>(std::max(0LL, deadline - MonotonicMicros()) / 1000) + 1000)) {
        KillChild(&tool);
        return -1;
    }
    if (out) *out = text;
    return tool.status;
}

std::string WaitForWindow(const XDisplay& display, const std::string& title, int timeoutMs) {
    long long deadline = MonotonicMicros() + timeoutMs * 1000LL;
    do {
        std::string out;
        if (RunOnDisplay(display, {"xdotool", "search", "--name", "^" + title + "$"}, &out) == 0) {
            std::stringstream ids(out);
            std::string id;
            if (ids >> id) return id;
        }
        SleepMillis(100);
    } while (MonotonicMicros() < deadline);
    return "";
}

bool GetWindowGeometry(const XDisplay& display, const std::string& window, WindowGeometry* out) {
    std::string text;
    if (RunOnDisplay(display, {"xdotool", "getwindowgeometry", "--shell", window}, &text) != 0) return false;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") out->x = value;
        if (key == "Y") out->y = value;
        if (key == "WIDTH") out->width = value;
        if (key == "HEIGHT") out->height = value;
    }
    return out->width > 0 && out->height > 0;
}

bool HoldKey(const XDisplay& display, const std::string& keysym, int holdMs) {
    if (RunOnDisplay(display, {"xdotool", "keydown", keysym}) != 0) return false;
    SleepMillis(holdMs);
    return RunOnDisplay(display, {"xdotool", "keyup", keysym}) == 0;
}

bool TakeScreenshot(const XDisplay& display, const std::string& path) {
    return RunOnDisplay(display, {"import", "-window", "root", path}) == 0;
}

std::vector<FrameStamp> ReadFrameLog(const std::string& path) {
    std::vector<FrameStamp> stamps;
    std::ifstream in(path);
    FrameStamp stamp{};
    while (in >> stamp.frame >> stamp.micros)
        stamps.push_back(stamp);
    return stamps;
}

long WaitForFrames(const std::string& logPath, long frames, int timeoutMs) {
    long long deadline = MonotonicMicros() + timeoutMs * 1000LL;
    long shown = 0;
    for (;;) {
        std::vector<FrameStamp> stamps = ReadFrameLog(logPath);
        shown = stamps.empty() ? 0 : stamps.back().frame;
        if (shown >= frames || MonotonicMicros() >= deadline) return shown;
        SleepMillis(20);
    }
}
