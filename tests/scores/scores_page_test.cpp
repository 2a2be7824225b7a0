// The board's page in headless Chromium, as a player uses it: the upload form (a file and a name),
// the token shown once on the answer, the table once the replay is verified, and "download",
// which gives the bytes uploaded. Skips where node, Chromium or playwright-core are missing
// (sh scripts/web.sh --test-tools installs them).
#include "scores_server.h"

#include "support/run_game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

const std::string Root = MORVELIN_SOURCE_DIR;

std::string MissingTools() {
    if (RunChild("/bin/sh", {"-c", "command -v node"}).exitStatus != 0) return "node is not installed";
    if (!FileExists("/usr/bin/chromium") && !std::getenv("MORVELIN_CHROMIUM"))
        return "chromium is not installed";
    if (!FileExists(Root + "/tests/web/node_modules/playwright-core/package.json"))
        return "playwright-core is not installed in tests/web (sh scripts/web.sh --test-tools)";
    return "";
}

TEST(ScoresPage, AnUploadThroughTheFormIsShownDownloadedAndItsTokenShownOnce) {
    std::string missing = MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "no browser test: " << missing;
    Recorded match = RecordMatch(ReactedMatchScript(20));
    ASSERT_FALSE(match.best.empty());
    std::string dir = MakeTempDir();
    WriteFile(dir + "/MorBest.replay", match.best);
    ScoresServer server;
    std::string err;
    ASSERT_TRUE(StartScores({"--data", dir + "/data", "--workers", "1"}, dir, &server, &err)) << err;
    ChildOptions options;
    options.dir = Root + "/tests/web";
    options.timeoutMs = 180000;
    ChildRun drive = RunChild("/usr/bin/node",
                              {"board.mjs", "http://127.0.0.1:" + std::to_string(server.port) + "/", dir,
                               dir + "/MorBest.replay", "Page Player"},
                              options);
    ASSERT_EQ(drive.exitStatus, 0) << drive.out << drive.err;
    std::string token = ReadFile(dir + "/token.txt");
    EXPECT_EQ(token.size(), 64u) << ReadFile(dir + "/answer.txt");
    nlohmann::json rows = nlohmann::json::parse(ReadFile(dir + "/rows.json"), nullptr, false);
    ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "Page Player");
    EXPECT_TRUE(ReadFile(dir + "/downloaded.replay") == match.best);
    // The token shown is the name's: the next upload under it goes through with it only.
    EXPECT_EQ(PostReplay(server.port, match.run, "Page Player").status, 403);
    EXPECT_EQ(PostReplay(server.port, match.run, "Page Player", token).status, 202);
    EXPECT_TRUE(StopScores(&server));
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

} // namespace
