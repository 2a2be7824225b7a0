// The browser keeps no files of pictures: the page takes its frames from the canvas.
#include "platform/png/png_writer.h"

bool WritePng(const char*, const uint8_t*, int, int) {
    return false;
}

bool WritePngStream(std::FILE*, const uint8_t*, int, int) {
    return false;
}

bool WritePngRgba(const char*, const uint8_t*, int, int) {
    return false;
}
