// The Debian package from end to end, as a player gets it: the source package and the binary one
// built with dpkg-buildpackage in a copy of the tree, checked by lintian, installed with apt-get,
// its autopkgtest run against it (the script of debian/tests run directly, as autopkgtest would
// run it in a testbed), started from a terminal and from its menu entry under Xvfb, closed with
// ESC, and purged without leaving a file behind; the score board's package installed beside it,
// its user and data directory checked, and purged. It needs root and apt; elsewhere it says so and
// skips. Runs of it on one machine take turns, and a passing run leaves nothing in $TMPDIR.
#include "support/child_process.h"
#include "support/run_game_process.h"
#include "support/temp_dir.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A program run to its end in `dir` (the test's own when empty), with extra variables.
ChildRun RunCommand(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                    const std::vector<std::string>& environment = {}, int timeoutMs = 300000) {
    ChildOptions options;
    options.dir = dir;
    options.environment = environment;
    options.timeoutMs = timeoutMs;
    return RunChild(program, args, options);
}

bool IsInstalled(const std::string& package) {
    ChildRun query = RunCommand(FindProgram("dpkg-query"), {"-W", "-f=${Status}", package}, "");
    return query.out.find("install ok installed") != std::string::npos;
}

// The tree without its build directories, the version control, the browser tests' npm
// packages or an earlier package build.
void CopyTree(const fs::path& from, const fs::path& to) {
    auto skipped = [](const fs::path& relative) {
        std::string top = relative.begin()->string(), name = relative.filename().string();
        return top.rfind("build", 0) == 0 || top.rfind("obj-", 0) == 0 || top == ".git" ||
               name == "node_modules" || relative == "debian/morvelin" ||
               relative == "debian/morvelin-scores" || relative == "debian/tmp" ||
               relative == "debian/.debhelper" || relative == "debian/files";
    };
    fs::create_directories(to);
    for (auto entry = fs::recursive_directory_iterator(from); entry != fs::recursive_directory_iterator();
         ++entry) {
        fs::path relative = fs::relative(entry->path(), from);
        if (skipped(relative)) {
            entry.disable_recursion_pending();
        } else if (entry->is_directory() && !entry->is_symlink()) {
            fs::create_directories(to / relative);
        } else {
            fs::copy(entry->path(), to / relative, fs::copy_options::copy_symlinks);
        }
    }
}

// The E: and W: lines of lintian's report.
std::string ErrorsAndWarnings(const std::string& report) {
    std::stringstream lines(report);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) found += line + "\n";
    return found;
}

std::string DesktopValue(const std::string& entry, const std::string& key) {
    std::stringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// An exclusive lock that leaves no file behind: the holder removes the lock file before it lets go,
// so a run that waited on the removed file takes the lock again on a fresh one. -1 on failure.
int TakeMachineLock(const fs::path& path) {
    for (;;) {
        int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX) != 0) {
            close(fd);
            return -1;
        }
        struct stat held, named;
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            return fd;
        close(fd);
    }
}

void ReleaseMachineLock(const fs::path& path, int fd) {
    unlink(path.c_str());
    close(fd);
}

std::vector<std::string> Words(const std::string& text) {
    std::stringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

class PackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (getuid() != 0) GTEST_SKIP() << "installing a package needs root";
        apt = FindProgram("apt-get");
        if (apt.empty()) GTEST_SKIP() << "no apt-get on this machine";
        if (IsInstalled("morvelin"))
            GTEST_SKIP() << "morvelin is installed here already; the test would remove it";
        if (IsInstalled("morvelin-scores"))
            GTEST_SKIP() << "morvelin-scores is installed here already; the test would remove it";
        for (const char* tool :
             {"dpkg-buildpackage", "lintian", "desktop-file-validate", "appstreamcli", "man"})
            ASSERT_FALSE(FindProgram(tool).empty()) << tool << " is missing: scripts/test.sh installs it";
        // One package test at a time on this machine: they install and purge the same package.
        // The lock file lives only while a run holds it.
        lockPath = fs::temp_directory_path() / "morvelin-package-test.lock";
        lock = TakeMachineLock(lockPath);
        ASSERT_GE(lock, 0) << lockPath;
        for (const fs::path& entry : FilesIn(fs::temp_directory_path()))
            tempBefore.insert(entry.filename().string());
        work = MakeTempDir();
        ASSERT_FALSE(work.empty());
        // lintian, dpkg and the autopkgtest leave their scratch files here, inside the work
        // directory, which goes when the test passes.
        scratch = work + "/tmp";
        fs::create_directories(scratch);
    }
    void TearDown() override {
        // Whatever failed, the machine is left without the package; the work directory stays
        // to be looked at when the test failed.
        if (!apt.empty() && IsInstalled("morvelin-scores"))
            RunCommand(apt, {"purge", "-y", "-q", "morvelin-scores"}, "", AptEnvironment());
        if (!apt.empty() && IsInstalled("morvelin"))
            RunCommand(apt, {"purge", "-y", "-q", "morvelin"}, "", AptEnvironment());
        if (lock >= 0) ReleaseMachineLock(lockPath, lock);
    }
    std::vector<std::string> AptEnvironment() const {
        return {"DEBIAN_FRONTEND=noninteractive", "TMPDIR=" + scratch};
    }
    std::vector<std::string> Lintian(const std::vector<std::string>& files) const {
        std::vector<std::string> args = {"--pedantic", "--display-experimental", "--info"};
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }

    std::string apt, work, scratch;
    fs::path lockPath;
    std::set<std::string> tempBefore; // what $TMPDIR held when this run took its turn
    int lock = -1;
};

