#include "shell/input.h"

#include "platform/joystick.h"

uint32_t KeyBits;
uint32_t MouseBits;
uint32_t PrevKeyBits;
uint32_t PrevMouseBits;
uint32_t KeyTrigger;
uint32_t MouseTrigger;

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
    KeyTrigger = (PrevKeyBits ^ KeyBits) & KeyBits;
    PrevKeyBits = KeyBits;
    MouseTrigger = (PrevMouseBits ^ MouseBits) & MouseBits;
    PrevMouseBits = MouseBits;
}

int InitJoystick(WindowHandle) {
    return OpenFirstJoystick() ? 1 : 0;
}

void ResetInputWords() {
    KeyBits = MouseBits = PrevKeyBits = PrevMouseBits = KeyTrigger = MouseTrigger = 0;
}
