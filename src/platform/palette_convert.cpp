#include "platform/palette_convert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

// `count` indices of a row, each `scale` pixels wide.
void ScaleRowAny(const uint8_t* from, int count, const uint32_t* colours, int scale, uint32_t* to) {
    for (int x = 0; x < count; ++x) {
        uint32_t colour = colours[from[x]];
        for (int k = 0; k < scale; ++k)
            to[x * scale + k] = colour;
    }
}

#if defined(__SSE2__)
// Four indices at a time, their pixels gathered into 16-byte stores: the table lookups are
// what costs, and wide stores keep them from waiting on one another. `count` is a whole number
// of fours (a row's 320, or a part's columns); `scale` 2 or 3.
void ScaleRowSse2(const uint8_t* from, int count, const uint32_t* colours, int scale, uint32_t* to) {
    __m128i* out = reinterpret_cast<__m128i*>(to);
    for (int x = 0; x < count; x += 4) {
        int a = int(colours[from[x]]);
        int b = int(colours[from[x + 1]]);
        int c = int(colours[from[x + 2]]);
        int d = int(colours[from[x + 3]]);
        if (scale == 2) {
            _mm_storeu_si128(out++, _mm_set_epi32(b, b, a, a));
            _mm_storeu_si128(out++, _mm_set_epi32(d, d, c, c));
        } else {
            _mm_storeu_si128(out++, _mm_set_epi32(b, a, a, a));
            _mm_storeu_si128(out++, _mm_set_epi32(c, c, b, b));
            _mm_storeu_si128(out++, _mm_set_epi32(d, d, d, c));
        }
    }
}

// At the game's own size, a loop of its own: the factor's choice inside the loop above costs as
// much as the lookups there.
void ConvertRowSse2(const uint8_t* from, int count, const uint32_t* colours, uint32_t* to) {
    __m128i* out = reinterpret_cast<__m128i*>(to);
    for (int x = 0; x < count; x += 4) {
        int a = int(colours[from[x]]);
        int b = int(colours[from[x + 1]]);
        int c = int(colours[from[x + 2]]);
        int d = int(colours[from[x + 3]]);
        _mm_storeu_si128(out++, _mm_set_epi32(d, c, b, a));
    }
}
#endif

void ScaleRow(const uint8_t* from, int count, const uint32_t* colours, int scale, uint32_t* to) {
#if defined(__SSE2__)
    if (scale == 1) {
        ConvertRowSse2(from, count, colours, to);
        return;
    }
    if (scale <= 3) {
        ScaleRowSse2(from, count, colours, scale, to);
        return;
    }
#endif
    ScaleRowAny(from, count, colours, scale, to);
}

constexpr int MAX_CACHED_SCALE = 16;

#if defined(__SSE2__)
// Stores that bypass the cache pay off for long rows only: a part a few columns wide leaves
// each cache line half written, which costs more than the cache it spares.
constexpr size_t STREAMED_ROW_BYTES_MIN = 2048;
#endif

