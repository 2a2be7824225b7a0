// The message queue of the one game window. Posted messages wait in a fixed ring; the quit
// request is a flag that is seen once the posted messages ahead of it are taken, as the window
// system the game was written for does it.
#include "platform/backend.h"
#include "platform/gamepad.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

constexpr int QUEUE_SIZE = 256;

struct MessageQueue {
    Message ring[QUEUE_SIZE];
    int head;
    int count;
    bool quitPending;
    WindowHandle window;
    WindowProcFn proc;
};

MessageQueue Queue;

bool Push(const Message& message) {
    if (Queue.count == QUEUE_SIZE) return false;
    Queue.ring[(Queue.head + Queue.count) % QUEUE_SIZE] = message;
    ++Queue.count;
    return true;
}

} // namespace

WindowHandle CreateGameWindow(WindowProcFn proc) {
    Queue.window = 1;
    Queue.proc = proc;
    if (!PlatformIsHeadless()) SdlCreateWindow();
    return Queue.window;
}

void DestroyGameWindow(WindowHandle window) {
    if (window == 0 || window != Queue.window) return;
    // Messages still queued for the window die with it.
    Queue.count = 0;
    WindowProcFn proc = Queue.proc;
    if (proc) proc(window, WM_DESTROY, 0, 0);
    Queue.window = 0;
    Queue.proc = nullptr;
    if (!PlatformIsHeadless())
        SdlDestroyWindow();
    else
        StopGamepads(); // the scripted pad's
}

bool GameWindowExists(WindowHandle window) {
    return window != 0 && window == Queue.window;
}

void HideMousePointer() {
    if (!PlatformIsHeadless()) SdlHideMousePointer();
}

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!GameWindowExists(window)) return false;
    return Push(Message{window, message, wParam, lParam});
}

void PostQuit(int) {
    Queue.quitPending = true;
}

void QueueInputMessage(uint32_t message, uintptr_t wParam) {
    if (Queue.window != 0) Push(Message{Queue.window, message, wParam, 0});
}

void PumpPlatformInput() {
    if (PlatformIsHeadless())
        HeadlessPumpInput();
    else
        SdlPumpInput();
}

bool PeekWaitingMessage() {
    return Queue.count > 0 || Queue.quitPending;
}

int TakeMessage(Message* out) {
    if (Queue.count > 0) {
        *out = Queue.ring[Queue.head];
        Queue.head = (Queue.head + 1) % QUEUE_SIZE;
        --Queue.count;
        return 1;
    }
    if (Queue.quitPending) {
        Queue.quitPending = false;
        *out = Message{0, WM_QUIT, 0, 0};
        return 0;
    }
    *out = Message{0, 0, 0, 0};
    return 1;
}

intptr_t DispatchWindowMessage(const Message* message) {
    if (!GameWindowExists(message->window) || Queue.proc == nullptr) return 0;
    return Queue.proc(message->window, message->message, message->wParam, message->lParam);
}

intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0u) == SC_CLOSE && GameWindowExists(window) && Queue.proc)
        return Queue.proc(window, WM_CLOSE, 0, 0);
    return 0;
}

void ResetWindowSystem() {
    Queue = MessageQueue{};
}
