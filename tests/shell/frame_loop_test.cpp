/*
 * Tests of how a frame ends and how input reaches the game's window, run on the headless backend,
 * whose clock and count of shown frames the tests can read. Posted messages and queued input
 * events wait in a queue; the tests post, then run EndFrame or PumpMessages, which dispatch them
 * and return 1 to go on or 0 when the shutdown ran. That shutdown destroys the window, releases
 * the display and saves the best record in the current directory. Clock, input words and current
 * directory belong to the whole process, so the fixture sets them anew for each test.
 */
#include "entry/backend_choice.h"
#include "game/best_file.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A window, a display and a virtual clock, in a directory of their own (the close writes the
// best-score file into the current directory).
class FrameLoopTest : public ::testing::Test {
  protected:
    std::string dir;
    // The current directory before the test; TearDown goes back to it, or later tests would run in
    // this one's directory.
    char previous[4096];
    WindowHandle window;

    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ChooseBackend(true);
        ResetWindowSystem();
        ResetInputWords();
        // Starting well above zero lets a test place a frame's start in the past: 1000 - 40 is
        // 960, with no wrap.
        HeadlessSetTicks(1000);
        SetShutdownSave(WriteBestFile); // as the game sets it at start-up
        window = CreateGameWindow(WindowProc);
        ASSERT_EQ(InitDisplay(window, 320, 240), 1);
    }
    void TearDown() override {
        // A test that closed the window has already run the shutdown, so it is run here only for a
        // window that still stands.
        if (GameWindowExists(window)) ShutdownGame(window);
        ASSERT_EQ(chdir(previous), 0);
    }
    // Runs frames until quit, at most `limit`; returns how many ended with 1.
    static int RunFrames(int limit) {
        // The frame that quits is not counted: 0 means the quit came in the first frame, and a
        // result equal to `limit` means that none came.
        for (int n = 0; n < limit; ++n)
            if (EndFrame(GetTickCount()) == 0) return n;
        return limit;
    }
};

TEST_F(FrameLoopTest, EveryFrameLastsThirteenMilliseconds) {
    for (uint32_t start : {1000u, 0xFFFFFFFAu}) { // the second frame sees the counter wrap
        SCOPED_TRACE(start);
        // From 0xFFFFFFFA a frame of 13 ms ends at tick 7, and the unsigned difference 7 -
        // 0xFFFFFFFA is 13 again. Code that compared the ticks themselves instead of their
        // difference would go wrong here.
        HeadlessSetTicks(start);
        ASSERT_EQ(EndFrame(start), 1);
        EXPECT_EQ(GetTickCount() - start, FRAME_MS);
    }
}

TEST_F(FrameLoopTest, ALongFrameStillFlipsAndPumpsOnce) {
    // The frame began 40 ms ago, so its time is already over. The wait must still take one turn,
    // which moves the clock by 1, or a slow game would never read its input.
    uint32_t start = GetTickCount() - 40;
    int framesBefore = HeadlessFramesShown();
    uint32_t before = GetTickCount();
    ASSERT_EQ(EndFrame(start), 1);
    EXPECT_EQ(GetTickCount() - before, 1u) << "one pump";
    EXPECT_EQ(HeadlessFramesShown(), framesBefore + 1);
}

// The headless clock steps in the frame wait alone: a pump more or less shifts no frame.
TEST_F(FrameLoopTest, PumpingAloneLeavesTheHeadlessClock) {
    uint32_t before = GetTickCount();
    ASSERT_EQ(PumpMessages(), 1);
    ASSERT_EQ(PumpMessages(), 1);
    EXPECT_EQ(GetTickCount(), before);
    FrameWaitTurn();
    EXPECT_EQ(GetTickCount(), before + 1);
}

TEST_F(FrameLoopTest, TheFrameEndsWithABlankBackBuffer) {
    // The mark must reach the primary surface before the back buffer is blanked; clearing first
    // would lose the picture and fail the first check.
    Display().BackBuffer->pixels[100] = 9;
    EndFrame(GetTickCount());
    EXPECT_EQ(Display().PrimarySurface->pixels[100], 9);
    EXPECT_EQ(Display().BackBuffer->pixels[100], 0);
}

TEST_F(FrameLoopTest, KeysChangeOnlyInsideThePump) {
    PostWindowMessage(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Input().KeyBits, 0u) << "queued, not yet dispatched";
    ASSERT_EQ(PumpMessages(), 1);
    EXPECT_EQ(Input().KeyBits, KEY_SPACE);
}

