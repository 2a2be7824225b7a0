/*
 * Builds lettering in two stages: glyph strokes are first gathered in an InkMask, then PaintInk
 * derives face, shade and rim from which neighbouring cells hold ink. PaintLabel runs both stages
 * for a text. All glyphs must be in the mask before painting, or the rim of one letter could cover
 * the strokes of the next.
 */
#include "lettering.h"

InkMask MakeInkMask(int width, int height) {
    InkMask mask;
    mask.width = width;
    mask.height = height;
    mask.cells.assign(static_cast<size_t>(width * height), 0);
    return mask;
}

// Cells outside the mask count as empty, so neighbour tests need no bounds checks and strokes at
// its right or bottom border are shaded.
static bool Ink(const InkMask& mask, int x, int y) {
    if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return false;
    return mask.cells[static_cast<size_t>(y * mask.width + x)] != 0;
}

// Only ever adds ink: empty and ART_KEEP cells leave earlier glyphs intact where they overlap.
void AddGlyph(InkMask& mask, const ArtBlock& glyph, int x, int y) {
    for (int row = 0; row < glyph.height; ++row)
        for (int col = 0; col < glyph.width; ++col) {
            uint8_t v = BlockCell(glyph, col, row);
            int mx = x + col;
            int my = y + row;
            if (v != 0 && v != ART_KEEP && mx >= 0 && my >= 0 && mx < mask.width && my < mask.height)
                mask.cells[static_cast<size_t>(my * mask.width + mx)] = 1;
        }
}

static bool NearInk(const InkMask& mask, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (Ink(mask, x + dx, y + dy)) return true;
    return false;
}

// A 2x2 block of ink gets one face pixel, at its upper left, and three shaded ones. The rim is
// painted only inside the mask, so strokes need a free margin of one cell, or two at the right and
// bottom with shadow.
void PaintInk(Sheet& sheet, const InkMask& mask, int x, int y, LetterStyle style) {
    for (int my = 0; my < mask.height; ++my)
        for (int mx = 0; mx < mask.width; ++mx) {
            uint8_t v = 0;
            if (Ink(mask, mx, my)) {
                // Lit from the upper left: the lower and right edges of each stroke
                // take the middle shade.
                bool edge = !Ink(mask, mx, my + 1) || !Ink(mask, mx + 1, my);
                v = edge ? INK_SHADE : INK_FACE;
            } else if (NearInk(mask, mx, my) || (style.shadow && NearInk(mask, mx - 1, my - 1))) {
                v = INK_RIM;
            }
            if (v != 0) SetPixel(sheet, x + mx, y + my, v);
        }
}

const ArtBlock& GlyphBlock(const ArtFile& font, const std::string& prefix, char c) {
    std::string name = prefix;
    switch (c) {
    case '.':
        name += "_dot";
        break;
    case ':':
        name += "_colon";
        break;
    case '-':
        name += "_dash";
        break;
    case '!':
        name += "_bang";
        break;
    default:
        name += c;
    }
    return FindBlock(font, name);
}

void PaintLabel(Sheet& sheet, const ArtFile& font, const std::string& prefix, const std::string& text,
                Rect rect, int pitch, int gap, int inset, int top, LetterStyle style) {
    InkMask mask = MakeInkMask(rect.right - rect.left, rect.bottom - rect.top);
    int x = inset;
    for (size_t i = 0; i < text.size(); ++i) {
        const ArtBlock& glyph = GlyphBlock(font, prefix, text[i]);
        if (pitch > 0) {
            int cell = static_cast<int>(i) * pitch;
            // With pitch 16, a glyph 9 wide is shifted by 3, so the third letter starts at 35. gap
            // and inset play no part here.
            AddGlyph(mask, glyph, cell + (pitch - glyph.width) / 2, top);
        } else {
            AddGlyph(mask, glyph, x, top);
            x += glyph.width + gap;
        }
    }
    PaintInk(sheet, mask, rect.left, rect.top, style);
}
