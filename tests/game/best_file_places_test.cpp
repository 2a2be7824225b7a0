// Where the best-score file can lie on a player's disk: not a file at all, behind a link, beside
// a planted name, in a directory the player cannot write, with a mode or more names of its own.
// The save reaches the file the player means, or says on standard error that it did not, and
// never writes anywhere else.
#include "game/best_file.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

std::string Record(int32_t best, uint8_t reserved = 0) {
    std::string bytes = "Mor";
    bytes += static_cast<char>(reserved);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(static_cast<uint32_t>(best) >> (8 * i));
    return bytes;
}

// The names in a directory, hidden ones included, in order: a save leaves no stray file.
std::vector<std::string> NamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t KindOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

bool MakeSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bool made = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return made;
}

// Saves a best of `best` and returns what the save said on standard error.
std::string SaveBest(int32_t best) {
    BestRecord().bestTotal = best;
    ::testing::internal::CaptureStderr();
    WriteBestFile();
    return ::testing::internal::GetCapturedStderr();
}

class BestFilePlacesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = MakeTempDir();
        other = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        BestRecord() = BestScore{};
        // A read that waited on a FIFO would stop the test here instead of hanging it.
        alarm(60);
    }
    void TearDown() override {
        alarm(0);
        ASSERT_EQ(chdir(previous), 0);
        chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
        fs::remove_all(other);
    }
    char previous[4096];
    std::string dir, other;
};

TEST_F(BestFilePlacesTest, WhatIsNoFileReadsAsNoBestAndIsNeverReplaced) {
    WriteFile(other + "/Real.dat", Record(1500));
    struct Case {
        const char* name;
        std::function<bool()> make;
        mode_t kind; // of "MorBest.dat" itself, before and after
    } cases[] = {
        {"a FIFO", [] { return mkfifo("MorBest.dat", 0644) == 0; }, S_IFIFO},
        {"a directory", [] { return mkdir("MorBest.dat", 0755) == 0; }, S_IFDIR},
        {"a socket", [] { return MakeSocket("MorBest.dat"); }, S_IFSOCK},
        {"a link to a device", [] { return symlink("/dev/null", "MorBest.dat") == 0; }, S_IFLNK},
        {"a link to a FIFO",
         [this] {
             return mkfifo((other + "/fifo").c_str(), 0644) == 0 &&
                    symlink((other + "/fifo").c_str(), "MorBest.dat") == 0;
         },
         S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("MorBest.dat");
        fs::remove(other + "/fifo");
        ASSERT_TRUE(c.make());
        BestRecord() = BestScore{};
        ReadBestFile();
        EXPECT_EQ(BestRecord().bestTotal, 0);
        std::string said = SaveBest(1318);
        EXPECT_NE(said.find("morvelin: MorBest.dat was not saved: it is not a regular file"),
                  std::string::npos)
            << said;
        EXPECT_EQ(KindOf("MorBest.dat"), c.kind);
        EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"MorBest.dat"});
    }
    EXPECT_EQ(KindOf(other + "/fifo"), S_IFIFO);
}

// Names a killed save, or someone else, may have left beside the file.
TEST_F(BestFilePlacesTest, PlantedNamesNeitherRedirectNorBlockTheSave) {
    struct Case {
        const char* name;
        std::function<bool()> plant; // at "MorBest.dat.tmp"
        mode_t kind;
    } cases[] = {
        {"a link to another file",
         [this] { return symlink((other + "/victim").c_str(), "MorBest.dat.tmp") == 0; }, S_IFLNK},
        {"a directory", [] { return mkdir("MorBest.dat.tmp", 0755) == 0; }, S_IFDIR},
        {"a half-written temporary file", [] { return WriteFile("MorBest.dat.tmp", "Mo"), true; }, S_IFREG},
        {"a FIFO", [] { return mkfifo("MorBest.dat.tmp", 0644) == 0; }, S_IFIFO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("MorBest.dat.tmp");
        WriteFile(other + "/victim", "precious");
        WriteFile("MorBest.dat", Record(1200, 4));
        ASSERT_TRUE(c.plant());
        ReadBestFile();
        EXPECT_EQ(BestRecord().bestTotal, 1200);
        EXPECT_EQ(SaveBest(1318), "");
        EXPECT_EQ(ReadFile("MorBest.dat"), Record(1318, 4));
        EXPECT_EQ(ReadFile(other + "/victim"), "precious");
        EXPECT_EQ(KindOf("MorBest.dat.tmp"), c.kind);
        EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"MorBest.dat", "MorBest.dat.tmp"}));
    }
}

