// Turning the screen's palette indices into colour: once through a 256-entry table of the
// palette, for a capture or a screenshot (RGB bytes) or for a window (32-bit pixels, scaled by a
// whole factor in the same pass, so that no picture is converted or copied twice). A window
// that still shows the last picture needs only the parts that changed: they are found here too.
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

// A part of the picture, in its pixels: columns `left` to `right` and rows `top` to `bottom`,
// the ends excluded.
struct PicturePart {
    int left, top, right, bottom;
};

// Only `part` of the picture, each index its scale x scale block at its place in `out` (the
// picture's origin, as for ConvertScaled32). The columns may widen to a multiple of four.
void ConvertScaled32Part(const uint8_t* indices, const uint32_t* colours, int scale, PicturePart part,
                         uint8_t* out, size_t pitch);

// The most parts ChangedParts gives.
constexpr int CHANGED_PARTS_MAX = 32;

// Where `now` differs from `before` (both 320 x 240 indices): at most CHANGED_PARTS_MAX parts,
// apart from one another, that cover every changed pixel between them; their count, 0 when
// nothing changed. Each part's columns are whole fours.
int ChangedParts(const uint8_t* before, const uint8_t* now, PicturePart* parts);
