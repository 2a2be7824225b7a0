/*
 * Plays single lanes of the game frame by frame on a headless screen and checks state, position,
 * pixels, score and sound. LaneTest fills the sheet table with flat-coloured sheets, and its Frame
 * runs fall, draw and shot in that order, which many expected values depend on: a press is judged
 * at the position already moved to, and a thrown dart is first drawn one frame later. SetUp leaves
 * a random countdown in each lane, so tests that need an exact one set it themselves.
 * LaneSoundTest adds silent waves to the same fixture and reads back which slots play and with
 * what pan.
 */
#include "formats/wave_format.h"
#include "game/catalogue.h"
#include "game/lane.h"
#include "game/random.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/run_options.h"
#include "shell/input.h"
#include "sound/sound_table.h"
#include "support/headless_start.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixture sheets: every creature picture, the chain, the dart and each label in an index of its
// own, so that the screen tells what was drawn where.
constexpr uint8_t CHAIN_INK = 50;
constexpr uint8_t DART_INK = 60;
constexpr uint8_t NO_INK = 70;
constexpr uint8_t DIGIT_INK = 100; // large digit d in DIGIT_INK + d
// Gives 1 to 9 for the nine cells, for example 1 + 2 * 3 + 1 = 8 for column 1 of row 2. The values
// stay above 0, which the tests read as an empty pixel, and below CHAIN_INK.
uint8_t CreatureInk(int col, int row) {
    return uint8_t(1 + row * 3 + col);
} // the 32 x 64 cell

const uint32_t LaneKeys[3] = {KEY_PAD1, KEY_PAD2, KEY_PAD3};

// Every pixel starts at index 0, so a painted area is the only thing that can show up on the
// screen. SetUp hands the raw pointer over to the SurfaceTable.
Surface* SolidSheet(int width, int height) {
    return new Surface{width, height, true, std::vector<uint8_t>(size_t(width) * height, 0)};
}

// The right and bottom edges are exclusive: Rect{32, 0, 64, 64} paints columns 32 to 63, so
// neighbouring cells do not overwrite each other.
void Paint(Surface* sheet, const Rect& r, uint8_t index) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            SurfaceRow(sheet, y)[x] = index;
}

class LaneTest : public ::testing::Test {
  protected:
    Lane lanes[3]{};

    void SetUp() override {
        ASSERT_TRUE(StartHeadlessScreen());
        // The sheet has room for four columns of 32 pixels but only three are painted, so a cell
        // wrongly taken from the fourth would show as empty.
        Surface* creature = SolidSheet(128, 192);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                Paint(creature, Rect{32 * col, 64 * row, 32 * col + 32, 64 * row + 64},
                      CreatureInk(col, row));
        Display().SurfaceTable[SHEET_MORVELIN] = creature;
        Surface* chain = SolidSheet(32, 64);
        Paint(chain, ChainRect, CHAIN_INK);
        Display().SurfaceTable[SHEET_CHAIN] = chain;
        Surface* dart = SolidSheet(64, 64);
        Paint(dart, DartRect, DART_INK);
        Display().SurfaceTable[SHEET_DART] = dart;
        Surface* figure = SolidSheet(160, 96);
        for (int d = 0; d < 10; ++d)
            Paint(figure, LargeDigitRects[d], uint8_t(DIGIT_INK + d));
        Paint(figure, NoLabelRect, NO_INK);
        Display().SurfaceTable[SHEET_FIGURE] = figure;
        ResetView();
        ClearBackBuffer();
        for (int i = 0; i < 3; ++i) {
            // ResetLane does not touch the key mask, so it has to be set here; otherwise it would
            // stay 0 and no key could match the lane.
            lanes[i].keyMask = LaneKeys[i];
            ResetLane(lanes[i], i);
        }
    }
    void TearDown() override {
        // The input state outlives the fixture, so the key of the last Frame would otherwise still
        // be down for the next test.
        Input().KeyTrigger = 0;
        ReleaseDisplay();
    }

    // The back buffer is one flat array with 320 pixels to the row, so x must stay below 320 or
    // the pixel read belongs to the next row.
    static uint8_t Pixel(int x, int y) { return Display().BackBuffer->pixels[y * 320 + x]; }

