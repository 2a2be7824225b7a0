// The real back-end on SDL2: the window and its events, the picture on screen (through X shared
// memory where it can), the sound card, the gamepads, and the wall clock.
#pragma once

// Puts the SDL back-end in force.
void UseSdlBackend();
// Lets the scripts of headless runs play SDL's virtual gamepad, through the player's pad settings.
void UseSdlVirtualPad();
