/*
 * Keeps the held-input words current from dispatched messages and carries a close through to the
 * quit request. Escape posts WM_CLOSE; the system's close command becomes it in DefaultWindowProc.
 * ShutdownGame then destroys the window, which calls back here with WM_DESTROY, and that posts the
 * quit.
 */
#include "graphics/display.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "sound/sound_table.h"

namespace {

struct ShutdownState {
    int count;
    void (*save)();
};

ShutdownState Shutdown;

} // namespace

int ShutdownCount() {
    return Shutdown.count;
}

void SetShutdownSave(void (*save)()) {
    Shutdown.save = save;
}

void SaveNow() {
    if (Shutdown.save) Shutdown.save();
}

void ShutdownGame(WindowHandle window) {
    ++Shutdown.count;
    if (Shutdown.save) Shutdown.save();
    ReleaseSound();
    ReleaseDisplay();
    DestroyGameWindow(window);
}

intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuit(0);
        return 1;
    case WM_CLOSE:
        ShutdownGame(window);
        return 1;
    case WM_KEYDOWN:
        // Posted rather than handled here, so messages already queued are dispatched before the
        // shutdown.
        if (wParam == VK_ESCAPE) PostWindowMessage(window, WM_CLOSE, 0, 0);
        Input().KeyBits |= KeyBitOf(wParam);
        break;
    case WM_KEYUP:
        // An unknown key gives 0, whose complement keeps every held bit.
        Input().KeyBits &= ~KeyBitOf(wParam);
        break;
    case WM_LBUTTONDOWN:
        Input().MouseBits |= MOUSE_LEFT;
        break;
    case WM_LBUTTONUP:
        Input().MouseBits &= ~MOUSE_LEFT;
        break;
    case WM_RBUTTONDOWN:
        Input().MouseBits |= MOUSE_RIGHT;
        break;
    case WM_RBUTTONUP:
        Input().MouseBits &= ~MOUSE_RIGHT;
        break;
    default:
        break;
    }
    return DefaultWindowProc(window, message, wParam, lParam);
}