void CopyRowOut(uint8_t* to, const uint32_t* row, size_t bytes) {
#if defined(__SSE2__)
    if ((reinterpret_cast<uintptr_t>(to) & 15) == 0 && bytes % 16 == 0 && bytes >= STREAMED_ROW_BYTES_MIN) {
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
    ConvertScaled32Part(indices, colours, scale, PicturePart{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, out, pitch);
}

void ConvertScaled32Part(const uint8_t* indices, const uint32_t* colours, int scale, PicturePart part,
                         uint8_t* out, size_t pitch) {
    // A scaled row is made once in a small buffer that stays in the cache, then copied `scale`
    // times into the picture. That picture is MiBs that only the display reads: where it is
    // aligned for them, stores that bypass the cache write it without reading it in first.
    alignas(16) static uint32_t row[SCREEN_WIDTH * MAX_CACHED_SCALE];
    int left = part.left & ~3;
    int count = ((part.right + 3) & ~3) - left;
    size_t rowBytes = size_t(count) * size_t(scale) * 4;
    size_t leftBytes = size_t(left) * size_t(scale) * 4;
    for (int y = part.top; y < part.bottom; ++y) {
        const uint8_t* from = indices + y * SCREEN_WIDTH + left;
        uint8_t* first = out + size_t(y) * size_t(scale) * pitch + leftBytes;
        if (scale == 1 || scale > MAX_CACHED_SCALE) {
            // SDL's surfaces and textures keep their rows 4-byte aligned.
            ScaleRow(from, count, colours, scale, reinterpret_cast<uint32_t*>(first));
            for (int k = 1; k < scale; ++k)
                std::memcpy(first + size_t(k) * pitch, first, rowBytes);
            continue;
        }
        ScaleRow(from, count, colours, scale, row);
        for (int k = 0; k < scale; ++k)
            CopyRowOut(first + size_t(k) * pitch, row, rowBytes);
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

namespace {

// The picture is looked at in bands of rows and columns of eight: within a band each run of
// changed columns is a part, so that the three lanes' moving creatures go as three small parts
// rather than one as wide as the screen. A part that goes on down through the next band with the
// same columns grows into it.
constexpr int BAND_ROWS = 8;
constexpr int COLUMN = 8;
constexpr int COLUMNS = SCREEN_WIDTH / COLUMN;
// Unchanged columns this few between two changed ones are sent with them: a request less.
constexpr int COLUMN_GAP = 1;
// Rows this close together go into one part, where the parts would be too many otherwise.
constexpr int PART_GAP_ROWS = 8;

uint64_t Word(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The fallback of many small changes: whole rows' spans, a few parts at most.
int ChangedRows(const uint8_t* before, const uint8_t* now, PicturePart* parts) {
    int count = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        const uint8_t* a = before + y * SCREEN_WIDTH;
        const uint8_t* b = now + y * SCREEN_WIDTH;
        if (std::memcmp(a, b, SCREEN_WIDTH) == 0) continue;
        int first = 0;
        while (Word(a + first * COLUMN) == Word(b + first * COLUMN))
            ++first;
        int last = COLUMNS - 1;
        while (Word(a + last * COLUMN) == Word(b + last * COLUMN))
            --last;
        int left = first * COLUMN;
        int right = (last + 1) * COLUMN;
        PicturePart* part = count > 0 ? &parts[count - 1] : nullptr;
        if (!part || (y - part->bottom >= PART_GAP_ROWS && count < CHANGED_PARTS_MAX)) {
            parts[count++] = PicturePart{left, y, right, y + 1};
            continue;
        }
        part->left = std::min(part->left, left);
        part->right = std::max(part->right, right);
        part->bottom = y + 1;
    }
    return count;
}

} // namespace

int ChangedParts(const uint8_t* before, const uint8_t* now, PicturePart* parts) {
    int count = 0;
    for (int band = 0; band < SCREEN_HEIGHT; band += BAND_ROWS) {
        // Each changed column of the band, with its first and last changed rows.
        uint64_t changed = 0;
        int top[COLUMNS];
        int bottom[COLUMNS];
        for (int y = band; y < band + BAND_ROWS; ++y) {
            const uint8_t* a = before + y * SCREEN_WIDTH;
            const uint8_t* b = now + y * SCREEN_WIDTH;
            if (std::memcmp(a, b, SCREEN_WIDTH) == 0) continue;
            for (int c = 0; c < COLUMNS; ++c) {
                if (Word(a + c * COLUMN) == Word(b + c * COLUMN)) continue;
                if (!(changed >> c & 1)) top[c] = y;
                changed |= uint64_t(1) << c;
                bottom[c] = y + 1;
            }
        }
        int partsAbove = count;
        for (int c = 0; c < COLUMNS;) {
            if (!(changed >> c & 1)) {
                ++c;
                continue;
            }
            PicturePart part{c * COLUMN, top[c], 0, bottom[c]};
            int end = c;
            for (int k = c; k < COLUMNS && k <= end + COLUMN_GAP; ++k)
                if (changed >> k & 1) {
                    end = k;
                    part.top = std::min(part.top, top[k]);
                    part.bottom = std::max(part.bottom, bottom[k]);
                }
            part.right = (end + 1) * COLUMN;
            c = end + 1;
            // Straight on from a part of the band above with the same columns: that part grows.
            bool grown = false;
            for (int i = 0; i < partsAbove && !grown; ++i)
                if (parts[i].left == part.left && parts[i].right == part.right && parts[i].bottom == band) {
                    parts[i].bottom = part.bottom;
                    grown = true;
                }
            if (grown) continue;
            if (count == CHANGED_PARTS_MAX) return ChangedRows(before, now, parts);
            parts[count++] = part;
        }
    }
    return count;
}
