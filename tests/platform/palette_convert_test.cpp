/*
 * Runs the conversions from palette indices to RGB bytes and to 32-bit pixels over a made-up
 * picture and compares the output pixel by pixel with a plain lookup. Fill values in or around the
 * space to be written make a stray write show. The test of partial conversion takes a full
 * conversion as its reference, so it relies on the scaled test before it. The last test flips
 * known pixels and asks ChangedParts for rectangles that hold them all.
 */
#include "platform/palette_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A screen where neighbours differ, through a palette whose every entry is distinct.
struct Picture {
    std::vector<uint8_t> indices = std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT);
    PaletteEntry palette[256];
    uint32_t colours[256];

    Picture() {
        for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
            indices[i] = uint8_t((i * 37 + i / SCREEN_WIDTH * 11) % 256);
        for (int i = 0; i < 256; ++i) {
            palette[i] = PaletteEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
            // Different from the RGB palette, with i in bits 16 to 23 to keep all 256 apart. For i
            // = 100 the palette gives 100, 155, 188 and this gives 0xFF643E2C.
            colours[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(i ^ 0x5A) << 8 | uint32_t(i * 3 & 0xFF);
        }
    }
};

TEST(PaletteConvert, RgbHasThePaletteColourOfEveryPixelAndNothingBeyond) {
    Picture picture;
    // One byte more than needed: a conversion that stored each pixel as four bytes would overwrite
    // it at the last pixel.
    std::vector<uint8_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT * 3 + 1, 0xEE);
    ConvertToRgb(picture.indices.data(), picture.palette, rgb.data());
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        const PaletteEntry& c = picture.palette[picture.indices[i]];
        ASSERT_EQ(rgb[3 * i], c.red) << "pixel " << i;
        ASSERT_EQ(rgb[3 * i + 1], c.green) << "pixel " << i;
        ASSERT_EQ(rgb[3 * i + 2], c.blue) << "pixel " << i;
    }
    EXPECT_EQ(rgb.back(), 0xEE) << "the last pixel writes its three bytes only";
}

// Each whole factor, into a surface with a margin around the picture (as the window centres it):
// every index a scale x scale block of its colour, and not one byte of the margin touched.
TEST(PaletteConvert, ScaledPicturesAreBlocksOfTheColourInsideTheirMargin) {
    Picture picture;
    for (int scale : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        // Makes a surface row 6 pixels longer than a picture row, so the conversion must step by
        // pitch and not by the picture's own width.
        const int margin = 3;
        int width = SCREEN_WIDTH * scale + 2 * margin;
        int height = SCREEN_HEIGHT * scale + 2 * margin;
        size_t pitch = size_t(width) * 4;
        // Every picture colour has 0xFF in its top byte, so 0x12345678 can stand only for a pixel
        // not written.
        std::vector<uint32_t> surface(size_t(width) * height, 0x12345678u);
        uint8_t* origin = reinterpret_cast<uint8_t*>(surface.data() + margin * width + margin);
        ConvertScaled32(picture.indices.data(), picture.colours, scale, origin, pitch);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int px = x - margin;
                int py = y - margin;
                // The test comes before the division because -1 / 2 is 0 in C++, which would put
                // margin pixels in the picture. At scale 3, surface column 10 is px = 7 and shows
                // picture column 2.
                bool inside = px >= 0 && py >= 0 && px < SCREEN_WIDTH * scale && py < SCREEN_HEIGHT * scale;
                uint32_t expected =
                    inside ? picture.colours[picture.indices[py / scale * SCREEN_WIDTH + px / scale]]
                           : 0x12345678u;
                ASSERT_EQ(surface[size_t(y) * width + x], expected) << "at " << x << "," << y;
            }
        }
    }
}

// A part alone, at each factor: inside its columns (widened to fours) and rows, the same pixels
// as the whole conversion; everywhere else, not one byte touched.
TEST(PaletteConvert, APartConvertsItsOwnBlocksAndNothingElse) {
    Picture picture;
    const PicturePart parts[] = {{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                                 {5, 7, 6, 8},
                                 {16, 100, 48, 140},
                                 {312, 230, 320, 240},
                                 {0, 0, 4, 1}};
    for (int scale : {1, 2, 3, 4}) {
        size_t width = size_t(SCREEN_WIDTH) * scale;
        size_t height = size_t(SCREEN_HEIGHT) * scale;
        std::vector<uint32_t> whole(width * height);
        ConvertScaled32(picture.indices.data(), picture.colours, scale,
                        reinterpret_cast<uint8_t*>(whole.data()), width * 4);
        for (const PicturePart& part : parts) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", part " << part.left << "," << part.top
                                            << " to " << part.right << "," << part.bottom);
            std::vector<uint32_t> out(width * height, 0x12345678u);
            // The pointer is to the start of the whole output, not to the part's own corner; the
            // part's position is applied inside.
            ConvertScaled32Part(picture.indices.data(), picture.colours, scale, part,
                                reinterpret_cast<uint8_t*>(out.data()), width * 4);
            // Columns 5 to 6 become 4 to 8, the right end not included; rows stay as given. At
            // scale 2 that part fills output columns 8 to 15 and rows 14 and 15.
            int left = part.left & ~3;
            int right = (part.right + 3) & ~3;
            for (size_t y = 0; y < height; ++y)
                for (size_t x = 0; x < width; ++x) {
                    int px = int(x) / scale;
                    int py = int(y) / scale;
                    bool inside = px >= left && px < right && py >= part.top && py < part.bottom;
                    ASSERT_EQ(out[y * width + x], inside ? whole[y * width + x] : 0x12345678u)
                        << "at " << x << "," << y;
                }
        }
    }
}

