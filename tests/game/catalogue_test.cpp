/*
 * Pins the game's asset tables to expected values, then checks them against the built-in pictures
 * and sounds. The plain tests need no display: they compare names, slots, sizes and rectangles
 * with literals written here. The fixture tests load the sheets into display surfaces and look at
 * the pixels. A slot number links the two halves, since it finds both a sheet's declared size and
 * its loaded surface.
 */
#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "game/scenes.h"
#include "game/wipe.h"
#include "graphics/display.h"
#include "music/music_file.h"
#include "platform/resources.h"
#include "platform/run_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Describes a rectangle table by pointer and count, so a lone rectangle fits too, as its address
// with a count of 1.
struct SheetRects {
    const char* name;
    int slot;
    const Rect* rects;
    int count;
    int width, height; // every rectangle of the table has this size
};

// Both the bounds test and the picture test walk this list, so a rectangle table gets those checks
// only through a row here. ParticleRects has no row because its frames differ in size; it has
// checks of its own.
const SheetRects Tables[] = {
    {"LaneFrameRects", SHEET_MORVELIN, LaneFrameRects, LANE_FRAME_COUNT, 32, 64},
    {"RankFaceRects", SHEET_RANK, RankFaceRects, RANK_FACE_COUNT, 32, 32},
    {"LargeDigitRects", SHEET_FIGURE, LargeDigitRects, 10, 16, 32},
    {"SmallDigitRects", SHEET_FIGURE, SmallDigitRects, 10, 8, 16},
    {"GameLabelRects", SHEET_MORVELIN, GameLabelRects, 3, 64, 16},
    {"GameNumberRects", SHEET_FIGURE, GameNumberRects, 3, 16, 16},
    {"ChainRect", SHEET_CHAIN, &ChainRect, 1, 32, 64},
    {"DartRect", SHEET_DART, &DartRect, 1, 32, 32},
    {"TitleRect", SHEET_TITLE, &TitleRect, 1, 200, 80},
    {"PressSpaceRect", SHEET_MSG, &PressSpaceRect, 1, 144, 16},
    {"ExitHelpRect", SHEET_MSG, &ExitHelpRect, 1, 96, 16},
    {"KeypadHelpRect", SHEET_MSG, &KeypadHelpRect, 1, 236, 16},
    {"PointLabelRect", SHEET_FIGURE, &PointLabelRect, 1, 96, 32},
    {"NoLabelRect", SHEET_FIGURE, &NoLabelRect, 1, 64, 32},
    {"BestLabelRect", SHEET_FIGURE, &BestLabelRect, 1, 48, 16},
    {"TotalLabelRect", SHEET_FIGURE, &TotalLabelRect, 1, 48, 16},
    {"DashesRect", SHEET_FIGURE, &DashesRect, 1, 32, 16},
    {"FullScreenRect", SHEET_BACK, &FullScreenRect, 1, 320, 240},
};

// Searches by slot instead of indexing, so it does not rely on the load order that another test
// checks. A slot without a sheet yields the first entry.
const SheetLoad& SheetOf(int slot) {
    for (const SheetLoad& sheet : SheetLoads)
        if (sheet.slot == slot) return sheet;
    return SheetLoads[0];
}

TEST(CatalogueTest, SheetsLoadIntoSlotsZeroToEightInOrder) {
    const SheetLoad expected[SHEET_COUNT] = {
        {"MORVELIN", 128, 192, 0}, {"CHAIN", 32, 64, 1},   {"DART", 64, 64, 2},
        {"BLOOD", 8, 4, 3},        {"FIGURE", 160, 96, 4}, {"TITLE", 200, 80, 5},
        {"MSG", 240, 32, 6},       {"BACK", 320, 240, 7},  {"RANK", 64, 160, 8},
    };
    // The expected slots equal their positions, so moving an entry in the load table fails here
    // even if its slot number moves with it.
    for (int i = 0; i < SHEET_COUNT; ++i) {
        EXPECT_STREQ(SheetLoads[i].name, expected[i].name);
        EXPECT_EQ(SheetLoads[i].width, expected[i].width) << i;
        EXPECT_EQ(SheetLoads[i].height, expected[i].height) << i;
        EXPECT_EQ(SheetLoads[i].slot, expected[i].slot) << i;
    }
}

