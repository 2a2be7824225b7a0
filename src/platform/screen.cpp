#include "platform/screen.h"

#include "platform/backend.h"
#include "platform/frame_log.h"
#include "platform/palette_convert.h"
#include "platform/warn.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace {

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
        Warn("cannot open the screen: %s", Backend().lastError());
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

void ShowMessageBox(const char* text, const char* caption) {
    if (Backend().messageBox(text, caption)) return;
    Warn("%s: %s", caption, text);
}

namespace {

bool WritePngChannels(FILE* file, const uint8_t* pixels, int width, int height, int channels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * channels));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}

} // namespace

bool WritePng(const char* path, const uint8_t* rgb, int width, int height) {
    FILE* file = std::fopen(path, "wb");
    return file && WritePngChannels(file, rgb, width, height, 3);
}

bool WritePngStream(FILE* file, const uint8_t* rgb, int width, int height) {
    return WritePngChannels(file, rgb, width, height, 3);
}

bool WritePngRgba(const char* path, const uint8_t* rgba, int width, int height) {
    FILE* file = std::fopen(path, "wb");
    return file && WritePngChannels(file, rgba, width, height, 4);
}
