// F12 in the directories a player may have: the next free number, on past 999, never over a file
// or a link already there, the picture beside it at the window's factor, and a word on standard
// error when no picture can be saved.
#include "platform/screen.h"
#include "platform/sdl/screenshot.h"
#include "support/png_read.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

std::string Name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "morvelin-%03d.png", n);
    return name;
}

class ScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous), 0);
        chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
    }
    // Saves a picture; returns its number and what was said.
    std::pair<int, std::string> Save() {
        ::testing::internal::CaptureStderr();
        int n = SaveNumberedScreenshot(picture);
        return {n, ::testing::internal::GetCapturedStderr()};
    }
    char previous[4096];
    std::string dir;
    uint8_t picture[SCREEN_WIDTH * SCREEN_HEIGHT * 3] = {};
};

TEST_F(ScreenshotTest, TakesTheNextFreeNumberNeverAnExistingName) {
    WriteFile("other", "precious");
    struct Case {
        const char* name;
        std::vector<int> taken; // files already there
        int link;               // a link planted at this number to "other", 0 for none
        int expected;
    } cases[] = {
        {"an empty directory", {}, 0, 1},
        {"a gap", {1, 2, 4}, 0, 3},
        {"past 999", {}, 0, 1000},
        {"a link in the way", {1}, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "other") fs::remove(entry.path());
        std::vector<int> taken = c.taken;
        if (c.expected == 1000)
            for (int n = 1; n <= 999; ++n)
                taken.push_back(n);
        for (int n : taken)
            WriteFile(Name(n), "taken before");
        if (c.link) {
            ASSERT_EQ(symlink("other", Name(c.link).c_str()), 0);
        }
        auto [n, said] = Save();
        EXPECT_EQ(n, c.expected);
        EXPECT_EQ(said, "");
        EXPECT_GT(fs::file_size(Name(c.expected)), 100u);
        for (int t : taken)
            EXPECT_EQ(ReadFile(Name(t)), "taken before") << t;
        EXPECT_EQ(ReadFile("other"), "precious");
    }
    EXPECT_EQ(Name(1000), "morvelin-1000.png");
}

// Beside the picture, the same at the window's factor, each pixel a whole block; a number
// whose larger picture is there already is passed over, and a factor of 1 makes no second file.
TEST_F(ScreenshotTest, SavesThePictureAtTheWindowsFactorBesideIt) {
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT * 3; ++i)
        picture[i] = uint8_t(i * 7 + i / 960);
    struct Case {
        int scale;
        std::vector<std::string> taken;
        int expected;
        const char* large; // "" for none
    } cases[] = {
        {4, {}, 1, "morvelin-001-4x.png"},
        {2, {"morvelin-001-2x.png"}, 2, "morvelin-002-2x.png"},
        {3, {"morvelin-001.png"}, 2, "morvelin-002-3x.png"},
        {1, {}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            fs::remove(entry.path());
        for (const std::string& name : c.taken)
            WriteFile(name, "taken before");
        ::testing::internal::CaptureStderr();
        int n = SaveNumberedScreenshot(picture, c.scale);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(n, c.expected);
        for (const std::string& name : c.taken)
            EXPECT_EQ(ReadFile(name), "taken before") << name;
        RgbImage small, large;
        ASSERT_TRUE(ReadPng(Name(n), &small));
        EXPECT_EQ(small.rgb, std::vector<uint8_t>(picture, picture + sizeof picture));
        size_t files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        EXPECT_EQ(files, c.taken.size() + (*c.large ? 2 : 1));
        if (!*c.large) continue;
        ASSERT_TRUE(ReadPng(c.large, &large));
        ASSERT_EQ(large.width, SCREEN_WIDTH * c.scale);
        ASSERT_EQ(large.height, SCREEN_HEIGHT * c.scale);
        int differences = 0;
        for (int y = 0; y < large.height; ++y)
            for (int x = 0; x < large.width; ++x)
                differences += large.At(x, y) != small.At(x / c.scale, y / c.scale);
        EXPECT_EQ(differences, 0);
    }
}

TEST_F(ScreenshotTest, SaysWhyWhenNoPictureCanBeSaved) {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    int log = open((fs::temp_directory_path() / ("morvelin-shot-" + std::to_string(getpid()))).c_str(),
                   O_RDWR | O_CREAT | O_TRUNC, 0666);
    ASSERT_GE(log, 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Root writes anywhere: the player here is nobody.
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(77);
        dup2(log, 2);
        _exit(SaveNumberedScreenshot(picture) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string said(4096, '\0');
    said.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(log, said.data(), said.size(), 0))));
    close(log);
    fs::remove(fs::temp_directory_path() / ("morvelin-shot-" + std::to_string(getpid())));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no player without the right to write here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a picture was saved in a read-only directory";
    EXPECT_EQ(said, "morvelin: cannot save the screenshot morvelin-001.png: Permission denied\n");
    EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
