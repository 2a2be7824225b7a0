/*
 * Checks on the headless backend how bitmaps from a resource table become palette entries and
 * surfaces, and how those reach the screen. A test adds its made bitmaps, then calls Start to
 * install them and open the display. The palette has to be set before a sheet is loaded, because
 * the load matches the sheet's colours to the palette in force. Palette, surface slots and both
 * pages are shared state behind Display(), which TearDown releases.
 */
#include "entry/backend_choice.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "graphics/surface.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "platform/screen.h"
#include "support/bitmap_fixture.h"

#include <gtest/gtest.h>

namespace {

// The colours of the game's "BACK" palette: entry 0 black, 15 the visible near-black.
const std::vector<FixtureColor> BackColors = {
    {0, 0, 0},    {148, 148, 183}, {196, 203, 227}, {255, 255, 255}, {255, 169, 165}, {255, 0, 0},
    {138, 0, 0},  {86, 134, 248},  {86, 62, 176},   {0, 117, 0},     {0, 148, 0},     {0, 196, 0},
    {34, 41, 76}, {38, 52, 103},   {45, 65, 117},   {3, 0, 3}};

class DisplayTest : public ::testing::Test {
  protected:
    FixtureResources resources;
    // The display is not opened here, since tests first add their own bitmaps, which Start then
    // installs.
    void SetUp() override { ChooseBackend(true); }
    void Start() {
        resources.Install();
        ASSERT_EQ(InitDisplay(1, 320, 240), 1);
    }
    void TearDown() override {
        ReleaseDisplay();
        SetResourceTable(nullptr);
    }
};

// A colour count of 0 in the header stands for 2 to the power of the bit count, so 4 bits give 16
// entries. Any other count is taken as it is: 8 bits with a count of 16 also give 16.
TEST_F(DisplayTest, PaletteTakesAsManyEntriesAsTheBitmapHasColours) {
    struct Case {
        int bitCount;
        uint32_t clrUsed;
        int expectedEntries;
    } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {4, 3, 3}, {8, 16, 16}};
    std::vector<FixtureColor> white(256, FixtureColor{250, 251, 252});
    for (const Case& c : cases)
        resources.Add("P" + std::to_string(c.bitCount) + "_" + std::to_string(c.clrUsed), RESOURCE_BITMAP,
                      MakeDib(1, 1, c.bitCount, white, {0}, c.clrUsed));
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedEntries);
        for (PaletteEntry& e : Display().PaletteEntries)
            e = PaletteEntry{1, 2, 3, 0};
        std::string name = "P" + std::to_string(c.bitCount) + "_" + std::to_string(c.clrUsed);
        ASSERT_EQ(SetPaletteFromBitmap(name.c_str()), 1);
        for (int i = 0; i < 256; ++i) {
            PaletteEntry expected =
                i < c.expectedEntries ? PaletteEntry{250, 251, 252, 0} : PaletteEntry{1, 2, 3, 0};
            // Bitmaps store blue first; red 250 and blue 252 differ so that swapped channels would
            // fail.
            ASSERT_EQ(Display().PaletteEntries[i].red, expected.red) << i;
            ASSERT_EQ(Display().PaletteEntries[i].blue, expected.blue) << i;
        }
    }
    for (PaletteEntry& e : Display().PaletteEntries)
        e = PaletteEntry{1, 2, 3, 0};
    EXPECT_EQ(SetPaletteFromBitmap("NONE"), 0);
    EXPECT_EQ(Display().PaletteEntries[0].red, 1) << "a missing bitmap leaves the palette alone";
}

TEST_F(DisplayTest, SheetColoursBecomeTheNearestPaletteEntries) {
    // Sheet colours: pure black, the near-blacks, exact matches, and colours the palette lacks.
    std::vector<FixtureColor> sheet = {{0, 0, 0},       {3, 3, 3},      {3, 0, 3},     {255, 0, 0},
                                       {128, 255, 0},   {0, 196, 0},    {86, 62, 176}, {141, 169, 108},
                                       {190, 193, 227}, {255, 255, 255}};
    std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    resources.Add("BACK", RESOURCE_BITMAP, MakeDib(1, 1, 4, BackColors, {0}, 16));
    resources.Add("SHEET", RESOURCE_BITMAP, MakeDib(10, 1, 4, sheet, pixels, 10));
    Start();
    ASSERT_EQ(SetPaletteFromBitmap("BACK"), 1);
    ASSERT_EQ(LoadBitmapSurface("SHEET", 10, 1, 0), 1);
    // Entry 0 is the transparent one, so the near-blacks must not land there: (3, 3, 3) differs
    // from black by 3 in all three channels, but from entry 15 in green alone. (190, 193, 227) is
    // off by 6 and 10 from entry 2 and takes it.
    const uint8_t expected[] = {0, 15, 15, 5, 11, 11, 8, 1, 2, 3};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Display().SurfaceTable[0]->pixels[i], expected[i]) << "sheet colour " << i;
    EXPECT_TRUE(Display().SurfaceTable[0]->hasColorKey);
}