TEST_F(BestFilePlacesTest, ALinkedBestFileKeepsItsLinkAndItsTargetTakesTheBest) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    struct Case {
        const char* name;
        std::string link;   // what "MorBest.dat" points to
        std::string target; // the file that takes the record
        bool targetThere;
    } cases[] = {
        {"relative", "sub/Real.dat", dir + "/sub/Real.dat", true},
        {"absolute", other + "/Real.dat", other + "/Real.dat", true},
        {"a link to a link", "sub/Link.dat", other + "/Real.dat", true},
        {"to a file not yet there", other + "/New.dat", other + "/New.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& path : {dir + "/MorBest.dat", dir + "/sub/Real.dat", dir + "/sub/Link.dat",
                                        other + "/Real.dat", other + "/New.dat"})
            unlink(path.c_str());
        ASSERT_EQ(symlink((other + "/Real.dat").c_str(), "sub/Link.dat"), 0);
        if (c.targetThere) WriteFile(c.target, Record(1500, 7));
        ASSERT_EQ(symlink(c.link.c_str(), "MorBest.dat"), 0);
        BestRecord() = BestScore{};
        ReadBestFile();
        EXPECT_EQ(BestRecord().bestTotal, c.targetThere ? 1500 : 0);
        EXPECT_EQ(SaveBest(1501), "");
        ASSERT_EQ(KindOf("MorBest.dat"), S_IFLNK);
        EXPECT_EQ(fs::read_symlink("MorBest.dat").string(), c.link);
        EXPECT_EQ(ReadFile(c.target), Record(1501, c.targetThere ? 7 : 0));
        // The temporary file lay beside the target and is gone.
        EXPECT_EQ(NamesIn(fs::path(c.target).parent_path().string()).size(),
                  fs::path(c.target).parent_path() == other ? 1u : 2u);
    }
}

TEST_F(BestFilePlacesTest, TheSaveKeepsModeOwnerAndOtherNames) {
    for (mode_t mode : {0600, 0640, 0664, 0604}) {
        SCOPED_TRACE(mode);
        WriteFile("MorBest.dat", Record(100));
        ASSERT_EQ(chmod("MorBest.dat", mode), 0);
        EXPECT_EQ(SaveBest(200), "");
        struct stat info {};
        ASSERT_EQ(stat("MorBest.dat", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(ReadFile("MorBest.dat"), Record(200));
    }

    // A file with a second name: both names keep seeing one file, which holds the new best.
    ASSERT_EQ(link("MorBest.dat", "Copy.dat"), 0);
    EXPECT_EQ(SaveBest(300), "");
    struct stat first {
    }, second{};
    ASSERT_EQ(stat("MorBest.dat", &first), 0);
    ASSERT_EQ(stat("Copy.dat", &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(ReadFile("Copy.dat"), Record(300));
    unlink("Copy.dat");

    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    ASSERT_EQ(chown("MorBest.dat", NOBODY, NOBODY), 0);
    EXPECT_EQ(SaveBest(400), "");
    struct stat info {};
    ASSERT_EQ(stat("MorBest.dat", &info), 0);
    EXPECT_EQ(info.st_uid, NOBODY);
    EXPECT_EQ(info.st_gid, NOBODY);
    EXPECT_EQ(ReadFile("MorBest.dat"), Record(400));
}

// In a child, as a player who cannot write the directory (root becomes nobody there): what the
// save said, or nullopt when no such player can be had.
std::optional<std::string> SaveAsPlayer(const std::string& dir, const std::string& log, int32_t best) {
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(77);
        if (chdir(dir.c_str()) != 0) _exit(77);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || dup2(err, 2) < 0) _exit(77);
        ReadBestFile();
        BestRecord().bestTotal = best;
        WriteBestFile();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return ReadFile(log);
}

TEST_F(BestFilePlacesTest, AReadOnlyDirectoryTakesTheBestInPlace) {
    std::string log = other + "/said";
    WriteFile(log, "");
    chmod(log.c_str(), 0666);
    chmod(other.c_str(), 0777);
    WriteFile("MorBest.dat", Record(1200, 9) + "tail");
    ASSERT_EQ(chmod("MorBest.dat", 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    std::optional<std::string> said = SaveAsPlayer(dir, log, 1318);
    if (!said) GTEST_SKIP() << "no player without the right to write here";
    EXPECT_EQ(ReadFile("MorBest.dat"), Record(1318, 9));
    EXPECT_NE(said->find("written in place, not atomically"), std::string::npos) << *said;
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"MorBest.dat"});

    // No file there, and none can be made: the save says it failed.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    unlink("MorBest.dat");
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    said = SaveAsPlayer(dir, log, 1318);
    ASSERT_TRUE(said);
    EXPECT_NE(said->find("morvelin: MorBest.dat was not saved: Permission denied"), std::string::npos)
        << *said;
    EXPECT_TRUE(NamesIn(dir).empty());
}

} // namespace
