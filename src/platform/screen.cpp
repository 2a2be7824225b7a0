#include "platform/screen.h"

#include "platform/backend.h"
#include "platform/frame_log.h"
#include "platform/warn.h"

#include <cstdio>

namespace {
uint8_t ShownRgb[SCREEN_WIDTH * SCREEN_HEIGHT * 3];
}

void StoreShownPicture(const uint8_t* indices, const PaletteEntry* palette) {
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        const PaletteEntry& c = palette[indices[i]];
        ShownRgb[i * 3 + 0] = c.red;
        ShownRgb[i * 3 + 1] = c.green;
        ShownRgb[i * 3 + 2] = c.blue;
    }
}

const uint8_t* ShownPictureRgb() {
    return ShownRgb;
}

bool OpenScreen(int width, int height) {
    if (!Backend().openScreen(width, height)) {
        Warn("cannot open the screen: %s", Backend().lastError());
        return false;
    }
    OpenFrameLog();
    return true;
}

void PresentScreen(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    Backend().present(indices, palette, isFrame);
    if (isFrame) LogFrameShown();
}

void RefreshScreenPalette(const PaletteEntry* palette) {
    Backend().refreshPalette(palette);
}

void CloseScreen() {
    Backend().closeScreen();
    CloseFrameLog();
}

void ShowMessageBox(const char* text, const char* caption) {
    if (Backend().messageBox(text, caption)) return;
    Warn("%s: %s", caption, text);
}