TEST_F(DisplayTest, EqualColoursGoToTheLowestEntry) {
    // Entries 1 to 15 share one colour, so both the exact match and the near one, (12, 20, 30),
    // tie fifteen ways and must take entry 1.
    std::vector<FixtureColor> palette(16, FixtureColor{10, 20, 30});
    palette[0] = {0, 0, 0};
    resources.Add("PAL", RESOURCE_BITMAP, MakeDib(1, 1, 4, palette, {0}, 16));
    resources.Add("SHEET", RESOURCE_BITMAP, MakeDib(2, 1, 4, {{10, 20, 30}, {12, 20, 30}}, {0, 1}, 2));
    Start();
    SetPaletteFromBitmap("PAL");
    ASSERT_EQ(LoadBitmapSurface("SHEET", 2, 1, 0), 1);
    EXPECT_EQ(Display().SurfaceTable[0]->pixels[0], 1);
    EXPECT_EQ(Display().SurfaceTable[0]->pixels[1], 1);
}

TEST_F(DisplayTest, SurfaceSizeIsTheCallersAndTakesTheTopLeftOfTheBitmap) {
    std::vector<uint8_t> pixels(4 * 4);
    // The top row holds 5, 6, 7, 8 and the other three 1, 2, 3, 4, so a picture loaded upside down
    // would start with 1. Sheet and palette have the same colours, so the indices come through
    // unchanged.
    for (int i = 0; i < 16; ++i)
        pixels[i] = uint8_t(i % 4 + 1 + (i / 4 == 0 ? 4 : 0));
    resources.Add("BACK", RESOURCE_BITMAP, MakeDib(1, 1, 4, BackColors, {0}, 16));
    resources.Add("SHEET", RESOURCE_BITMAP, MakeDib(4, 4, 4, BackColors, pixels, 16));
    Start();
    SetPaletteFromBitmap("BACK");
    ASSERT_EQ(LoadBitmapSurface("SHEET", 2, 2, 0), 1);
    EXPECT_EQ(Display().SurfaceTable[0]->width, 2);
    EXPECT_EQ((std::vector<uint8_t>(Display().SurfaceTable[0]->pixels)), (std::vector<uint8_t>{5, 6, 1, 2}))
        << "the top rows of a bottom-up bitmap come first";
    ASSERT_EQ(LoadBitmapSurface("SHEET", 6, 5, 1), 1);
    EXPECT_EQ(Display().SurfaceTable[1]->pixels[0], 5);
    EXPECT_EQ(Display().SurfaceTable[1]->pixels[4], 0) << "outside the bitmap the surface stays blank";
}

