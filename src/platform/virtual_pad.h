// The virtual gamepad of a scripted run: the headless back-end plays the script's pad lines
// through the back-end that has gamepads (SDL's own virtual pad, in the native game), so that a
// scripted press passes through the player's pad settings as a real pad's does. Without one, the
// pad lines do nothing.
#pragma once

struct VirtualPad {
    bool (*attach)(); // plugged in, the same pad again after a detach; false when it cannot be
    void (*setButton)(int button, bool down);
    void (*detach)();
    void (*stop)(); // the pads' part of the back-end goes, with the window
};

// The pad the scripts play; null: none.
void UseVirtualPad(const VirtualPad* pad);

bool AttachVirtualPad();
void SetVirtualPadButton(int button, bool down); // SDL_GameControllerButton
void DetachVirtualPad();
void StopVirtualPad();
