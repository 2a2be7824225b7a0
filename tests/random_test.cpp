/*
 * Checks NextRandom and RandomRange against Advance, a second copy of the seed step. Both work on
 * the global RandomSeed, which RandomRange moves once for each second the clock shows and once
 * more for its draw, so a result hangs on seed and clock together. The fixture therefore sets both
 * before each test.
 */
#include "game/random.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The generator written out again, to follow the seed step by step.
uint32_t Advance(uint32_t seed, int steps) {
    for (int i = 0; i < steps; ++i)
        seed = seed * 214013u + 2531011u;
    return seed;
}

class RandomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Platform().headless = true;
        RandomSeed = 1;
        SetSeconds(0);
    }
    // The headless wall clock shows (ms / 1000) % 60 seconds.
    static void SetSeconds(int seconds) { HeadlessSetTicks(static_cast<uint32_t>(seconds) * 1000u + 123u); }
};

TEST_F(RandomTest, FirstResultsFromTheStartValue) {
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t value : expected)
        EXPECT_EQ(NextRandom(), value);
    EXPECT_EQ(RandomSeed, Advance(1, 5));
}

TEST_F(RandomTest, ResultIsBits16To30OfTheSeed) {
    RandomSeed = 0xFFFFFFFFu; // the step wraps around 2^32
    // The seed is -1 modulo 2^32, so next is 2531011 - 214013 = 2316998 and the result 35.
    uint32_t next = 0xFFFFFFFFu * 214013u + 2531011u;
    EXPECT_EQ(NextRandom(), static_cast<int32_t>((next >> 16) & 0x7FFF));
    EXPECT_EQ(RandomSeed, next);
}

TEST_F(RandomTest, FirstCountdownOfARunAtSecondZero) {
    // Second 0 adds no steps: the first draw is 41, and 30 + 41 % 371 = 71.
    EXPECT_EQ(RandomRange(30, 400), 71);
    EXPECT_EQ(RandomSeed, Advance(1, 1));
}

TEST_F(RandomTest, StepsOncePerSecondShownBeforeTheDraw) {
    for (int seconds : {0, 1, 17, 59}) {
        SCOPED_TRACE(seconds);
        RandomSeed = 1;
        SetSeconds(seconds);
        uint32_t drawn = Advance(1, seconds + 1);
        int32_t r = static_cast<int32_t>((drawn & 0x7FFF0000u) >> 16);
        EXPECT_EQ(RandomRange(30, 400), 30 + r % 371);
        EXPECT_EQ(RandomSeed, drawn);
    }
}

TEST_F(RandomTest, SecondsAreTakenFromTheClockAtEachCall) {
    SetSeconds(3);
    RandomRange(0, 9);
    RandomRange(0, 9);
    // Two calls at second 3 take 3 + 1 steps each.
    EXPECT_EQ(RandomSeed, Advance(1, 8));
    HeadlessSetTicks(70500); // 70 s on the clock shows 10
    RandomRange(0, 9);
    EXPECT_EQ(RandomSeed, Advance(1, 8 + 11));
}

TEST_F(RandomTest, SingleValueRangeStillMovesTheSeed) {
    SetSeconds(5);
    EXPECT_EQ(RandomRange(7, 7), 7);
    EXPECT_EQ(RandomSeed, Advance(1, 6));
}

TEST_F(RandomTest, InvertedRangesGiveTheLowerBoundWithoutDividing) {
    // The count of values, 9 - 10 + 1, is 0 here and cannot be a divisor.
    EXPECT_EQ(RandomRange(10, 9), 10);
    EXPECT_EQ(RandomRange(INT_MAX, INT_MIN), INT_MAX);
    EXPECT_EQ(RandomRange(0, -1000), 0);
}

TEST_F(RandomTest, WidestRangeDoesNotOverflow) {
    // The range holds 2^32 values, one more than 32 bits can count.
    EXPECT_EQ(RandomRange(INT_MIN, INT_MAX), INT_MIN + 41);
}

TEST_F(RandomTest, ParticleSpeedsReachBothEnds) {
    int32_t low = INT_MAX, high = INT_MIN;
    // With 1025 values in the range, each comes up about 97 times on average.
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
