/*
 * Checks the wipe that opens and closes the picture by moving the edges of the shared view
 * rectangle. StepWipe moves them by one step and returns 0 while the wipe runs; the call that ends
 * it returns the mode it had and sets the mode to WIPE_NONE. The rectangle outlives a test, so
 * each test sets it, and a mode, before the first step.
 */
#include "game/catalogue.h"
#include "game/wipe.h"

#include <gtest/gtest.h>

namespace {

constexpr Rect CENTRE{160, 120, 160, 120};
constexpr Rect WHOLE{0, 0, 320, 240};

// The view k steps from the centre: 8 across and 6 down on each side, so k = 20 gives exactly 0,
// 0, 320, 240.
Rect Opened(int k) {
    return Rect{160 - 8 * k, 120 - 6 * k, 160 + 8 * k, 120 + 6 * k};
}

// Calls StepWipe `calls` times and returns the results in order.
std::vector<int> Steps(int8_t& mode, int calls) {
    std::vector<int> results;
    for (int i = 0; i < calls; ++i)
        results.push_back(StepWipe(mode));
    return results;
}

TEST(WipeTest, OpensFromTheCentreInTwentyOneSteps) {
    View().ViewRect = CENTRE;
    int8_t mode = WIPE_OPEN;
    for (int k = 1; k <= 20; ++k) {
        ASSERT_EQ(StepWipe(mode), 0) << k;
        ASSERT_EQ(View().ViewRect, Opened(k)) << k;
        ASSERT_EQ(mode, WIPE_OPEN) << k;
    }
    EXPECT_EQ(View().ViewRect, WHOLE);
    // The edges met the screen's border in step 20, but a wipe ends only when a step would carry
    // the bottom past its limit.
    EXPECT_EQ(StepWipe(mode), WIPE_OPEN);
    EXPECT_EQ(View().ViewRect, WHOLE);
    EXPECT_EQ(mode, WIPE_NONE);
    EXPECT_EQ(StepWipe(mode), 0); // an ended wipe leaves the view alone
    EXPECT_EQ(View().ViewRect, WHOLE);
}

TEST(WipeTest, ClosesIntoTheCentreInTwentyOneSteps) {
    View().ViewRect = WHOLE;
    int8_t mode = WIPE_CLOSE;
    for (int k = 19; k >= 0; --k) {
        ASSERT_EQ(StepWipe(mode), 0) << k;
        ASSERT_EQ(View().ViewRect, Opened(k)) << k;
    }
    EXPECT_EQ(StepWipe(mode), WIPE_CLOSE);
    EXPECT_EQ(View().ViewRect, CENTRE);
    EXPECT_EQ(mode, WIPE_NONE);
    EXPECT_EQ(StepWipe(mode), 0);
    EXPECT_EQ(View().ViewRect, CENTRE);
}

TEST(WipeTest, CloseAfterAPartOpeningEndsOneCallLater) {
    // k opening steps are undone by k close calls; the (k + 1)-th reports the end.
    for (int k : {0, 1, 5, 13, 20}) {
        SCOPED_TRACE(k);
        View().ViewRect = CENTRE;
        int8_t mode = WIPE_OPEN;
        Steps(mode, k);
        ASSERT_EQ(View().ViewRect, Opened(k));
        mode = WIPE_CLOSE;
        std::vector<int> results = Steps(mode, k + 1);
        std::vector<int> expected(k + 1, 0);
        expected.back() = WIPE_CLOSE;
        EXPECT_EQ(results, expected);
        EXPECT_EQ(View().ViewRect, CENTRE);
        EXPECT_EQ(mode, WIPE_NONE);
    }
}

TEST(WipeTest, OtherModesChangeNothing) {
    for (int8_t mode : {WIPE_NONE, int8_t(3), int8_t(-1), int8_t(127)}) {
        View().ViewRect = Opened(7);
        int8_t before = mode;
        EXPECT_EQ(StepWipe(mode), 0);
        EXPECT_EQ(mode, before);
        EXPECT_EQ(View().ViewRect, Opened(7));
    }
}

TEST(WipeTest, OnlyTheBottomEdgeEndsAWipe) {
    // A view that is not centred: the other edges clamp early, the bottom still decides.
    View().ViewRect = Rect{4, 100, 316, 230};
    int8_t mode = WIPE_OPEN;
    EXPECT_EQ(StepWipe(mode), 0);
    EXPECT_EQ(View().ViewRect, (Rect{0, 94, 320, 236}));
    // The bottom would go from 236 to 242, so it is held at 240 and the wipe ends in this same
    // call, with the top still at 88.
    EXPECT_EQ(StepWipe(mode), WIPE_OPEN);
    EXPECT_EQ(View().ViewRect, (Rect{0, 88, 320, 240}));

    View().ViewRect = Rect{150, 119, 170, 200};
    mode = WIPE_CLOSE;
    // The top would pass the centre at 125 and is held at 120, yet the bottom, only at 194, keeps
    // the wipe running.
    EXPECT_EQ(StepWipe(mode), 0);
    EXPECT_EQ(View().ViewRect, (Rect{158, 120, 162, 194}));
}

} // namespace
