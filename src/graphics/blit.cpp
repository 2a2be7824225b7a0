// The blits: a sheet's rectangle onto the back buffer, index 0 transparent. A loaded sheet's rows
// are known beforehand (NoteSheetRows), so that a blit passes over a row that is all key and copies
// one without index 0 between its margins as plain bytes; the others go through the key. A blit
// that covers a buffer owing its clear copies the sheet as it is, rows end to end in one copy
// where they lie so in both (the full-screen background).
#include "graphics/blit.h"

#include "graphics/display.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Eight pixels through the key at once in a 64-bit word: each byte of the sheet's that is 0 takes
// the back buffer's. The zero test cannot carry from one byte to the next.
uint64_t Keyed8(uint64_t sprite, uint64_t under) {
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t zero = ~(((sprite & LOW7) + LOW7) | sprite | LOW7); // 0x80 in each byte that is 0
    return sprite | (under & ((zero >> 7) * 0xFF));
}

uint64_t Load8(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    return word;
}

// One row of a sheet with its colour key: index 0 leaves the back buffer as it was. Sixteen pixels
// at a time where the processor has SSE2 (every x86-64 does), eight elsewhere. The last block of a
// row overlaps the one before it rather than going pixel by pixel: it is read before anything is
// written, so it puts through the key what was there, as the block before it does.
void CopyKeyedRow(uint8_t* __restrict to, const uint8_t* __restrict from, int32_t width) {
    int32_t col = 0;
#if defined(__SSE2__)
    if (width >= 16) {
        const __m128i zero = _mm_setzero_si128();
        auto keyed = [&](__m128i sprite, __m128i under) {
            return _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(sprite, zero), under), sprite);
        };
        auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
        __m128i lastSprite = load(from + width - 16), lastUnder = load(to + width - 16);
        for (; col + 16 <= width; col += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + col), keyed(load(from + col), load(to + col)));
        if (col < width)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + width - 16), keyed(lastSprite, lastUnder));
        return;
    }
#endif
    if (width >= 8) {
        uint64_t last = Keyed8(Load8(from + width - 8), Load8(to + width - 8));
        for (; col + 8 <= width; col += 8) {
            uint64_t mixed = Keyed8(Load8(from + col), Load8(to + col));
            std::memcpy(to + col, &mixed, 8);
        }
        if (col < width) std::memcpy(to + width - 8, &last, 8);
        return;
    }
    for (; col < width; ++col)
        to[col] = from[col] != 0 ? from[col] : to[col];
}

int CopyKeyed(int32_t x, int32_t y, const Rect& r, int slot) {
    DisplayState& display = DisplayAsIs();
    Surface* back = display.BackBuffer;
    if (slot < 0 || slot >= SURFACE_SLOT_COUNT || back == nullptr) return BLIT_REFUSED;
    Surface* sheet = display.SurfaceTable[slot];
    if (sheet == nullptr) return BLIT_REFUSED;
    if (r.right <= r.left || r.bottom <= r.top) return BLIT_REFUSED;
    if (r.left < 0 || r.top < 0 || r.right > sheet->width || r.bottom > sheet->height) return BLIT_REFUSED;
    int32_t width = r.right - r.left;
    int32_t height = r.bottom - r.top;
    if (x < 0 || y < 0 || x > back->width - width || y > back->height - height) return BLIT_REFUSED;
    // Onto a buffer that owes its clear, a blit that covers it whole is the sheet's pixels as they
    // are: index 0 leaves the 0 the clear would have left. Any other blit has the clear made first.
    bool blank = false;
    if (TakeOwedClear()) {
        blank = x == 0 && y == 0 && width == back->width && height == back->height;
        if (!blank) std::memset(back->pixels.data(), 0, back->pixels.size());
    }
    // Held here, as a write through a pixel could otherwise be taken to change them.
    const size_t fromStride = static_cast<size_t>(sheet->width);
    const size_t toStride = static_cast<size_t>(back->width);
    const uint8_t* from = sheet->pixels.data() + static_cast<size_t>(r.top) * fromStride + r.left;
    uint8_t* to = back->pixels.data() + static_cast<size_t>(y) * toStride + x;
    const size_t bytes = static_cast<size_t>(width);
    if (!sheet->hasColorKey || blank) {
        if (bytes == fromStride && bytes == toStride) {
            std::memcpy(to, from, bytes * static_cast<size_t>(height)); // rows end to end in both
            return BLIT_OK;
        }
        for (int32_t row = 0; row < height; ++row, from += fromStride, to += toStride)
            std::memcpy(to, from, bytes);
        return BLIT_OK;
    }
    if (sheet->rows.size() != static_cast<size_t>(sheet->height)) {
        for (int32_t row = 0; row < height; ++row, from += fromStride, to += toStride)
            CopyKeyedRow(to, from, width);
        return BLIT_OK;
    }
    const SheetRow* line = sheet->rows.data() + r.top;
    for (int32_t row = 0; row < height; ++row, from += fromStride, to += toStride, ++line) {
        int32_t left = std::max<int32_t>(r.left, line->opaqueFrom) - r.left;
        int32_t right = std::min<int32_t>(r.right, line->opaqueTo) - r.left;
        if (right <= left) continue; // nothing but the key here
        if (line->solid)
            std::memcpy(to + left, from + left, static_cast<size_t>(right - left));
        else
            CopyKeyedRow(to, from, width);
    }
    return BLIT_OK;
}

} // namespace

void NoteSheetRows(Surface* sheet) {
    sheet->rows.assign(static_cast<size_t>(sheet->height), SheetRow{0, 0, true});
    for (int y = 0; y < sheet->height; ++y) {
        const uint8_t* pixels = SurfaceRow(sheet, y);
        int32_t from = 0, to = sheet->width;
        while (from < to && pixels[from] == 0)
            ++from;
        while (to > from && pixels[to - 1] == 0)
            --to;
        bool solid = std::memchr(pixels + from, 0, static_cast<size_t>(to - from)) == nullptr;
        sheet->rows[static_cast<size_t>(y)] = SheetRow{uint16_t(from), uint16_t(to), solid};
    }
}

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
