// The back-end table: a wrapper installed around the chosen back-end (a journal of the clock
// and the pump, say) sees every call the frame loop makes, and the layers above never notice.
#include "entry/backend_choice.h"
#include "graphics/display.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

namespace {

struct JournalCounts {
    int ticks;
    int pumps;
};

JournalCounts Seen;

// Goes to the headless table by name. Asking through GetTickCount would come back here while the
// journal is installed, and never end.
uint32_t JournalTicks() {
    ++Seen.ticks;
    return HeadlessBackendTable().ticks();
}

void JournalPump() {
    ++Seen.pumps;
    HeadlessBackendTable().pump();
}

TEST(Backend, AWrapperSeesTheClockAndThePumpOfEveryFrameWaitTurn) {
    ChooseBackend(true);
    ResetWindowSystem();
    HeadlessSetTicks(0);
    // A copy, so the two entries replaced below leave the headless table itself as it was, and the
    // calls not wrapped go straight to the headless functions.
    PlatformBackend journal = HeadlessBackendTable();
    journal.ticks = JournalTicks;
    journal.pump = JournalPump;
    InstallBackend(&journal);
    WindowHandle window = CreateGameWindow(WindowProc);
    ASSERT_EQ(InitDisplay(window, 320, 240), 1);
    // Zeroed only now, so that calls made while the window and display were set up are not
    // counted.
    Seen = JournalCounts{};
    ASSERT_EQ(EndFrame(0), 1);
    EXPECT_EQ(Seen.pumps, int(FRAME_MS)) << "one pump for each millisecond of the frame";
    EXPECT_EQ(Seen.ticks, int(FRAME_MS));
    EXPECT_EQ(HeadlessTicks(), FRAME_MS);

    InstallBackend(nullptr);
    // GetTickCount is itself a clock call, so with the counts zeroed before it, a wrapper still in
    // place would show in the sum.
    Seen = JournalCounts{};
    ASSERT_EQ(EndFrame(GetTickCount()), 1);
    EXPECT_EQ(Seen.pumps + Seen.ticks, 0) << "the chosen back-end is in force again";
    ReleaseDisplay();
    DestroyGameWindow(window);
}

TEST(Backend, ChoosingAgainDropsTheWrapper) {
    PlatformBackend journal = HeadlessBackendTable();
    journal.ticks = JournalTicks;
    InstallBackend(&journal);
    ChooseBackend(true);
    Seen = JournalCounts{};
    GetTickCount();
    EXPECT_EQ(Seen.ticks, 0);
    EXPECT_STREQ(Backend().name, "headless");
}

} // namespace
