// The process entry, above the game: it opens the window, the display, the sound and the
// joystick, wires the game's save into the shutdown, and runs the game.
#pragma once

// After the command line is read: returns the exit status.
int WinMain();