// The changes of a frame: every changed pixel inside a part, the parts within the picture and
// apart, their columns whole fours, no more of them than allowed; none when nothing changed; and
// changes side by side, as in the three lanes, each in a small part of its own.
TEST(PaletteConvert, TheChangedPartsCoverEveryChange) {
    struct Change {
        const char* name;
        std::vector<int> pixels;
    };
    // Cases 3, 4 and 6, counted from 0, are filled by index below, so a case added before them
    // shifts those numbers.
    std::vector<Change> changes = {
        {"nothing", {}},
        {"one pixel", {123 * SCREEN_WIDTH + 45}},
        {"the corners",
         {0, SCREEN_WIDTH - 1, (SCREEN_HEIGHT - 1) * SCREEN_WIDTH, SCREEN_WIDTH * SCREEN_HEIGHT - 1}},
        {"every row", {}},
        {"far apart, more than the parts allowed", {}},
        {"two rows close together", {50 * SCREEN_WIDTH + 9, 53 * SCREEN_WIDTH + 300}},
        {"three lanes", {}}};
    for (int y = 60; y < 90; ++y)
        for (int x : {40, 160, 280})
            changes[6].pixels.push_back(y * SCREEN_WIDTH + x + y % 5);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        changes[3].pixels.push_back(y * SCREEN_WIDTH + (y * 13) % SCREEN_WIDTH);
    for (int y = 0; y < SCREEN_HEIGHT; y += 4)
        changes[4].pixels.push_back(y * SCREEN_WIDTH + (y * 29) % SCREEN_WIDTH);
    Picture picture;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<uint8_t> now = picture.indices;
        // Flipping one bit changes the byte whatever it was, but a pixel listed twice would flip
        // back, so each list must hold a pixel once.
        for (int at : change.pixels)
            now[size_t(at)] ^= 0x80;
        PicturePart parts[CHANGED_PARTS_MAX];
        int count = ChangedParts(picture.indices.data(), now.data(), parts);
        ASSERT_GE(count, 0);
        ASSERT_LE(count, CHANGED_PARTS_MAX);
        EXPECT_EQ(count == 0, change.pixels.empty());
        for (int i = 0; i < count; ++i) {
            const PicturePart& part = parts[i];
            EXPECT_TRUE(part.left >= 0 && part.left < part.right && part.right <= SCREEN_WIDTH);
            EXPECT_TRUE(part.top >= 0 && part.top < part.bottom && part.bottom <= SCREEN_HEIGHT);
            // ConvertScaled32Part widens columns to fours; edges already on fours keep it from
            // reaching into a neighbouring part.
            EXPECT_EQ(part.left % 4, 0);
            EXPECT_EQ(part.right % 4, 0);
            for (int j = 0; j < i; ++j) {
                const PicturePart& other = parts[j];
                // Ends are not included, so parts that only touch count as apart: columns 0 to 8
                // and 8 to 16 share none.
                bool apart = other.right <= part.left || part.right <= other.left ||
                             other.bottom <= part.top || part.bottom <= other.top;
                EXPECT_TRUE(apart) << "parts " << j << " and " << i << " overlap";
            }
        }
        for (int at : change.pixels) {
            int x = at % SCREEN_WIDTH;
            int y = at / SCREEN_WIDTH;
            bool covered = false;
            for (int i = 0; i < count; ++i)
                covered |=
                    x >= parts[i].left && x < parts[i].right && y >= parts[i].top && y < parts[i].bottom;
            EXPECT_TRUE(covered) << "pixel " << x << "," << y;
        }
        if (std::string(change.name) == "three lanes") {
            // The lanes span columns 40 to 44, 160 to 164 and 280 to 284 over 30 rows. Widened to
            // fours each is 8 by 30, 720 pixels in all, under the limit of 1920; one part across
            // all three would be 248 * 30 = 7440.
            int area = 0;
            for (int i = 0; i < count; ++i)
                area += (parts[i].right - parts[i].left) * (parts[i].bottom - parts[i].top);
            EXPECT_LE(area, 3 * 16 * 40) << "the lanes went as one wide part";
        }
        if (change.pixels.size() == 1) {
            ASSERT_EQ(count, 1);
            EXPECT_EQ(parts[0].bottom - parts[0].top, 1) << "one changed row, one row sent";
            // Column 45 needs only 44 to 48; the limit of 8 leaves room for one more four.
            EXPECT_LE(parts[0].right - parts[0].left, 8);
        }
    }
}

} // namespace
