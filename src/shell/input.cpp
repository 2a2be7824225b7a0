/*
 * Turns the held keys and buttons that WindowProc records into triggers for new presses, all in
 * one shared set of words.
 */
#include "shell/input.h"

#include "platform/joystick.h"

namespace {
InputWords Words;
}

InputWords& Input() {
    return Words;
}

uint32_t KeyBitOf(uintptr_t virtualKey) {
    switch (virtualKey) {
    case VK_NUMPAD1:
        return KEY_PAD1;
    case VK_NUMPAD3:
        return KEY_PAD3;
    case VK_UP:
        return KEY_UP;
    case VK_NUMPAD2:
        return KEY_PAD2;
    case VK_SPACE:
        return KEY_SPACE;
    case VK_A:
        return KEY_A;
    case VK_Z:
        return KEY_Z;
    default:
        return 0;
    }
}

void UpdateInputEdges() {
    // Changed and now held means newly pressed: previous 0x01, held 0x11 gives 0x10, and 0 next
    // time. A press released between calls leaves none.
    Words.KeyTrigger = (Words.PrevKeyBits ^ Words.KeyBits) & Words.KeyBits;
    Words.PrevKeyBits = Words.KeyBits;
    Words.MouseTrigger = (Words.PrevMouseBits ^ Words.MouseBits) & Words.MouseBits;
    Words.PrevMouseBits = Words.MouseBits;
}

int InitJoystick(WindowHandle) {
    return OpenFirstJoystick() ? 1 : 0;
}

void ResetInputWords() {
    Words = InputWords{};
}
