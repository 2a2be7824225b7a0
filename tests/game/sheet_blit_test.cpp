// The blits of every sheet the game loads, through the rows each sheet notes at its load (margins
// passed over, rows without index 0 copied as bytes, a buffer that owes its clear covered whole),
// against the plain rule pixel by pixel: every rectangle the game draws from the sheet and the
// whole sheet, at places and under clips that cut every edge, onto a buffer of noise and onto
// one just cleared. Also sheets made here, with the key where the loaded ones have none.
#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/run_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int SCRATCH_SLOT = 20; // a slot no sheet of the game uses

struct SheetRects {
    int slot;
    const Rect* rects;
    int count;
};

const SheetRects Drawn[] = {
    {SHEET_MORVELIN, LaneFrameRects, LANE_FRAME_COUNT},
    {SHEET_MORVELIN, GameLabelRects, 3},
    {SHEET_RANK, RankFaceRects, RANK_FACE_COUNT},
    {SHEET_FIGURE, LargeDigitRects, 10},
    {SHEET_FIGURE, SmallDigitRects, 10},
    {SHEET_FIGURE, GameNumberRects, 3},
    {SHEET_FIGURE, &PointLabelRect, 1},
    {SHEET_FIGURE, &NoLabelRect, 1},
    {SHEET_FIGURE, &BestLabelRect, 1},
    {SHEET_FIGURE, &TotalLabelRect, 1},
    {SHEET_FIGURE, &DashesRect, 1},
    {SHEET_BLOOD, ParticleRects, 3},
    {SHEET_CHAIN, &ChainRect, 1},
    {SHEET_DART, &DartRect, 1},
    {SHEET_TITLE, &TitleRect, 1},
    {SHEET_MSG, &PressSpaceRect, 1},
    {SHEET_MSG, &ExitHelpRect, 1},
    {SHEET_MSG, &KeypadHelpRect, 1},
    {SHEET_BACK, &FullScreenRect, 1},
};

struct Clip {
    const char* name;
    Rect clip;
};

const Clip Clips[] = {
    {"screen", {0, 0, WIDTH, HEIGHT}},      {"half-open wipe", {80, 60, 240, 180}},
    {"narrow band", {100, 0, 117, HEIGHT}}, {"one row", {0, 119, WIDTH, 120}},
    {"closed wipe", {160, 120, 160, 120}},
};

// Places for a rectangle of the given size: the corner, past each edge, inside at odd columns.
std::vector<std::pair<int, int>> Places(int width, int height) {
    return {{0, 0},
            {-width / 2, -height / 2},
            {WIDTH - width / 2, HEIGHT - height / 2},
            {WIDTH - width, HEIGHT - height},
            {-3, 97},
            {151, -5},
            {7, 13},
            {233, 41}};
}

class SheetBlitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ChooseBackend(true);
        ASSERT_EQ(InitDisplay(0, WIDTH, HEIGHT), 1);
        ASSERT_EQ(SetPaletteFromBitmap("BACK"), 1);
        for (const SheetLoad& sheet : SheetLoads)
            ASSERT_EQ(LoadBitmapSurface(sheet.name, sheet.width, sheet.height, sheet.slot), 1) << sheet.name;
    }
    void TearDown() override {
        delete Display().SurfaceTable[SCRATCH_SLOT];
        Display().SurfaceTable[SCRATCH_SLOT] = nullptr;
        ReleaseDisplay();
    }

    // The back buffer as the plain rule leaves it: inside clip, index 0 of the sheet keeps `under`.
    static std::vector<uint8_t> Expected(const std::vector<uint8_t>& under, const Rect& clip, int x, int y,
                                         const Rect& src, const Surface& sheet) {
        std::vector<uint8_t> out = under;
        for (int row = src.top; row < src.bottom; ++row)
            for (int col = src.left; col < src.right; ++col) {
                int sx = x + col - src.left, sy = y + row - src.top;
                if (sx < clip.left || sx >= clip.right || sy < clip.top || sy >= clip.bottom) continue;
                uint8_t pixel = sheet.pixels[size_t(row) * size_t(sheet.width) + size_t(col)];
                if (pixel != 0) out[size_t(sy) * WIDTH + size_t(sx)] = pixel;
            }
        return out;
    }

    // One blit onto noise, and onto a buffer that owes its clear; each against the plain rule.
    static void Check(const Clip& clip, int x, int y, const Rect& src, int slot) {
        const Surface& sheet = *Display().SurfaceTable[slot];
        std::vector<uint8_t> noise(size_t(WIDTH) * HEIGHT);
        uint32_t seed = uint32_t(x * 31 + y * 17 + src.left);
        for (uint8_t& pixel : noise) {
            seed = seed * 1103515245u + 12345u;
            pixel = uint8_t(seed >> 24);
        }
        Display().BackBuffer->pixels = noise;
        BlitClipped(clip.clip, x, y, src, slot);
        ASSERT_TRUE(Display().BackBuffer->pixels == Expected(noise, clip.clip, x, y, src, sheet))
            << "onto noise, " << clip.name << ", at " << x << "," << y;
        Display().BackBuffer->pixels = noise;
        ClearBackBuffer();
        BlitClipped(clip.clip, x, y, src, slot);
        std::vector<uint8_t> blank(noise.size(), 0);
        ASSERT_TRUE(Display().BackBuffer->pixels == Expected(blank, clip.clip, x, y, src, sheet))
            << "onto a clear, " << clip.name << ", at " << x << "," << y;
    }

    static void CheckEverywhere(const Rect& src, int slot) {
        int width = src.right - src.left, height = src.bottom - src.top;
        for (const Clip& clip : Clips)
            for (auto [x, y] : Places(width, height))
                ASSERT_NO_FATAL_FAILURE(Check(clip, x, y, src, slot));
        // The unclipped blit, where it fits.
        std::vector<uint8_t> noise(size_t(WIDTH) * HEIGHT, 7);
        Display().BackBuffer->pixels = noise;
        ASSERT_EQ(BlitFast(WIDTH - width, 0, src, slot), BLIT_OK);
        ASSERT_TRUE(Display().BackBuffer->pixels == Expected(noise, Rect{0, 0, WIDTH, HEIGHT}, WIDTH - width,
                                                             0, src, *Display().SurfaceTable[slot]))
            << "unclipped";
    }
};