    // One play frame of one lane, in the frame's order, with `trigger` as the keys newly down.
    void Frame(int i, int game, uint32_t trigger = 0) {
        // Replaces the whole trigger word, so a call without a trigger also removes the key of the
        // call before.
        Input().KeyTrigger = trigger;
        ClearBackBuffer();
        UpdateLaneFall(lanes[i], game, i);
        DrawLane(lanes[i]);
        UpdateLaneShot(lanes[i], i);
    }
    // Frames until the lane hears GO, the GO frame itself not included.
    void WaitForGo(int i, int game) {
        // Copied first because every Frame lowers lanes[i].countdown while the loop runs.
        int32_t frames = lanes[i].countdown;
        for (int32_t f = 0; f < frames; ++f)
            Frame(i, game);
        ASSERT_EQ(lanes[i].state, LANE_WAIT);
    }
};

TEST_F(LaneTest, GameStartPlacesTheCreaturesAndDrawsCountdownsInLaneOrder) {
    // SetUp has already drawn three countdowns through ResetLane, so the generator must return to
    // its start before the values below can match.
    ResetRandom();
    Lane fresh[3]{};
    for (int i = 0; i < 3; ++i) {
        // Gives every field a value that differs from the one expected after the reset, apart from
        // the key mask, which must survive it.
        fresh[i] = Lane{1, 2, 3, 3, 9, LANE_FOUL, 5, MARK_FOUL, LaneKeys[i]};
        ResetLane(fresh[i], i);
    }
    // Second 0: the draws 41, 18467, 6334 of a fresh generator.
    const int32_t countdowns[3] = {30 + 41 % 371, 30 + 18467 % 371, 30 + 6334 % 371};
    // The countdowns above come to 71, 318 and 57 frames. The left edges lie 107 pixels apart, and
    // positions count 256 units to the pixel.
    const int32_t left[3] = {37, 144, 251};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fresh[i].x, left[i] * 256);
        EXPECT_EQ(fresh[i].y, 100 * 256);
        EXPECT_EQ(fresh[i].vy, 0);
        EXPECT_EQ(fresh[i].frame, 0);
        EXPECT_EQ(fresh[i].frameTimer, 0);
        EXPECT_EQ(fresh[i].state, LANE_WAIT);
        EXPECT_EQ(fresh[i].mark, MARK_NONE);
        EXPECT_EQ(fresh[i].countdown, countdowns[i]);
        EXPECT_EQ(fresh[i].keyMask, LaneKeys[i]); // set once per run, not per game
    }
}

// A countdown of 30 reaches 0 in the 30th frame with the lane still waiting. The 31st frame takes
// it to -1 and switches the lane to falling.
TEST_F(LaneTest, GoSoundsInTheFrameAfterTheCountdown) {
    lanes[0].countdown = 30;
    for (int f = 1; f <= 30; ++f) {
        Frame(0, 0);
        ASSERT_EQ(lanes[0].state, LANE_WAIT) << f;
    }
    Frame(0, 0);
    EXPECT_EQ(lanes[0].state, LANE_FALL);
    EXPECT_EQ(lanes[0].countdown, -1);
    EXPECT_EQ(lanes[0].y, 100 * 256); // it does not move in the GO frame
}

// WaitForGo leaves the countdown at 0, so the next Frame first switches the lane to falling and
// then judges the press within the same call. A catch at 100 pixels is worth 300 - 100 = 200; the
// foul and the drop add 0.
TEST_F(LaneTest, PressInTheGoFrameIsACatchAtTheTop) {
    WaitForGo(1, 0);
    Frame(1, 0, KEY_PAD2);
    EXPECT_EQ(lanes[1].state, LANE_CAUGHT);
    EXPECT_EQ(lanes[1].mark, MARK_CAUGHT);
    EXPECT_EQ(lanes[1].y, 100 * 256);
    lanes[0] = Lane{37 * 256, 100 * 256, 0, 0, 0, LANE_FOUL, 0, MARK_FOUL, KEY_PAD1};
    lanes[2] = Lane{251 * 256, 300 * 256, 0, 0, 0, LANE_DROPPED, 0, MARK_DROPPED, KEY_PAD3};
    EXPECT_EQ(GameScore(lanes), 200);
}

