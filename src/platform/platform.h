// The stand-in for the operating system: which back-end runs and what the command line chose.
// Two back-ends live behind the same calls: the real one (SDL2: a window, the sound card, the
// wall clock) and the headless one (a virtual clock, scripted input, a screen in memory, sound
// mixed offline), which serves tests and recordings. The back-end is chosen once, here; no call
// above the platform asks which one runs.
#pragma once

#include "platform/window.h"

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
    bool window = false;   // --window[=N] was given: it wins over the settings' full screen
    int windowScale = 0;   // 0: full screen; N: an ordinary window N times the picture
    std::string audioPath; // headless: everything played, as a WAV
    int frames = 3600;     // headless: the close command comes with the events of this frame
    std::string inputPath; // headless: the script file the events come from
    std::vector<ScriptEvent> script;
    std::vector<PadScriptEvent> padScript;
    std::vector<FrameRange> capture;
    std::string captureDir;
    std::string configPath;   // --config FILE: the settings file instead of the player's own
    bool printConfig = false; // --print-config: print the settings in force and end
    std::string recordPath;   // --record: the replay of this run
    std::string replayPath;   // --replay: the run to play back
    // The real window's way to the screen: "auto" (a graphics card's OpenGL, else the processor
    // straight into the window), "software", "opengl" or "opengles2". MORVELIN_RENDERER overrides.
    std::string renderer = "auto";
};

// The options of this run; set once by the entry before anything starts.
PlatformOptions& Platform();
// Puts the SDL or the headless back-end in force (and the option to match), before the window
// opens. Until it is called the headless back-end serves: tests, tools and fuzzing need no call.
void ChooseBackend(bool headless);

// Headless: frames shown so far (flips of the frame loop), and whether frame n is to be captured.
int HeadlessFramesShown();
// Headless: true once a captured frame or the sound file could not be written (said on stderr).
bool HeadlessOutputFailed();
void NoteHeadlessOutputFailed();
