// `cmake --install` into a temporary prefix, then the installed game started as the menu starts
// it: with --data-home it runs in the player's data directory and keeps its best score there,
// plays the installed music where it lies, and writes nothing into the prefix.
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

    // The installed game as the menu starts it, from a directory of its own, with these
    // variables; its exit status.
    int Launch(const std::vector<std::string>& environment, std::string* out) {
        std::string cwd = MakeTempDir();
        Child game;
        bool ended = StartChild(Prefix + "/games/morvelin", {"--data-home", "--headless", "--frames", "30"},
                                cwd, environment, cwd + "/.out", cwd + "/.err", &game) &&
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

TEST_F(InstallTest, PutsTheGameItsMusicMenuEntryIconsManPageAndListingUnderThePrefix) {
    EXPECT_TRUE(IsExecutable(Prefix + "/games/morvelin"));
    EXPECT_EQ(ReadFile(Prefix + "/share/games/morvelin/Morvelin.sqm"),
              ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    std::string desktop = ReadFile(Prefix + "/share/applications/morvelin.desktop");
    EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"\nType=Application\n", "\nExec=morvelin --data-home\n", "\nIcon=morvelin\n",
                             "\nTerminal=false\n", "\nStartupWMClass=morvelin\n"})
        EXPECT_NE(desktop.find(line), std::string::npos) << line + 1;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        RgbImage icon;
        ASSERT_TRUE(ReadPng(Prefix + "/share/icons/hicolor/" + name + "/apps/morvelin.png", &icon)) << name;
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
    EXPECT_NE(ReadFile(Prefix + "/share/man/man6/morvelin.6").find(".TH MORVELIN 6"), std::string::npos);
    std::string metainfo = ReadFile(Prefix + "/share/metainfo/org.morvelin.morvelin.metainfo.xml");
    EXPECT_NE(metainfo.find("<id>org.morvelin.morvelin</id>"), std::string::npos);
    // The Japanese name and summary, the bug tracker under the web page, the keyboard and the pad.
    for (const char* line : {"\nName[ja]=", "\nComment[ja]="})
        EXPECT_NE(desktop.find(line), std::string::npos) << line + 1;
    for (const char* element : {"<name xml:lang=\"ja\">", "<summary xml:lang=\"ja\">",
                                "<control>keyboard</control>", "<control>gamepad</control>"})
        EXPECT_NE(metainfo.find(element), std::string::npos) << element;
    const std::string homeTag = "<url type=\"homepage\">";
    size_t home = metainfo.find(homeTag);
    ASSERT_NE(home, std::string::npos);
    home += homeTag.size();
    std::string homepage = metainfo.substr(home, metainfo.find('<', home) - home);
    EXPECT_NE(metainfo.find("<url type=\"bugtracker\">" + homepage + "/bugs</url>"), std::string::npos);
    EXPECT_EQ(metainfo.find('@'), std::string::npos) << "a placeholder is left in the listing";
}

// What a short match plays, from a program started in `dir`.
std::string MatchSound(const std::string& program, const std::string& dir) {
    WriteFile(dir + "/.input", "2 tap space\n");
    Child game;
    bool ended =
        StartChild(program, {"--headless", "--frames", "200", "--input", ".input", "--audio", ".sound.wav"},
                   dir, {"SDL_AUDIODRIVER=dummy"}, dir + "/.out", dir + "/.err", &game) &&
        WaitChild(&game, 120000);
    if (!ended) KillChild(&game);
    EXPECT_EQ(game.status, 0) << ReadFile(dir + "/.err");
    return ReadFile(dir + "/.sound.wav");
}

TEST_F(InstallTest, TheInstalledGamePlaysTheInstalledMusicWhereItLies) {
    std::string music = ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
    std::string installedRun = MakeTempDir(), builtWithMusic = MakeTempDir(), builtWithout = MakeTempDir();
    WriteFile(builtWithMusic + "/Morvelin.sqm", music);
    std::string installed = MatchSound(Prefix + "/games/morvelin", installedRun);
    EXPECT_FALSE(FileExists(installedRun + "/Morvelin.sqm")) << "the music was copied";
    EXPECT_TRUE(installed == MatchSound(MORVELIN_EXE, builtWithMusic))
        << "the installed music was not played";
    EXPECT_FALSE(installed == MatchSound(MORVELIN_EXE, builtWithout)) << "the match plays no music";
    for (const std::string& dir : {installedRun, builtWithMusic, builtWithout})
        fs::remove_all(dir);
}

