// The player as the game sees them: bit words of keys and mouse buttons held, and of those
// newly pressed since the previous frame.
#pragma once

#include "shell/window.h"

#include <cstdint>

constexpr uint32_t KEY_PAD1 = 0x01;
constexpr uint32_t KEY_PAD3 = 0x02;
constexpr uint32_t KEY_UP = 0x04;
constexpr uint32_t KEY_PAD2 = 0x08;
constexpr uint32_t KEY_SPACE = 0x10;
constexpr uint32_t KEY_A = 0x20;
constexpr uint32_t KEY_Z = 0x40;

constexpr uint32_t MOUSE_RIGHT = 0x01;
constexpr uint32_t MOUSE_LEFT = 0x02;

struct InputWords {
    uint32_t KeyBits; // held, as the window procedure sees the keys
    uint32_t MouseBits;
    uint32_t PrevKeyBits; // as they were at the previous UpdateInputEdges
    uint32_t PrevMouseBits;
    uint32_t KeyTrigger; // newly pressed at the last UpdateInputEdges
    uint32_t MouseTrigger;
};

// The words, owned by this module: written by the window procedure and UpdateInputEdges.
InputWords& Input();

// The KeyBits bit of a virtual key, 0 for keys the game does not know.
uint32_t KeyBitOf(uintptr_t virtualKey);
void UpdateInputEdges();
// 1 when a joystick was set up; it is never read.
int InitJoystick(WindowHandle window);
// All words back to 0, for tests.
void ResetInputWords();
