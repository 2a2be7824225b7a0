// Lettering in the three shades of the layout: face, shaded edge and a dark
// rim, built from the one-colour stroke shapes of the font files.
#pragma once

#include "art.h"
#include "sheet.h"

#include <string>

constexpr uint8_t INK_RIM = 9;
constexpr uint8_t INK_SHADE = 10;
constexpr uint8_t INK_FACE = 11;

struct LetterStyle {
    bool shadow; // a second rim row below and right, for the large size
};

// Stroke shapes gathered for one picture before they are shaded together.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;
};

InkMask MakeInkMask(int width, int height);
// Adds a glyph's strokes with its top-left at (x, y).
void AddGlyph(InkMask& mask, const ArtBlock& glyph, int x, int y);
// Shades the strokes and paints them into the sheet at (x, y); pixels of
// the mask area that stay empty are left as they are.
void PaintInk(Sheet& sheet, const InkMask& mask, int x, int y, LetterStyle style);

// Paints a text in a font ("small" or "large" glyph blocks, named small0,
// smallA, small_dot ...) into the rectangle, all glyphs shaded together.
// With a pitch each glyph is centred in a cell of that width starting at
// the rectangle's left edge; with pitch 0 the glyphs follow one another
// with the gap between them, starting at inset.
void PaintLabel(Sheet& sheet, const ArtFile& font, const std::string& prefix, const std::string& text,
                Rect rect, int pitch, int gap, int inset, int top, LetterStyle style);
const ArtBlock& GlyphBlock(const ArtFile& font, const std::string& prefix, char c);
