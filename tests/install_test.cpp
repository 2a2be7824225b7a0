// `cmake --install` into a temporary prefix, then the installed launcher started as a player
// would start it: the game runs in the player's data directory, finds its music there, keeps its
// best score there, and writes nothing into the prefix.
#include "support/png_read.h"
#include "support/run_game_process.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string SeededBest = std::string("Mor\0", 4) + std::string("\xDC\x05\x00\x00", 4); // 1500

// Every file under a directory with its size and time of change, to see that nothing moved.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const std::string& dir) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        files[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                        entry.last_write_time()};
    return files;
}

bool IsExecutable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

class InstallTest : public ::testing::Test {
  protected:
    // One install for the whole suite, into a prefix whose name has a space in it.
    static void SetUpTestSuite() {
        Root = MakeTempDir();
        Prefix = Root + "/my games";
        std::string cmake = FindProgram("cmake");
        std::string build = fs::path(MORVELIN_EXE).parent_path().string();
        Child install;
        Installed = !cmake.empty() &&
                    StartChild(cmake, {"--install", build, "--prefix", Prefix}, "", {}, Root + "/install.out",
                               Root + "/install.err", &install) &&
                    WaitChild(&install, 120000) && install.status == 0;
        InstallLog = ReadFile(Root + "/install.out") + ReadFile(Root + "/install.err");
        fs::remove(Root + "/install.out");
        fs::remove(Root + "/install.err");
    }
    void SetUp() override { ASSERT_TRUE(Installed) << "cmake --install failed:\n" << InstallLog; }

    // The launcher from a directory of its own, with these variables; its exit status.
    int Launch(const std::vector<std::string>& environment, std::string* out) {
        std::string cwd = MakeTempDir();
        Child game;
        bool ended = StartChild(Prefix + "/bin/morvelin", {"--headless", "--frames", "30"}, cwd, environment,
                                cwd + "/.out", cwd + "/.err", &game) &&
                     WaitChild(&game, 120000);
        if (!ended) KillChild(&game);
        *out = ReadFile(cwd + "/.out");
        std::string err = ReadFile(cwd + "/.err");
        fs::remove(cwd + "/.out");
        fs::remove(cwd + "/.err");
        EXPECT_TRUE(fs::is_empty(cwd)) << "the game wrote into the directory it was started from";
        EXPECT_TRUE(err.empty()) << err;
        return ended ? game.status : -1;
    }

    static std::string Root, Prefix, InstallLog;
    static bool Installed;
};

std::string InstallTest::Root, InstallTest::Prefix, InstallTest::InstallLog;
bool InstallTest::Installed = false;

TEST_F(InstallTest, PutsTheGameItsMusicLauncherDesktopEntryAndIconUnderThePrefix) {
    EXPECT_TRUE(IsExecutable(Prefix + "/bin/morvelin"));
    EXPECT_TRUE(IsExecutable(Prefix + "/libexec/morvelin/morvelin"));
    EXPECT_EQ(ReadFile(Prefix + "/share/morvelin/Morvelin.sqm"),
              ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    std::string desktop = ReadFile(Prefix + "/share/applications/morvelin.desktop");
    EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line :
         {"\nType=Application\n", "\nExec=morvelin\n", "\nIcon=morvelin\n", "\nTerminal=false\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line + 1;
    RgbImage icon;
    ASSERT_TRUE(ReadPng(Prefix + "/share/icons/hicolor/64x64/apps/morvelin.png", &icon));
    EXPECT_EQ(icon.width, 64);
    EXPECT_EQ(icon.height, 64);
}

struct DataDirCase {
    const char* name;
    bool xdgSet;       // XDG_DATA_HOME names the data home; otherwise ~/.local/share
    bool alreadyThere; // a best score and a music file of the player's own are there already
};

void PrintTo(const DataDirCase& param, std::ostream* out) {
    *out << param.name;
}

class LauncherTest : public InstallTest, public ::testing::WithParamInterface<DataDirCase> {};

TEST_P(LauncherTest, RunsTheGameInThePlayersDataDirectory) {
    const DataDirCase& param = GetParam();
    std::string home = MakeTempDir();
    std::string data = param.xdgSet ? home + "/xdg data/morvelin" : home + "/.local/share/morvelin";
    std::string music = ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
    // The player's own copy: the old tune of an earlier install, say. It stays as it is.
    std::string ownMusic = music + "kept";
    if (param.alreadyThere) {
        fs::create_directories(data);
        WriteFile(data + "/MorBest.dat", SeededBest);
        WriteFile(data + "/Morvelin.sqm", ownMusic);
    }
    auto before = Snapshot(Prefix);

    std::string out;
    std::vector<std::string> environment = {
        "HOME=" + home, param.xdgSet ? "XDG_DATA_HOME=" + home + "/xdg data" : "XDG_DATA_HOME="};
    EXPECT_EQ(Launch(environment, &out), 0);
    EXPECT_EQ(out, "frames 30\n");

    EXPECT_EQ(ReadFile(data + "/Morvelin.sqm"), param.alreadyThere ? ownMusic : music);
    std::string best = ReadFile(data + "/MorBest.dat");
    if (param.alreadyThere)
        EXPECT_EQ(best, SeededBest) << "the best score did not survive the run";
    else
        EXPECT_EQ(best, std::string("Mor", 3) + std::string(5, '\0'));
    EXPECT_TRUE(Snapshot(Prefix) == before) << "the game wrote into the install prefix";
}

INSTANTIATE_TEST_SUITE_P(DataHomes, LauncherTest,
                         ::testing::Values(DataDirCase{"XdgDataHome", true, false},
                                           DataDirCase{"HomeLocalShare", false, false},
                                           DataDirCase{"ExistingFilesKept", true, true}),
                         [](const ::testing::TestParamInfo<DataDirCase>& info) { return info.param.name; });

} // namespace
