/*
 * Drives the best-score read and save inside the test process, in a fresh directory made the
 * working one, because both calls use the bare name "MorBest.dat". A case puts raw bytes on disk,
 * loads them into the record behind BestRecord(), may change the total, saves, and compares the
 * file byte for byte. That record outlives a test, so it is cleared before each one.
 */
#include "game/best_file.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lays out the eight bytes by hand, lowest byte of the total first, so the expected bytes do not
// depend on the game's encoder. 1500 is 0x5DC and becomes DC 05 00 00.
std::string Record(const std::string& magic, uint8_t reserved, uint32_t total) {
    std::string bytes = magic;
    bytes += char(reserved);
    for (int i = 0; i < 4; ++i)
        bytes += char(total >> (8 * i));
    return bytes;
}

class BestFileTest : public ::testing::Test {
  protected:
    std::string dir;
    char previous[4096];
    void SetUp() override {
        // The working directory belongs to the whole process, so it must be noted before the chdir
        // for TearDown to return to it.
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        BestRecord() = BestScore{};
    }
    void TearDown() override {
        chmod(dir.c_str(), 0755);
        ASSERT_EQ(chdir(previous), 0);
    }
};

TEST_F(BestFileTest, ReadsWhatTheFileHolds) {
    // Short files count as far as they go: in the five-byte case 0 is the reserved byte and 7 the
    // lowest byte of the total, with the absent bytes taken as zero. 0xFFFFFFF6 reads as the
    // signed value -10.
    struct Case {
        const char* name;
        std::string file; // empty: no file
        int32_t expected;
    } cases[] = {
        {"no file", "", 0},
        {"a full record", Record("Mor", 0, 1500), 1500},
        {"magic and two bytes", std::string("Mor\0\7", 5), 7},
        {"ten bytes", Record("Mor", 0, 900) + "xx", 900},
        {"wrong first byte", Record("Nor", 0, 1500), 0},
        {"negative total", Record("Mor", 0, 0xFFFFFFF6u), -10},
        {"just the magic", "Mor", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("MorBest.dat");
        if (!c.file.empty()) WriteFile("MorBest.dat", c.file);
        // Without this a rejected file could show the total of the case before it.
        BestRecord() = BestScore{};
        ReadBestFile();
        EXPECT_EQ(BestRecord().bestTotal, c.expected);
    }
}

TEST_F(BestFileTest, WritesEightBytesAndKeepsTheReservedByte) {
    // Twelve bytes go in and eight must come out, so the save may not leave the old tail behind.
    WriteFile("MorBest.dat", Record("Mor", 0x5A, 300) + "tail");
    ReadBestFile();
    BestRecord().bestTotal = 1790;
    WriteBestFile();
    EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 0x5A, 1790));
    EXPECT_FALSE(FileExists("MorBest.dat.tmp"));
}

TEST_F(BestFileTest, AFirstRunCreatesAValidRecord) {
    ReadBestFile();
    WriteBestFile();
    EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 0, 0));
}

TEST_F(BestFileTest, ABadFileIsOverwrittenWithAGoodOne) {
    // A wrong magic voids the total, but the reserved byte 3 still passes through to the new file.
    WriteFile("MorBest.dat", Record("XYZ", 3, 1500));
    ReadBestFile();
    EXPECT_EQ(BestRecord().bestTotal, 0);
    BestRecord().bestTotal = 42;
    WriteBestFile();
    EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 3, 42));
}

TEST_F(BestFileTest, AReadOnlyFileOrFolderKeepsTheStoredBest) {
    if (geteuid() == 0) {
        // Root writes through read-only modes; the directory case below still holds for root
        // only through the file check, so test that alone.
        WriteFile("MorBest.dat", Record("Mor", 0, 777));
        chmod("MorBest.dat", 0444);
        BestRecord().bestTotal = 5;
        WriteBestFile();
        EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 0, 777));
        return;
    }
    WriteFile("MorBest.dat", Record("Mor", 0, 777));
    chmod("MorBest.dat", 0444);
    BestRecord().bestTotal = 5;
    WriteBestFile();
    EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 0, 777));
    // A file the player may write, in a folder the player may not: written in place.
    chmod("MorBest.dat", 0644);
    chmod(dir.c_str(), 0555);
    WriteBestFile();
    EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 0, 5));
}

TEST_F(BestFileTest, TheSaveReplacesTheFileWhole) {
    // A save that dies half-way leaves only the temporary file behind; the old record stays.
    WriteFile("MorBest.dat", Record("Mor", 0, 1200));
    WriteFile("MorBest.dat.tmp", "Mo");
    ReadBestFile();
    EXPECT_EQ(BestRecord().bestTotal, 1200);
    // Taken before the save: an in-place write would keep this inode number, while a file created
    // beside the old one must have another.
    struct stat before;
    ASSERT_EQ(stat("MorBest.dat", &before), 0);
    BestRecord().bestTotal = 1300;
    WriteBestFile();
    struct stat after;
    ASSERT_EQ(stat("MorBest.dat", &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file was renamed into place";
    EXPECT_EQ(ReadFile("MorBest.dat"), Record("Mor", 0, 1300));
}

} // namespace
