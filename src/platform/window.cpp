// The window of the back-end and the ring of input events between its pump and the shell.
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/warn.h"

namespace {

constexpr int EVENT_RING_SIZE = 256;

struct InputEvents {
    InputEvent ring[EVENT_RING_SIZE];
    int head;
    int count;
};

InputEvents Events;

} // namespace

bool OpenPlatformWindow() {
    if (Backend().createWindow()) return true;
    Warn("cannot open the window: %s", Backend().lastError());
    return false;
}

void ClosePlatformWindow() {
    Backend().destroyWindow();
}

void HideMousePointer() {
    Backend().hideMousePointer();
}

void PumpPlatformInput() {
    Backend().pump();
}

void PushInputEvent(InputKind kind, GameKey key) {
    // A full ring drops the newest, as a full message queue would.
    if (Events.count == EVENT_RING_SIZE) return;
    Events.ring[(Events.head + Events.count) % EVENT_RING_SIZE] = InputEvent{kind, key};
    ++Events.count;
}

bool TakeInputEvent(InputEvent* out) {
    if (Events.count == 0) return false;
    *out = Events.ring[Events.head];
    Events.head = (Events.head + 1) % EVENT_RING_SIZE;
    --Events.count;
    return true;
}

void ClearInputEvents() {
    Events = InputEvents{};
}
