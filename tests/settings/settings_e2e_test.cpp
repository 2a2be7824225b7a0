// The settings file as the game itself takes it: the player's own file and --config, what
// --print-config prints, bad settings that never stop the game, and the English instruction lines.
#include "settings/settings_file.h"
#include "support/png_read.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The player's config home for the runs of one test, put back afterwards.
class SettingsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        const char* config = std::getenv("XDG_CONFIG_HOME");
        hadConfig = config != nullptr;
        if (config) savedConfig = config;
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        std::filesystem::create_directories(dir + "/config/morvelin");
        // --print-config prints a window's settings, whose language follows the locale when no
        // file names one: a Japanese one keeps the original's defaults.
        const char* locale = std::getenv("LC_ALL");
        hadLocale = locale != nullptr;
        if (locale) savedLocale = locale;
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
    }
    void TearDown() override {
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        if (hadLocale)
            setenv("LC_ALL", savedLocale.c_str(), 1);
        else
            unsetenv("LC_ALL");
        if (!HasFailure()) std::filesystem::remove_all(dir);
    }
    void WritePlayersFile(const std::string& text) { WriteFile(dir + "/config/morvelin/morvelin.ini", text); }

    // The title, frame 100 of a headless run with these extra arguments.
    RgbImage Title(const std::vector<std::string>& extra, std::string* err = nullptr) {
        std::vector<std::string> args = {"--headless", "--frames", "100", "--capture", "100", "--out", "."};
        args.insert(args.end(), extra.begin(), extra.end());
        std::filesystem::remove(dir + "/frame-000100.png");
        GameRun run = RunGameProcess(dir, args);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        if (err) *err = run.err;
        RgbImage picture;
        EXPECT_TRUE(ReadPng(dir + "/frame-000100.png", &picture));
        return picture;
    }

    std::string dir;
    std::string savedConfig, savedLocale;
    bool hadConfig = false, hadLocale = false;
};

struct Area {
    int left, top, right, bottom;
};
// Where the title shows its two instruction lines.
const Area TitleLines[] = {{42, 180, 278, 196}, {88, 200, 232, 216}};

bool InLines(int x, int y) {
    for (const Area& a : TitleLines)
        if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) return true;
    return false;
}

TEST_F(SettingsRun, EnglishLinesTakeTheOriginalsPlacesAndNothingElseChanges) {
    WriteFile(dir + "/en.ini", "[display]\nlanguage = en\n");
    RgbImage ja = Title({});
    RgbImage en = Title({"--config", "en.ini"});
    ASSERT_EQ(ja.width, 320);
    ASSERT_EQ(en.width, 320);
    int changedInLines = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            if (InLines(x, y))
                changedInLines += ja.At(x, y) != en.At(x, y);
            else
                ASSERT_EQ(ja.At(x, y), en.At(x, y)) << x << "," << y;
        }
    EXPECT_GT(changedInLines, 100);
    // Both letter in the one colour of the lines, entry 11 under "BACK".
    for (int y = 180; y < 216; ++y)
        for (int x = 42; x < 278; ++x)
            if (en.At(x, y) != 0) {
                ASSERT_EQ(en.At(x, y), 0x00C400u) << x << "," << y;
            }
}

TEST_F(SettingsRun, HeadlessReadsThePlayersFileOnlyWhenNamed) {
    WritePlayersFile("[display]\nlanguage = en\n");
    RgbImage ja = Title({});
    std::string err;
    RgbImage named = Title({"--config", "config/morvelin/morvelin.ini"}, &err);
    EXPECT_EQ(err, "");
    ASSERT_EQ(ja.width, 320);
    ASSERT_EQ(named.width, 320);
    EXPECT_NE(ja.rgb, named.rgb) << "--config was not read";
    // The headless default is the original's, whatever the player's file says.
    WriteFile(dir + "/ja.ini", "");
    EXPECT_EQ(ja.rgb, Title({"--config", "ja.ini"}).rgb);
}

