#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "game/numbers.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/run_options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

constexpr uint8_t LARGE_INK = 100; // large digit d is painted all over in LARGE_INK + d
constexpr uint8_t SMALL_INK = 120;

// A "FIGURE" sheet whose digits are solid blocks, each in its own index, so that the screen tells
// which digit was drawn where.
class NumbersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ChooseBackend(true);
        ASSERT_EQ(InitDisplay(0, 320, 240), 1);
        Surface* sheet = new Surface{160, 96, true, std::vector<uint8_t>(160 * 96, 0)};
        for (int d = 0; d < 10; ++d) {
            Paint(sheet, LargeDigitRects[d], uint8_t(LARGE_INK + d));
            Paint(sheet, SmallDigitRects[d], uint8_t(SMALL_INK + d));
        }
        Display().SurfaceTable[SHEET_FIGURE] = sheet;
        ResetView();
        ClearBackBuffer();
    }
    void TearDown() override { ReleaseDisplay(); }

    static void Paint(Surface* sheet, const Rect& r, uint8_t index) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                SurfaceRow(sheet, y)[x] = index;
    }
    static uint8_t Pixel(int x, int y) { return Display().BackBuffer->pixels[y * 320 + x]; }

    // The six positions of a field at (x, y) as text: a digit, or '.' for a position left empty.
    // Fails when a position is only partly painted or anything lies outside the field.
    static std::string ReadField(int x, int y, int width, int height, uint8_t ink) {
        std::string field;
        int painted = 0;
        for (int i = 0; i < 6; ++i) {
            uint8_t first = Pixel(x + width * i, y);
            for (int dy = 0; dy < height; ++dy)
                for (int dx = 0; dx < width; ++dx)
                    EXPECT_EQ(Pixel(x + width * i + dx, y + dy), first);
            field += first == 0 ? '.' : char('0' + (first - ink));
            painted += first == 0 ? 0 : width * height;
        }
        int total = 0;
        for (uint8_t p : Display().BackBuffer->pixels)
            total += p != 0;
        EXPECT_EQ(total, painted) << "pixels outside the field";
        return field;
    }
};

struct NumberCase {
    int32_t value;
    const char* shown;
};

const NumberCase NumberCases[] = {
    {0, ".....0"},       {7, ".....7"},       {200, "...200"}, {1500, "..1500"},
    {100000, "100000"},  {999999, "999999"},  {-7, ".....0"},  {INT_MIN, ".....0"},
    {1000000, "999999"}, {INT_MAX, "999999"}, {105, "...105"}, {1800, "..1800"},
};

// Both sizes of digit, each drawn where the game draws it.
struct NumberField {
    const char* name;
    void (*draw)(int32_t value, int32_t x, int32_t y);
    int x, y, digitWidth, digitHeight;
    uint8_t ink;
};

const NumberField NumberFields[] = {
    {"large", DrawLargeNumber, 107, 208, 16, 32, LARGE_INK},
    {"small", DrawSmallNumber, 160, 136, 8, 16, SMALL_INK},
};

TEST_F(NumbersTest, NumbersAreRightAlignedInSixPositions) {
    for (const NumberField& f : NumberFields) {
        for (const NumberCase& c : NumberCases) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.value));
            ClearBackBuffer();
            f.draw(c.value, f.x, f.y);
            EXPECT_EQ(ReadField(f.x, f.y, f.digitWidth, f.digitHeight, f.ink), c.shown);
        }
    }
}

TEST_F(NumbersTest, DigitsAreClippedToTheView) {
    View().ViewRect = Rect{160, 120, 160, 120};
    DrawLargeNumber(123456, 0, 100);
    DrawSmallNumber(0, 140, 110);
    for (uint8_t p : Display().BackBuffer->pixels)
        ASSERT_EQ(p, 0);

    // The last large digit of a field at x 0 lies at 80..95: a view ending at 88 keeps half of it.
    View().ViewRect = Rect{0, 0, 88, 240};
    DrawLargeNumber(5, 0, 0);
    EXPECT_EQ(Pixel(80, 0), LARGE_INK + 5);
    EXPECT_EQ(Pixel(87, 31), LARGE_INK + 5);
    EXPECT_EQ(Pixel(88, 0), 0);
}

} // namespace
