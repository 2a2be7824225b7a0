#include "entry/backend_choice.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/surface.h"
#include "platform/run_options.h"
#include "support/bitmap_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr Rect SCREEN{0, 0, 320, 240};

// A 32 x 64 sheet whose pixel at (x, y) is 1 + (x + y) % 14, with a transparent (0) column 31
// and one near-black (15) pixel, under a palette that keeps every index as it is.
class BlitTest : public ::testing::Test {
  protected:
    FixtureResources resources;

    void SetUp() override {
        ChooseBackend(true);
        std::vector<FixtureColor> colors;
        for (int i = 0; i < 16; ++i)
            colors.push_back(FixtureColor{uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
        std::vector<uint8_t> pixels(32 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[y * 32 + x] = x == 31 ? 0 : uint8_t(1 + (x + y) % 14);
        pixels[5 * 32 + 5] = 15;
        resources.Add("PAL", RESOURCE_BITMAP, MakeDib(1, 1, 4, colors, {0}, 16));
        resources.Add("SHEET", RESOURCE_BITMAP, MakeDib(32, 64, 4, colors, pixels, 16));
        resources.Install();
        ASSERT_EQ(InitDisplay(1, 320, 240), 1);
        ASSERT_EQ(SetPaletteFromBitmap("PAL"), 1);
        ASSERT_EQ(LoadBitmapSurface("SHEET", 32, 64, 3), 1);
        ClearBackBuffer();
    }
    void TearDown() override {
        ReleaseDisplay();
        SetResourceTable(nullptr);
    }
    static uint8_t Pixel(int x, int y) { return Display().BackBuffer->pixels[y * 320 + x]; }
    static uint8_t Sheet(int x, int y) {
        return x == 31 ? 0 : (x == 5 && y == 5 ? 15 : uint8_t(1 + (x + y) % 14));
    }
    static int CountDrawn() {
        int count = 0;
        for (uint8_t p : Display().BackBuffer->pixels)
            count += p != 0;
        return count;
    }
    // The drawn area as a rectangle, and checks that it holds exactly the sheet's pixels of `from`.
    static void ExpectDrawn(const Rect& at, const Rect& from) {
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                bool inside = x >= at.left && x < at.right && y >= at.top && y < at.bottom;
                uint8_t expected = inside ? Sheet(from.left + x - at.left, from.top + y - at.top) : 0;
                ASSERT_EQ(Pixel(x, y), expected) << "at " << x << "," << y;
            }
        }
    }
};

struct ClipCase {
    const char* name;
    Rect clip;
    int x, y;
    Rect drawnAt;   // screen rectangle that receives pixels; empty: nothing is drawn
    Rect drawnFrom; // the part of the sheet it shows
};

const ClipCase ClipCases[] = {
    {"inside", SCREEN, 10, 20, {10, 20, 42, 84}, {0, 0, 32, 64}},
    {"left and bottom cut", SCREEN, -10, 200, {0, 200, 22, 240}, {10, 0, 32, 40}},
    {"right cut", SCREEN, 300, 10, {300, 10, 320, 74}, {0, 0, 20, 64}},
    {"top cut, not shifted", SCREEN, 50, -30, {50, 0, 82, 34}, {0, 30, 32, 64}},
    {"wholly right", SCREEN, 330, 10, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"wholly left", SCREEN, -40, 10, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"wholly above", SCREEN, 10, -64, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"wholly below", SCREEN, 10, 240, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"closed wipe", {160, 120, 160, 120}, 150, 100, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"wider than clip, both sides", {100, 0, 110, 240}, 90, 0, {100, 0, 110, 64}, {10, 0, 20, 64}},
    {"clip of zero height", {0, 50, 320, 50}, 10, 20, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

TEST_F(BlitTest, ClippedBlitsDrawExactlyTheOverlap) {
    for (const ClipCase& c : ClipCases) {
        SCOPED_TRACE(c.name);
        ClearBackBuffer();
        Rect src{0, 0, 32, 64};
        BlitClipped(c.clip, c.x, c.y, src, 3);
        EXPECT_EQ(src, (Rect{0, 0, 32, 64})) << "the caller's rectangle must not change";
        ExpectDrawn(c.drawnAt, c.drawnFrom);
    }
}

TEST_F(BlitTest, IndexZeroIsTransparentAndNearBlackIsDrawn) {
    for (int i = 0; i < 320 * 240; ++i)
        Display().BackBuffer->pixels[i] = 7;
    BlitClipped(SCREEN, 0, 0, Rect{0, 0, 32, 64}, 3);
    EXPECT_EQ(Pixel(31, 10), 7) << "index 0 of the sheet leaves the screen as it was";
    EXPECT_EQ(Pixel(5, 5), 15) << "the near-black entry is drawn";
    EXPECT_EQ(Pixel(0, 0), 1);
}

TEST_F(BlitTest, FastBlitIgnoresTheClipAndRefusesWhatDoesNotFit) {
    Rect label{0, 0, 32, 16};
    EXPECT_EQ(BlitFast(128, 8, label, 3), BLIT_OK);
    ExpectDrawn({128, 8, 160, 24}, {0, 0, 32, 16});
    ClearBackBuffer();
    EXPECT_EQ(BlitFast(300, 8, label, 3), BLIT_REFUSED);
    EXPECT_EQ(BlitFast(-1, 8, label, 3), BLIT_REFUSED);
    EXPECT_EQ(BlitFast(0, 0, Rect{0, 0, 33, 16}, 3), BLIT_REFUSED) << "beyond the sheet";
    EXPECT_EQ(CountDrawn(), 0);
}

TEST_F(BlitTest, EmptySlotsAndBadSlotsDrawNothing) {
    EXPECT_EQ(BlitClipped(SCREEN, 0, 0, Rect{0, 0, 32, 64}, 4), BLIT_REFUSED);
    EXPECT_EQ(BlitClipped(SCREEN, 0, 0, Rect{0, 0, 32, 64}, -1), BLIT_REFUSED);
    EXPECT_EQ(BlitFast(0, 0, Rect{0, 0, 32, 64}, 512), BLIT_REFUSED);
    EXPECT_EQ(CountDrawn(), 0);
}

TEST_F(BlitTest, ExtremePositionsNeitherOverflowNorDraw) {
    BlitClipped(SCREEN, INT32_MAX - 5, INT32_MIN + 5, Rect{0, 0, 32, 64}, 3);
    BlitClipped(SCREEN, INT32_MIN, INT32_MAX, Rect{0, 0, 32, 64}, 3);
    EXPECT_EQ(CountDrawn(), 0);
}

// The keyed copy goes sixteen pixels at a time with the rest one by one: every width from 1 to
// 40 and every start column of a sheet with scattered transparent pixels, over a background
// that is not blank, against the plain rule (index 0 keeps what was there).
// A loaded sheet's rows without index 0 are copied whole; a row with one keeps what lies under
// it there, also when the part blitted misses the transparent pixel.
TEST_F(BlitTest, RowsWithoutIndexZeroAreCopiedWholeTheOthersKeepTheirKey) {
    std::vector<FixtureColor> colors;
    for (int i = 0; i < 16; ++i)
        colors.push_back(FixtureColor{uint8_t(i * 16), uint8_t(i), uint8_t(255 - i)});
    std::vector<uint8_t> pixels(20 * 3, 4);
    pixels[2 * 20 + 17] = 0; // row 2 holds one transparent pixel
    FixtureResources rows;   // the palette in force stays
    rows.Add("ROWS", RESOURCE_BITMAP, MakeDib(20, 3, 4, colors, pixels, 16));
    rows.Install();
    ASSERT_EQ(LoadBitmapSurface("ROWS", 20, 3, 4), 1);
    struct Case {
        Rect from;
        int keptAt; // the column of the screen that keeps what was there, -1: none
    } cases[] = {{{0, 0, 20, 3}, 17}, {{0, 0, 10, 3}, -1}, {{10, 2, 20, 3}, 7}};
    for (const Case& c : cases) {
        for (int i = 0; i < 320 * 240; ++i)
            Display().BackBuffer->pixels[i] = 9;
        ASSERT_EQ(BlitFast(0, 0, c.from, 4), BLIT_OK);
        for (int y = 0; y < c.from.bottom - c.from.top; ++y)
            for (int x = 0; x < c.from.right - c.from.left; ++x) {
                bool kept = y + c.from.top == 2 && x == c.keptAt;
                ASSERT_EQ(Pixel(x, y), kept ? 9 : 4) << "at " << x << "," << y;
            }
    }
}

TEST_F(BlitTest, KeyedRowsOfEveryWidthAndStartMatchThePlainRule) {
    Surface* sheet = new Surface{64, 2, true, std::vector<uint8_t>(64 * 2)};
    uint32_t seed = 99;
    for (uint8_t& pixel : sheet->pixels) {
        seed = seed * 1103515245u + 12345u;
        pixel = (seed >> 16) % 3 == 0 ? 0 : uint8_t(1 + (seed >> 20) % 15);
    }
    Display().SurfaceTable[9] = sheet;
    for (int width = 1; width <= 40; ++width) {
        for (int left = 0; left + width <= 64; left += 7) {
            SCOPED_TRACE(testing::Message() << "width " << width << " from column " << left);
            for (int i = 0; i < 320 * 240; ++i)
                Display().BackBuffer->pixels[i] = uint8_t(16 + i % 5);
            int x = 3 + width;
            ASSERT_EQ(BlitFast(x, 10, Rect{left, 0, left + width, 2}, 9), BLIT_OK);
            for (int y = 10; y < 12; ++y)
                for (int col = x - 1; col <= x + width; ++col) {
                    int i = y * 320 + col;
                    bool inside = col >= x && col < x + width;
                    uint8_t from = inside ? sheet->pixels[(y - 10) * 64 + left + col - x] : 0;
                    ASSERT_EQ(Display().BackBuffer->pixels[i], from != 0 ? from : uint8_t(16 + i % 5))
                        << "column " << col;
                }
        }
    }
}

TEST_F(BlitTest, ClearAndFlipSwapThePages) {
    BlitClipped(SCREEN, 0, 0, Rect{0, 0, 32, 64}, 3);
    Surface* drawn = Display().BackBuffer;
    FlipScreen();
    EXPECT_EQ(Display().PrimarySurface, drawn) << "the drawn page is now on screen";
    EXPECT_EQ(Display().PrimarySurface->pixels[0], 1);
    ClearBackBuffer();
    EXPECT_EQ(CountDrawn(), 0);
}

} // namespace
