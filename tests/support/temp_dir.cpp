/*
 * Hands out fresh directories and deletes or keeps them once GoogleTest reports a result.
 * MakeTempDir files each path under the running test or, outside one, under the whole run, and the
 * listener's callbacks pass the matching list to Settle, which empties it.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The directories not yet removed: those of the running test, then those made between tests.
struct TempDirs {
    std::vector<std::string> ofTest;
    std::vector<std::string> ofRun;
};

TempDirs& Dirs() {
    static TempDirs dirs;
    return dirs;
}

void Settle(std::vector<std::string>* dirs, bool passed, const std::string& what) {
    for (const std::string& dir : *dirs) {
        if (passed) {
            // The error_code overload reports a failed removal without throwing, so the remaining
            // directories still get their turn.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        } else {
            std::fprintf(stderr, "%s failed: its directory %s is kept\n", what.c_str(), dir.c_str());
        }
    }
    dirs->clear();
}

class TempDirCleaner : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        // Passed() is false for a skipped test, so skipping is checked as well; otherwise its
        // directory would be kept as a failure's.
        Settle(&Dirs().ofTest, test.result()->Passed() || test.result()->Skipped(), name);
    }
    void OnTestProgramEnd(const ::testing::UnitTest& run) override {
        Settle(&Dirs().ofRun, run.Passed(), "the run");
    }
};

} // namespace

std::string MakeTempDir() {
    // Installed on first use: GoogleTest owns and deletes it.
    static bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirCleaner);
        return true;
    }();
    (void)installed;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvelin-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return std::string();
    std::string dir(buffer.data());
    // Tests that record several replays at once make directories from their threads.
    static std::mutex lock;
    // The listener's callbacks use the lists without this lock, so threads that make directories
    // must finish before their test ends.
    std::lock_guard<std::mutex> hold(lock);
    bool inTest = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
    (inTest ? Dirs().ofTest : Dirs().ofRun).push_back(dir);
    return dir;
}
