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
};

inline uint8_t* SurfaceRow(Surface* surface, int y) {
    return surface->pixels.data() + static_cast<size_t>(y) * surface->width;
}
