// What standard error says when the game cannot start its window or its sound: one line each,
// the cause first, and never the drivers' own probing (alsa-lib's "ALSA lib" lines, SDL's
// Wayland). No display: the original's box text, status 1. No sound card behind ALSA: the game
// starts silent, and ESC ends it with status 0.
#include "support/child_process.h"
#include "support/run_game_process.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("morvelin: ", 0) == 0 || line.find("ALSA lib") != std::string::npos ||
            line.find("error:") != std::string::npos)
            lines.push_back(line);
    return lines;
}

struct NoiseCase {
    const char* name;
    bool display;         // under a private X server, or with DISPLAY empty
    const char* audio;    // SDL_AUDIODRIVER
    const char* expected; // the one line's start after "morvelin: "
    int status;
};

const NoiseCase Cases[] = {
    {"NoDisplay", false, "dummy", "no display to show a window on: DirectDrawCreate Error", 1},
    {"NoSoundCard", true, "alsa", "ALSA: ", 0},
};

class StartupNoiseTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(StartupNoiseTest, StandardErrorHasOneLine) {
    const NoiseCase& c = GetParam();
    XDisplay display;
    if (c.display) {
        if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
        struct stat card {};
        if (stat("/dev/snd/pcmC0D0p", &card) == 0) GTEST_SKIP() << "this machine has a sound card";
        std::string error;
        ASSERT_TRUE(StartXDisplay(1024, 768, &display, &error)) << error;
    }
    std::string dir = MakeTempDir();
    std::filesystem::create_directories(dir + "/config");
    std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + dir + "/config",
                                            "DISPLAY=" + display.name,
                                            "WAYLAND_DISPLAY=",
                                            "SDL_AUDIODRIVER=" + std::string(c.audio),
                                            "SDL_RENDER_DRIVER=software",
                                            "LSAN_OPTIONS=suppressions=" + std::string(MORVELIN_SOURCE_DIR) +
                                                "/tests/lsan.supp:print_suppressions=0",
                                            "MORVELIN_FRAME_LOG=" + dir + "/frames.log"};
    Child game;
    ASSERT_TRUE(StartChild(MORVELIN_EXE, {"--window=1"}, dir, environment, dir + "/out.txt", dir + "/err.txt",
                           &game));
    if (c.display) {
        EXPECT_GE(WaitForFrames(dir + "/frames.log", 20, 60000), 20) << ReadFile(dir + "/err.txt");
        EXPECT_TRUE(HoldKey(display, "Escape"));
    }
    bool ended = WaitChild(&game, 60000);
    KillChild(&game);
    StopXDisplay(&display);
    ASSERT_TRUE(ended);
    EXPECT_EQ(game.status, c.status);
    std::vector<std::string> lines = Lines(ReadFile(dir + "/err.txt"));
    ASSERT_EQ(lines.size(), 1u) << ReadFile(dir + "/err.txt");
    EXPECT_EQ(lines[0].rfind("morvelin: " + std::string(c.expected), 0), 0u) << lines[0];
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupNoiseTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
