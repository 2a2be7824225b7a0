// The window of the back-end: each call goes to the back-end in force.
#include "platform/window.h"

#include "platform/backend.h"
#include <cstdio>

namespace {
char WindowFailure[256]; // why the window could not open, said once with the box that follows
}

bool OpenPlatformWindow() {
    WindowFailure[0] = '\0';
    if (Backend().createWindow()) return true;
    std::snprintf(WindowFailure, sizeof WindowFailure, "%s", Backend().lastError());
    if (!WindowFailure[0]) std::snprintf(WindowFailure, sizeof WindowFailure, "cannot open the window");
    return false;
}

const char* PlatformWindowFailure() {
    return WindowFailure;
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
