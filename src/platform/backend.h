// The back-end behind every platform call: one table of functions, filled by each back-end of
// its own folder (sdl/, headless/, web/) and chosen once, at the top, by the entry. Only the
// back-ends and the wrappers around them include this. A wrapper (the journal, which records or
// replays the clock, the local seconds and the pump) installs a table whose entries call the
// chosen one's. Nothing above the platform notices either.
#pragma once

#include "platform/palette.h"
#include "platform/sound_types.h"

#include <cstdint>

constexpr uint32_t FRAME_WAIT_LIMIT_MS = 1000; // a tick further ahead than this counts as passed

struct PlatformBackend {
    const char* name;
    // Clock.
    uint32_t (*ticks)();
    int (*localSeconds)();   // 0..59
    void (*sleep)(int ms);   // gives the processor away; headless, nothing
    void (*frameWaitTurn)(); // one turn of the frame wait: headless, the clock's 1 ms step
    // Asleep until ticks() reaches the tick (within FRAME_WAIT_LIMIT_MS ahead); headless, nothing.
    void (*sleepUntilTick)(uint32_t tick);
    // A virtual clock, set to a reading (a replay's); its input is a script. Null where the
    // clock is the machine's.
    void (*setTicks)(uint32_t ms);
    // Window and input.
    bool (*createWindow)(); // false, with lastError saying why, when none can be had
    void (*destroyWindow)();
    void (*hideMousePointer)();
    void (*pump)(); // moves waiting input into the message queue
    bool (*openJoystick)();
    // Screen.
    bool (*openScreen)(int width, int height);
    void (*present)(const uint8_t* indices, const PaletteEntry* palette, bool isFrame);
    void (*refreshPalette)(const PaletteEntry* palette);
    void (*closeScreen)();
    bool (*messageBox)(const char* text, const char* caption); // false when no box could be shown
    // Sound device: the lock brackets every command given to the mixer.
    bool (*openSound)();
    void (*closeSound)();
    void (*lockSound)();
    void (*unlockSound)();
    bool (*soundInfo)(SoundDeviceInfo* info);
    // Why the last start-up step failed, for the warning beside the message box ("" when unknown).
    const char* (*lastError)();
    // Watching a replay in the window: told the frame shown and the replay's frames (for the
    // title), answers what the watcher asks of the pace (the REPLAY_WISH bits). Null where nobody
    // watches (headless); the back-ends that never show a replay leave it so.
    int (*watchReplay)(uint32_t frame, uint32_t frames) = nullptr;
};

// The watcher's wishes: eight times the recorded pace while the key is held, and, once a press,
// a skip to the match that made the best.
constexpr int REPLAY_WISH_FAST = 1;
constexpr int REPLAY_WISH_TO_BEST = 2;
constexpr uint32_t REPLAY_FAST_TIMES = 8;

// The table in force: a null back-end (no window, screen or sound; a clock standing at 0) until
// a back-end is chosen, then the chosen one, or a wrapper around it.
const PlatformBackend& Backend();
// Puts a back-end's table in force (each back-end's own Use call does), dropping any wrapper.
void ChooseBackendTable(const PlatformBackend* backend);
// Puts another table in force (a wrapper around the chosen one); null restores the chosen one.
void InstallBackend(const PlatformBackend* backend);
