// Keys and gamepad buttons turned into the game's own inputs under the player's settings: which
// input a key or button stands for, and which keys and buttons hold each input now, so that the
// game sees one press while any of them is down and a release only once the last is let go, as
// if there were one key. The game's inputs reach the game as its own key words.
#pragma once

#include "platform/player_settings.h"

constexpr int INPUT_NONE = -1;
// What TranslateKey returns, once a run, for a keypad key pressed without Num Lock under the
// original's rule, which the game ignores as the original did: for the window to tell the player.
constexpr int KEYPAD_WITHOUT_NUM_LOCK = -2;
constexpr int MAX_GAMEPADS = 8;

// A key or button that can hold an input.
int KeySource(int scancode);        // SDL_Scancode
int PadSource(int pad, int button); // pad 0..MAX_GAMEPADS-1, SDL_GameControllerButton
constexpr int INPUT_SOURCE_COUNT = 512 + MAX_GAMEPADS * 32;

// The input a key stands for: of the bindings whose modifiers are all held, the one asking for
// the most; INPUT_NONE when none. The keypad's number keys count only with Num Lock on when the
// settings say so. `sdlModifiers` is SDL's SDL_Keymod.
int InputOfKey(const Settings& settings, int scancode, int sdlModifiers);
// The game input a pad button stands for, INPUT_NONE when none.
int InputOfButton(const Settings& settings, int button);

// A key event of the window under the settings: a game input's key goes down or up, a key of
// the original's that is bound to nothing passes as it was. Returns INPUT_FULLSCREEN or
// INPUT_SCREENSHOT on a fresh press of such a key, for the caller to act on; the first time in the
// run that a keypad key bound to a game input is pressed without Num Lock under the original's
// rule, KEYPAD_WITHOUT_NUM_LOCK, the key being ignored all the same; INPUT_NONE otherwise.
int TranslateKey(int scancode, int sdlModifiers, bool down, bool repeat);

// A source goes down on a game input (INPUT_LEFT_LANE..INPUT_QUIT): the game's key goes down when
// no other source held it. Again while held: nothing.
void PressInput(int source, int input);
// A source is let go: the game's key goes up when it was the last one holding it.
void ReleaseSource(int source);
// A pad pulled out lets go of everything it held.
void ReleasePad(int pad);
// Forgets every held source without a word to the game, and that Num Lock was found off, for tests.
void ResetInputBindings();
