// The headless game run as a separate process, as the recordings and later tests use it.
#include "support/game_child.h"
#include "support/run_game_process.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// The frame that receives escape still counts, so a key in frame 5 ends the run with five frames,
// not four.
TEST(HeadlessRun, EscapeInFrameFiveEndsInOrder) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/in.txt", "5 down escape\n");
    GameRun run = RunGameProcess(dir, {"--headless", "--input", "in.txt"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "frames 5\n");
    // The explicit length keeps the zero bytes; built from the literal alone, the string would end
    // after "Mor".
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), std::string("Mor\0\0\0\0\0", 8));
}

TEST(HeadlessRun, FramesEndsTheRunWithTheCloseCommand) {
    std::string dir = MakeTempDir();
    // Seeded with bytes that are not all zero after the tag, so a run that reset the file on its
    // way out would be noticed.
    WriteFile(dir + "/MorBest.dat", std::string("Mor\0\x10\x02\0\0", 8));
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", "30"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "frames 30\n");
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), std::string("Mor\0\x10\x02\0\0", 8))
        << "the best total survives";
}

TEST(HeadlessRun, CapturesTheChosenFrames) {
    std::string dir = MakeTempDir();
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", "4", "--capture", "1,3-4", "--out", "."});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(FileExists(dir + "/frame-000001.png"));
    // Frame 2 lies between the chosen ones: its absence shows that the list is followed item by
    // item, not from its first frame to its last.
    EXPECT_FALSE(FileExists(dir + "/frame-000002.png"));
    EXPECT_TRUE(FileExists(dir + "/frame-000003.png"));
    EXPECT_TRUE(FileExists(dir + "/frame-000004.png"));
    // A PNG file starts with a byte that is not text, and the letters come right after it.
    EXPECT_EQ(ReadFile(dir + "/frame-000001.png").substr(1, 3), "PNG");
}

TEST(HeadlessRun, UnusableArgumentsStopBeforeTheStart) {
    std::string dir = MakeTempDir();
    WriteFile(dir + "/bad.txt", "1 tap space\n2 hop kp1\n");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--headless", "--input", "bad.txt"}, "line 2"},
        {{"--headless", "--capture", "1"}, "--out"},
        {{"--headless", "--input", "missing.txt"}, "missing.txt"},
    };
    for (const Case& c : cases) {
        GameRun run = RunGameProcess(dir, c.args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("frames"), std::string::npos);
    }
    // The completed runs above leave this file behind even without a best total, so its absence
    // after all three refusals shows that none got that far.
    EXPECT_FALSE(FileExists(dir + "/MorBest.dat")) << "nothing started";
}

// No screen at all (no X display, no Wayland): the box is said on standard error and the game
// ends with a failure instead of running unseen.
TEST(RealRun, WithoutADisplayTheGameSaysSoAndEnds) {
    std::string dir = MakeTempDir();
    GameChildSetup setup;
    // SDL_VIDEODRIVER goes too, since it could select a driver that needs no display and the game
    // would then run unseen.
    setup.prepare = [] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        return true;
    };
    // The dummy audio driver keeps a machine without sound from failing for another reason than
    // the missing screen.
    setup.environment = {{"SDL_AUDIODRIVER", "dummy"},
                         {"LSAN_OPTIONS", "suppressions=" MORVELIN_SOURCE_DIR "/tests/lsan.supp"}};
    GameChild run = RunGameChild(dir, {}, setup);
    // Status 1 is a failed start, distinct from the 2 that refused arguments give.
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("DirectDrawCreate Error"), std::string::npos) << run.err;
    EXPECT_FALSE(FileExists(dir + "/MorBest.dat")) << "the game never started";
}

} // namespace
