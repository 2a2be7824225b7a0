// What the player does to the game's window, as small input events: a key of the game pressed or
// let go (the mouse buttons count as keys) and the close request. The shell turns them into the
// window messages the game was written for; nothing here knows those messages. A replay file
// holds these by number, so the numbers stay as they are.
#pragma once

#include <cstdint>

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
