#include "platform/screen.h"

#include "platform/backend.h"
#include "platform/frame_log.h"
#include "platform/palette_convert.h"
#include "platform/warn.h"
#include "platform/window.h"

#include <cstdio>
#include <cstring>

namespace {

char StartFailure[256]; // why the screen could not open, until the box says it

// The picture last shown: the page on screen itself (the display draws into the other page until
// the next flip), or a copy of the blanking flips, whose pages go away after them. Its RGB form
// is made only when someone asks for it (a capture, a screenshot, a test), never for every frame.
struct ShownPicture {
    const uint8_t* indices; // null: `copy`
    uint8_t copy[SCREEN_WIDTH * SCREEN_HEIGHT];
    PaletteEntry palette[256];
    uint8_t rgb[SCREEN_WIDTH * SCREEN_HEIGHT * 3];
    bool rgbCurrent;
};

ShownPicture Shown;

void KeepShownPicture(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    if (isFrame) {
        Shown.indices = indices;
    } else {
        std::memcpy(Shown.copy, indices, sizeof Shown.copy);
        Shown.indices = nullptr;
    }
    std::memcpy(Shown.palette, palette, sizeof Shown.palette);
    Shown.rgbCurrent = false;
}

} // namespace

const uint8_t* ShownPictureIndices() {
    return Shown.indices ? Shown.indices : Shown.copy;
}

const uint8_t* ShownPictureRgb() {
    if (!Shown.rgbCurrent) ConvertToRgb(ShownPictureIndices(), Shown.palette, Shown.rgb);
    Shown.rgbCurrent = true;
    return Shown.rgb;
}

bool OpenScreen(int width, int height) {
    if (!Backend().openScreen(width, height)) {
        // The window's failure is the cause, when it failed; the box that follows says it.
        const char* cause = PlatformWindowFailure();
        std::snprintf(StartFailure, sizeof StartFailure, "%s", cause[0] ? cause : Backend().lastError());
        if (!StartFailure[0]) std::snprintf(StartFailure, sizeof StartFailure, "cannot open the screen");
        return false;
    }
    OpenFrameLog();
    return true;
}

void PresentScreen(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    KeepShownPicture(indices, palette, isFrame);
    Backend().present(indices, palette, isFrame);
    if (isFrame) LogFrameShown();
}

void RefreshScreenPalette(const PaletteEntry* palette) {
    // The picture on screen takes the new colours at once, and so does its next screenshot.
    std::memcpy(Shown.palette, palette, sizeof Shown.palette);
    Shown.rgbCurrent = false;
    Backend().refreshPalette(palette);
}

void CloseScreen() {
    // Should the pages go without their blanking flips, nothing points into them any more.
    if (Shown.indices) {
        std::memset(Shown.copy, 0, sizeof Shown.copy);
        Shown.indices = nullptr;
        Shown.rgbCurrent = false;
    }
    Backend().closeScreen();
    CloseFrameLog();
}

// The original's box; on standard error too when no box can be shown, or when a start-up
// failure is its cause: one line, the cause first, then the box's text.
void ShowMessageBox(const char* text, const char* caption) {
    bool shown = Backend().messageBox(text, caption);
    if (StartFailure[0]) {
        Warn("%s: %s", StartFailure, text);
        StartFailure[0] = '\0';
    } else if (!shown) {
        Warn("%s: %s", caption, text);
    }
}
