/*
 * Decodes a PNG with libpng into rows of RGB bytes without gaps. The transformations set before
 * the first row bring palette, grey, 16-bit and alpha images to three bytes a pixel, which the
 * buffer size relies on.
 */
#include "support/png_read.h"

#include <png.h>

#include <cstdio>

bool ReadPng(const std::string& path, RgbImage* out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back here with a nonzero value; `ok` is then still false,
    // and the cleanup below runs as usual.
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_read_update_info(png, info);
        out->width = static_cast<int>(png_get_image_width(png, info));
        out->height = static_cast<int>(png_get_image_height(png, info));
        out->rgb.assign(static_cast<size_t>(out->width) * out->height * 3, 0);
        for (int y = 0; y < out->height; ++y)
            png_read_row(png, out->rgb.data() + static_cast<size_t>(y) * out->width * 3, nullptr);
        png_read_end(png, nullptr);
        ok = true;
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return ok;
}