TEST_F(FrameLoopTest, EscapeClosesInOrderAndWritesTheBestFile) {
    // Set only in memory; finding 1234 in the file afterwards shows that the shutdown saved the
    // record.
    BestRecord().bestTotal = 1234;
    PostWindowMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    // The press ahead of it destroys the window, so this release is still queued for a window that
    // is gone.
    PostWindowMessage(window, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(RunFrames(5), 0) << "the first frame's wait sees the quit";
    EXPECT_FALSE(GameWindowExists(window));
    EXPECT_EQ(Display().BackBuffer, nullptr) << "the display is released";
    std::string bytes = ReadFile("MorBest.dat");
    ASSERT_EQ(bytes.size(), size_t(BEST_RECORD_BYTES));
    BestScore record;
    DecodeBestRecord(reinterpret_cast<const uint8_t*>(bytes.data()), &record);
    EXPECT_TRUE(BestRecordMarked(record));
    EXPECT_EQ(record.bestTotal, 1234);
}

TEST_F(FrameLoopTest, TheSystemCloseCommandTakesTheSameRoad) {
    // Compared as a difference, so that shutdowns run by earlier tests do not matter.
    int before = ShutdownCount();
    PostWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(RunFrames(5), 0);
    EXPECT_EQ(ShutdownCount(), before + 1);
    EXPECT_TRUE(FileExists("MorBest.dat"));
}

TEST_F(FrameLoopTest, TwoCloseRequestsShutDownOnce) {
    int before = ShutdownCount();
    PostWindowMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostWindowMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The first press destroys the window, and the two requests behind it must not run the
    // shutdown again. The quit is reported by this pump alone: the next one returns 1, so a loop
    // has to stop at the first 0.
    EXPECT_EQ(PumpMessages(), 0) << "the pump that ran the shutdown reports quit";
    EXPECT_EQ(ShutdownCount(), before + 1);
    EXPECT_EQ(PumpMessages(), 1) << "nothing is left for the destroyed window";
    EXPECT_EQ(ShutdownCount(), before + 1);
}

TEST_F(FrameLoopTest, ReleasingEscapeDoesNothing) {
    PostWindowMessage(window, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_EQ(RunFrames(3), 3);
    EXPECT_TRUE(GameWindowExists(window));
}

// The one place where the platform's events become the original's messages.
TEST_F(FrameLoopTest, InputEventsBecomeTheOriginalsMessages) {
    struct Case {
        InputEvent event;
        uint32_t message;
        // For a key, its virtual key code; 0 for the mouse buttons, whose message already tells
        // which button it is.
        uintptr_t wParam;
    } cases[] = {
        {{InputKind::KeyDown, GameKey::Pad1}, WM_KEYDOWN, VK_NUMPAD1},
        {{InputKind::KeyUp, GameKey::Pad2}, WM_KEYUP, VK_NUMPAD2},
        {{InputKind::KeyDown, GameKey::Pad3}, WM_KEYDOWN, VK_NUMPAD3},
        {{InputKind::KeyDown, GameKey::Space}, WM_KEYDOWN, VK_SPACE},
        {{InputKind::KeyUp, GameKey::Escape}, WM_KEYUP, VK_ESCAPE},
        {{InputKind::KeyDown, GameKey::Up}, WM_KEYDOWN, VK_UP},
        {{InputKind::KeyDown, GameKey::A}, WM_KEYDOWN, VK_A},
        {{InputKind::KeyUp, GameKey::Z}, WM_KEYUP, VK_Z},
        {{InputKind::KeyDown, GameKey::LeftButton}, WM_LBUTTONDOWN, 0},
        {{InputKind::KeyUp, GameKey::LeftButton}, WM_LBUTTONUP, 0},
        {{InputKind::KeyDown, GameKey::RightButton}, WM_RBUTTONDOWN, 0},
        {{InputKind::KeyUp, GameKey::RightButton}, WM_RBUTTONUP, 0},
        {{InputKind::Close, GameKey::None}, WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QueueInputEvent(c.event);
        Message message{};
        // One message waits before the take and none after it, so each event makes exactly one
        // message.
        ASSERT_TRUE(PeekWaitingMessage());
        ASSERT_EQ(TakeMessage(&message), 1);
        EXPECT_EQ(message.window, window);
        EXPECT_EQ(message.message, c.message);
        EXPECT_EQ(message.wParam, c.wParam);
        EXPECT_FALSE(PeekWaitingMessage());
    }
    QueueInputEvent(InputEvent{InputKind::KeyDown, GameKey::None});
    EXPECT_FALSE(PeekWaitingMessage()) << "a key the game does not know posts nothing";
}

} // namespace
