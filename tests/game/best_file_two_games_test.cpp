// Two games in one directory: each reads "MorBest.dat" at start and saves at its close, and the
// one that closes last must not put back the lower best it read. The file is read again at the
// last moment of the save; a higher total there stays, anything else takes this game's record.
#include "game/best_file.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Record(const std::string& magic, uint8_t reserved, int32_t total) {
    std::string bytes = magic;
    bytes += char(reserved);
    for (int i = 0; i < 4; ++i)
        bytes += char(uint32_t(total) >> (8 * i));
    return bytes;
}

class BestFileTwoGamesTest : public ::testing::Test {
  protected:
    std::string dir;
    std::string home;
    void SetUp() override {
        home = fs::current_path().string();
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        BestRecord() = BestScore{};
    }
    void TearDown() override { ASSERT_EQ(chdir(home.c_str()), 0); }
};

// This game read `atStart`, its best became `ours`; meanwhile another game left `meanwhile`.
TEST_F(BestFileTwoGamesTest, TheSaveAtTheCloseNeverLowersWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::string atStart;   // "" : no file
        int32_t ours;          // the best in memory at the close
        std::string meanwhile; // "" : the file went
        std::string after;
        bool said; // standard error says the save was left
    } cases[] = {
        {"the other game saved a higher best", "", 0, Record("Mor", 0, 1318), Record("Mor", 0, 1318), true},
        {"ours is higher than the other game's", Record("Mor", 3, 100), 1500, Record("Mor", 0, 1318),
         Record("Mor", 3, 1500), false},
        {"the same best", Record("Mor", 3, 100), 1318, Record("Mor", 0, 1318), Record("Mor", 3, 1318), false},
        {"an unmarked file counts as no best", Record("Mor", 3, 100), 200, Record("Nor", 0, 9999),
         Record("Mor", 3, 200), false},
        {"a short file, as a game would read it", "", 5, std::string("Mor\0\7", 5), std::string("Mor\0\7", 5),
         true},
        {"the file deleted meanwhile", Record("Mor", 3, 100), 100, "", Record("Mor", 3, 100), false},
        {"a negative best stays below ours", "", 0, Record("Mor", 0, -10), Record("Mor", 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("MorBest.dat");
        if (!c.atStart.empty()) WriteFile("MorBest.dat", c.atStart);
        BestRecord() = BestScore{};
        ReadBestFile();
        BestRecord().bestTotal = c.ours;
        unlink("MorBest.dat");
        if (!c.meanwhile.empty()) WriteFile("MorBest.dat", c.meanwhile);
        ::testing::internal::CaptureStderr();
        WriteBestFile();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadFile("MorBest.dat"), c.after);
        EXPECT_EQ(err.find("MorBest.dat was not saved: it holds a higher best") != std::string::npos, c.said)
            << err;
        EXPECT_EQ(FilesIn(".").size(), 1u) << "a temporary file was left";
    }
}

} // namespace
