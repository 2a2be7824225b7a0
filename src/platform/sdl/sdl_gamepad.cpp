#include "platform/sdl/sdl_gamepad.h"

#include "platform/player_settings.h"
#include "platform/sdl/key_bindings.h"
#include "platform/warn.h"

#include <SDL.h>

namespace {

struct Gamepads {
    bool started;
    SDL_GameController* pads[MAX_GAMEPADS];
    SDL_JoystickID ids[MAX_GAMEPADS];
    int virtualIndex; // -1: no virtual pad
    SDL_Joystick* virtualPad;
};

Gamepads Pads{false, {}, {}, -1, nullptr};

int SlotOf(SDL_JoystickID id) {
    for (int slot = 0; slot < MAX_GAMEPADS; ++slot)
        if (Pads.pads[slot] && Pads.ids[slot] == id) return slot;
    return -1;
}

void Open(int deviceIndex) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (SlotOf(id) >= 0) return;
    for (int slot = 0; slot < MAX_GAMEPADS; ++slot) {
        if (Pads.pads[slot]) continue;
        Pads.pads[slot] = SDL_GameControllerOpen(deviceIndex);
        if (!Pads.pads[slot]) {
            Warn("gamepad %d cannot be opened: %s", deviceIndex, SDL_GetError());
            return;
        }
        Pads.ids[slot] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Pads.pads[slot]));
        return;
    }
}

// SDL lets go of a pad's buttons as it goes; whatever it still held is let go here all the same.
void Close(int slot) {
    ReleasePad(slot);
    SDL_GameControllerClose(Pads.pads[slot]);
    Pads.pads[slot] = nullptr;
}

// Scripted runs have no window: the pad's events are taken from SDL's queue here.
void PumpGamepadEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0)
        HandleGamepadEvent(event);
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
}

} // namespace

bool StartGamepads() {
    if (Pads.started) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    Pads.started = true;
    return true;
}

void StopGamepads() {
    if (!Pads.started) return;
    for (int slot = 0; slot < MAX_GAMEPADS; ++slot)
        if (Pads.pads[slot]) Close(slot);
    if (Pads.virtualPad) SDL_JoystickClose(Pads.virtualPad);
    if (Pads.virtualIndex >= 0) SDL_JoystickDetachVirtual(Pads.virtualIndex);
    Pads.virtualPad = nullptr;
    Pads.virtualIndex = -1;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    Pads.started = false;
}

bool HandleGamepadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        Open(event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
        int slot = SlotOf(event.cdevice.which);
        if (slot >= 0) Close(slot);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        int slot = SlotOf(event.cbutton.which);
        if (slot < 0) return true;
        int source = PadSource(slot, event.cbutton.button);
        if (event.type == SDL_CONTROLLERBUTTONUP) {
            ReleaseSource(source);
            return true;
        }
        int input = InputOfButton(PlayerSettings(), event.cbutton.button);
        if (input != INPUT_NONE) PressInput(source, input);
        return true;
    }
    default:
        return false;
    }
}

int OpenGamepadCount() {
    int count = 0;
    for (SDL_GameController* pad : Pads.pads)
        count += pad != nullptr;
    return count;
}

bool AttachVirtualGamepad() {
    if (Pads.virtualIndex >= 0) return true;
    if (!StartGamepads()) return false;
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "Morvelin virtual pad";
    Pads.virtualIndex = SDL_JoystickAttachVirtualEx(&pad);
    if (Pads.virtualIndex < 0) {
        Warn("no virtual gamepad: %s", SDL_GetError());
        return false;
    }
    Pads.virtualPad = SDL_JoystickOpen(Pads.virtualIndex);
    PumpGamepadEvents();
    return Pads.virtualPad != nullptr;
}

void SetVirtualGamepadButton(int button, bool down) {
    if (!Pads.virtualPad) return;
    SDL_JoystickSetVirtualButton(Pads.virtualPad, button, down ? 1 : 0);
    PumpGamepadEvents();
}

void DetachVirtualGamepad() {
    if (Pads.virtualIndex < 0) return;
    if (Pads.virtualPad) SDL_JoystickClose(Pads.virtualPad);
    SDL_JoystickDetachVirtual(Pads.virtualIndex);
    Pads.virtualPad = nullptr;
    Pads.virtualIndex = -1;
    PumpGamepadEvents();
}