TEST(CatalogueTest, SoundsLoadIntoTheirSlots) {
    const char* effects[EFFECT_COUNT] = {"SHOT1", "SHOT2", "FU", "UU", "GO", "MORVELIN", "BEST", "READY"};
    for (int i = 0; i < EFFECT_COUNT; ++i) {
        EXPECT_STREQ(EffectLoads[i].name, effects[i]);
        EXPECT_EQ(EffectLoads[i].slot, i);
    }
    // Each drum sound is loaded twice, into two neighbouring slots, and the run skips 478 and 479.
    const SoundLoad drums[DRUM_LOAD_COUNT] = {
        {"BASS1", 472}, {"BASS1", 473}, {"BASS2", 474}, {"BASS2", 475}, {"SNARE1", 476},  {"SNARE1", 477},
        {"HAT1", 480},  {"HAT1", 481},  {"HAT2", 482},  {"HAT2", 483},  {"SYMBAL1", 484}, {"SYMBAL1", 485},
    };
    for (int i = 0; i < DRUM_LOAD_COUNT; ++i) {
        EXPECT_STREQ(DrumLoads[i].name, drums[i].name);
        EXPECT_EQ(DrumLoads[i].slot, drums[i].slot);
    }
}

TEST(CatalogueTest, EveryRectangleHasItsSizeAndLiesInItsSheet) {
    for (const SheetRects& table : Tables) {
        const SheetLoad& sheet = SheetOf(table.slot);
        for (int i = 0; i < table.count; ++i) {
            const Rect& r = table.rects[i];
            SCOPED_TRACE(std::string(table.name) + " " + std::to_string(i));
            // Right and bottom are exclusive, so width is a plain difference and an edge may equal
            // the sheet's size: FullScreenRect ends at 320, 240 on a sheet of just that size.
            EXPECT_EQ(r.right - r.left, table.width);
            EXPECT_EQ(r.bottom - r.top, table.height);
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, sheet.width);
            EXPECT_LE(r.bottom, sheet.height);
        }
    }
    // Nothing of the creature sheet lies beyond the bitmap's picture.
    for (const Rect& r : LaneFrameRects)
        EXPECT_LE(r.right, 96);
}

TEST(CatalogueTest, DigitsAndFacesFollowTheirLayout) {
    // Digit 7 is cut at x 112 to 128 in the large row and at x 56 to 64 in the small one. Ten
    // large digits fill the sheet's width of 160.
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(LargeDigitRects[d], (Rect{16 * d, 0, 16 * d + 16, 32}));
        EXPECT_EQ(SmallDigitRects[d], (Rect{8 * d, 64, 8 * d + 8, 80}));
    }
    // Two neighbouring indices share a row, the even one on the left and the odd one on the right.
    // Pair 3, indices 6 and 7, sits in row 1, from y 32 to 64. Five rows of 32 make up the sheet's
    // height of 160.
    const int faceRow[9] = {0, 0, 0, 1, 2, 3, 4, 4, 4}; // crying x3, uneasy, plain, smiling, delighted x3
    for (int pair = 0; pair < 9; ++pair) {
        EXPECT_EQ(RankFaceRects[2 * pair], (Rect{0, 32 * faceRow[pair], 32, 32 * faceRow[pair] + 32}))
            << pair;
        EXPECT_EQ(RankFaceRects[2 * pair + 1], (Rect{32, 32 * faceRow[pair], 64, 32 * faceRow[pair] + 32}))
            << pair;
    }
}

TEST(CatalogueTest, EveryParticleFrameIsVisible) {
    // Squares of 1, 2 and 3 pixels stand side by side with one unused column between them, at x 1
    // and x 4; the last ends at 8, the sheet's width.
    EXPECT_EQ(ParticleRects[0], (Rect{0, 0, 1, 1}));
    EXPECT_EQ(ParticleRects[1], (Rect{2, 0, 4, 2}));
    EXPECT_EQ(ParticleRects[2], (Rect{5, 0, 8, 3}));
}

TEST(CatalogueTest, ValueTables) {
    // The tables are bare arrays, so each is copied into a vector of known length to be compared
    // as a whole.
    EXPECT_EQ(std::vector<int32_t>(LanePanTable, LanePanTable + 3), (std::vector<int32_t>{80, 256, 432}));
    EXPECT_EQ(std::vector<int32_t>(GameGravityTable, GameGravityTable + 3),
              (std::vector<int32_t>{64, 112, 160}));
    EXPECT_EQ(std::vector<int32_t>(PlaceValues, PlaceValues + 6),
              (std::vector<int32_t>{100000, 10000, 1000, 100, 10, 1}));
    EXPECT_EQ(View().ViewRect, (Rect{0, 0, 320, 240}));
}

struct FaceCase {
    int32_t total;
    int32_t step;
    int index;
};

