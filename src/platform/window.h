// The game's window as the back-end has it: opened borderless over the screen or as an ordinary
// window, and the pump that collects what the player does to it into the ring of input events.
#pragma once

#include "platform/game_keys.h"

using WindowHandle = int; // 0: no window

// Opens the back-end's window (borderless and covering the screen, or an ordinary window, as the
// options say); false when there is none.
bool OpenPlatformWindow();
// Why the last OpenPlatformWindow failed ("" when it did not): the screen's failure that follows
// says it, in one line with the original's box text.
const char* PlatformWindowFailure();
void ClosePlatformWindow();
void HideMousePointer();

// Collects waiting back-end input as events (input_events.h); headless, the scripted events of
// the frame just shown.
void PumpPlatformInput();
