// Turning the screen's palette indices into colour: once through a 256-entry table of the
// palette, for a capture or a screenshot (RGB bytes) or for a window (32-bit pixels, scaled by a
// whole factor in the same pass, so that no picture is converted or copied twice).
#pragma once

#include "platform/palette.h"

#include <cstddef>
#include <cstdint>

// The 320 x 240 indices as RGB, 3 bytes a pixel, row after row.
void ConvertToRgb(const uint8_t* indices, const PaletteEntry* palette, uint8_t* rgb);

// The 320 x 240 indices through `colours` (one 32-bit pixel for each palette entry) into a
// picture `scale` times as wide and high, each index a scale x scale block; `pitch` is the
// distance between output rows in bytes.
void ConvertScaled32(const uint8_t* indices, const uint32_t* colours, int scale, uint8_t* out, size_t pitch);
