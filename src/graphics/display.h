// The display: a 320 x 240 screen of palette indices with one back buffer, the 256-entry
// palette, and the table of sprite-sheet surfaces filled from bitmap resources.
#pragma once

#include "graphics/surface.h"
#include "platform/palette.h"
#include "platform/window.h"

constexpr int SURFACE_SLOT_COUNT = 512;

struct DisplayState {
    PaletteEntry PaletteEntries[256];
    Surface* SurfaceTable[SURFACE_SLOT_COUNT];
    Surface* PrimarySurface; // the page on screen
    Surface* BackBuffer;     // the page every frame is drawn into
};

// The display, owned by this module and the blits: null pages and slots until InitDisplay and
// the loads, and again after ReleaseDisplay. A clear of the back buffer still owed (below) is made
// before it returns, so that whoever looks sees the pages as every call left them.
DisplayState& Display();
// The blits' own way in: the pages as they are, the back buffer perhaps still owing its clear.
DisplayState& DisplayAsIs();
// Whether the back buffer owed its clear; from now on the caller owes it (a blit that covers the
// whole buffer needs none, as the clear leaves index 0, the transparent one).
bool TakeOwedClear();

// 1 when the display could be had. Shows "DirectDrawCreate Error" when not.
int InitDisplay(WindowHandle window, int width, int height);
// Copies a bitmap's colour table into the palette's first entries: 1, or 0 when there is no
// such bitmap (or one whose colours have no place in the palette).
int SetPaletteFromBitmap(const char* name);
// Creates a width x height surface in the slot and fills it from the bitmap, its colours turned
// into the nearest entries of the palette in force. 1 on success.
int LoadBitmapSurface(const char* name, int width, int height, int slot);
void ReleaseDisplay();

// The pages: the back buffer cleared to index 0 (the work waits for the first look at the pages,
// or the first blit), and the flip that shows it (BLIT_OK, or BLIT_REFUSED without pages).
// `isFrame` is false for the blanking flips at release.
int ClearBackBuffer();
int ShowBackBuffer(bool isFrame);
int FlipScreen(); // a frame's flip
