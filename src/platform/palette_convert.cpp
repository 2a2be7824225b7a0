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

constexpr int MAX_CACHED_SCALE = 16;

void CopyRowOut(uint8_t* to, const uint32_t* row, size_t bytes) {
#if defined(__SSE2__)
    if ((reinterpret_cast<uintptr_t>(to) & 15) == 0 && bytes % 16 == 0) {
        const __m128i* from = reinterpret_cast<const __m128i*>(row);
        __m128i* out = reinterpret_cast<__m128i*>(to);
        for (size_t i = 0; i < bytes / 16; ++i)
            _mm_stream_si128(out + i, _mm_load_si128(from + i));
        return;
    }
#endif
    std::memcpy(to, row, bytes);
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
    // A scaled row is made once in a small buffer that stays in the cache, then copied `scale`
    // times into the picture. That picture is MiBs that only the display reads: where it is
    // aligned for them, stores that bypass the cache write it without reading it in first.
    alignas(16) static uint32_t row[SCREEN_WIDTH * MAX_CACHED_SCALE];
    size_t rowBytes = size_t(SCREEN_WIDTH) * size_t(scale) * 4;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* from = indices + y * SCREEN_WIDTH;
        uint8_t* first = out + size_t(y) * size_t(scale) * pitch;
        if (scale == 1 || scale > MAX_CACHED_SCALE) {
            // SDL's surfaces and textures keep their rows 4-byte aligned.
            ScaleRow(from, colours, scale, reinterpret_cast<uint32_t*>(first));
            for (int k = 1; k < scale; ++k)
                std::memcpy(first + size_t(k) * pitch, first, rowBytes);
            continue;
        }
        ScaleRow(from, colours, scale, row);
        for (int k = 0; k < scale; ++k)
            CopyRowOut(first + size_t(k) * pitch, row, rowBytes);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}