// The 40th frame takes the countdown from 1 to 0, but the lane is still waiting when its key is
// judged, so the press is a foul. GO would have come in the 41st frame.
TEST_F(LaneTest, PressOneFrameEarlierIsAFoul) {
    lanes[2].countdown = 40;
    for (int f = 0; f < 39; ++f)
        Frame(2, 0);
    Frame(2, 0, KEY_PAD3);
    EXPECT_EQ(lanes[2].state, LANE_FOUL);
    EXPECT_EQ(lanes[2].mark, MARK_FOUL);
    // The row shows the failure label in that same frame.
    DrawPointsRow(lanes);
    EXPECT_EQ(Pixel(214 + 32, 208), NO_INK);
    // The countdown no longer runs and GO never comes.
    for (int f = 0; f < 100; ++f)
        Frame(2, 0);
    EXPECT_EQ(lanes[2].state, LANE_FOUL);
    EXPECT_EQ(lanes[2].y, 100 * 256);
    // The foul stops the count where it stood; a lane that had heard GO would hold -1.
    EXPECT_EQ(lanes[2].countdown, 0);
}

TEST_F(LaneTest, UncaughtCreatureDropsInItsGamesFallFrame) {
    // After n fall frames the creature has fallen g * n * (n + 1) / 2 units and must cover 200 *
    // 256 = 51200. With g = 64 in game 0 that is 49920 after 39 frames and 52480 after 40; with g
    // = 112 in game 1 it is 48720 after 29 and 52080 after 30.
    const int dropFrame[3] = {40, 30, 25};
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        // The reset restores the starting height and speed but also draws a new countdown, so the
        // 0 has to be written after it.
        ResetLane(lanes[0], 0);
        lanes[0].countdown = 0;
        Frame(0, game); // GO
        for (int n = 1; n < dropFrame[game]; ++n) {
            Frame(0, game);
            ASSERT_EQ(lanes[0].state, LANE_FALL) << n;
        }
        Frame(0, game);
        EXPECT_EQ(lanes[0].state, LANE_DROPPED);
        EXPECT_EQ(lanes[0].mark, MARK_DROPPED);
        // The height is held at 300 * 256: unchecked, the 40th frame of game 0 would end at 25600
        // + 52480 = 78080.
        EXPECT_EQ(lanes[0].y, 76800);
    }
}

TEST_F(LaneTest, FallFollowsTheGravityOfTheGame) {
    lanes[0].countdown = 0;
    Frame(0, 1);
    for (int n = 1; n <= 12; ++n) {
        Frame(0, 1);
        ASSERT_EQ(lanes[0].vy, n * 112);
        // The speed grows before it is added, so the first fall frame already moves by 112. After
        // three frames the sum is 112 + 224 + 336 = 672, the same as 112 * 3 * 4 / 2.
        ASSERT_EQ(lanes[0].y, 25600 + 112 * n * (n + 1) / 2);
    }
}

TEST_F(LaneTest, CatchAfterFiveFallFramesOfTheFirstGame) {
    lanes[0].countdown = 0;
    Frame(0, 0);
    for (int n = 0; n < 4; ++n)
        Frame(0, 0);
    Frame(0, 0, KEY_PAD1); // the fall is updated before the press is judged: the 5th fall frame
    EXPECT_EQ(lanes[0].state, LANE_CAUGHT);
    // Five frames add 64 * (1 + 2 + 3 + 4 + 5) = 960 units to the starting 25600.
    EXPECT_EQ(lanes[0].y, 26560);
    // Caught stays put.
    for (int n = 0; n < 50; ++n)
        Frame(0, 0);
    EXPECT_EQ(lanes[0].y, 26560);
    ClearBackBuffer();
    DrawPointsRow(lanes);
    // 26560 / 256 is 103 with the fraction dropped, so the catch is worth 300 - 103 = 197. The
    // number is right-aligned in six positions of 16 pixels, which puts its digits at x 48, 64 and
    // 80 and leaves x 32 empty.
    EXPECT_EQ(Pixel(48, 208), DIGIT_INK + 1);
    EXPECT_EQ(Pixel(64, 208), DIGIT_INK + 9);
    EXPECT_EQ(Pixel(80, 208), DIGIT_INK + 7);
    EXPECT_EQ(Pixel(32, 208), 0);
}

// The entries of state and yPx belong to lanes 0, 1 and 2 in order; yPx is in whole pixels and is
// scaled by 256 in the test.
struct ScoreCase {
    const char* name;
    int8_t state[3];
    int32_t yPx[3];
    int32_t score;
};

