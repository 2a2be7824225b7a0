/*
 * Holds the palettes and the basic operations on a Sheet, a top-down array with one palette index
 * per pixel, and saves it as a bitmap. Index 0 doubles as "empty" throughout: new sheets are
 * filled with it, reads outside the sheet return it and RectHasPixels looks for anything else.
 * WriteBmp packs the pixels according to the sheet's bitCount and colourCount, which MakeSheet
 * does not set.
 */
#include "sheet.h"

#include "formats/byte_order.h"

#include <cstdio>

const ColourTable BackColours = {{{0, 0, 0},
                                  {148, 148, 183},
                                  {196, 203, 227},
                                  {255, 255, 255},
                                  {255, 169, 165},
                                  {255, 0, 0},
                                  {138, 0, 0},
                                  {86, 134, 248},
                                  {86, 62, 176},
                                  {0, 117, 0},
                                  {0, 148, 0},
                                  {0, 196, 0},
                                  {34, 41, 76},
                                  {38, 52, 103},
                                  {45, 65, 117},
                                  {3, 0, 3}}};

// Differs from BackColours only in entries 9 to 14, so pixels using the other indices look the
// same under both. Entries 3 and 11 are both white, and a nearest-colour search returns 3.
const ColourTable MorvelinColours = {{{0, 0, 0},
                                      {148, 148, 183},
                                      {196, 203, 227},
                                      {255, 255, 255},
                                      {255, 169, 165},
                                      {255, 0, 0},
                                      {138, 0, 0},
                                      {86, 134, 248},
                                      {86, 62, 176},
                                      {241, 169, 128},
                                      {241, 179, 155},
                                      {255, 255, 255},
                                      {152, 96, 62},
                                      {207, 114, 65},
                                      {238, 134, 72},
                                      {3, 0, 3}}};

// Shares only entries 0, 3, 4 and 5 with both other tables, so most indices change colour when
// this palette is applied.
const ColourTable RankColours = {{{0, 0, 0},
                                  {141, 169, 108},
                                  {190, 193, 227},
                                  {255, 255, 255},
                                  {255, 169, 165},
                                  {255, 0, 0},
                                  {0, 128, 128},
                                  {176, 221, 255},
                                  {192, 220, 192},
                                  {107, 169, 110},
                                  {117, 217, 128},
                                  {255, 252, 255},
                                  {38, 65, 0},
                                  {52, 96, 0},
                                  {62, 121, 0},
                                  {3, 3, 3}}};

// Works on a copy, so BackColours itself keeps {3, 0, 3} in entry 15.
ColourTable BackColoursGreyBlack() {
    ColourTable table = BackColours;
    table[15] = {3, 3, 3};
    return table;
}

Sheet MakeSheet(const std::string& name, int width, int height, const ColourTable& colours) {
    Sheet sheet;
    sheet.name = name;
    sheet.width = width;
    sheet.height = height;
    sheet.colours = colours;
    sheet.pixels.assign(static_cast<size_t>(width * height), 0);
    return sheet;
}

uint8_t GetPixel(const Sheet& sheet, int x, int y) {
    if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return 0;
    return sheet.pixels[static_cast<size_t>(y * sheet.width + x)];
}

// Writes outside the sheet are dropped, so callers may paint shapes that overhang its edges.
void SetPixel(Sheet& sheet, int x, int y, uint8_t index) {
    if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return;
    sheet.pixels[static_cast<size_t>(y * sheet.width + x)] = index;
}

// right and bottom are exclusive. An empty rectangle, or one wholly outside the sheet, gives
// false.
bool RectHasPixels(const Sheet& sheet, Rect rect) {
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            if (GetPixel(sheet, x, y) != 0) return true;
    return false;
}

static int Square(int v) {
    return v * v;
}

// Compares squared RGB distances over all 16 entries, whatever the sheet's colourCount. The strict
// comparison lets the lowest index win a tie. The largest possible distance, 3 * 255 * 255 =
// 195075, stays well below the starting value.
int NearestEntry(const ColourTable& table, Rgb colour) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = table[static_cast<size_t>(i)];
        int distance = Square(c.r - colour.r) + Square(c.g - colour.g) + Square(c.b - colour.b);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int NearestEntryWeighted(const ColourTable& table, Rgb colour) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const Rgb& c = table[static_cast<size_t>(i)];
        // An error of 10 costs 200 in red, 400 in green and 300 in blue, so a match in green
        // counts most.
        int distance = 2 * Square(c.r - colour.r) + 4 * Square(c.g - colour.g) + 3 * Square(c.b - colour.b);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Grows the buffer first, then writes into the new tail, low byte first as the format requires.
// Only the low 16 bits of v are kept.
static void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 2);
    WriteLe16(&out[out.size() - 2], static_cast<uint16_t>(v));
}

static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    out.resize(out.size() + 4);
    WriteLe32(&out[out.size() - 4], v);
}

// A plain Windows DIB: file header, 40-byte info header, colour table, rows
// bottom-up padded to 4 bytes.
bool WriteBmp(const Sheet& sheet, const std::string& path) {
    // Rounds the bits of a row up to whole 32-bit words: 5 pixels at 4 bits make 20 bits and take
    // 4 bytes, 33 pixels at 1 bit take 8.
    const uint32_t rowBytes = ((static_cast<uint32_t>(sheet.width * sheet.bitCount) + 31) / 32) * 4;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(sheet.height);
    // Pixels follow the two headers and 4 bytes per colour: 118 for 16 colours, 62 for 2.
    const uint32_t pixelOffset = 14 + 40 + 4 * static_cast<uint32_t>(sheet.colourCount);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, pixelOffset + imageBytes);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, pixelOffset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(sheet.width));
    // A positive height declares the rows bottom-up, which the descending row loop below has to
    // match.
    Put32(out, static_cast<uint32_t>(sheet.height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(sheet.bitCount));
    Put32(out, 0); // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, static_cast<uint32_t>(sheet.colourCount));
    Put32(out, 0);
    for (int i = 0; i < sheet.colourCount; ++i) {
        const Rgb& c = sheet.colours[static_cast<size_t>(i)];
        // Palette entries are stored blue, green, red and a zero byte, the reverse of Rgb.
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = sheet.height - 1; y >= 0; --y) {
        // Starts at zero because pixels are merged in with OR; this also clears the padding bytes.
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < sheet.width; ++x) {
            uint8_t v = GetPixel(sheet, x, y);
            if (sheet.bitCount == 4) {
                // The left pixel of a pair takes the high half: indices 10 and 3 give 0xA3. An
                // index above 15 would spill into its neighbour.
                row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((x % 2 == 0) ? (v << 4) : v);
            } else if (v != 0) {
                // Any depth other than 4 is packed as 1 bit, leftmost pixel in the top bit: x = 10
                // sets 0x20 in byte 1. Every nonzero index becomes 1.
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing comes first in the expression so that it happens even after a short write. Its
    // result counts because buffered data may only fail to reach the disk at this point.
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}
