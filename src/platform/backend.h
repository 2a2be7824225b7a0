// The back-end behind every platform call: one table of functions, filled by the SDL back-end or
// the headless one and chosen once at start-up (ChooseBackend). Only the platform includes this.
// A further back-end (a browser build) fills a table of its own; a wrapper (a journal that
// records or replays the clock, the local seconds and the pump) installs a table whose entries
// call the chosen one's. Nothing above the platform notices either.
#pragma once

#include "platform/screen.h"
#include "platform/sound_device.h"
#include "platform/window.h"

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
};

extern const PlatformBackend SdlBackend;
extern const PlatformBackend HeadlessBackend;
// The browser build's (platform/web/, built by web/ alone): the page's canvas, keys and Web
// Audio; and the headless one drawing into the canvas and handing each frame to the page.
extern const PlatformBackend WebBackend;
const PlatformBackend* WebHeadlessBackend();

// The table in force: the headless one until the entry chooses.
const PlatformBackend& Backend();
// Puts another table in force (a wrapper around the chosen one); null restores the chosen one.
void InstallBackend(const PlatformBackend* backend);

// The back-ends' own functions, which their tables name.
// The seconds of the local time of day, for the back-ends whose clock is the machine's.
int SystemLocalSeconds();
uint32_t HeadlessTicks();
void HeadlessPumpInput();
bool HeadlessOpenScreen(int width, int height);
void HeadlessPresent(const uint8_t* indices, const PaletteEntry* palette, bool isFrame);

bool SdlCreateWindow();
void SdlDestroyWindow();
void SdlHideMousePointer();
uint32_t SdlTicks();
void SdlSleep(int ms);
void SdlSleepUntilTick(uint32_t tick);
void SdlPumpInput();
bool SdlOpenScreen(int width, int height);
void SdlPresent(const uint8_t* indices, const PaletteEntry* palette);
void SdlRefreshPalette(const PaletteEntry* palette);
void SdlCloseScreen();
bool SdlMessageBox(const char* text, const char* caption);
bool SdlOpenJoystick();
const char* SdlLastError();

// Shared by the back-ends: the indices of the picture last shown, as kept by the screen.
const uint8_t* ShownPictureIndices();
// Hands one input event of the back-end's pump to the shell (through the ring of window.h).
void PushInputEvent(InputKind kind, GameKey key);
