#include "graphics/blit.h"

#include "graphics/display.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One row of a sheet with its colour key: index 0 leaves the back buffer as it was. Sixteen
// pixels at a time where the processor has SSE2 (every x86-64 does), and in a form the compiler
// can vectorise elsewhere: every byte is written, with the sheet's pixel or the old one.
void CopyKeyedRow(uint8_t* __restrict to, const uint8_t* __restrict from, int32_t width) {
    int32_t col = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; col + 16 <= width; col += 16) {
        __m128i sprite = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + col));
        __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + col));
        __m128i clear = _mm_cmpeq_epi8(sprite, zero);
        __m128i mixed = _mm_or_si128(_mm_and_si128(clear, under), sprite);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + col), mixed);
    }
#endif
    for (; col < width; ++col)
        to[col] = from[col] != 0 ? from[col] : to[col];
}

int CopyKeyed(int32_t x, int32_t y, const Rect& r, int slot) {
    if (slot < 0 || slot >= SURFACE_SLOT_COUNT || Display().BackBuffer == nullptr) return BLIT_REFUSED;
    Surface* sheet = Display().SurfaceTable[slot];
    if (sheet == nullptr) return BLIT_REFUSED;
    if (r.right <= r.left || r.bottom <= r.top) return BLIT_REFUSED;
    if (r.left < 0 || r.top < 0 || r.right > sheet->width || r.bottom > sheet->height) return BLIT_REFUSED;
    int32_t width = r.right - r.left;
    int32_t height = r.bottom - r.top;
    if (x < 0 || y < 0 || x > Display().BackBuffer->width - width ||
        y > Display().BackBuffer->height - height)
        return BLIT_REFUSED;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* from = SurfaceRow(sheet, r.top + row) + r.left;
        uint8_t* to = SurfaceRow(Display().BackBuffer, y + row) + x;
        bool keyless = !sheet->keylessRows.empty() && sheet->keylessRows[static_cast<size_t>(r.top + row)];
        if (sheet->hasColorKey && !keyless)
            CopyKeyedRow(to, from, width);
        else
            std::memcpy(to, from, static_cast<size_t>(width));
    }
    return BLIT_OK;
}

} // namespace

int BlitClipped(const Rect& clip, int32_t x, int32_t y, const Rect& src, int slot) {
    // Wide arithmetic, so that no position can overflow; the results are those of 32 bits.
    int64_t left = src.left, top = src.top, right = src.right, bottom = src.bottom;
    int64_t px = x, py = y;
    int64_t width = int64_t(src.right) - src.left;
    int64_t height = int64_t(src.bottom) - src.top;
    if (px + width > clip.right) right -= px + width - clip.right;
    if (px < clip.left) {
        left += clip.left - px;
        px = clip.left;
    }
    if (py + height > clip.bottom) bottom -= py + height - clip.bottom;
    if (py < clip.top) {
        top += clip.top - py;
        py = clip.top;
    }
    if (right <= left || bottom <= top) return BLIT_REFUSED;
    // What is left lies inside src, so it fits 32 bits.
    Rect r{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return CopyKeyed(int32_t(px), int32_t(py), r, slot);
}

int BlitFast(int32_t x, int32_t y, const Rect& src, int slot) {
    return CopyKeyed(x, y, src, slot);
}
