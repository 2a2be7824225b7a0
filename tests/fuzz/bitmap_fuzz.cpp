// Any bytes as a bitmap resource: the palette takes its colour table only when the table fits the
// bytes and the palette, and the sheet loads only when every row fits; a refused sheet leaves its
// slot as a missing resource does. Nothing is read past the resource.
#include "fuzz/fuzz_common.h"

#include "entry/backend_choice.h"
#include "graphics/dib.h"
#include "graphics/display.h"
#include "platform/resources.h"

namespace bitmap_fuzz {

struct SheetSize {
    int width;
    int height;
    int slot;
};
// The whole screen, and a sheet smaller than most bitmaps, in the last slot.
constexpr SheetSize Sheets[] = {{320, 240, 0}, {7, 3, SURFACE_SLOT_COUNT - 1}};

PaletteEntry Marked(int i) {
    return PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                        static_cast<uint8_t>(i ^ 0x55), 0};
}

bool Same(const PaletteEntry& a, const PaletteEntry& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.flags == b.flags;
}

void CheckPalette(const uint8_t* data, uint32_t size, int set) {
    DibImage colours{};
    bool fits = ReadDibColors(data, size, &colours);
    FUZZ_CHECK(set == (fits ? 1 : 0));
    uint32_t count = fits ? colours.colorCount : 0;
    if (fits) {
        FUZZ_CHECK(colours.bitCount <= 8 && count <= 256);
        FUZZ_CHECK(colours.colorTable >= data && colours.colorTable + 4 * count <= data + size);
    }
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < count) {
            DibColor c = DibColorAt(colours, i);
            FUZZ_CHECK(Same(Display().PaletteEntries[i], PaletteEntry{c.red, c.green, c.blue, 0}));
        } else {
            FUZZ_CHECK(Same(Display().PaletteEntries[i], Marked(int(i))));
        }
    }
}

} // namespace bitmap_fuzz

int BitmapFuzzOne(const uint8_t* data, size_t size) {
    using namespace bitmap_fuzz;
    if (size > UINT32_MAX) return 0;
    ChooseBackend(true);
    const uint32_t bytes = static_cast<uint32_t>(size);
    const EmbeddedResource table[] = {{"BACK", RESOURCE_BITMAP, data, bytes}, {nullptr, 0, nullptr, 0}};
    SetResourceTable(table);
    // The display stays open from input to input; only the sheets loaded here are given back.
    static bool opened = InitDisplay(0, 320, 240) == 1;
    FUZZ_CHECK(opened);
    for (int i = 0; i < 256; ++i)
        Display().PaletteEntries[i] = Marked(i);
    CheckPalette(data, bytes, SetPaletteFromBitmap("BACK"));

    DibImage image{};
    bool convertible = ReadDib(data, bytes, &image);
    if (convertible) {
        FUZZ_CHECK(image.bitCount == 1 || image.bitCount == 4 || image.bitCount == 8);
        FUZZ_CHECK(image.width > 0 && image.height > 0);
        FUZZ_CHECK(image.rows >= data);
        FUZZ_CHECK(uint64_t(image.rows - data) + uint64_t(image.rowBytes) * uint64_t(image.height) <= size);
    }
    for (const SheetSize& sheet : Sheets) {
        int loaded = LoadBitmapSurface("BACK", sheet.width, sheet.height, sheet.slot);
        FUZZ_CHECK(loaded == (convertible ? 1 : 0));
        Surface* surface = Display().SurfaceTable[sheet.slot];
        FUZZ_CHECK(surface != nullptr && surface->width == sheet.width && surface->height == sheet.height);
        FUZZ_CHECK(surface->hasColorKey == (loaded == 1));
        delete surface;
        Display().SurfaceTable[sheet.slot] = nullptr;
    }
    SetResourceTable(nullptr);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return BitmapFuzzOne(data, size);
}
#endif
