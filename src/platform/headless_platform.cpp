// The headless back-end: a virtual clock that moves 1 ms per pump, scripted input queued after
// the flip of its frame, and a screen in memory whose chosen frames become PNG files.
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/rss_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct HeadlessState {
    uint32_t ticks;
    int framesShown;
    int framesInjected; // the last frame whose scripted events are queued
    // Index of the first script event not yet queued; it moves only forward until the screen is
    // opened again.
    size_t nextEvent;
    bool outputFailed;
};

HeadlessState Headless;

// Both ends of a range count, so 5 to 7 captures three frames.
bool IsCaptured(int frame) {
    for (const FrameRange& range : Platform().capture)
        if (frame >= range.first && frame <= range.last) return true;
    return false;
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
int HeadlessFramesShown() {
    return Headless.framesShown;
}
bool HeadlessOutputFailed() {
    return Headless.outputFailed;
}
void NoteHeadlessOutputFailed() {
    Headless.outputFailed = true;
}

void HeadlessPumpInput() {
    Headless.ticks += 1;
    const PlatformOptions& options = Platform();
    // Catches up one frame at a time: with 3 shown and 1 injected, frames 2 and 3 are handled in
    // turn. Without a new flip nothing is queued.
    while (Headless.framesInjected < Headless.framesShown) {
        int frame = ++Headless.framesInjected;
        // The script must be sorted by frame, since an event for a later frame holds back those
        // behind it.
        while (Headless.nextEvent < options.script.size() &&
               options.script[Headless.nextEvent].frame <= frame) {
            const ScriptEvent& event = options.script[Headless.nextEvent++];
            if (event.message == WM_SYSCOMMAND)
                QueueInputMessage(WM_SYSCOMMAND, SC_CLOSE);
            else
                QueueInputMessage(event.message, event.key);
        }
        // Queued after this frame's own events, so those are taken before the close.
        if (frame == options.frames) QueueInputMessage(WM_SYSCOMMAND, SC_CLOSE);
    }
}

// The clock and the failure flag carry over; only the counters and the script position restart.
bool HeadlessOpenScreen(int, int) {
    Headless.framesShown = 0;
    Headless.framesInjected = 0;
    Headless.nextEvent = 0;
    return true;
}

void HeadlessPresent(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    StoreShownPicture(indices, palette);
    // Other pictures are stored as shown but release no scripted input and are not captured.
    if (!isFrame) return;
    int frame = ++Headless.framesShown;
    const PlatformOptions& options = Platform();
    LogResidentMemory(frame, options.frames);
    if (!options.captureDir.empty() && IsCaptured(frame)) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        std::string path = options.captureDir + name;
        // Cleared so that a failure that sets no system error is not reported with an older one's
        // text.
        errno = 0;
        if (!WritePng(path.c_str(), ShownPictureRgb(), SCREEN_WIDTH, SCREEN_HEIGHT)) {
            std::fprintf(stderr, "morvelin: cannot write %s: %s\n", path.c_str(),
                         errno != 0 ? std::strerror(errno) : "the picture could not be written");
            NoteHeadlessOutputFailed();
        }
    }
}
