// Reading a device-independent bitmap resource: info header, colour table, rows. Everything is
// checked against the resource's length before it is read.
#pragma once

#include <cstddef>
#include <cstdint>

struct DibColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

struct DibImage {
    int32_t width;
    int32_t height; // always positive here; bottomUp says how the rows are stored
    bool bottomUp;
    int bitCount; // 1, 4 or 8
    uint32_t colorCount;
    const uint8_t* colorTable; // 4 bytes an entry: blue, green, red, reserved
    const uint8_t* rows;
    uint32_t rowBytes;
};

// The colour table alone: enough for the palette. False when it does not fit the bytes or the
// bitmap has more than 8 bits per pixel or more than 256 colours.
bool ReadDibColors(const uint8_t* data, uint32_t size, DibImage* out);
// The whole bitmap: false for anything that cannot be converted to palette indices (compressed,
// more than 8 bits per pixel, more than 256 colours, rows that do not fit the bytes).
bool ReadDib(const uint8_t* data, uint32_t size, DibImage* out);
DibColor DibColorAt(const DibImage& image, uint32_t index);
// The colour-table index of the pixel at (x, y), counted from the top-left corner.
uint32_t DibPixel(const DibImage& image, int32_t x, int32_t y);
