// The frame wait's sleep: in a window it comes back once the clock shows the tick it was given,
// and at once for a tick that has come or passed (32-bit wrap-around included); headless it
// neither waits nor moves the virtual clock, whose steps belong to the turns of the wait.
#include "entry/backend_choice.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"

#include <gtest/gtest.h>

namespace {

struct SleepCase {
    const char* name;
    uint32_t ahead; // the tick asked for, from now
    bool waits;
};

const SleepCase SleepCases[] = {
    {"three ticks ahead", 3, true},
    {"the tick of now", 0, false},
    {"one tick behind", UINT32_MAX, false},
    {"half the counter away", 0x80000000u, false},
    {"further ahead than a frame wait goes", 5000, false},
};

TEST(FrameWait, TheWindowSleepsUntilTheTickAndNotForOneThatHasCome) {
    ChooseBackend(false);
    for (const SleepCase& c : SleepCases) {
        SCOPED_TRACE(c.name);
        uint32_t start = GetTickCount();
        SleepUntilTick(start + c.ahead);
        uint32_t slept = GetTickCount() - start;
        if (c.waits) {
            EXPECT_GE(slept, c.ahead) << "woke before the tick";
        }
        // A wrong reading of the counter sleeps for weeks; half a second is only generous.
        EXPECT_LT(slept, 500u);
    }
    ChooseBackend(true);
}

TEST(FrameWait, HeadlessTheSleepLeavesTheVirtualClockAlone) {
    ChooseBackend(true);
    HeadlessSetTicks(100);
    SleepUntilTick(113);
    EXPECT_EQ(GetTickCount(), 100u);
}

} // namespace
