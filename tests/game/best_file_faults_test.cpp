// The close of the game when the best-score file cannot be saved: the file read-only, its
// directory read-only, the disk full, the process killed in the middle of the save. Each time the
// game ends without a crash and the best total stored before can still be read afterwards.
#include "game/best_file.h"
#include "support/game_child.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int32_t STORED_BEST = 1500;
constexpr uid_t NOBODY = 65534;

std::string Record(int32_t best, uint8_t reserved = 0) {
    BestScore record = {{'M', 'o', 'r'}, reserved, best};
    uint8_t bytes[BEST_RECORD_BYTES];
    EncodeBestRecord(record, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The best total the game would read from the file in `dir`, or nullopt for no valid record.
std::optional<int32_t> StoredBest(const std::string& dir) {
    std::string bytes = ReadFile(dir + "/MorBest.dat");
    if (bytes.size() != BEST_RECORD_BYTES) return std::nullopt;
    BestScore record;
    DecodeBestRecord(reinterpret_cast<const uint8_t*>(bytes.data()), &record);
    if (!BestRecordMarked(record)) return std::nullopt;
    return record.bestTotal;
}

// A short run that closes in order at frame 40, as when the player presses ESC.
const std::vector<std::string> ShortRun = {"--headless", "--frames", "40"};

// The file's identity and age: a file left alone keeps both, a rewritten one changes either.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    FileStamp stamp;
    if (stat(path.c_str(), &info) == 0) stamp = FileStamp{info.st_ino, info.st_mtim};
    return stamp;
}

void ExpectClosedInOrder(const GameChild& run) {
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("frames 40"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err; // no sanitizer report
}

class BestFileFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        WriteFile(dir + "/MorBest.dat", Record(STORED_BEST, 9));
    }
    void TearDown() override {
        chmod(dir.c_str(), 0700); // so that the directory can go with the test
    }
    std::string dir;
};

TEST_F(BestFileFaultsTest, AReadOnlyFileIsLeftAsItWas) {
    ASSERT_EQ(chmod((dir + "/MorBest.dat").c_str(), 0444), 0);
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}}; // a rewrite would date it now
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/MorBest.dat").c_str(), longAgo, 0), 0);
    FileStamp before = StampOf(dir + "/MorBest.dat");
    GameChild run = RunGameChild(dir, ShortRun);
    ExpectClosedInOrder(run);
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), Record(STORED_BEST, 9));
    EXPECT_TRUE(StampOf(dir + "/MorBest.dat") == before) << "the file was written";
    EXPECT_FALSE(FileExists(dir + "/MorBest.dat.tmp"));
    EXPECT_NE(run.err.find("MorBest.dat was not saved: the file is read-only"), std::string::npos) << run.err;
}

// Root writes into any directory, so the game runs as nobody there; the file stays readable.
TEST_F(BestFileFaultsTest, AReadOnlyDirectoryKeepsTheOldFile) {
    ASSERT_EQ(chmod((dir + "/MorBest.dat").c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    GameChildSetup setup;
    setup.prepare = [] {
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) return false;
        return access(MORVELIN_EXE, X_OK) == 0 && access("MorBest.dat", R_OK) == 0;
    };
    GameChild run = RunGameChild(dir, ShortRun, setup);
    if (run.exitStatus == 126) GTEST_SKIP() << "nobody cannot run " << MORVELIN_EXE << " here";
    ExpectClosedInOrder(run);
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), Record(STORED_BEST, 9));
    EXPECT_FALSE(FileExists(dir + "/MorBest.dat.tmp"));
}

