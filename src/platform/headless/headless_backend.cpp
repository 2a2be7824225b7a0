// The headless back-end: a virtual clock that moves 1 ms per turn of the frame wait, scripted
// input queued after the flip of its frame, and a screen in memory whose chosen frames become
// PNG files.
#include "platform/headless/headless_backend.h"

#include "platform/backend.h"
#include "platform/headless/headless_sound.h"
#include "platform/input_events.h"
#include "platform/png/png_writer.h"
#include "platform/rss_log.h"
#include "platform/run_options.h"
#include "platform/screen.h"
#include "platform/virtual_pad.h"
#include "platform/warn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct HeadlessState {
    uint32_t ticks;
    int framesShown;
    bool screenOpen;    // a run's screen: its frames bound its sound
    int framesInjected; // the last frame whose scripted events are queued
    size_t nextEvent;
    size_t nextPadEvent;
    bool outputFailed;
};

HeadlessState Headless;

bool IsCaptured(int frame) {
    for (const FrameRange& range : Platform().capture)
        if (frame >= range.first && frame <= range.last) return true;
    return false;
}

// The virtual gamepad's actions of a frame, through the pad's own back-end and the pad settings.
void PlayPadScript(int frame) {
    const std::vector<PadScriptEvent>& pads = Platform().padScript;
    while (Headless.nextPadEvent < pads.size() && pads[Headless.nextPadEvent].frame <= frame) {
        const PadScriptEvent& event = pads[Headless.nextPadEvent++];
        if (event.action == PAD_ATTACH)
            AttachVirtualPad();
        else if (event.action == PAD_DETACH)
            DetachVirtualPad();
        else
            SetVirtualPadButton(event.button, event.action == PAD_DOWN);
    }
}

} // namespace

uint32_t HeadlessTicks() {
    return Headless.ticks;
}

void HeadlessSetTicks(uint32_t ms) {
    Headless.ticks = ms;
}
void HeadlessAdvanceTicks(uint32_t ms) {
    Headless.ticks += ms;
}
bool HeadlessScreenOpen() {
    return Headless.screenOpen;
}
int HeadlessFramesShown() {
    return Headless.framesShown;
}
bool HeadlessOutputFailed() {
    return Headless.outputFailed;
}
void NoteHeadlessOutputFailed() {
    Headless.outputFailed = true;
}

namespace {

void HeadlessPumpInput() {
    const PlatformOptions& options = Platform();
    while (Headless.framesInjected < Headless.framesShown) {
        int frame = ++Headless.framesInjected;
        while (Headless.nextEvent < options.script.size() &&
               options.script[Headless.nextEvent].frame <= frame) {
            const ScriptEvent& script = options.script[Headless.nextEvent++];
            PushInputEvent(script.event.kind, script.event.key);
        }
        PlayPadScript(frame);
        if (frame == options.frames) PushInputEvent(InputKind::Close, GameKey::None);
    }
}

bool HeadlessOpenScreen(int, int) {
    Headless.framesShown = 0;
    Headless.screenOpen = true;
    Headless.framesInjected = 0;
    Headless.nextEvent = 0;
    Headless.nextPadEvent = 0;
    return true;
}

void HeadlessPresent(const uint8_t*, const PaletteEntry*, bool isFrame) {
    if (!isFrame) return;
    int frame = ++Headless.framesShown;
    const PlatformOptions& options = Platform();
    LogResidentMemory(frame, options.frames);
    if (!options.captureDir.empty() && IsCaptured(frame)) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        std::string path = options.captureDir + name;
        errno = 0;
        if (!WritePng(path.c_str(), ShownPictureRgb(), SCREEN_WIDTH, SCREEN_HEIGHT)) {
            Warn("cannot write %s: %s", path.c_str(),
                 errno != 0 ? std::strerror(errno) : "the picture could not be written");
            NoteHeadlessOutputFailed();
        }
    }
}

int HeadlessLocalSeconds() {
    return static_cast<int>((Headless.ticks / 1000u) % 60u);
}
void HeadlessFrameWaitTurn() {
    Headless.ticks += 1;
}
void Nothing() {}
void HeadlessCloseScreen() {
    Headless.screenOpen = false;
}
// The scripted gamepad's back-end goes with the window.
void HeadlessDestroyWindow() {
    StopVirtualPad();
}
void NothingWithMs(int) {}
void NothingWithTick(uint32_t) {}
void NothingWithPalette(const PaletteEntry*) {}
bool Yes() {
    return true;
}
bool No() {
    return false;
}
bool NoBox(const char*, const char*) {
    return false;
}
const char* NoReason() {
    return "";
}

const PlatformBackend HeadlessBackend = {
    "headless",
    HeadlessTicks,
    HeadlessLocalSeconds,
    NothingWithMs,
    HeadlessFrameWaitTurn,
    NothingWithTick, // the clock moves only with the turns of the frame wait
    HeadlessSetTicks,
    Yes,
    HeadlessDestroyWindow,
    Nothing,
    HeadlessPumpInput,
    No,
    HeadlessOpenScreen,
    HeadlessPresent,
    NothingWithPalette,
    HeadlessCloseScreen,
    NoBox,
    HeadlessOpenSound,
    HeadlessCloseSound,
    HeadlessCatchUpSound, // a command takes effect at the sample of its moment
    Nothing,
    HeadlessSoundInfo,
    NoReason,
};

} // namespace

void UseHeadlessBackend() {
    ChooseBackendTable(&HeadlessBackend);
}

const PlatformBackend& HeadlessBackendTable() {
    return HeadlessBackend;
}
