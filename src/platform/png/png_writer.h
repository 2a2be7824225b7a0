// Pictures as PNG files (libpng): the captured frames of a headless run, the F12 screenshots and
// the tools' icons.
#pragma once

#include <cstdint>
#include <cstdio>

// Writes an RGB picture (3 bytes a pixel) as a PNG file; false on failure.
bool WritePng(const char* path, const uint8_t* rgb, int width, int height);
// The same into a file already open, which it closes.
bool WritePngStream(std::FILE* file, const uint8_t* rgb, int width, int height);
// The same with an alpha channel (4 bytes a pixel).
bool WritePngRgba(const char* path, const uint8_t* rgba, int width, int height);
