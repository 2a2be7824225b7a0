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
    // The scripted run's virtual pad: one device of SDL's, made at its first attach and kept open
    // to the end, as SDL adds a game controller mapping each time it opens one and gives none
    // back. Its coming and going is the game's alone.
    SDL_Joystick* virtualPad;
    bool virtualHere;
};

Gamepads Pads{false, {}, {}, nullptr, false};

int SlotOf(SDL_JoystickID id) {
    for (int slot = 0; slot < MAX_GAMEPADS; ++slot)
        if (Pads.pads[slot] && Pads.ids[slot] == id) return slot;
    return -1;
}

// The slot of the virtual pad's controller; -1 when it has none.
int VirtualSlot() {
    return Pads.virtualPad ? SlotOf(SDL_JoystickInstanceID(Pads.virtualPad)) : -1;
}

// The device index of an attached joystick; -1 when it is gone.
int DeviceIndexOf(SDL_JoystickID id) {
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id) return index;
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
    if (Pads.virtualPad) {
        int index = DeviceIndexOf(SDL_JoystickInstanceID(Pads.virtualPad));
        SDL_JoystickClose(Pads.virtualPad);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
    Pads.virtualPad = nullptr;
    Pads.virtualHere = false;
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
    if (Pads.virtualPad && !Pads.virtualHere && VirtualSlot() >= 0) --count;
    return count;
}

bool AttachVirtualGamepad() {
    if (Pads.virtualHere) return true;
    if (Pads.virtualPad) {
        Pads.virtualHere = true;
        // Every slot was taken when it first came: it tries again, as a pad plugged in anew would.
        if (VirtualSlot() < 0) Open(DeviceIndexOf(SDL_JoystickInstanceID(Pads.virtualPad)));
        return true;
    }
    // A scripted run has no window to close: SIGTERM and SIGINT must end it as they end a run
    // without a pad, not become SDL's quit event, which nothing here would take.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (!StartGamepads()) return false;
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = SDL_CONTROLLER_AXIS_MAX;
    pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    pad.name = "Morvelin virtual pad";
    int index = SDL_JoystickAttachVirtualEx(&pad);
    if (index < 0) {
        Warn("no virtual gamepad: %s", SDL_GetError());
        return false;
    }
    Pads.virtualPad = SDL_JoystickOpen(index);
    if (!Pads.virtualPad) {
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    Pads.virtualHere = true;
    PumpGamepadEvents(); // its arrival opens it as any pad's
    return true;
}

void SetVirtualGamepadButton(int button, bool down) {
    if (!Pads.virtualHere) return;
    SDL_JoystickSetVirtualButton(Pads.virtualPad, button, down ? 1 : 0);
    PumpGamepadEvents();
}

// As SDL does for a pad pulled out: what it held is let go, each button on its own, and then
// whatever the pad still held.
void DetachVirtualGamepad() {
    if (!Pads.virtualHere) return;
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
        SDL_JoystickSetVirtualButton(Pads.virtualPad, button, 0);
    PumpGamepadEvents();
    Pads.virtualHere = false;
    int slot = VirtualSlot();
    if (slot >= 0) ReleasePad(slot);
}
