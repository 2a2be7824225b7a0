/*
 * Checks the random generator by its results and by the seed it leaves behind. NextRandom makes
 * one step, while RandomRange first makes one step for each second the clock shows and then draws,
 * s + 1 steps in all. The fixture therefore sets both the seed and the clock, and Advance gives
 * the seed expected after a number of steps.
 */
#include "entry/backend_choice.h"
#include "game/random.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The generator written out again, to follow the seed step by step.
uint32_t Advance(uint32_t seed, int steps) {
    // Unsigned arithmetic wraps around at 2^32, which is part of the sequence.
    for (int i = 0; i < steps; ++i)
        seed = seed * 214013u + 2531011u;
    return seed;
}

class RandomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ChooseBackend(true);
        ResetRandom();
        SetSeconds(0);
    }
    // The headless wall clock shows (ms / 1000) % 60 seconds.
    static void SetSeconds(int seconds) { HeadlessSetTicks(static_cast<uint32_t>(seconds) * 1000u + 123u); }
};

TEST_F(RandomTest, FirstResultsFromTheStartValue) {
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t value : expected)
        EXPECT_EQ(NextRandom(), value);
    EXPECT_EQ(Random().RandomSeed, Advance(1, 5));
}

TEST_F(RandomTest, ResultIsBits16To30OfTheSeed) {
    Random().RandomSeed = 0xFFFFFFFFu; // the step wraps around 2^32 to 2531011 - 214013
    EXPECT_EQ(NextRandom(), 0x23);
    EXPECT_EQ(Random().RandomSeed, 0x00235AC6u);
    Random().RandomSeed = 0x701BF641u; // steps to 0xFFFF0000: bit 31 is dropped, bits 0 to 15 are not shown
    EXPECT_EQ(NextRandom(), 0x7FFF);
    EXPECT_EQ(Random().RandomSeed, 0xFFFF0000u);
}

TEST_F(RandomTest, FirstCountdownOfARunAtSecondZero) {
    EXPECT_EQ(RandomRange(30, 400), 71);
    EXPECT_EQ(Random().RandomSeed, Advance(1, 1));
}

TEST_F(RandomTest, StepsOncePerSecondShownBeforeTheDraw) {
    struct Case {
        int seconds;
        int32_t countdown; // 30 + (result seconds + 1 of the sequence) % 371
    };
    // At second 17 the 18th result, 11942, is used: 11942 % 371 = 70, and 30 + 70 = 100.
    const Case cases[] = {{0, 71}, {1, 318}, {17, 100}, {59, 66}}; // results 41, 18467, 11942, 778
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ResetRandom();
        SetSeconds(c.seconds);
        EXPECT_EQ(RandomRange(30, 400), c.countdown);
        EXPECT_EQ(Random().RandomSeed, Advance(1, c.seconds + 1));
    }
}

TEST_F(RandomTest, SecondsAreTakenFromTheClockAtEachCall) {
    SetSeconds(3);
    RandomRange(0, 9);
    RandomRange(0, 9);
    // Two calls at second 3 make 3 + 1 steps each, 8 together; the call at second 10 adds 11.
    EXPECT_EQ(Random().RandomSeed, Advance(1, 8));
    HeadlessSetTicks(70500); // 70 s on the clock shows 10
    RandomRange(0, 9);
    EXPECT_EQ(Random().RandomSeed, Advance(1, 8 + 11));
}

TEST_F(RandomTest, SingleValueRangeStillMovesTheSeed) {
    SetSeconds(5);
    EXPECT_EQ(RandomRange(7, 7), 7);
    // The result is fixed, but five steps for the seconds and one for the draw still happen, so
    // later numbers shift.
    EXPECT_EQ(Random().RandomSeed, Advance(1, 6));
}

// For the bounds 10 and 9 the number of values, 9 - 10 + 1, is 0 and could not serve as a divisor.
TEST_F(RandomTest, InvertedRangesGiveTheLowerBoundWithoutDividing) {
    EXPECT_EQ(RandomRange(10, 9), 10);
    EXPECT_EQ(RandomRange(INT_MAX, INT_MIN), INT_MAX);
    EXPECT_EQ(RandomRange(0, -1000), 0);
}

TEST_F(RandomTest, WidestRangeDoesNotOverflow) {
    // The range holds 2^32 values, too many for 32 bits. A draw is at most 0x7FFF, so its
    // remainder is the draw itself, here 41.
    EXPECT_EQ(RandomRange(INT_MIN, INT_MAX), INT_MIN + 41);
}

TEST_F(RandomTest, ParticleSpeedsReachBothEnds) {
    int32_t low = INT_MAX, high = INT_MIN;
    // The seed and clock are fixed, so the same 100000 values come up in every run and the test
    // cannot fail by chance.
    for (int i = 0; i < 100000; ++i) {
        int32_t value = RandomRange(-512, 512);
        ASSERT_GE(value, -512);
        ASSERT_LE(value, 512);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_EQ(low, -512);
    EXPECT_EQ(high, 512);
}

} // namespace
