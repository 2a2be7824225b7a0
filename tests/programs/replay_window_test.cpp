// Watching a replay in the real window under a private X server, as a player would: the title
// says the frame of how many, Tab held plays it faster, End skips the title, and the replay still
// verifies every frame and ends with status 0. The replay is a headless recording of a long title
// (40 s at the game's pace) and the first game after it.
#include "support/run_game_process.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

constexpr int TITLE_FRAMES = 3000; // SPACE comes here: the first game begins after it
constexpr int FRAMES = 3400;

class ReplayWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): no real window";
        ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is needed to type (package xdotool)";
        WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
        WriteFile(dir + "/input.txt", std::to_string(TITLE_FRAMES) + " tap space\n");
        GameRun recorded = RunGameProcess(dir, {"--headless", "--frames", std::to_string(FRAMES), "--input",
                                                "input.txt", "--record", "watch.replay"});
        ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
        std::string error;
        ASSERT_TRUE(StartXDisplay(1024, 768, &display, &error)) << error;
        std::filesystem::create_directories(dir + "/config");
        std::vector<std::string> environment =
            WindowGameEnvironment(display, "dummy", dir + "/config", dir + "/frames.log");
        ASSERT_TRUE(StartChild(MORVELIN_EXE, {"--window=1", "--replay", "watch.replay"}, dir, environment,
                               dir + "/out.txt", dir + "/err.txt", &game));
        ASSERT_GE(WaitForFrames(dir + "/frames.log", 10, 60000), 10) << ReadFile(dir + "/err.txt");
    }
    void TearDown() override {
        KillChild(&game);
        StopXDisplay(&display);
        if (!HasFailure()) std::filesystem::remove_all(dir);
    }
    long Shown() { return WaitForFrames(dir + "/frames.log", 0, 0); }
    // The frames shown over two seconds of the wall clock.
    long FramesOverTwoSeconds() {
        long before = Shown();
        SleepMillis(2000);
        return Shown() - before;
    }
    // Lets the replay play to its end: verified, status 0.
    void ExpectVerified() {
        ASSERT_TRUE(WaitChild(&game, 120000)) << "the replay did not end";
        EXPECT_EQ(game.status, 0) << ReadFile(dir + "/err.txt");
        EXPECT_EQ(ReadFile(dir + "/out.txt").rfind("frames " + std::to_string(FRAMES) + "\n", 0), 0u)
            << ReadFile(dir + "/out.txt");
    }
    std::string dir = MakeTempDir();
    XDisplay display;
    Child game;
};

TEST_F(ReplayWatchTest, TheTitleSaysTheFrameOfHowMany) {
    std::string title;
    std::regex wanted("Morvelin - replay, frame ([0-9]+) of " + std::to_string(FRAMES) + "\n");
    std::smatch found;
    for (int tries = 0; tries < 100 && !std::regex_match(title, found, wanted); ++tries) {
        SleepMillis(100);
        title.clear();
        RunOnDisplay(display, {"xdotool", "search", "--name", "replay", "getwindowname"}, &title);
    }
    ASSERT_TRUE(std::regex_match(title, found, wanted)) << title;
    long first = std::stol(found[1]);
    // A few times a second: a second later it says a later frame.
    SleepMillis(1000);
    title.clear();
    RunOnDisplay(display, {"xdotool", "search", "--name", "replay", "getwindowname"}, &title);
    ASSERT_TRUE(std::regex_match(title, found, wanted)) << title;
    EXPECT_GT(std::stol(found[1]), first);
    KillChild(&game);
}

TEST_F(ReplayWatchTest, TabHeldPlaysManyTimesFaster) {
    long paced = FramesOverTwoSeconds();
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "keydown", "Tab"}), 0);
    long fast = FramesOverTwoSeconds();
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "keyup", "Tab"}), 0);
    EXPECT_GT(fast, 4 * paced) << "at the recorded pace " << paced << " frames, with Tab " << fast;
    ExpectVerified();
}

TEST_F(ReplayWatchTest, EndSkipsTheTitleToTheGameAndStillVerifies) {
    ASSERT_LT(Shown(), TITLE_FRAMES / 2);
    ASSERT_TRUE(HoldKey(display, "End"));
    // At the recorded pace the title has half a minute to go; skipped, the game comes at once.
    EXPECT_GT(WaitForFrames(dir + "/frames.log", TITLE_FRAMES + 1, 15000), TITLE_FRAMES);
    ExpectVerified();
}

} // namespace