// A FIFO in the best file's place: the game starts at once, plays and closes in order, and the
// FIFO is still there. A start that waited on it would meet the alarm.
TEST_F(BestFileFaultsTest, AFifoAsTheBestFileNeitherBlocksNorIsReplaced) {
    ASSERT_EQ(unlink((dir + "/MorBest.dat").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/MorBest.dat").c_str(), 0644), 0);
    GameChildSetup setup;
    setup.prepare = [] { return alarm(60), true; };
    GameChild run = RunGameChild(dir, ShortRun, setup);
    ExpectClosedInOrder(run);
    struct stat info {};
    ASSERT_EQ(lstat((dir + "/MorBest.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_NE(run.err.find("MorBest.dat was not saved: it is not a regular file"), std::string::npos)
        << run.err;
}

// No file may grow past 0 bytes: the write of the save fails with EFBIG, a real write failure.
TEST_F(BestFileFaultsTest, AFailedWriteKeepsTheOldFile) {
    GameChildSetup setup;
    setup.prepare = [] {
        rlimit none{0, 0};
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &none) == 0;
    };
    GameChild run = RunGameChild(dir, ShortRun, setup);
    ExpectClosedInOrder(run);
    EXPECT_NE(run.err.find("MorBest.dat was not saved"), std::string::npos) << run.err;
    EXPECT_EQ(StoredBest(dir), STORED_BEST);
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), Record(STORED_BEST, 9));
    EXPECT_FALSE(FileExists(dir + "/MorBest.dat.tmp"));
}

// A tmpfs of two pages mounted over the game's directory in a mount namespace of a child of our
// own: the old file takes one page, a filler the other, and the save meets ENOSPC. The tmpfs goes
// with the child, so the child runs the game there and judges the file itself.
TEST_F(BestFileFaultsTest, AFullDiskKeepsTheOldFile) {
    constexpr int NO_NAMESPACE = 10, NOT_FULL = 11, RECORD_LOST = 12;
    std::string logDir = MakeTempDir();
    pid_t pid = fork();
    if (pid == 0) {
        bool own = geteuid() == 0 ? unshare(CLONE_NEWNS) == 0 : unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        if (!own || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("morvelin-full", dir.c_str(), "tmpfs", 0, "size=8k") != 0)
            _exit(NO_NAMESPACE);
        WriteFile(dir + "/MorBest.dat", Record(STORED_BEST, 9));
        int filler = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[512] = {};
        while (write(filler, block, sizeof block) > 0) {}
        bool full = errno == ENOSPC;
        close(filler);
        if (!full) _exit(NOT_FULL);
        GameChild run = RunGameChild(dir, ShortRun);
        WriteFile(logDir + "/out", run.out);
        WriteFile(logDir + "/err", run.err);
        WriteFile(logDir + "/status", std::to_string(run.exitStatus) + " " + std::to_string(run.signal));
        bool kept =
            ReadFile(dir + "/MorBest.dat") == Record(STORED_BEST, 9) && !FileExists(dir + "/MorBest.dat.tmp");
        _exit(kept ? 0 : RECORD_LOST);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    GameChild run;
    run.out = ReadFile(logDir + "/out");
    run.err = ReadFile(logDir + "/err");
    std::string ended = ReadFile(logDir + "/status");
    if (WEXITSTATUS(status) == NO_NAMESPACE)
        GTEST_SKIP() << "no mount namespace here; AFailedWrite covers the case";
    ASSERT_NE(WEXITSTATUS(status), NOT_FULL) << "the tmpfs did not fill";
    EXPECT_EQ(ended, "0 0") << run.err;
    run.exitStatus = 0;
    ExpectClosedInOrder(run);
    EXPECT_NE(run.err.find("MorBest.dat was not saved"), std::string::npos) << run.err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the stored best did not survive the full disk";
}

// A child saves again and again with a rising best and is killed at random moments: whenever it
// dies, "MorBest.dat" holds a whole record, the one stored before or one the child saved.
TEST_F(BestFileFaultsTest, AKillDuringTheSaveNeverCostsTheStoredBest) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int32_t stored = STORED_BEST;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            if (chdir(dir.c_str()) != 0) _exit(1);
            ReadBestFile();
            int32_t next = BestRecord().bestTotal;
            // One whole save before the kills may come, however slow the disk's flush.
            BestRecord().bestTotal = ++next;
            WriteBestFile();
            (void)!write(ready[1], "r", 1);
            for (;;) {
                BestRecord().bestTotal = ++next;
                WriteBestFile();
            }
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        usleep(static_cast<useconds_t>(delayUs(random)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        std::optional<int32_t> best = StoredBest(dir);
        ASSERT_TRUE(best.has_value()) << "no whole record after the kill";
        EXPECT_GT(*best, STORED_BEST);
        EXPECT_GE(*best, stored);
        stored = *best;
    }
    // A temporary file left by a kill does not hide the record from the game.
    BestRecord() = BestScore{};
    std::string home = fs::current_path().string();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ReadBestFile();
    ASSERT_EQ(chdir(home.c_str()), 0);
    EXPECT_EQ(BestRecord().bestTotal, stored);
}

// A save killed between its temporary file and the rename leaves "MorBest.dat.XXXXXX" beside
// the old file. The game never removes such names: a player's own copy, "MorBest.dat.backup", has
// the same shape, age and owner, so the next save leaves both alone (files.md says they may go).
TEST_F(BestFileFaultsTest, FilesNamedLikeALeftTemporaryAreLeftAlone) {
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const char* name : {"MorBest.dat.backup", "MorBest.dat.Xy12Ab"}) {
        WriteFile(dir + "/" + name, Record(900));
        ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/" + name).c_str(), longAgo, 0), 0);
    }
    GameChild run = RunGameChild(dir, ShortRun);
    ExpectClosedInOrder(run);
    EXPECT_EQ(StoredBest(dir), STORED_BEST);
    for (const char* name : {"MorBest.dat.backup", "MorBest.dat.Xy12Ab"})
        EXPECT_EQ(ReadFile(dir + "/" + name), Record(900)) << name;
}

} // namespace
