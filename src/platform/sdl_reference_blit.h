// SDL's own colour-keyed 8-bit blitter, kept only as a yardstick for the benchmarks.
#pragma once

#include <cstdint>

struct ReferenceBlitter;

// Copies the pictures: a 320 x 240 background and a sprite, both palette indices.
ReferenceBlitter* CreateReferenceBlitter(const uint8_t* background, const uint8_t* sprite, int spriteWidth,
                                         int spriteHeight);
// One frame: clear, the background, then the sprites at the positions (clipped to the screen).
void DrawReferenceFrame(ReferenceBlitter* blitter, const int* xs, const int* ys, int count);
const uint8_t* ReferenceFramePixels(ReferenceBlitter* blitter);
void DestroyReferenceBlitter(ReferenceBlitter* blitter);