const ScoreCase ScoreCases[] = {
    {"three catches at the top", {LANE_CAUGHT, LANE_CAUGHT, LANE_CAUGHT}, {100, 100, 100}, 600},
    {"three fouls", {LANE_FOUL, LANE_FOUL, LANE_FOUL}, {100, 100, 100}, 0},
    {"three drops", {LANE_DROPPED, LANE_DROPPED, LANE_DROPPED}, {300, 300, 300}, 0},
    {"catch at 150, foul, drop", {LANE_CAUGHT, LANE_FOUL, LANE_DROPPED}, {150, 100, 300}, 150},
    {"mixed catches", {LANE_CAUGHT, LANE_CAUGHT, LANE_FOUL}, {103, 299, 100}, 198},
};

TEST_F(LaneTest, GameScores) {
    // Indexed by the state value, so the order here must follow the values of the LANE_ constants.
    const int32_t marks[] = {MARK_NONE, MARK_NONE, MARK_CAUGHT, MARK_FOUL, MARK_DROPPED};
    for (const ScoreCase& c : ScoreCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            lanes[i].state = c.state[i];
            lanes[i].mark = marks[c.state[i]];
            lanes[i].y = c.yPx[i] * 256 + 255; // fractions are dropped
        }
        EXPECT_TRUE(LanesSettled(lanes));
        // For the mixed case the sum is (300 - 103) + (300 - 299) + 0 = 198. Rounding the added
        // 255 units up instead would cost each catch one point.
        EXPECT_EQ(GameScore(lanes), c.score);
    }
}

// Only the marks are written while the states stay LANE_WAIT, so it is the marks alone that decide
// whether the lanes are settled.
TEST_F(LaneTest, NoScoreWhileAnyLaneIsUnsettled) {
    lanes[0].mark = MARK_CAUGHT;
    lanes[1].mark = MARK_FOUL;
    EXPECT_FALSE(LanesSettled(lanes));
    lanes[2].mark = MARK_DROPPED;
    EXPECT_TRUE(LanesSettled(lanes));
}

TEST_F(LaneTest, OnlyANewPressOfTheLanesOwnKeyCounts) {
    lanes[1].countdown = 0;
    // With the countdown at 0 this is also the GO frame, where a press that counted would already
    // be a catch.
    Frame(1, 0, KEY_PAD1 | KEY_PAD3 | KEY_SPACE); // other keys leave lane 1 alone
    EXPECT_EQ(lanes[1].state, LANE_FALL);
    Frame(1, 0, KEY_PAD2);
    EXPECT_EQ(lanes[1].state, LANE_CAUGHT);
    int32_t y = lanes[1].y;
    Frame(1, 0, KEY_PAD2); // a settled lane ignores its key
    EXPECT_EQ(lanes[1].mark, MARK_CAUGHT);
    EXPECT_EQ(lanes[1].y, y);

    // Dropped: the key does nothing.
    lanes[0] = Lane{37 * 256, 300 * 256, 0, 0, 0, LANE_DROPPED, 0, MARK_NONE, KEY_PAD1};
    Input().KeyTrigger = KEY_PAD1;
    UpdateLaneShot(lanes[0], 0);
    EXPECT_EQ(lanes[0].state, LANE_DROPPED);
    EXPECT_EQ(lanes[0].mark, MARK_NONE);
}

TEST_F(LaneTest, AnimationStepsEveryElevenFramesInEveryState) {
    const int8_t expected[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}; // frames 1..11
    // Long enough to keep the lane waiting through all 44 frames, so no change of state interferes
    // with the animation.
    lanes[0].countdown = 1000;
    for (int8_t frame : expected) {
        Frame(0, 0);
        ASSERT_EQ(lanes[0].frame, frame);
    }
    for (int f = 0; f < 33; ++f)
        Frame(0, 0);
    EXPECT_EQ(lanes[0].frame, 0); // 44 frames make a cycle of four
    EXPECT_EQ(lanes[0].frameTimer, 0);
}

