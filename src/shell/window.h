// The one game window and its message queue, in the manner of the window system the game was
// written for: messages are posted into a queue, tested for without waiting, taken one at a time
// and dispatched to the window procedure. This is the one place where the platform's input
// events become the original's messages (QueueInputEvent); nothing beneath knows them.
#pragma once

#include "platform/window.h"

#include <cstdint>

constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;

constexpr uintptr_t SC_CLOSE = 0xF060; // the system's close command (Alt+F4, the close button)

constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_A = 0x41;
constexpr uint32_t VK_Z = 0x5A;
constexpr uint32_t VK_NUMPAD1 = 0x61;
constexpr uint32_t VK_NUMPAD2 = 0x62;
constexpr uint32_t VK_NUMPAD3 = 0x63;

struct Message {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

using WindowProcFn = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Opens the window (borderless and covering the screen, or an ordinary window, as the options
// say) and returns its handle; the handle stands even when the back-end has no window, and the
// display then fails and says so.
WindowHandle CreateGameWindow(WindowProcFn proc);
// WM_DESTROY reaches the procedure before this returns; later messages for the window are dropped.
void DestroyGameWindow(WindowHandle window);
bool GameWindowExists(WindowHandle window);
void HideMousePointer();

// Queues a message; false when the window is gone or the queue is full.
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuit(int exitCode);

// Posts one input event of the platform as its message: a key as WM_KEYDOWN or WM_KEYUP with its
// virtual key, a mouse button as its button message, the close request as WM_SYSCOMMAND SC_CLOSE.
// Dropped when the window is gone or the queue is full.
void QueueInputEvent(const InputEvent& event);
// True when a message, or a quit request, is waiting. Never blocks.
bool PeekWaitingMessage();
// Takes the next message; returns 0 (and nothing else) for the quit request.
int TakeMessage(Message* out);
intptr_t DispatchWindowMessage(const Message* message);
// Default handling: the system's close command becomes WM_CLOSE; everything else is ignored.
intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Empties the queue and forgets the window, for tests.
void ResetWindowSystem();
