// The processor's way onto an X server, and what the window needs to know of the server: each frame converted
// and scaled in one pass into a picture in memory shared with the server, and sent without waiting for the
// server to take it (it says so later, by an event), so that a busy server never holds the game's frame up.
// Two pictures take turns. Only the SDL back-end uses this; SDL keeps the window and its events, this keeps a
// connection of its own for the pictures.
#pragma once

#include "platform/palette.h"

#include <SDL.h>

// False where the window is not on an X server or the server shares no memory with us (a
// remote display); the caller then draws another way.
bool OpenX11Presenter(SDL_Window* window);
bool X11PresenterOpen();
// Sends the picture, the largest whole factor that fits the window, centred; `withBorder` also
// paints the black around it (a new or uncovered window).
void X11Present(SDL_Window* window, const uint8_t* indices, const PaletteEntry* palette, bool withBorder);
void CloseX11Presenter();

// True unless the window's X server is known to run without a window manager (none names itself
// on the root window). Without one, SDL's full-screen request waits a tenth of a second for an
// answer that never comes, and a borderless window the size of the screen covers it by itself.
bool X11WindowManagerRuns(SDL_Window* window);
