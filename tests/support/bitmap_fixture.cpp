/*
 * Builds uncompressed bitmaps of 1, 4 or 8 bits in memory and serves them through the resource
 * table. MakeDib appends header, colours and rows in file order, and its bytes go to Add. Install
 * then points the table's records at the stored names and bytes, so the object must outlive the
 * table's use.
 */
#include "support/bitmap_fixture.h"

#include "formats/byte_order.h"

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    out.resize(out.size() + 4);
    WriteLe32(&out[out.size() - 4], value);
}
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.resize(out.size() + 2);
    WriteLe16(&out[out.size() - 2], value);
}
} // namespace

std::vector<uint8_t> MakeDib(int width, int height, int bitCount, const std::vector<FixtureColor>& colors,
                             const std::vector<uint8_t>& pixels, uint32_t clrUsed) {
    uint32_t tableEntries = clrUsed != 0 ? clrUsed : (1u << bitCount);
    // Rows are padded to 4 bytes: 9 pixels of 4 bits are 36 bits, which take 8 bytes.
    uint32_t rowBytes = ((uint32_t(width) * bitCount + 31) / 32) * 4;
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bitCount));
    Put32(out, 0);
    Put32(out, rowBytes * height);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, clrUsed);
    Put32(out, 0);
    for (uint32_t i = 0; i < tableEntries; ++i) {
        FixtureColor c = i < colors.size() ? colors[i] : FixtureColor{0, 0, 0};
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        out.push_back(0);
    }
    // The last row is written first, as a positive height means bottom-up.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            uint8_t index = pixels[static_cast<size_t>(y) * width + x];
            if (bitCount == 8) {
                row[x] = index;
            } else if (bitCount == 4) {
                // The left pixel of each pair takes the high four bits.
                row[x / 2] |= (x & 1) ? (index & 0x0F) : static_cast<uint8_t>(index << 4);
            } else {
                if (index & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void FixtureResources::Add(const std::string& name, int type, std::vector<uint8_t> bytes) {
    names.push_back(name);
    blobs.push_back(std::move(bytes));
    // The pointers stay null until Install, because later Adds may move the strings.
    table.push_back(EmbeddedResource{nullptr, type, nullptr, 0});
}

void FixtureResources::Install() {
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].name = names[i].c_str();
        table[i].data = blobs[i].data();
        table[i].size = static_cast<uint32_t>(blobs[i].size());
    }
    // A record with a null name ends the table.
    table.push_back(EmbeddedResource{nullptr, 0, nullptr, 0});
    SetResourceTable(table.data());
}
