// The built-in sheets and sounds as the game loads them: each sheet keeps to the palette entries
// its pictures are meant to use, and each sound has its exact length.
#include "entry/backend_choice.h"
#include "graphics/display.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "sound/sound_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct SheetEntries {
    const char* name;
    int width, height;
    std::set<int> allowed;
};

// Under the play palette. Lettering is 9, 10 and 11; black that must show is 15, never 0.
const SheetEntries Sheets[] = {
    {"MORVELIN", 128, 192, {0, 1, 2, 3, 4, 5, 6, 15}},
    {"CHAIN", 32, 64, {0, 1, 2, 3, 15}},
    {"DART", 64, 64, {0, 1, 2, 3, 7, 8, 15}},
    {"BLOOD", 8, 4, {5, 6, 15}},
    {"FIGURE", 160, 96, {0, 9, 10, 11}},
    {"TITLE", 200, 80, {0, 1, 2, 3, 4, 5, 6, 7, 8, 15}},
    {"MSG", 240, 32, {0, 11}},
    {"BACK", 320, 240, {2, 3, 12, 13, 14}},
    {"RANK", 64, 160, {0, 1, 2, 3, 4, 5, 15}},
};

TEST(Assets, EachSheetKeepsToItsEntries) {
    ChooseBackend(true);
    ASSERT_EQ(InitDisplay(0, 320, 240), 1);
    ASSERT_EQ(SetPaletteFromBitmap("BACK"), 1);
    int slot = 0;
    for (const SheetEntries& sheet : Sheets) {
        SCOPED_TRACE(sheet.name);
        ASSERT_EQ(LoadBitmapSurface(sheet.name, sheet.width, sheet.height, slot), 1);
        std::set<int> used;
        for (uint8_t p : Display().SurfaceTable[slot]->pixels)
            used.insert(p);
        for (int entry : used)
            EXPECT_TRUE(sheet.allowed.count(entry)) << "entry " << entry;
        EXPECT_GT(used.size(), 1u) << "a sheet with one colour is no picture";
        ++slot;
    }
    ReleaseDisplay();
}

TEST(Assets, EachSoundHasItsLength) {
    struct Sound {
        const char* name;
        uint32_t samples; // 0: any length the device takes
    } sounds[] = {{"SHOT1", 1461},     {"SHOT2", 5152}, {"FU", 5585},     {"UU", 5463},  {"GO", 10227},
                  {"MORVELIN", 13602}, {"BEST", 18046}, {"READY", 17654}, {"BASS1", 0},  {"BASS2", 0},
                  {"SNARE1", 0},       {"HAT1", 0},     {"HAT2", 0},      {"SYMBAL1", 0}};
    ChooseBackend(true);
    ASSERT_EQ(InitSound(0), 1);
    int slot = 0;
    for (const Sound& sound : sounds) {
        SCOPED_TRACE(sound.name);
        ASSERT_EQ(LoadWaveResource(sound.name, slot), 1);
        SoundBufferState state = QuerySoundBuffer(SoundTable().slots[slot]);
        if (sound.samples != 0)
            EXPECT_EQ(state.length, sound.samples);
        else
            EXPECT_LE(state.length, 22050u) << "a drum lasts no more than a second";
        ++slot;
    }
    ReleaseSound();
}

} // namespace
