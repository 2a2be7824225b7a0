// "FIGURE": the points digits, the small digits and the score labels.
#include "builders.h"
#include "lettering.h"

static constexpr LetterStyle LARGE_STYLE = {true};
static constexpr LetterStyle SMALL_STYLE = {false};

// A digit sits in its own cell so that its rim never reaches a neighbour.
static void PaintDigit(Sheet& sheet, const ArtFile& font, const std::string& prefix, int digit, Rect cell,
                       int top, LetterStyle style) {
    const ArtBlock& glyph = GlyphBlock(font, prefix, static_cast<char>('0' + digit));
    InkMask mask = MakeInkMask(cell.right - cell.left, cell.bottom - cell.top);
    int slack = (cell.right - cell.left) - 2 - (style.shadow ? 1 : 0);
    AddGlyph(mask, glyph, 1 + (slack - glyph.width) / 2, top);
    PaintInk(sheet, mask, cell.left, cell.top, style);
}

Sheet BuildFigure(const ArtSources& art) {
    Sheet sheet = MakeSheet("FIGURE", 160, 96, BackColours);
    for (int d = 0; d < 10; ++d) {
        PaintDigit(sheet, art.fontLarge, "large", d, {16 * d, 0, 16 * d + 16, 32}, 3, LARGE_STYLE);
        PaintDigit(sheet, art.fontSmall, "small", d, {8 * d, 64, 8 * d + 8, 80}, 2, SMALL_STYLE);
    }
    PaintLabel(sheet, art.fontLarge, "large", "POINT.", {0, 32, 96, 64}, 0, 4, 2, 3, LARGE_STYLE);
    PaintLabel(sheet, art.fontLarge, "large", "NO!!", {96, 32, 160, 64}, 0, 4, 8, 3, LARGE_STYLE);
    // Small labels keep the pitch of the small digits, so that they line up
    // with the numbers of the result table.
    PaintLabel(sheet, art.fontSmall, "small", "BEST:", {80, 64, 128, 80}, 8, 0, 0, 2, SMALL_STYLE);
    // The dashes stand where the last four digits of a score would be.
    PaintLabel(sheet, art.fontSmall, "small", "----", {128, 64, 160, 80}, 8, 0, 0, 2, SMALL_STYLE);
    for (int g = 0; g < 3; ++g) {
        std::string text = {static_cast<char>('1' + g), ':'};
        PaintLabel(sheet, art.fontSmall, "small", text, {16 * g, 80, 16 * g + 16, 96}, 8, 0, 0, 2,
                   SMALL_STYLE);
    }
    PaintLabel(sheet, art.fontSmall, "small", "TOTAL:", {48, 80, 96, 96}, 8, 0, 0, 2, SMALL_STYLE);
    return sheet;
}
