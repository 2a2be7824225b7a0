// A picture of palette indices: the screen pages and the sprite sheets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Surface {
    int width;
    int height;
    bool hasColorKey; // index 0 is transparent when blitted from this surface
    std::vector<uint8_t> pixels;
    // Made when a sheet is loaded: 1 for each row that holds no index 0, which a blit copies
    // whole. Empty: every row is copied with its key.
    std::vector<uint8_t> keylessRows = {};
};

// What a drawing operation on the pages or sheets returns.
constexpr int BLIT_OK = 0;
constexpr int BLIT_REFUSED = 1; // empty or inverted rectangle, outside a surface, or an empty slot

inline uint8_t* SurfaceRow(Surface* surface, int y) {
    return surface->pixels.data() + static_cast<size_t>(y) * surface->width;
}
