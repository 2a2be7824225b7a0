/*
 * Checks a bitmap's header and works out where its colours and rows lie, leaving pointers into the
 * caller's bytes, which must outlive the DibImage. ReadDib builds on ReadDibColors and adds the
 * size and the rows. DibPixel needs that full result and does not check its coordinates, while
 * DibColorAt works after either.
 */
#include "graphics/dib.h"

#include "formats/byte_order.h"

namespace {

constexpr uint32_t INFO_HEADER_BYTES = 40;

} // namespace

bool ReadDibColors(const uint8_t* data, uint32_t size, DibImage* out) {
    if (data == nullptr || size < INFO_HEADER_BYTES) return false;
    uint32_t headerSize = ReadLe32(data);
    if (headerSize < INFO_HEADER_BYTES || headerSize > size) return false;
    int bitCount = ReadLe16(data + 14);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) return false;
    uint32_t used = ReadLe32(data + 32);
    // A count of 0 means a full table: 2, 16 or 256 entries.
    uint32_t count = used != 0 ? used : (1u << bitCount);
    if (count > 256) return false;
    if (uint64_t(headerSize) + uint64_t(count) * 4 > size) return false;
    out->bitCount = bitCount;
    out->colorCount = count;
    out->colorTable = data + headerSize;
    return true;
}

bool ReadDib(const uint8_t* data, uint32_t size, DibImage* out) {
    if (!ReadDibColors(data, size, out)) return false;
    int32_t width = static_cast<int32_t>(ReadLe32(data + 4));
    int32_t height = static_cast<int32_t>(ReadLe32(data + 8));
    uint16_t planes = ReadLe16(data + 12);
    uint32_t compression = ReadLe32(data + 16);
    if (planes != 1 || compression != 0) return false;
    // The lower bound on height also keeps the negation below from overflowing.
    if (width <= 0 || width > 65536 || height == 0 || height < -65536 || height > 65536) return false;
    out->width = width;
    out->bottomUp = height > 0;
    out->height = height > 0 ? height : -height;
    uint64_t rowBits = uint64_t(width) * uint64_t(out->bitCount);
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, so 8 bytes.
    out->rowBytes = static_cast<uint32_t>(((rowBits + 31) / 32) * 4);
    uint64_t start = uint64_t(ReadLe32(data)) + uint64_t(out->colorCount) * 4;
    if (start + uint64_t(out->rowBytes) * uint64_t(out->height) > size) return false;
    out->rows = data + start;
    return true;
}

DibColor DibColorAt(const DibImage& image, uint32_t index) {
    // Pixels can name entries past a short table, such as 15 in a 4-bit bitmap of 10 colours; they
    // read as black.
    if (index >= image.colorCount) return DibColor{0, 0, 0};
    const uint8_t* entry = image.colorTable + index * 4;
    return DibColor{entry[2], entry[1], entry[0]};
}

uint32_t DibPixel(const DibImage& image, int32_t x, int32_t y) {
    int32_t row = image.bottomUp ? image.height - 1 - y : y;
    const uint8_t* line = image.rows + static_cast<size_t>(row) * image.rowBytes;
    switch (image.bitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
        return (line[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? (line[x >> 1] & 0x0Fu) : (line[x >> 1] >> 4);
    default:
        return line[x];
    }
}
