// The window of the back-end: each call goes to the back-end in force.
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/warn.h"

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
