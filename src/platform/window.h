// The game's window as the back-end has it, and what the player does to it: small input events,
// a key of the game pressed or let go (the mouse buttons count as keys) and the close request.
// The shell turns them into the window messages the game was written for; nothing here knows
// those messages.
#pragma once

#include <cstdint>

using WindowHandle = int; // 0: no window

enum class GameKey : uint8_t {
    None,
    Pad1, // the keypad keys count only with Num Lock on
    Pad2,
    Pad3,
    Space,
    Escape,
    Up,
    A,
    Z,
    LeftButton,
    RightButton,
};

enum class InputKind : uint8_t {
    KeyDown, // also each repeat of a held key
    KeyUp,
    Close, // the system's close command: Alt+F4, the close button, the end of a headless run
};

struct InputEvent {
    InputKind kind;
    GameKey key; // None for Close
};

// Opens the back-end's window (borderless and covering the screen, or an ordinary window, as the
// options say); false, with a warning saying why, when there is none.
bool OpenPlatformWindow();
void ClosePlatformWindow();
void HideMousePointer();

// Collects waiting back-end input as events; headless, the scripted events of the frame just shown.
void PumpPlatformInput();
// The next collected event, oldest first; false when none waits.
bool TakeInputEvent(InputEvent* out);
// Forgets the events not yet taken, for tests.
void ClearInputEvents();