TEST(CatalogueTest, RankFaceStaysInsideTheTable) {
    // These values fit twice total / 200, with that quotient held to 0 to 8, plus 1 when step / 3
    // is odd. For 1199 and 5 that is 2 * 5 + 1 = 11; 1800 gives 9, held to 8, hence 16. Division
    // drops the fraction toward zero, so steps -1 and -4 count as 0 and -1. The last row shows
    // that the extreme values neither overflow nor leave the table.
    const FaceCase cases[] = {
        {0, -1, 0},
        {450, 0, 4},
        {599, 2, 4},
        {600, 3, 7},
        {1199, 5, 11},
        {1200, 6, 12},
        {1500, 0, 14},
        {1799, 3, 17},
        {1800, 0, 16},
        {1800, 3, 17},
        {1600, -1, 16},
        {1600, -3, 17},
        {1600, -4, 17},
        {1600, -6, 16},
        {0, 300, 0},
        {-5, 3, 1},
        {INT32_MAX, INT32_MIN, 16},
    };
    for (const FaceCase& c : cases) {
        int index = RankFaceIndex(c.total, c.step);
        EXPECT_EQ(index, c.index) << c.total << " " << c.step;
        EXPECT_GE(index, 0);
        EXPECT_LT(index, RANK_FACE_COUNT);
    }
}

// The built-in assets: every name of the load tables is there, and every rectangle holds some
// of its picture once the sheets are loaded as the game loads them.
class CatalogueAssetsTest : public ::testing::Test {
  protected:
    // The backend is chosen before the display starts, and the sheets need the display. A failed
    // ASSERT here skips the test body, so no test looks at a half-loaded set, while TearDown still
    // runs.
    void SetUp() override {
        ChooseBackend(true);
        ASSERT_EQ(InitDisplay(0, 320, 240), 1);
        ASSERT_EQ(SetPaletteFromBitmap("BACK"), 1);
        for (const SheetLoad& sheet : SheetLoads)
            ASSERT_EQ(LoadBitmapSurface(sheet.name, sheet.width, sheet.height, sheet.slot), 1) << sheet.name;
    }
    void TearDown() override { ReleaseDisplay(); }
};

TEST_F(CatalogueAssetsTest, EveryLoadedNameIsBuiltIn) {
    // One buffer serves all lookups, since only the success of each call is checked, not the data.
    ResourceBytes bytes;
    for (const SoundLoad& sound : EffectLoads)
        EXPECT_TRUE(FindResourceBytes(sound.name, RESOURCE_WAVE, &bytes)) << sound.name;
    for (const SoundLoad& sound : DrumLoads)
        EXPECT_TRUE(FindResourceBytes(sound.name, RESOURCE_WAVE, &bytes)) << sound.name;
    for (const char* palette : {"BACK", "MORVELIN", "RANK"})
        EXPECT_EQ(SetPaletteFromBitmap(palette), 1) << palette;
}

TEST_F(CatalogueAssetsTest, EveryRectangleHoldsPicture) {
    for (const SheetRects& table : Tables) {
        const Surface* sheet = Display().SurfaceTable[table.slot];
        ASSERT_NE(sheet, nullptr);
        for (int i = 0; i < table.count; ++i) {
            const Rect& r = table.rects[i];
            // Entry 0 counts as empty. One other pixel is enough, so this catches a rectangle that
            // lies over a blank part of its sheet, not one that is slightly off.
            int opaque = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    opaque += sheet->pixels[y * sheet->width + x] != 0;
            EXPECT_GT(opaque, 0) << table.name << " " << i;
        }
    }
    // Stricter than the check above: all 14 pixels of the three frames must be set, as a single
    // empty one would make the smallest frame vanish. The 8 is this sheet's width.
    const Surface* blood = Display().SurfaceTable[SHEET_BLOOD];
    for (const Rect& r : ParticleRects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                EXPECT_NE(blood->pixels[y * 8 + x], 0) << x << "," << y;
}

TEST_F(CatalogueAssetsTest, SheetsUseOnlyTheSixteenSharedEntries) {
    // ASSERT stops at the first bad pixel; with EXPECT a wrong background alone could report
    // 76,800 failures.
    for (const SheetLoad& load : SheetLoads) {
        const Surface* sheet = Display().SurfaceTable[load.slot];
        for (uint8_t p : sheet->pixels)
            ASSERT_LT(p, 16) << load.name;
    }
    // The background is painted with entries 2, 3, 12, 13 and 14 only, so that it takes the
    // colours of each scene's palette.
    for (uint8_t p : Display().SurfaceTable[SHEET_BACK]->pixels)
        ASSERT_TRUE(p == 2 || p == 3 || (p >= 12 && p <= 14)) << int(p);
}

} // namespace
