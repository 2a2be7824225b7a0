// The four drawing operations of the game, all on the back buffer.
#pragma once

#include "graphics/rect.h"
#include "graphics/surface.h"

#include <cstdint>

// Notes for each row of a loaded sheet where its pixels other than index 0 lie (Surface::rows),
// which the blits use to copy it faster to the same pixels. For sheets up to 65,535 pixels wide
// (a loaded one is at most 4,096); to be made again should the sheet's pixels change.
void NoteSheetRows(Surface* sheet);
// Copies the part of the sprite src (from the sheet in slot) that lies inside clip to (x, y),
// index 0 transparent. Cuts a private copy of src; the caller's rectangle stays as it was.
int BlitClipped(const Rect& clip, int32_t x, int32_t y, const Rect& src, int slot);
// The same copy without clipping: refused, as the fast blit always was, when it does not fit.
int BlitFast(int32_t x, int32_t y, const Rect& src, int slot);
