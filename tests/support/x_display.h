// A private X server (Xvfb) with the real game window in it, driven as a player would drive it:
// keys through xdotool, pictures through ImageMagick's import. Shared by the window tests and the
// pacing benchmark, so it uses nothing of GoogleTest.
#pragma once

#include "support/child_process.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The full path of a program found on PATH, or "" when there is none.
std::string FindProgram(const std::string& name);

struct XDisplay {
    pid_t server = -1;
    std::string name; // ":N"
};

// Starts Xvfb on a free display number with one screen of the given size, and the server's
// options `extra` (such as "-extension", "MIT-SHM" for a server that shares no memory). False
// with a reason.
bool StartXDisplay(int width, int height, XDisplay* display, std::string* error,
                   const std::vector<std::string>& extra = {});
void StopXDisplay(XDisplay* display);

// Runs a tool (xdotool, import) on the display and waits for it; its exit status, or -1.
int RunOnDisplay(const XDisplay& display, const std::vector<std::string>& args, std::string* out = nullptr,
                 int timeoutMs = 30000);

// The id of the first window with exactly this title, polling until the deadline; "" if none.
std::string WaitForWindow(const XDisplay& display, const std::string& title, int timeoutMs);

struct WindowGeometry {
    int x = -1, y = -1, width = -1, height = -1;
};
bool GetWindowGeometry(const XDisplay& display, const std::string& window, WindowGeometry* out);

// A key held for `holdMs` and released: the game sees a press only if it lasts over a frame.
bool HoldKey(const XDisplay& display, const std::string& keysym, int holdMs = 80);

// One xdotool that stays and reads its commands as they come: a key sent through it reaches the
// X server without a program's start in between (some 2 ms on a quiet machine, far more under
// load), so that a press can be timed from the moment it is sent.
struct KeyTyper {
    Child tool;
    int commands = -1; // the writing end of the tool's standard input
};
bool StartKeyTyper(const XDisplay& display, KeyTyper* typer);
// As HoldKey, through the typer; *sentAt (if given) is the monotonic time the press was handed over.
bool TypeKey(KeyTyper* typer, const std::string& keysym, int holdMs = 80, long long* sentAt = nullptr);
void StopKeyTyper(KeyTyper* typer);
// The whole screen as a PNG file.
bool TakeScreenshot(const XDisplay& display, const std::string& path);

// The environment of the game in a real window on `display`: SDL's software renderer, the sound
// driver named, the leak suppressions, the frame log at `frameLog`, and `configHome` as
// XDG_CONFIG_HOME, so that no settings file of the machine's user reaches the game.
std::vector<std::string> WindowGameEnvironment(const XDisplay& display, const std::string& audioDriver,
                                               const std::string& configHome, const std::string& frameLog);

// The frames the game has shown so far, from the file MORVELIN_FRAME_LOG names.
struct FrameStamp {
    long frame;
    long long micros; // monotonic clock
};
std::vector<FrameStamp> ReadFrameLog(const std::string& path);
// Polls the log until `frames` frames have been shown or the deadline passes; the frames seen.
long WaitForFrames(const std::string& logPath, long frames, int timeoutMs);