TEST_F(LaneTest, CreatureAndChainShowTheGroupOfTheState) {
    struct DrawCase {
        int8_t state;
        int8_t frame;
        uint8_t ink; // the sheet cell of LaneFrameRects[group + frame]
    };
    // Waiting and falling share row 0 of the sheet. The four frames run through columns 0, 1, 2
    // and 1, so frame 3 shows the middle cell again.
    const DrawCase cases[] = {
        {LANE_WAIT, 0, CreatureInk(0, 0)},   {LANE_FALL, 1, CreatureInk(1, 0)},
        {LANE_WAIT, 2, CreatureInk(2, 0)},   {LANE_WAIT, 3, CreatureInk(1, 0)},
        {LANE_FOUL, 2, CreatureInk(0, 1)},   {LANE_CAUGHT, 0, CreatureInk(0, 2)},
        {LANE_CAUGHT, 2, CreatureInk(2, 2)}, {LANE_CAUGHT, 3, CreatureInk(1, 2)},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(int(c.state) * 10 + c.frame);
        ClearBackBuffer();
        // The extra 200 units are less than a pixel and must not move the picture: the creature
        // covers x 144 to 175 and y 120 to 183, and the chain the 64 rows right above it, 56 to
        // 119.
        Lane lane{144 * 256, 120 * 256 + 200, 0, c.frame, 0, c.state, 50, MARK_NONE, KEY_PAD2};
        DrawLane(lane);
        EXPECT_EQ(Pixel(144, 120), c.ink);
        EXPECT_EQ(Pixel(175, 183), c.ink);
        EXPECT_EQ(Pixel(176, 120), 0);
        EXPECT_EQ(Pixel(144, 56), CHAIN_INK);
        EXPECT_EQ(Pixel(175, 119), CHAIN_INK);
        EXPECT_EQ(Pixel(144, 55), 0);
    }
    // A dropped creature lies below the screen and has no chain.
    ClearBackBuffer();
    // 76800 / 256 is 300, below the last screen row 239.
    Lane dropped{144 * 256, 76800, 0, 0, 0, LANE_DROPPED, 0, MARK_DROPPED, KEY_PAD2};
    DrawLane(dropped);
    for (uint8_t p : Display().BackBuffer->pixels)
        ASSERT_EQ(p, 0);
}

TEST_F(LaneTest, DartShowsFromTheFrameAfterTheThrow) {
    lanes[0].countdown = 0;
    Frame(0, 0);
    Frame(0, 0);
    Frame(0, 0, KEY_PAD1); // caught at y = 25600 + 64 * 3 = 25792, 100 px
    for (uint8_t p : Display().BackBuffer->pixels)
        ASSERT_NE(p, DART_INK);
    Frame(0, 0);
    // The dart of a catch is 32 pixels square, with its corner 18 left of and 86 above the
    // creature's: it covers x 19 to 50 and y 14 to 45.
    EXPECT_EQ(Pixel(37 - 18, 100 - 86), DART_INK);
    EXPECT_EQ(Pixel(37 - 18 + 31, 100 - 86 + 31), DART_INK);

    // The countdown is still running, so this press is a foul. Its dart lies 60 pixels lower than
    // that of a catch, only 26 above the creature's corner.
    lanes[1].countdown = 5;
    Frame(1, 0, KEY_PAD2);
    for (uint8_t p : Display().BackBuffer->pixels)
        ASSERT_NE(p, DART_INK);
    Frame(1, 0);
    EXPECT_EQ(Pixel(144 - 18, 100 - 26), DART_INK);
    EXPECT_EQ(Pixel(144 - 18 + 31, 100 - 26 + 31), DART_INK);
}

TEST_F(LaneTest, PointsRowShowsPointsOrTheFailureLabel) {
    lanes[0].state = LANE_WAIT; // 200 while waiting
    lanes[1].state = LANE_FALL;
    lanes[1].y = 187 * 256 + 100; // 113 points
    lanes[2].state = LANE_DROPPED;
    lanes[2].y = 76800;
    DrawPointsRow(lanes);
    // Each lane has its own six-position field, starting at x 0, 107 and 214. The failure label is
    // 64 by 32 pixels and begins 32 into the field, so it covers the places of the last three
    // digits.
    EXPECT_EQ(Pixel(48, 208), DIGIT_INK + 2);
    EXPECT_EQ(Pixel(64, 208), DIGIT_INK + 0);
    EXPECT_EQ(Pixel(80, 208), DIGIT_INK + 0);
    EXPECT_EQ(Pixel(107 + 48, 208), DIGIT_INK + 1);
    EXPECT_EQ(Pixel(107 + 64, 208), DIGIT_INK + 1);
    EXPECT_EQ(Pixel(107 + 80, 208), DIGIT_INK + 3);
    EXPECT_EQ(Pixel(214 + 32, 208), NO_INK);
    EXPECT_EQ(Pixel(214 + 95, 239), NO_INK);
    EXPECT_EQ(Pixel(214 + 80, 208), NO_INK); // the label, not a digit
}

