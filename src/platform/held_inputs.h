// Which keys, pad buttons and on-screen controls hold each of the game's own inputs now, so that
// the game sees one press while any of them is down and a release only once the last is let go,
// as if there were one key; and which input a pad button stands for under the player's settings.
// The back-ends turn their own devices into sources here (SDL's keys and pads, the page's pads
// and touch controls).
#pragma once

#include "platform/player_settings.h"

constexpr int INPUT_NONE = -1;
constexpr int MAX_GAMEPADS = 8;
// The page's on-screen controls, one source each.
constexpr int MAX_SCREEN_CONTROLS = 8;

// A key or button that can hold an input.
int KeySource(int scancode);        // SDL_Scancode
int PadSource(int pad, int button); // pad 0..MAX_GAMEPADS-1, SDL_GameControllerButton
int ScreenControlSource(int control);
constexpr int INPUT_SOURCE_COUNT = 512 + MAX_GAMEPADS * 32 + MAX_SCREEN_CONTROLS;

// The game input a pad button stands for, INPUT_NONE when none.
int InputOfButton(const Settings& settings, int button);

// A source goes down on a game input (INPUT_LEFT_LANE..INPUT_QUIT): the game's key goes down when
// no other source held it. Again while held: nothing.
void PressInput(int source, int input);
// A source is let go: the game's key goes up when it was the last one holding it.
void ReleaseSource(int source);
// The input a source holds now, INPUT_NONE when none.
int HeldInputOf(int source);
// A pad pulled out lets go of everything it held.
void ReleasePad(int pad);
// Forgets every held source without a word to the game, for tests.
void ResetHeldInputs();
