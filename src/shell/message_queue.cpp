// The message queue of the one game window. Posted messages wait in a fixed ring; the quit
// request is a flag that is seen once the posted messages ahead of it are taken, as the window
// system the game was written for does it. The ring holds 10,000 messages, as that system's
// queue does; what comes once it is full is kept as an overflow of where each key ended and
// whether the close came, played back once the ring is empty, so no close and no release is lost.
#include "platform/input_events.h"
#include "platform/input_overflow.h"
#include "shell/window.h"

namespace {

constexpr int QUEUE_SIZE = 10000;

struct MessageQueue {
    Message ring[QUEUE_SIZE];
    int head;
    int count;
    InputOverflow overflow;
    bool quitPending;
    WindowHandle window;
    WindowProcFn proc;
};

MessageQueue Queue;

// The virtual keys of the original for the keys of the game.
uintptr_t VirtualKeyOf(GameKey key) {
    switch (key) {
    case GameKey::Pad1:
        return VK_NUMPAD1;
    case GameKey::Pad2:
        return VK_NUMPAD2;
    case GameKey::Pad3:
        return VK_NUMPAD3;
    case GameKey::Space:
        return VK_SPACE;
    case GameKey::Escape:
        return VK_ESCAPE;
    case GameKey::Up:
        return VK_UP;
    case GameKey::A:
        return VK_A;
    case GameKey::Z:
        return VK_Z;
    default:
        return 0;
    }
}

// The keys and buttons by the numbers the overflow keeps them under: the virtual keys in this
// order, then the two buttons.
constexpr uintptr_t OverflowKeys[] = {VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_SPACE,
                                      VK_ESCAPE,  VK_UP,      VK_A,       VK_Z};
constexpr int KEY_COUNT = 8;
constexpr int LEFT_BUTTON = KEY_COUNT;
constexpr int RIGHT_BUTTON = KEY_COUNT + 1;
static_assert(RIGHT_BUTTON < OVERFLOW_KEYS);

// -1 for messages that are no key or button.
int KeyNumberOf(const Message& message) {
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return LEFT_BUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return RIGHT_BUTTON;
    case WM_KEYDOWN:
    case WM_KEYUP:
        for (int i = 0; i < KEY_COUNT; ++i)
            if (OverflowKeys[i] == message.wParam) return i;
        return -1;
    default:
        return -1;
    }
}

bool IsDown(uint32_t message) {
    return message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
}

Message MessageOfStep(const OverflowStep& step) {
    if (step.close) return Message{Queue.window, WM_SYSCOMMAND, SC_CLOSE, 0};
    if (step.key == LEFT_BUTTON)
        return Message{Queue.window, step.down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, 0};
    if (step.key == RIGHT_BUTTON)
        return Message{Queue.window, step.down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, 0};
    return Message{Queue.window, step.down ? WM_KEYDOWN : WM_KEYUP, OverflowKeys[step.key], 0};
}

void PushRing(const Message& message) {
    Queue.ring[(Queue.head + Queue.count) % QUEUE_SIZE] = message;
    ++Queue.count;
}

bool Push(const Message& message) {
    // Once anything has overflowed, everything after it overflows too, to keep the order.
    if (!Queue.overflow.any && Queue.count < QUEUE_SIZE) {
        PushRing(message);
        return true;
    }
    bool close = message.message == WM_CLOSE ||
                 (message.message == WM_SYSCOMMAND && (message.wParam & 0xFFF0u) == SC_CLOSE);
    if (close) {
        NoteOverflowClose(&Queue.overflow);
        return true;
    }
    int key = KeyNumberOf(message);
    if (key < 0) return false; // nothing the game keeps: dropped, as a full queue drops it
    NoteOverflowKey(&Queue.overflow, key, IsDown(message.message));
    return true;
}

// The overflow back into the empty ring: a few messages at most, one or two a key.
void PlayBackOverflow() {
    OverflowStep step;
    while (Queue.count < QUEUE_SIZE && TakeOverflowStep(&Queue.overflow, &step))
        PushRing(MessageOfStep(step));
}

} // namespace

WindowHandle CreateGameWindow(WindowProcFn proc) {
    Queue.window = 1;
    Queue.proc = proc;
    OpenPlatformWindow();
    return Queue.window;
}

void DestroyGameWindow(WindowHandle window) {
    if (window == 0 || window != Queue.window) return;
    // Messages still queued for the window die with it.
    Queue.count = 0;
    Queue.overflow = InputOverflow{};
    WindowProcFn proc = Queue.proc;
    if (proc) proc(window, WM_DESTROY, 0, 0);
    Queue.window = 0;
    Queue.proc = nullptr;
    ClosePlatformWindow();
}

bool GameWindowExists(WindowHandle window) {
    return window != 0 && window == Queue.window;
}

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!GameWindowExists(window)) return false;
    return Push(Message{window, message, wParam, lParam});
}

void PostQuit(int) {
    Queue.quitPending = true;
}

void QueueInputEvent(const InputEvent& event) {
    if (Queue.window == 0) return;
    bool down = event.kind == InputKind::KeyDown;
    switch (event.key) {
    case GameKey::LeftButton:
        Push(Message{Queue.window, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, 0});
        return;
    case GameKey::RightButton:
        Push(Message{Queue.window, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, 0});
        return;
    default:
        break;
    }
    if (event.kind == InputKind::Close)
        Push(Message{Queue.window, WM_SYSCOMMAND, SC_CLOSE, 0});
    else if (uintptr_t key = VirtualKeyOf(event.key))
        Push(Message{Queue.window, down ? WM_KEYDOWN : WM_KEYUP, key, 0});
}

bool PeekWaitingMessage() {
    return Queue.count > 0 || Queue.overflow.any || Queue.quitPending;
}

int TakeMessage(Message* out) {
    if (Queue.count == 0 && Queue.overflow.any) PlayBackOverflow();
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
    ClearInputEvents();
}