// Sounds, where the sound device exists: every lane sound is panned to its lane and restarted.
class LaneSoundTest : public LaneTest {
  protected:
    // The records in table point into these buffers, and the resource lookup uses table itself, so
    // both must stay as they are until TearDown unhooks the table.
    std::vector<std::vector<uint8_t>> waves;
    std::vector<EmbeddedResource> table;

    void SetUp() override {
        LaneTest::SetUp();
        // Name i is loaded into slot i, so this order must match the values of the SOUND_
        // constants.
        const char* names[] = {"SHOT1", "SHOT2", "FU", "UU", "GO"};
        for (int i = 0; i < 5; ++i)
            waves.push_back(Wave(400 + 100 * i));
        for (int i = 0; i < 5; ++i)
            table.push_back(
                EmbeddedResource{names[i], RESOURCE_WAVE, waves[i].data(), uint32_t(waves[i].size())});
        // No count is passed along, so the list needs this empty record as its end. The table's
        // address is taken only afterwards, because a growing vector may move its records.
        table.push_back(EmbeddedResource{nullptr, 0, nullptr, 0});
        SetResourceTable(table.data());
        ASSERT_EQ(InitSound(0), 1) << "the headless sound device always opens";
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(LoadWaveResource(names[i], i), 1);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: sound first, then the resources, then the screen.
        ReleaseSound();
        SetResourceTable(nullptr);
        LaneTest::TearDown();
    }
    // A silent sound of `samples` samples in the game's layout.
    static std::vector<uint8_t> Wave(uint32_t samples) {
        return EncodeWaveResource(std::vector<uint8_t>(samples, WAVE_SILENCE));
    }
    static SoundBufferState Slot(int slot) { return QuerySoundBuffer(SoundTable().slots[slot]); }
    // A table entry of 256 gives pan 0, the centre, and each step away from it shifts the pan by
    // 10.
    static int32_t PanOf(int lane) { return LanePanTable[lane] * 10 - 2560; }
};

TEST_F(LaneSoundTest, GoAndDropComeFromTheLanesSide) {
    lanes[2].countdown = 0;
    Frame(2, 2);
    EXPECT_TRUE(Slot(SOUND_GO).playing);
    EXPECT_EQ(Slot(SOUND_GO).pan, PanOf(2));
    // In game 2 the creature drops in the 25th fall frame after GO.
    for (int n = 0; n < 25; ++n)
        Frame(2, 2);
    ASSERT_EQ(lanes[2].state, LANE_DROPPED);
    EXPECT_TRUE(Slot(SOUND_UU).playing);
    EXPECT_EQ(Slot(SOUND_UU).pan, PanOf(2));
}

TEST_F(LaneSoundTest, CatchPlaysShotAndCryFromTheLane) {
    lanes[0].countdown = 0;
    Frame(0, 0, KEY_PAD1);
    EXPECT_TRUE(Slot(SOUND_SHOT1).playing);
    EXPECT_TRUE(Slot(SOUND_FU).playing);
    EXPECT_EQ(Slot(SOUND_SHOT1).pan, PanOf(0));
    EXPECT_EQ(Slot(SOUND_FU).pan, PanOf(0));
    EXPECT_FALSE(Slot(SOUND_SHOT2).playing);
}

TEST_F(LaneSoundTest, FoulPlaysTheMissFromTheLane) {
    // Countdowns start at 30 or more, so in this first frame lane 1 is still waiting and the press
    // is a foul.
    Frame(1, 0, KEY_PAD2);
    EXPECT_TRUE(Slot(SOUND_SHOT2).playing);
    EXPECT_EQ(Slot(SOUND_SHOT2).pan, PanOf(1));
    EXPECT_FALSE(Slot(SOUND_SHOT1).playing);
    EXPECT_FALSE(Slot(SOUND_FU).playing);
    // Pressing the key of the settled lane plays nothing more.
    PlaySoundSlot(SOUND_SHOT2, PLAY_STOP);
    // The slot was stopped just before, so a second miss sound would show as playing again.
    Frame(1, 0, KEY_PAD2);
    EXPECT_FALSE(Slot(SOUND_SHOT2).playing);
}

} // namespace