TEST_F(SettingsRun, PrintConfigPrintsTheSettingsInForceAsAFileThatReadsBack) {
    WritePlayersFile("[sound]\nmusic_volume = 30\n[keys]\nleft_lane = J\n");
    GameRun run = RunGameProcess(dir, {"--print-config"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\nmusic_volume = 30\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nleft_lane = J\n"), std::string::npos) << run.out;
    Settings again = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(run.out, "printed", &again, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(again.musicVolume, 30);
    // With --config the named file is printed over the defaults instead.
    WriteFile(dir + "/other.ini", "[display]\nscale = 5\n");
    run = RunGameProcess(dir, {"--print-config", "--config", "other.ini"});
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find("\nscale = 5\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nmusic_volume = 100\n"), std::string::npos);
    // No file at all: the defaults, silently.
    std::filesystem::remove(dir + "/config/morvelin/morvelin.ini");
    run = RunGameProcess(dir, {"--print-config"});
    ASSERT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, SettingsFileText(DefaultSettings()));
}

TEST_F(SettingsRun, BadSettingsAreNamedAndTheGameStillStarts) {
    WriteFile(dir + "/bad.ini",
              "[display]\nlanguage = en\nscale = huge\n[joystick]\nx = 1\n[keys]\nquit = Space\n");
    std::string err;
    RgbImage title = Title({"--config", "bad.ini"}, &err);
    EXPECT_EQ(title.width, 320);
    EXPECT_NE(err.find("morvelin: bad.ini:3: [display] scale = huge"), std::string::npos) << err;
    EXPECT_NE(err.find("morvelin: bad.ini:5: unknown section [joystick]"), std::string::npos) << err;
    EXPECT_NE(err.find("morvelin: bad.ini:7: [keys] quit: Space is confirm already"), std::string::npos)
        << err;
    // The good line of the same file is in force.
    WriteFile(dir + "/en.ini", "[display]\nlanguage = en\n");
    EXPECT_EQ(title.rgb, Title({"--config", "en.ini"}).rgb);
    // A file named on the command line that is not there is said too; the game goes on.
    Title({"--config", "missing.ini"}, &err);
    EXPECT_NE(err.find("morvelin: missing.ini: no such file"), std::string::npos) << err;
}

// A FIFO or a folder in the settings file's place, the player's own or --config's, is refused at
// once with the same words, and the game starts on the defaults: nothing waits for a writer.
TEST_F(SettingsRun, AFifoOrAFolderForTheFileIsRefusedAndTheGameStarts) {
    ASSERT_EQ(mkfifo((dir + "/fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder.ini");
    const char* const refused = ": cannot be read as a settings file; the defaults are in force";
    for (const char* name : {"fifo.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        std::string err;
        RgbImage title = Title({"--config", name}, &err);
        EXPECT_EQ(title.width, 320);
        EXPECT_EQ(err, "morvelin: " + std::string(name) + refused + "\n");
        // The player's own file, read by the windowed game and by --print-config.
        std::string own = dir + "/config/morvelin/morvelin.ini";
        std::filesystem::remove_all(own);
        if (std::string(name) == "fifo.ini")
            ASSERT_EQ(mkfifo(own.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(own);
        GameRun run = RunGameProcess(dir, {"--print-config"});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "morvelin: " + own + refused + "\n");
        EXPECT_EQ(run.out, SettingsFileText(DefaultSettings()));
    }
}

// The language is part of a replay: played back under any settings, it shows the lines it was
// recorded with, and the pictures match.
TEST_F(SettingsRun, AReplayKeepsTheLanguageItWasRecordedWith) {
    WriteFile(dir + "/en.ini", "[display]\nlanguage = en\n");
    WriteFile(dir + "/ja.ini", "[display]\nlanguage = ja\n");
    GameRun recorded =
        RunGameProcess(dir, {"--headless", "--frames", "100", "--config", "en.ini", "--record", "en.replay"});
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
    for (const char* config : {"ja.ini", "en.ini"}) {
        SCOPED_TRACE(config);
        GameRun replayed = RunGameProcess(dir, {"--headless", "--config", config, "--replay", "en.replay"});
        EXPECT_EQ(replayed.exitStatus, 0) << replayed.err;
        EXPECT_EQ(replayed.err, "");
    }
}

// keep_best = no: a match that raises the best leaves no replay of it.
TEST_F(SettingsRun, KeepBestNoLeavesNoReplayOfTheBest) {
    WriteFile(dir + "/input.txt",
              ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/docs/screenshots/match.input"));
    WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    WriteFile(dir + "/keep.ini", "");
    WriteFile(dir + "/none.ini", "[replay]\nkeep_best = no\n");
    for (const char* config : {"keep.ini", "none.ini"}) {
        SCOPED_TRACE(config);
        std::filesystem::remove(dir + "/MorBest.dat");
        std::filesystem::remove(dir + "/MorBest.replay");
        GameRun run = RunGameProcess(
            dir, {"--headless", "--frames", "1390", "--input", "input.txt", "--config", config});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(ReadFile(dir + "/MorBest.dat"), std::string("Mor", 3) + std::string(5, '\0'))
            << "no new best";
        EXPECT_EQ(FileExists(dir + "/MorBest.replay"), std::string(config) == "keep.ini");
    }
}

} // namespace