// Neither variable names a place to keep the best, or HOME names no directory: the game says
// so, ends with its own status and makes no directory anywhere, not at the root either.
TEST_F(InstallTest, DataHomeWithoutAHomeEndsWithItsOwnStatus) {
    bool rootHadLocal = fs::exists("/.local");
    const std::string missingHome = Root + "/no such home";
    struct Case {
        std::vector<std::string> variables;
        const char* said;
    } cases[] = {
        {{}, "HOME or XDG_DATA_HOME"},
        {{"XDG_DATA_HOME=relative/data"}, "HOME or XDG_DATA_HOME"},
        {{"HOME=relative/home"}, "HOME or XDG_DATA_HOME"},
        {{"HOME=" + missingHome}, "HOME names no directory"},
    };
    for (const Case& c : cases) {
        std::string cwd = MakeTempDir();
        std::vector<std::string> args = {"-u", "HOME", "-u", "XDG_DATA_HOME"};
        args.insert(args.end(), c.variables.begin(), c.variables.end());
        for (const std::string& arg :
             {Prefix + "/games/morvelin", std::string("--data-home"), std::string("--headless")})
            args.push_back(arg);
        Child game;
        ASSERT_TRUE(StartChild("/usr/bin/env", args, cwd, {}, cwd + "/.out", cwd + "/.err", &game));
        ASSERT_TRUE(WaitChild(&game, 60000));
        std::string err = ReadFile(cwd + "/.err");
        EXPECT_EQ(game.status, 6) << c.said;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        fs::remove(cwd + "/.out");
        fs::remove(cwd + "/.err");
        EXPECT_TRUE(fs::is_empty(cwd)) << c.said;
        fs::remove_all(cwd);
    }
    EXPECT_FALSE(fs::exists(missingHome));
    EXPECT_EQ(fs::exists("/.local"), rootHadLocal);
}

struct DataDirCase {
    const char* name;
    const char* xdg; // XDG_DATA_HOME under the home, "" for unset, or a relative path, which counts as unset
    bool alreadyThere; // a best score and a music file of the player's own are there already
};

void PrintTo(const DataDirCase& param, std::ostream* out) {
    *out << param.name;
}

class DataHomeTest : public InstallTest, public ::testing::WithParamInterface<DataDirCase> {};

TEST_P(DataHomeTest, RunsTheGameInThePlayersDataDirectory) {
    const DataDirCase& param = GetParam();
    std::string home = MakeTempDir();
    bool absolute = param.xdg[0] == '/';
    std::string data = absolute ? home + param.xdg + "/morvelin" : home + "/.local/share/morvelin";
    std::string music = ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
    // The player's own tune: it stays as it is and nothing is put beside it.
    std::string ownMusic = music + "kept";
    if (param.alreadyThere) {
        fs::create_directories(data);
        WriteFile(data + "/MorBest.dat", SeededBest);
        WriteFile(data + "/Morvelin.sqm", ownMusic);
    }
    auto before = Snapshot(Prefix);

    std::string out;
    std::vector<std::string> environment = {
        "HOME=" + home, "XDG_DATA_HOME=" + (absolute ? home + param.xdg : std::string(param.xdg))};
    EXPECT_EQ(Launch(environment, &out), 0);
    EXPECT_EQ(out, "frames 30\n");

    if (param.alreadyThere)
        EXPECT_EQ(ReadFile(data + "/Morvelin.sqm"), ownMusic);
    else
        EXPECT_FALSE(FileExists(data + "/Morvelin.sqm")) << "the music was copied";
    std::string best = ReadFile(data + "/MorBest.dat");
    if (param.alreadyThere)
        EXPECT_EQ(best, SeededBest) << "the best score did not survive the run";
    else
        EXPECT_EQ(best, std::string("Mor", 3) + std::string(5, '\0'));
    struct stat info;
    ASSERT_EQ(stat(data.c_str(), &info), 0);
    if (!param.alreadyThere) {
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "the data directory is not the player's own";
    }
    EXPECT_TRUE(Snapshot(Prefix) == before) << "the game wrote into the install prefix";
}

INSTANTIATE_TEST_SUITE_P(DataHomes, DataHomeTest,
                         ::testing::Values(DataDirCase{"XdgDataHome", "/xdg data", false},
                                           DataDirCase{"HomeLocalShare", "", false},
                                           DataDirCase{"RelativeXdgDataHomeIsIgnored", "elsewhere", false},
                                           DataDirCase{"ExistingFilesKept", "/xdg data", true}),
                         [](const ::testing::TestParamInfo<DataDirCase>& info) { return info.param.name; });

} // namespace
