// The run's options as the command line chose them: which back-end, the window, and for a
// headless run its script, its captures and its sound file. The back-ends read them as they open.
#pragma once

#include "platform/game_keys.h"

#include <cstdint>
#include <string>
#include <vector>

// One scripted input event of a headless run, queued after the flip of frame `frame`.
struct ScriptEvent {
    int frame;
    InputEvent event;
};

// One scripted action of the virtual gamepad, after the key events of frame `frame`.
enum PadAction : int { PAD_ATTACH, PAD_DETACH, PAD_DOWN, PAD_UP };
struct PadScriptEvent {
    int frame;
    PadAction action;
    int button; // SDL_GameControllerButton, for PAD_DOWN and PAD_UP
};

struct FrameRange {
    int first;
    int last;
};

struct PlatformOptions {
    bool headless = false;
    bool window = false;     // --window[=N] was given: it wins over the settings' full screen
    bool fullscreen = false; // --fullscreen was given: it wins over the settings' window
    int windowScale = 0;     // 0: full screen; N: an ordinary window N times the picture
    std::string audioPath;   // headless: everything played, as a WAV
    int frames = 3600;       // headless: the close command comes with the events of this frame
    std::string inputPath;   // headless: the script file the events come from
    std::vector<ScriptEvent> script;
    std::vector<PadScriptEvent> padScript;
    std::vector<FrameRange> capture;
    std::string captureDir;
    std::string configPath;   // --config FILE: the settings file instead of the player's own
    bool printConfig = false; // --print-config: print the settings in force and end
    std::string recordPath;   // --record: the replay of this run
    std::string replayPath;   // --replay: the run to play back
    std::string reportPath;   // --report: the replay's report, "-" for standard output
    // The real window's way to the screen: "auto" (a graphics card's OpenGL, else the processor
    // straight into the window), "software", "opengl" or "opengles2". MORVELIN_RENDERER overrides.
    std::string renderer = "auto";
    // --window=N named the scale: the window takes it whenever the picture fits the screen at
    // all; the settings' scale is only as much as the desktop's free area holds.
    bool windowScaleNamed = false;
};

// The options of this run; set once by the entry before anything starts.
PlatformOptions& Platform();
