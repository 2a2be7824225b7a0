/*
 * Runs a private Xvfb and drives the windows on it through command-line tools. StartXDisplay fills
 * the XDisplay whose name the other calls pass on as DISPLAY, and StopXDisplay ends that server.
 * Most actions start one tool through RunOnDisplay and wait for it, while a KeyTyper keeps a
 * single xdotool fed through a pipe between StartKeyTyper and StopKeyTyper. Progress of the game
 * is read separately, from the frame log whose path WindowGameEnvironment puts in its environment.
 */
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

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry means the current directory: "/usr/bin::/bin" tries /usr/bin, then
        // ".", then /bin.
        std::string full = (dir.empty() ? "." : dir) + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

bool StartXDisplay(int width, int height, XDisplay* display, std::string* error,
                   const std::vector<std::string>& extra) {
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
    args.insert(args.end(), extra.begin(), extra.end());
    // The pipe's writing end is inherited through the exec: the server writes its number there.
    Child server;
    bool started = StartChild(xvfb, args, "", {}, "", "", &server);
    // Our copy of the writing end must go, or read would never see the end of the pipe when the
    // server dies, and the loop below would wait out its 30 seconds.
    close(pipeFds[1]);
    if (!started) {
        close(pipeFds[0]);
        *error = "cannot start Xvfb";
        return false;
    }
    // Stored before the number arrives, so that the failure path below can stop the server through
    // StopXDisplay.
    display->server = server.pid;
    std::string number;
    long long deadline = MonotonicMicros() + 30 * 1000000LL;
    // The number may come in pieces, and only the newline shows that it is complete: "9" and then
    // "9\n" make ":99". The short poll brings the loop back to the deadline check while nothing
    // arrives.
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

// Asks with SIGTERM first, so the server can shut down in order, and uses KillChild only if
// WaitChild reports that it has not ended. Resetting the pid makes a second call do nothing.
void StopXDisplay(XDisplay* display) {
    if (display->server <= 0) return;
    Child server;
    server.pid = display->server;
    kill(server.pid, SIGTERM);
    if (!WaitChild(&server, 10000)) KillChild(&server);
    display->server = -1;
}

// The first argument is looked up on PATH and the rest are passed to it. -1 stands for no
// arguments, a program not found or a timeout, and *out is then left as it was; after a nonzero
// exit status *out still receives the output.
int RunOnDisplay(const XDisplay& display, const std::vector<std::string>& args, std::string* out,
                 int timeoutMs) {
    if (args.empty()) return -1;
    std::string program = FindProgram(args[0]);
    if (program.empty()) return -1;
    ChildOptions options;
    options.environment = {"DISPLAY=" + display.name};
    options.timeoutMs = timeoutMs;
    ChildRun tool = RunChild(program, std::vector<std::string>(args.begin() + 1, args.end()), options);
    if (tool.timedOut) return -1;
    if (out) *out = tool.out;
    return tool.exitStatus;
}

// The title goes into a regular expression, so characters special there act as a pattern; the
// anchors keep longer titles from matching. The deadline is checked after each search, so even a
// timeout of 0 searches once.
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

// Parses KEY=value lines such as "WIDTH=640" and skips other keys. Fields whose key does not
// appear keep their old value, so a fresh WindowGeometry, with its -1 sizes, fails the final
// check. The position is not checked, since a window may lie at negative coordinates.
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

bool StartKeyTyper(const XDisplay& display, KeyTyper* typer) {
    std::string xdotool = FindProgram("xdotool");
    int fds[2];
    // Close-on-exec keeps the writing end out of the typer itself and of programs started later. A
    // copy left open there would hide the end of input that StopKeyTyper relies on.
    if (xdotool.empty() || pipe2(fds, O_CLOEXEC) != 0) return false;
    signal(SIGPIPE, SIG_IGN); // a typer that died fails the write instead of ending the caller
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0); // dup2 clears close-on-exec on the copy
        setenv("DISPLAY", display.name.c_str(), 1);
        execl(xdotool.c_str(), "xdotool", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    // The reading end is already closed here, so a failed fork leaves only the writing end to
    // release.
    if (pid < 0) {
        close(fds[1]);
        return false;
    }
    typer->tool = Child{};
    typer->tool.pid = pid;
    typer->commands = fds[1];
    return true;
}

bool TypeKey(KeyTyper* typer, const std::string& keysym, int holdMs, long long* sentAt) {
    auto send = [typer](const std::string& line) {
        return write(typer->commands, line.data(), line.size()) == ssize_t(line.size());
    };
    // Taken before the write, so a delay measured from it includes handing the command over.
    if (sentAt) *sentAt = MonotonicMicros();
    // The tool reads line by line, so each command needs its newline: "keydown space\n", the hold,
    // then "keyup space\n".
    if (!send("keydown " + keysym + "\n")) return false;
    SleepMillis(holdMs);
    return send("keyup " + keysym + "\n");
}

// Closing the pipe ends the tool's input, and KillChild is the fallback if it does not exit in
// time. With commands at -1, a typer never started or already stopped is left alone.
void StopKeyTyper(KeyTyper* typer) {
    if (typer->commands < 0) return;
    close(typer->commands); // the end of its script
    typer->commands = -1;
    if (!WaitChild(&typer->tool, 5000)) KillChild(&typer->tool);
}

bool TakeScreenshot(const XDisplay& display, const std::string& path) {
    return RunOnDisplay(display, {"import", "-window", "root", path}) == 0;
}

std::vector<FrameStamp> ReadFrameLog(const std::string& path) {
    std::vector<FrameStamp> stamps;
    std::ifstream in(path);
    FrameStamp stamp{};
    // Both numbers must be read before a stamp is kept, so a last line that so far holds only its
    // frame number is left out. A missing file gives no stamps.
    while (in >> stamp.frame >> stamp.micros)
        stamps.push_back(stamp);
    return stamps;
}

// Reads the whole log again on each poll and goes by the frame number of the last stamp, not by
// the count of lines. At the deadline it returns the number reached, so the caller must compare: a
// log ending at frame 57 gives 57 when 60 were asked for.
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

// Builds NAME=value entries for the game's process. The path given as frameLog is the one to pass
// to ReadFrameLog or WaitForFrames afterwards.
std::vector<std::string> WindowGameEnvironment(const XDisplay& display, const std::string& audioDriver,
                                               const std::string& configHome, const std::string& frameLog) {
    return {
        "XDG_CONFIG_HOME=" + configHome,
        "DISPLAY=" + display.name,
        "SDL_AUDIODRIVER=" + audioDriver,
        // SDL's own software renderer: Mesa's GL, the other choice under Xvfb, leaks as it
        // unloads, out of reach of the suppressions, and its compiler is heavy on a small
        // machine. The whole-number scaling and centring are SDL's, the same for every renderer.
        "SDL_RENDER_DRIVER=software",
        "SDL_FRAMEBUFFER_ACCELERATION=0",
        "LSAN_OPTIONS=suppressions=" + std::string(MORVELIN_SOURCE_DIR) +
            "/tests/lsan.supp:print_suppressions=0",
        "MORVELIN_FRAME_LOG=" + frameLog,
        // A window follows the locale when no settings file names the language: the windowed
        // pictures are the headless runs' katakana ones whatever the test machine's locale.
        "LC_ALL=ja_JP.UTF-8",
    };
}