TEST_F(PackageTest, BuildsLintsInstallsRunsFromTheMenuAndPurgesClean) {
    std::string tree = work + "/morvelin";
    CopyTree(MORVELIN_SOURCE_DIR, tree);
    std::string temp = "TMPDIR=" + scratch;

    // The source package, from a tree where scripts/play.sh, scripts/web.sh and the browser
    // tests have left their builds: none of those is taken into it.
    for (const char* left :
         {"build-release/morvelin", "build-web/site/index.html", "obj-x86_64-linux-gnu/morvelin",
          "tests/web/node_modules/playwright-core/index.js"}) {
        fs::create_directories((fs::path(tree) / left).parent_path());
        WriteFile(tree + "/" + left, "a build's file\n");
    }
    ChildRun source = RunCommand(FindProgram("dpkg-buildpackage"), {"-us", "-uc", "-S"}, tree, {temp});
    ASSERT_EQ(source.exitStatus, 0) << source.out << source.err;
    std::string tarball, sourceChanges;
    for (const fs::path& file : FilesIn(work)) {
        std::string name = file.filename().string();
        if (name.rfind("morvelin_", 0) == 0 && name.find(".tar.") != std::string::npos)
            tarball = file.string();
        if (name.size() > 15 && name.substr(name.size() - 15) == "_source.changes")
            sourceChanges = file.string();
    }
    ASSERT_FALSE(tarball.empty()) << "no source tarball";
    ChildRun listed = RunCommand(FindProgram("tar"), {"-tf", tarball}, work);
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    for (const std::string& path : Words(listed.out)) {
        EXPECT_EQ(path.find("/build-"), std::string::npos) << path << " is in the source package";
        EXPECT_EQ(path.find("/obj-"), std::string::npos) << path << " is in the source package";
        EXPECT_EQ(path.find("node_modules"), std::string::npos) << path << " is in the source package";
    }
    EXPECT_NE(listed.out.find("morvelin/debian/tests/control\n"), std::string::npos) << listed.out;
    ChildRun sourceLint = RunCommand(FindProgram("lintian"), Lintian({sourceChanges}), work, {temp});
    EXPECT_EQ(sourceLint.exitStatus, 0) << sourceLint.out << sourceLint.err;
    EXPECT_EQ(ErrorsAndWarnings(sourceLint.out), "");
    for (const char* left : {"build-release", "build-web", "obj-x86_64-linux-gnu", "tests/web/node_modules"})
        fs::remove_all(tree + "/" + left);
    for (const fs::path& file : FilesIn(work))
        if (file.filename().string().rfind("morvelin_", 0) == 0) fs::remove(file);

    // The binary package; its unit tests ran at build time in ctest already, beside this one.
    unsigned cores = std::thread::hardware_concurrency();
    ChildRun build =
        RunCommand(FindProgram("dpkg-buildpackage"), {"-us", "-uc", "-b"}, tree,
                   {"DEB_BUILD_OPTIONS=nocheck parallel=" + std::to_string(cores ? cores : 1), temp});
    ASSERT_EQ(build.exitStatus, 0) << build.out << build.err;
    std::string deb, scoresDeb, changes;
    for (const fs::path& file : FilesIn(work)) {
        std::string name = file.filename().string();
        if (name.rfind("morvelin_", 0) == 0 && file.extension() == ".deb") deb = file.string();
        if (name.rfind("morvelin-scores_", 0) == 0 && file.extension() == ".deb") scoresDeb = file.string();
        if (file.extension() == ".changes") changes = file.string();
    }
    ASSERT_FALSE(deb.empty()) << "no morvelin_VERSION_ARCH.deb";
    ASSERT_FALSE(scoresDeb.empty()) << "no morvelin-scores_VERSION_ARCH.deb";

    ChildRun lint = RunCommand(FindProgram("lintian"), Lintian({deb, changes}), work, {temp});
    EXPECT_EQ(lint.exitStatus, 0) << lint.out << lint.err;
    EXPECT_EQ(ErrorsAndWarnings(lint.out), "");

    ChildRun install = RunCommand(
        apt,
        {"install", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", "./" + fs::path(deb).filename().string()},
        work, AptEnvironment());
    ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
    ChildRun listing = RunCommand(FindProgram("dpkg"), {"-L", "morvelin"}, "");
    std::vector<std::string> files = Words(listing.out);
    ChildRun version = RunCommand(FindProgram("dpkg-query"), {"-W", "-f=${Version}", "morvelin"}, "");

    // From a terminal, in a fresh directory: the version, then a short headless run that finds
    // the installed music by itself and leaves only the best score beside it.
    std::string fresh = work + "/fresh";
    fs::create_directories(fresh);
    ChildRun shown = RunCommand("/usr/games/morvelin", {"--version"}, fresh);
    EXPECT_EQ(shown.exitStatus, 0);
    EXPECT_EQ(shown.out, "morvelin " + version.out + "\n");
    ChildRun headless = RunCommand("/usr/games/morvelin", {"--headless", "--frames", "100"}, fresh,
                                   {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(headless.exitStatus, 0) << headless.err;
    EXPECT_EQ(headless.out, "frames 100\n");
    std::vector<fs::path> left = FilesIn(fresh);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_TRUE(FileExists(fresh + "/MorBest.dat"));

    // The autopkgtest: a headless match from a script, its best and its replays checked.
    fs::create_directories(work + "/autopkgtest");
    ChildRun autopkgtest = RunCommand(FindProgram("sh"), {"debian/tests/headless-match"}, tree,
                                      {temp, "AUTOPKGTEST_TMP=" + work + "/autopkgtest"});
    EXPECT_EQ(autopkgtest.exitStatus, 0) << autopkgtest.out << autopkgtest.err;
    EXPECT_NE(autopkgtest.out.find("replays are as recorded"), std::string::npos) << autopkgtest.out;

    // The listing data, the menu entry and the man page, as the desktop's tools read them.
    for (const std::string& file : files) {
        if (file.find("/metainfo/") != std::string::npos) {
            ChildRun valid =
                RunCommand(FindProgram("appstreamcli"), {"validate", "--pedantic", "--no-net", file}, "");
            EXPECT_EQ(valid.exitStatus, 0) << valid.out << valid.err;
        }
        if (file.find("/man6/") != std::string::npos) {
            ChildRun man = RunCommand(FindProgram("man"), {"--warnings", "-l", file}, "",
                                      {"MANWIDTH=80", "MAN_KEEP_FORMATTING="});
            EXPECT_EQ(man.exitStatus, 0);
            EXPECT_EQ(man.err, "");
            EXPECT_NE(man.out.find("--data-home"), std::string::npos);
        }
    }
    std::string desktopPath = "/usr/share/applications/morvelin.desktop";
    ChildRun valid = RunCommand(FindProgram("desktop-file-validate"), {desktopPath}, "");
    EXPECT_EQ(valid.exitStatus, 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "");
    std::string desktop = ReadFile(desktopPath);
    std::vector<std::string> exec = Words(DesktopValue(desktop, "Exec"));
    ASSERT_FALSE(exec.empty());

    // From the menu: the Exec line under Xvfb, on the PATH of a desktop session, in a home without
    // a data directory yet; the window carries the class the entry names; ESC ends it.
    XDisplay display;
    std::string error;
    ASSERT_TRUE(StartXDisplay(1024, 768, &display, &error)) << error;
    std::string home = work + "/home";
    fs::create_directories(home);
    std::vector<std::string> args = {"-u",
                                     "XDG_DATA_HOME",
                                     "HOME=" + home,
                                     "DISPLAY=" + display.name,
                                     "PATH=/usr/local/bin:/usr/bin:/bin:/usr/games",
                                     "SDL_AUDIODRIVER=dummy"};
    args.insert(args.end(), exec.begin(), exec.end());
    Child game;
    ASSERT_TRUE(StartChild("/usr/bin/env", args, "/", {}, work + "/menu.out", work + "/menu.err", &game));
    std::string windowClass = DesktopValue(desktop, "StartupWMClass"), window;
    for (long long deadline = MonotonicMicros() + 30000000; window.empty() && MonotonicMicros() < deadline;) {
        std::string found;
        RunOnDisplay(display, {"xdotool", "search", "--class", windowClass}, &found);
        window = Words(found).empty() ? "" : Words(found)[0];
        if (window.empty()) SleepMillis(100);
    }
    EXPECT_FALSE(window.empty()) << "no window of class " << windowClass;
    SleepMillis(500);
    EXPECT_TRUE(HoldKey(display, "Escape"));
    bool ended = WaitChild(&game, 20000);
    if (!ended) KillChild(&game);
    StopXDisplay(&display);
    EXPECT_TRUE(ended) << "ESC did not close the game";
    EXPECT_EQ(game.status, 0) << ReadFile(work + "/menu.err");
    EXPECT_TRUE(FileExists(home + "/.local/share/morvelin/MorBest.dat"));
    EXPECT_EQ(FilesIn(home + "/.local/share/morvelin").size(), 1u) << "the music was copied";

    // The score board's package beside the game: its system user owns its data directory, its
    // unit is in place, and its program runs as that user there; purged, both go.
    ChildRun scoresInstall = RunCommand(apt,
                                        {"install", "-y", "-q", "-o", "DPkg::Lock::Timeout=300",
                                         "./" + fs::path(scoresDeb).filename().string()},
                                        work, AptEnvironment());
    ASSERT_EQ(scoresInstall.exitStatus, 0) << scoresInstall.out << scoresInstall.err;
    EXPECT_TRUE(FileExists("/lib/systemd/system/morvelin-scores.service"));
    ChildRun user = RunCommand(FindProgram("id"), {"-u", "morvelin-scores"}, "");
    EXPECT_EQ(user.exitStatus, 0) << user.err;
    struct stat data {};
    ASSERT_EQ(stat("/var/lib/morvelin-scores", &data), 0);
    EXPECT_EQ(std::to_string(data.st_uid) + "\n", user.out);
    ChildRun help = RunCommand("/usr/bin/morvelin-scores", {"--help"}, fresh);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("--database"), std::string::npos) << help.out;
    // Its database made by its user in its directory: no player of that name there yet.
    ChildRun asUser = RunCommand(FindProgram("runuser"),
                                 {"-u", "morvelin-scores", "--", "/usr/bin/morvelin-scores", "--data",
                                  "/var/lib/morvelin-scores", "--reset-token", "nobody yet"},
                                 "/");
    EXPECT_EQ(asUser.exitStatus, 2) << asUser.err;
    EXPECT_NE(asUser.err.find("no player is named"), std::string::npos) << asUser.err;
    EXPECT_TRUE(FileExists("/var/lib/morvelin-scores/scores.sqlite"));
    ChildRun scoresPurge = RunCommand(
        apt, {"purge", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", "morvelin-scores"}, "", AptEnvironment());
    EXPECT_EQ(scoresPurge.exitStatus, 0) << scoresPurge.out << scoresPurge.err;
    EXPECT_FALSE(fs::exists("/var/lib/morvelin-scores"));
    EXPECT_NE(RunCommand(FindProgram("id"), {"-u", "morvelin-scores"}, "").exitStatus, 0);

    ChildRun purge = RunCommand(apt, {"purge", "-y", "-q", "-o", "DPkg::Lock::Timeout=300", "morvelin"}, "",
                                AptEnvironment());
    EXPECT_EQ(purge.exitStatus, 0) << purge.out << purge.err;
    EXPECT_FALSE(IsInstalled("morvelin"));
    ASSERT_GT(files.size(), 10u) << listing.out;
    // Directories that other packages share (/usr/games, the icon sizes) may stay; files may not.
    for (const std::string& file : files) {
        if (!fs::is_directory(file) || file.find("morvelin") != std::string::npos) {
            EXPECT_FALSE(fs::exists(file)) << file << " is left after the purge";
        }
    }
    // lintian's scratch files went into the work directory, not beside it.
    for (const fs::path& entry : FilesIn(fs::temp_directory_path()))
        if (entry.filename().string().rfind("mldbm-", 0) == 0 && !tempBefore.count(entry.filename().string()))
            ADD_FAILURE() << entry << " is left in " << fs::temp_directory_path();
}

} // namespace
