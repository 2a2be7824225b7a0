// The keyboard focus in the real window, under a private X server: a key let go while another
// window has the focus stays held for the game, as with the window system the game was written
// for, and cannot trigger until it has been pressed and released again with the focus. The SDL
// back-end runs in a child of the test, which reports what the game's key bits did.
#include "entry/backend_choice.h"
#include "platform/run_options.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "support/run_game_process.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Frames of the game as the child runs them: the pump for a while, the edges once a frame.
struct Frames {
    uint32_t triggered = 0; // every key that triggered in any frame since the last look
    void Run(int ms) {
        for (int waited = 0; waited < ms; waited += 13) {
            PumpMessages();
            UpdateInputEdges();
            triggered |= Input().KeyTrigger;
            SleepMillis(13);
        }
    }
    // Runs frames until `done` holds, at most `ms`.
    bool RunUntil(const std::function<bool()>& done, int ms) {
        for (int waited = 0; waited < ms && !done(); waited += 13)
            Run(13);
        return done();
    }
    uint32_t Take() {
        uint32_t seen = triggered;
        triggered = 0;
        return seen;
    }
};

class FocusWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
        ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is needed (package xdotool)";
        ASSERT_FALSE(FindProgram("display").empty()) << "ImageMagick's display is needed for a second window";
        std::string error;
        ASSERT_TRUE(StartXDisplay(640, 480, &display, &error)) << error;
        dir = MakeTempDir();
    }
    void TearDown() override {
        KillChild(&other);
        StopXDisplay(&display);
        std::filesystem::remove_all(dir);
    }
    bool X(const std::vector<std::string>& args) { return RunOnDisplay(display, args) == 0; }
    XDisplay display;
    Child other;
    std::string dir;
};

TEST_F(FocusWindowTest, AReleaseWithoutTheFocusLeavesTheKeyHeld) {
    ASSERT_TRUE(StartChild(FindProgram("display"), {"-title", "Other", "-size", "64x64", "xc:white"}, dir,
                           {"DISPLAY=" + display.name}, dir + "/other.out", dir + "/other.err", &other));
    std::string otherWindow = WaitForWindow(display, "Other", 30000);
    ASSERT_FALSE(otherWindow.empty()) << ReadFile(dir + "/other.err");

    bool ended = false;
    std::string said = SaidInAChild(
        [&] {
            std::string told;
            auto check = [&](bool ok, const char* what) {
                if (!ok) told += std::string(what) + "\n";
            };
            setenv("DISPLAY", display.name.c_str(), 1);
            if (chdir(dir.c_str()) != 0) _exit(1);
            ChooseBackend(false);
            Platform().windowScale = 1;
            WindowHandle window = CreateGameWindow(WindowProc);
            std::string game = WaitForWindow(display, "Morvelin", 30000);
            check(!game.empty(), "no game window");
            Frames frames;
            auto space = [] { return (Input().KeyBits & KEY_SPACE) != 0; };
            if (!game.empty()) {
                X({"xdotool", "windowfocus", "--sync", game});
                frames.Run(300);
                // With the focus all along: pressed, triggered, released.
                X({"xdotool", "keydown", "space"});
                check(frames.RunUntil(space, 5000), "space never went down");
                check(frames.Take() & KEY_SPACE, "a press with the focus did not trigger");
                X({"xdotool", "keyup", "space"});
                check(frames.RunUntil([&] { return !space(); }, 5000), "a release with the focus was lost");

                // Held as the focus goes, let go elsewhere: still held for the game.
                X({"xdotool", "keydown", "space"});
                check(frames.RunUntil(space, 5000), "space never went down again");
                frames.Take();
                X({"xdotool", "windowfocus", "--sync", otherWindow});
                frames.Run(300);
                check(space(), "the focus going released the key");
                X({"xdotool", "keyup", "space"});
                frames.Run(300);
                check(space(), "a release without the focus reached the game");
                X({"xdotool", "windowfocus", "--sync", game});
                frames.Run(300);
                check(space(), "the focus coming back released the key");

                // Pressed again with the focus: no trigger, the bit was set; released: clear at last.
                X({"xdotool", "keydown", "space"});
                frames.Run(300);
                check(!(frames.Take() & KEY_SPACE), "a key still held for the game triggered");
                X({"xdotool", "keyup", "space"});
                check(frames.RunUntil([&] { return !space(); }, 5000), "the release with the focus was lost");
                X({"xdotool", "keydown", "space"});
                check(frames.RunUntil(space, 5000), "space never went down at the end");
                check(frames.Take() & KEY_SPACE, "the next press did not trigger");
                X({"xdotool", "keyup", "space"});
                frames.Run(100);
            }
            DestroyGameWindow(window);
            return told;
        },
        &ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(said, "");
}

} // namespace