TEST_F(SheetBlitTest, EveryRectangleOfEverySheetDrawsAsThePlainRule) {
    for (const SheetRects& table : Drawn)
        for (int i = 0; i < table.count; ++i) {
            SCOPED_TRACE(testing::Message() << "sheet " << table.slot << ", rectangle " << i);
            ASSERT_NO_FATAL_FAILURE(CheckEverywhere(table.rects[i], table.slot));
        }
}

TEST_F(SheetBlitTest, EveryWholeSheetDrawsAsThePlainRule) {
    for (const SheetLoad& sheet : SheetLoads) {
        SCOPED_TRACE(sheet.name);
        ASSERT_NO_FATAL_FAILURE(CheckEverywhere(Rect{0, 0, sheet.width, sheet.height}, sheet.slot));
    }
}

// Sheets of the screen's size with the key in every kind of row: all key, key at the margins only,
// key inside, none; with their rows noted and without. Covering a buffer that owes its clear, the
// key there shows the clear's 0, never the page's old picture.
TEST_F(SheetBlitTest, MadeSheetsWithTheKeyDrawAsThePlainRule) {
    for (bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "rows noted" : "rows not noted");
        Surface* sheet = new Surface{WIDTH, HEIGHT, true, std::vector<uint8_t>(size_t(WIDTH) * HEIGHT)};
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                uint8_t pixel = uint8_t(1 + (x * 7 + y) % 15);
                switch (y % 4) {
                case 0:
                    pixel = 0;
                    break; // all key
                case 1:
                    pixel = x < y % 37 || x >= WIDTH - y % 23 ? 0 : pixel;
                    break; // margins
                case 2:
                    pixel = x % (3 + y % 29) == 0 ? 0 : pixel;
                    break; // inside
                default:
                    break; // none
                }
                sheet->pixels[size_t(y) * WIDTH + size_t(x)] = pixel;
            }
        if (noted) NoteSheetRows(sheet);
        delete Display().SurfaceTable[SCRATCH_SLOT];
        Display().SurfaceTable[SCRATCH_SLOT] = sheet;
        for (Rect src :
             {Rect{0, 0, WIDTH, HEIGHT}, Rect{5, 3, 45, 50}, Rect{30, 1, 31, 9}, Rect{0, 2, WIDTH, 3}})
            ASSERT_NO_FATAL_FAILURE(CheckEverywhere(src, SCRATCH_SLOT));
    }
}

// Nothing drawn after the clear: the page shown, and the pages looked at, are blank.
TEST_F(SheetBlitTest, AClearNoBlitTakesIsStillMade) {
    std::fill(Display().BackBuffer->pixels.begin(), Display().BackBuffer->pixels.end(), uint8_t(9));
    ClearBackBuffer();
    EXPECT_EQ(BlitClipped(Rect{0, 0, WIDTH, HEIGHT}, 400, 0, FullScreenRect, SHEET_BACK), BLIT_REFUSED);
    EXPECT_EQ(BlitFast(0, 0, Rect{0, 0, 321, 240}, SHEET_BACK), BLIT_REFUSED);
    FlipScreen();
    EXPECT_TRUE(std::all_of(Display().PrimarySurface->pixels.begin(), Display().PrimarySurface->pixels.end(),
                            [](uint8_t pixel) { return pixel == 0; }))
        << "a refused blit leaves the clear owed, and the flip makes it";
    std::fill(Display().BackBuffer->pixels.begin(), Display().BackBuffer->pixels.end(), uint8_t(9));
    ClearBackBuffer();
    EXPECT_EQ(Display().BackBuffer->pixels[WIDTH * HEIGHT - 1], 0) << "a look at the pages makes it";
}

} // namespace
