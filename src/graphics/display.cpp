/*
 * Keeps two pages and a table of sheets, all holding palette indices, and the palette that gives
 * them colour. A frame is drawn into the back buffer and shown by swapping the two page pointers.
 * A clear is only noted in ClearOwed, then settled by whichever comes first: Display, a blit or
 * the flip. The palette must be set before sheets are loaded, since loading maps each bitmap's
 * colours to the entries then in force.
 */
#include "graphics/display.h"

#include "graphics/blit.h"
#include "graphics/dib.h"
#include "platform/resources.h"
#include "platform/screen.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

DisplayState Pages;
// ClearBackBuffer's work, not yet done: the first blit may cover the whole buffer and make it
// needless; anyone else who looks at the pages has it done first.
bool ClearOwed;

// The flag is raised only while a back buffer exists, so the pointer is not tested here.
void SettleClear() {
    if (!ClearOwed) return;
    ClearOwed = false;
    std::memset(Pages.BackBuffer->pixels.data(), 0, Pages.BackBuffer->pixels.size());
}

// A surface pushed out of its slot by a second load keeps living, as it always did; we only
// remember it so that the release can give it back.
Surface* Displaced[SURFACE_SLOT_COUNT];
int DisplacedCount;

Surface* NewSurface(int width, int height) {
    Surface* surface = new Surface{width, height, false, {}};
    surface->pixels.assign(static_cast<size_t>(width) * height, 0);
    return surface;
}

// Nearest entry of the palette in force: an exact match keeps its entry, ties go to the lowest index.
uint8_t NearestEntry(DibColor color) {
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 is always taken
    // first.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        int dr = int(Pages.PaletteEntries[i].red) - color.red;
        int dg = int(Pages.PaletteEntries[i].green) - color.green;
        int db = int(Pages.PaletteEntries[i].blue) - color.blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace

DisplayState& Display() {
    SettleClear();
    return Pages;
}

DisplayState& DisplayAsIs() {
    return Pages;
}

// Lowers the flag without clearing anything: a caller that gets true must clear or cover the whole
// back buffer itself, or old pixels stay in the frame.
bool TakeOwedClear() {
    bool owed = ClearOwed;
    ClearOwed = false;
    return owed;
}

int InitDisplay(WindowHandle, int width, int height) {
    if (!OpenScreen(width, height)) {
        ShowMessageBox("DirectDrawCreate Error", "Message");
        return 0;
    }
    Pages.PrimarySurface = NewSurface(width, height);
    Pages.BackBuffer = NewSurface(width, height);
    ClearOwed = false;
    for (PaletteEntry& entry : Pages.PaletteEntries)
        entry = PaletteEntry{0, 0, 0, 0};
    return 1;
}

int SetPaletteFromBitmap(const char* name) {
    ResourceBytes bytes;
    if (!FindResourceBytes(name, RESOURCE_BITMAP, &bytes)) return 0;
    DibImage image;
    if (!ReadDibColors(bytes.data, bytes.size, &image)) return 0;
    for (uint32_t i = 0; i < image.colorCount; ++i) {
        DibColor color = DibColorAt(image, i);
        // Entries past the bitmap's own colours keep their values. Sheets already loaded hold
        // indices, so they change colour with the palette.
        Pages.PaletteEntries[i] = PaletteEntry{color.red, color.green, color.blue, 0};
    }
    RefreshScreenPalette(Pages.PaletteEntries);
    return 1;
}

int LoadBitmapSurface(const char* name, int width, int height, int slot) {
    if (slot < 0 || slot >= SURFACE_SLOT_COUNT) {
        ShowMessageBox("ｻｰﾌｪｽNOが最大値を超えている", "Push return");
        return 0;
    }
    if (Pages.SurfaceTable[slot] != nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "no%dのｻｰﾌｪｽは使用中", slot);
        ShowMessageBox(text, "Push Return");
        if (DisplacedCount < SURFACE_SLOT_COUNT) Displaced[DisplacedCount++] = Pages.SurfaceTable[slot];
    }
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        // The old surface is no longer in use here, so the slot is emptied rather than left
        // pointing at it.
        Pages.SurfaceTable[slot] = nullptr;
        return 0;
    }
    Surface* surface = NewSurface(width, height);
    // In the slot before the bitmap is found: if the load fails after this, the slot holds a
    // surface of zeros without a colour key, which blits draw as solid index 0.
    Pages.SurfaceTable[slot] = surface;

    ResourceBytes bytes;
    DibImage image;
    if (!FindResourceBytes(name, RESOURCE_BITMAP, &bytes) || !ReadDib(bytes.data, bytes.size, &image))
        return 0;

    uint8_t map[256];
    // Each colour is matched once here rather than once per pixel. A colour whose nearest entry is
    // 0 becomes transparent, as index 0 is the key.
    for (uint32_t i = 0; i < 256; ++i)
        map[i] = i < image.colorCount ? NearestEntry(DibColorAt(image, i)) : 0;
    // A larger bitmap is cropped to its top-left part; a smaller one leaves the rest of the
    // surface at 0, which is transparent.
    int copyWidth = image.width < width ? image.width : width;
    int copyHeight = image.height < height ? image.height : height;
    for (int y = 0; y < copyHeight; ++y) {
        uint8_t* row = SurfaceRow(surface, y);
        for (int x = 0; x < copyWidth; ++x) {
            uint32_t index = DibPixel(image, x, y);
            row[x] = map[index & 0xFFu];
        }
    }
    surface->hasColorKey = true;
    // After the last pixel is written, because the blits skip or copy rows by these notes.
    NoteSheetRows(surface);
    return 1;
}

void ReleaseDisplay() {
    if (Pages.PrimarySurface && Pages.BackBuffer) {
        // Done twice because each flip swaps the pages: both end up blank, and a blank one is on
        // screen at the close.
        ClearBackBuffer();
        ShowBackBuffer(false);
        ClearBackBuffer();
        ShowBackBuffer(false);
    }
    for (Surface*& surface : Pages.SurfaceTable) {
        delete surface;
        surface = nullptr;
    }
    for (int i = 0; i < DisplacedCount; ++i)
        delete Displaced[i];
    DisplacedCount = 0;
    ClearOwed = false;
    delete Pages.PrimarySurface;
    delete Pages.BackBuffer;
    Pages.PrimarySurface = nullptr;
    Pages.BackBuffer = nullptr;
    CloseScreen();
}

int ClearBackBuffer() {
    if (Pages.BackBuffer == nullptr) return BLIT_REFUSED;
    ClearOwed = true;
    return BLIT_OK;
}

int ShowBackBuffer(bool isFrame) {
    if (Pages.PrimarySurface == nullptr || Pages.BackBuffer == nullptr) return BLIT_REFUSED;
    // Before the swap, while BackBuffer is still the page that owes the clear; afterwards the
    // wrong page would be wiped.
    SettleClear();
    // No pixels are copied, so the new back buffer still holds the page shown before, until it is
    // cleared or drawn over.
    std::swap(Pages.PrimarySurface, Pages.BackBuffer);
    PresentScreen(Pages.PrimarySurface->pixels.data(), Pages.PaletteEntries, isFrame);
    return BLIT_OK;
}

int FlipScreen() {
    return ShowBackBuffer(true);
}
