// SDL's own colour-keyed 8-bit blitter and its colour conversion, kept only as yardsticks for
// the benchmarks.
#pragma once

#include "platform/palette.h"

#include <cstdint>

struct ReferenceBlitter;

// Copies the pictures: a 320 x 240 background and a sprite, both palette indices.
ReferenceBlitter* CreateReferenceBlitter(const uint8_t* background, const uint8_t* sprite, int spriteWidth,
                                         int spriteHeight);
// One frame: clear, the background, then the sprites at the positions (clipped to the screen).
void DrawReferenceFrame(ReferenceBlitter* blitter, const int* xs, const int* ys, int count);
const uint8_t* ReferenceFramePixels(ReferenceBlitter* blitter);
void DestroyReferenceBlitter(ReferenceBlitter* blitter);

struct ReferenceConverter;

// SDL's conversion of a 320 x 240 picture of indices through the palette: into RGB bytes as for
// a capture (`forWindow` false), or into the 32-bit pixels of a window, `scale` times as large.
ReferenceConverter* CreateReferenceConverter(const uint8_t* indices, const PaletteEntry* palette,
                                             bool forWindow, int scale);
// One conversion: SDL_BlitSurface, and when scaled SDL_BlitScaled of its result.
void RunReferenceConversion(ReferenceConverter* converter);
const uint8_t* ReferenceConvertedPixels(ReferenceConverter* converter, int* pitch);
void DestroyReferenceConverter(ReferenceConverter* converter);
