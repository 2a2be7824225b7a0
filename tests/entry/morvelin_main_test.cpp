// The whole program as another program links it: MorvelinMain called in a child of this test,
// as a verifier calls it, plays a replay and reports it exactly as the game's own executable.
#include "entry/morvelin_main.h"

#include "support/child_process.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(MorvelinMain, PlaysAndReportsAReplayAsTheProgramDoes) {
    std::string dir = MakeTempDir();
    const std::vector<std::string> args = {"--headless", "--replay",
                                           std::string(MORVELIN_SOURCE_DIR) +
                                               "/tests/fixtures/replay-1.0.0-events-twice.replay",
                                           "--report", "-"};
    GameRun program = RunGameProcess(dir, args);
    ASSERT_EQ(program.exitStatus, 0) << program.err;
    ChildOptions options;
    options.dir = dir;
    options.prepare = [&args] {
        std::vector<std::string> words = {"morvelin-scores"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int status = MorvelinMain(int(words.size()), argv.data());
        std::fflush(stdout);
        _exit(status);
        return false;
    };
    // The program run by the child is never reached: MorvelinMain ends it first.
    ChildRun linked = RunChild("/bin/false", {}, options);
    EXPECT_EQ(linked.exitStatus, 0) << linked.err;
    EXPECT_EQ(linked.out, program.out);
    EXPECT_NE(linked.out.find("\"verdict\": \"verified\""), std::string::npos) << linked.out;
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

} // namespace
