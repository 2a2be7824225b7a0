// The processor's way onto an X server, and what the window needs to know of the server: each frame converted
// through the palette into a picture in memory shared with the server, and sent without waiting for the
// server to take it (it says so later, by an event), so that a busy server never holds the game's frame up:
// while the server still reads the last picture, a frame is not sent, and the next one sends what changed
// since. Only what changed since the last picture sent is converted and sent: the window keeps the rest.
//
// The picture is scaled either here, in the same pass as the conversion, and sent at the window's size, or
// by the server (XRender) from a picture of the game's size. Which costs less depends on the server: one that
// draws with the processor (Xvfb, a plain frame buffer) scales slowly and copies quickly; one that draws with
// a graphics card scales for nothing and takes fewer bytes sooner. Asked to choose, the presenter times a few
// black pictures each way before the first frame, waiting for the server, and keeps the quicker for the run;
// above a factor of 3, where the picture at the window's size would be the game's largest piece of memory,
// the server scales wherever it can. Both ways show the same pixels. Only the SDL back-end uses this; SDL
// keeps the window and its events, this keeps a connection of its own for the pictures.
#pragma once

#include "platform/palette.h"

#include <SDL.h>

enum class X11Scaling {
    Measured, // the quicker way on this server, timed as the presenter opens
    Game,     // here, into a picture of the window's size
    Server,   // by the server's XRender, where it has it
};

// False where the window is not on an X server or the server shares no memory with us (a
// remote display); the caller then draws another way.
bool OpenX11Presenter(SDL_Window* window, X11Scaling scaling);
// The way in use once open: Game or Server.
X11Scaling X11ScalingInUse();
bool X11PresenterOpen();
// Sends the picture, the largest whole factor that fits the window, centred; `withBorder` also
// paints the black around it (a new or uncovered window).
void X11Present(SDL_Window* window, const uint8_t* indices, const PaletteEntry* palette, bool withBorder);
// Waits until the server has drawn everything sent so far (for a test that reads the window back).
void X11PresenterSync();
void CloseX11Presenter();

// True unless the window's X server is known to run without a window manager (none names itself
// on the root window). Without one, SDL's full-screen request waits a tenth of a second for an
// answer that never comes, and a borderless window the size of the screen covers it by itself.
bool X11WindowManagerRuns(SDL_Window* window);
