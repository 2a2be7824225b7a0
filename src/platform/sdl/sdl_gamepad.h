// Gamepads, through SDL's GameController interface and its mapping database (and the variable
// SDL_GAMECONTROLLERCONFIG for pads it lacks): plugged in or pulled out at any moment, each
// button bound in the settings stands for one of the game's inputs. This is the platform's own
// translation into the game's input words; the original's joystick set-up is another matter.
// A virtual pad, SDL's own, serves the scripted runs: one device for the whole run, however
// often the script plugs it in and pulls it out.
#pragma once

union SDL_Event;

// Starts SDL's game controllers; the pads attached now arrive as events. False when SDL has none.
bool StartGamepads();
void StopGamepads();
// A pad added or removed, a button down or up; other events are left alone. True when handled.
bool HandleGamepadEvent(const SDL_Event& event);
// How many pads are open now; the virtual pad counts while it is plugged in.
int OpenGamepadCount();

// The virtual pad of a scripted run: plugged in, a button pressed or let go, pulled out. Each
// call passes through SDL's event queue before it returns, as a real pad's input would. SDL's
// device is made at the first attach and kept until StopGamepads; pulled out, the pad lets go of
// what it held and its buttons do nothing until it is plugged in again. The first attach also
// keeps SDL from taking SIGTERM and SIGINT (a scripted run ends by them as without a pad): it is
// for runs without a window.
bool AttachVirtualGamepad();
void SetVirtualGamepadButton(int button, bool down); // SDL_GameControllerButton
void DetachVirtualGamepad();
