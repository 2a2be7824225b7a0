// Pictures as PNG files through libpng: the captured frames of a headless run and the screenshots.
// The browser build has no files of pictures and leaves this folder out.
#include "platform/png/png_writer.h"

#include <png.h>

#include <cstdio>

namespace {

// Writes 8-bit RGB or RGBA rows, top row first, through libpng and closes the file whatever the
// outcome. The three entry points below differ in who opened the file and in the channel count.
bool WritePngChannels(FILE* file, const uint8_t* pixels, int width, int height, int channels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports an error by jumping back here with a non-zero value; the block is then
    // skipped and `ok` stays false.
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
    // fclose stands first so that it runs even when `ok` is false. Its result counts too: buffered
    // bytes may fail to reach the disk only at this point.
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
