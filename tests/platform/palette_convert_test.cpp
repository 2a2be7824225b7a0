#include "platform/palette_convert.h"

#include <gtest/gtest.h>

#include <cstring>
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
            colours[i] = 0xFF000000u | uint32_t(i) << 16 | uint32_t(i ^ 0x5A) << 8 | uint32_t(i * 3 & 0xFF);
        }
    }
};

TEST(PaletteConvert, RgbHasThePaletteColourOfEveryPixelAndNothingBeyond) {
    Picture picture;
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
        const int margin = 3;
        int width = SCREEN_WIDTH * scale + 2 * margin;
        int height = SCREEN_HEIGHT * scale + 2 * margin;
        size_t pitch = size_t(width) * 4;
        std::vector<uint32_t> surface(size_t(width) * height, 0x12345678u);
        uint8_t* origin = reinterpret_cast<uint8_t*>(surface.data() + margin * width + margin);
        ConvertScaled32(picture.indices.data(), picture.colours, scale, origin, pitch);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int px = x - margin;
                int py = y - margin;
                bool inside = px >= 0 && py >= 0 && px < SCREEN_WIDTH * scale && py < SCREEN_HEIGHT * scale;
                uint32_t expected =
                    inside ? picture.colours[picture.indices[py / scale * SCREEN_WIDTH + px / scale]]
                           : 0x12345678u;
                ASSERT_EQ(surface[size_t(y) * width + x], expected) << "at " << x << "," << y;
            }
        }
    }
}

} // namespace
