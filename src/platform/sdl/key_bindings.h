// Keys turned into the game's own inputs under the player's settings: which input a key stands
// for, with its modifiers and Num Lock; the keys then hold their inputs through
// platform/held_inputs.h, as the pads' buttons do. The game's inputs reach the game as its own
// key words.
#pragma once

#include "platform/held_inputs.h"
#include "platform/player_settings.h"

// What TranslateKey returns, once a run, for a keypad key pressed without Num Lock under the
// original's rule, which the game ignores as the original did: for the window to tell the player.
constexpr int KEYPAD_WITHOUT_NUM_LOCK = -2;

// The input a key stands for: of the bindings whose modifiers are all held, the one asking for
// the most; INPUT_NONE when none. The keypad's number keys count only with Num Lock on when the
// settings say so. `sdlModifiers` is SDL's SDL_Keymod.
int InputOfKey(const Settings& settings, int scancode, int sdlModifiers);

// A key event of the window under the settings: a game input's key goes down or up, a key of
// the original's that is bound to nothing passes as it was. Returns INPUT_FULLSCREEN or
// INPUT_SCREENSHOT on a fresh press of such a key, for the caller to act on; the first time in the
// run that a keypad key bound to a game input is pressed without Num Lock under the original's
// rule, KEYPAD_WITHOUT_NUM_LOCK, the key being ignored all the same; INPUT_NONE otherwise.
int TranslateKey(int scancode, int sdlModifiers, bool down, bool repeat);

// Forgets every held source (platform/held_inputs.h) without a word to the game, and that Num
// Lock was found off, for tests.
void ResetInputBindings();
