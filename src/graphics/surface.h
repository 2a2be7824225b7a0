// A picture of palette indices: the screen pages and the sprite sheets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where a sheet's row holds pixels other than index 0: none outside [opaqueFrom, opaqueTo), and
// `solid` when none is index 0 inside either (opaqueFrom == opaqueTo: the row is all key).
struct SheetRow {
    uint16_t opaqueFrom;
    uint16_t opaqueTo;
    bool solid;
};

struct Surface {
    int width;
    int height;
    bool hasColorKey; // index 0 is transparent when blitted from this surface
    std::vector<uint8_t> pixels;
    // Made when a sheet is loaded (NoteSheetRows), one for each row: a blit skips the key's
    // margins and copies a solid stretch whole. Empty: every row is copied with its key.
    std::vector<SheetRow> rows = {};
};

// What a drawing operation on the pages or sheets returns.
constexpr int BLIT_OK = 0;
constexpr int BLIT_REFUSED = 1; // empty or inverted rectangle, outside a surface, or an empty slot

inline uint8_t* SurfaceRow(Surface* surface, int y) {
    return surface->pixels.data() + static_cast<size_t>(y) * surface->width;
}
