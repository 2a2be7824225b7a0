#include "platform/palette_convert.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// One output row, each index `scale` pixels wide.
void ScaleRowAny(const uint8_t* from, const uint32_t* colours, int scale, uint32_t* to) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        uint32_t colour = colours[from[x]];
        for (int k = 0; k < scale; ++k)
            to[x * scale + k] = colour;
    }
}

#if defined(__SSE2__)
// Four indices at a time, their pixels gathered into 16-byte stores: the table lookups are
// what costs, and wide stores keep them from waiting on one another. A row is 320 indices, a
// whole number of fours.
void ScaleRowSse2(const uint8_t* from, const uint32_t* colours, int scale, uint32_t* to) {
    __m128i* out = reinterpret_cast<__m128i*>(to);
    for (int x = 0; x < SCREEN_WIDTH; x += 4) {
        int a = int(colours[from[x]]);
        int b = int(colours[from[x + 1]]);
        int c = int(colours[from[x + 2]]);
        int d = int(colours[from[x + 3]]);
        switch (scale) {
        case 1:
            _mm_storeu_si128(out++, _mm_set_epi32(d, c, b, a));
            break;
        case 2:
            _mm_storeu_si128(out++, _mm_set_epi32(b, b, a, a));
            _mm_storeu_si128(out++, _mm_set_epi32(d, d, c, c));
            break;
        default: // 3
            _mm_storeu_si128(out++, _mm_set_epi32(b, a, a, a));
            _mm_storeu_si128(out++, _mm_set_epi32(c, c, b, b));
            _mm_storeu_si128(out++, _mm_set_epi32(d, d, d, c));
            break;
        }
    }
}
#endif

void ScaleRow(const uint8_t* from, const uint32_t* colours, int scale, uint32_t* to) {
#if defined(__SSE2__)
    if (scale <= 3) {
        ScaleRowSse2(from, colours, scale, to);
        return;
    }
#endif
    ScaleRowAny(from, colours, scale, to);
}

} // namespace

void ConvertToRgb(const uint8_t* indices, const PaletteEntry* palette, uint8_t* rgb) {
    // Four bytes an entry, so that each pixel is one 4-byte store; the next pixel overwrites the
    // spare byte, and the last pixel takes its three alone.
    uint8_t table[256][4];
    for (int i = 0; i < 256; ++i) {
        table[i][0] = palette[i].red;
        table[i][1] = palette[i].green;
        table[i][2] = palette[i].blue;
        table[i][3] = 0;
    }
    for (int i = 0; i < PIXELS - 1; ++i)
        std::memcpy(rgb + 3 * i, table[indices[i]], 4);
    std::memcpy(rgb + 3 * (PIXELS - 1), table[indices[PIXELS - 1]], 3);
}

void ConvertScaled32(const uint8_t* indices, const uint32_t* colours, int scale, uint8_t* out, size_t pitch) {
    size_t rowBytes = size_t(SCREEN_WIDTH) * size_t(scale) * 4;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* from = indices + y * SCREEN_WIDTH;
        uint8_t* first = out + size_t(y) * size_t(scale) * pitch;
        // SDL's surfaces and textures keep their rows 4-byte aligned.
        uint32_t* to = reinterpret_cast<uint32_t*>(first);
        ScaleRow(from, colours, scale, to);
        // The other rows of the block are the same row again.
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + size_t(k) * pitch, first, rowBytes);
    }
}