TEST_F(DisplayTest, SlotChecksShowTheirBoxes) {
    resources.Add("BACK", RESOURCE_BITMAP, MakeDib(1, 1, 4, BackColors, {3}, 16));
    Start();
    SetPaletteFromBitmap("BACK");
    // Slots run from 0 to 511, and one past either end gets the same box. The headless backend
    // writes its boxes to stderr, where the test reads them.
    for (int slot : {512, -1}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadBitmapSurface("BACK", 1, 1, slot), 0);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Push return"), std::string::npos);
        EXPECT_NE(said.find("ｻｰﾌｪｽNOが最大値を超えている"), std::string::npos);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBitmapSurface("BACK", 1, 1, 511), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "slot 511 is the last good one";
    Surface* first = Display().SurfaceTable[511];
    testing::internal::CaptureStderr();
    // A slot in use is no failure: the box warns, and the load still returns 1.
    EXPECT_EQ(LoadBitmapSurface("BACK", 1, 1, 511), 1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no511のｻｰﾌｪｽは使用中"), std::string::npos);
    EXPECT_NE(said.find("Push Return"), std::string::npos);
    EXPECT_NE(Display().SurfaceTable[511], first) << "the second load takes the slot";
}

TEST_F(DisplayTest, AMissingBitmapLeavesAnUnkeyedSurface) {
    Start();
    EXPECT_EQ(LoadBitmapSurface("NOWHERE", 8, 8, 2), 0);
    // The load fails but leaves a surface in the slot, so a filled slot alone does not prove that
    // a picture was loaded.
    ASSERT_NE(Display().SurfaceTable[2], nullptr);
    EXPECT_FALSE(Display().SurfaceTable[2]->hasColorKey);
}

TEST_F(DisplayTest, BitmapsThatCannotBeConvertedAreRefused) {
    std::vector<uint8_t> deep = MakeDib(1, 1, 8, {}, {0}, 0);
    // These are offsets into the bitmap header: the bit count is at byte 14, and the low bytes of
    // the colour count at 32 and 33. Two 1s there make 1 + 256 = 257, one more than a palette
    // holds.
    deep[14] = 24; // 24 bits per pixel has no place in a palette
    std::vector<uint8_t> many = MakeDib(1, 1, 8, {}, {0}, 0);
    many[32] = 1; // biClrUsed 257
    many[33] = 1;
    std::vector<uint8_t> cut = MakeDib(16, 16, 8, {}, std::vector<uint8_t>(256, 1), 0);
    cut.resize(cut.size() - 1);
    resources.Add("DEEP", RESOURCE_BITMAP, deep);
    resources.Add("MANY", RESOURCE_BITMAP, many);
    resources.Add("CUT", RESOURCE_BITMAP, cut);
    // Twelve bytes are fewer than the 40 of the header itself.
    resources.Add("TINY", RESOURCE_BITMAP, std::vector<uint8_t>(12, 40));
    Start();
    for (const char* name : {"DEEP", "MANY", "CUT", "TINY"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadBitmapSurface(name, 16, 16, 5), 0);
        // A failed load can leave its surface in slot 5; starting afresh empties the slot, so the
        // next name does not meet one in use.
        ReleaseDisplay();
        ASSERT_EQ(InitDisplay(1, 320, 240), 1);
    }
    EXPECT_EQ(SetPaletteFromBitmap("DEEP"), 0);
    EXPECT_EQ(SetPaletteFromBitmap("MANY"), 0);
    EXPECT_EQ(SetPaletteFromBitmap("TINY"), 0);
}

TEST_F(DisplayTest, PaletteChangeRecoloursWithoutTouchingSurfaces) {
    std::vector<FixtureColor> other = BackColors;
    other[3] = {0, 255, 0};
    resources.Add("BACK", RESOURCE_BITMAP, MakeDib(1, 1, 4, BackColors, {3}, 16));
    resources.Add("OTHER", RESOURCE_BITMAP, MakeDib(1, 1, 4, other, {3}, 16));
    Start();
    SetPaletteFromBitmap("BACK");
    LoadBitmapSurface("BACK", 1, 1, 0);
    SetPaletteFromBitmap("OTHER");
    EXPECT_EQ(Display().SurfaceTable[0]->pixels[0], 3);
    BlitFast(0, 0, Rect{0, 0, 1, 1}, 0);
    FlipScreen();
    // Entry 3 went from white to green after the sheet was loaded. Red 0 and green 255 show that
    // the stored index takes its colour from the new palette, not from the one at the load.
    const uint8_t* rgb = ShownPictureRgb();
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
}

TEST_F(DisplayTest, ReleaseBlanksBothPagesAndEmptiesEverySlot) {
    resources.Add("BACK", RESOURCE_BITMAP, MakeDib(1, 1, 4, BackColors, {3}, 16));
    Start();
    SetPaletteFromBitmap("BACK");
    LoadBitmapSurface("BACK", 1, 1, 0);
    LoadBitmapSurface("BACK", 1, 1, 300);
    BlitFast(0, 0, Rect{0, 0, 1, 1}, 0);
    FlipScreen();
    // The pixel on screen is white at this point, so the 0 read after the release comes from the
    // blanking.
    int framesBefore = HeadlessFramesShown();
    ReleaseDisplay();
    EXPECT_EQ(ShownPictureRgb()[0], 0) << "the screen is blank after release";
    EXPECT_EQ(HeadlessFramesShown(), framesBefore) << "the blanking flips are no frames";
    for (Surface* s : Display().SurfaceTable)
        ASSERT_EQ(s, nullptr);
    EXPECT_EQ(Display().BackBuffer, nullptr);
    // Drawing after release is refused, not a crash.
    EXPECT_EQ(BlitFast(0, 0, Rect{0, 0, 1, 1}, 0), BLIT_REFUSED);
    EXPECT_EQ(ClearBackBuffer(), BLIT_REFUSED);
    EXPECT_EQ(FlipScreen(), BLIT_REFUSED);
    ASSERT_EQ(InitDisplay(1, 320, 240), 1);
}

} // namespace
