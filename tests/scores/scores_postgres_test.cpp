// Two servers on one PostgreSQL, started by the test in a temporary directory: uploads spread
// over both are each verified exactly once (their workers take jobs with FOR UPDATE SKIP
// LOCKED), the same bytes through either get one id, and the board reads the same from both.
#include "scores_server.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <future>
#include <set>

namespace {

using nlohmann::json;

TEST(ScoresPostgres, TwoServersShareOneQueueAndOneBoard) {
    Postgres postgres;
    if (!StartPostgres(&postgres)) {
        StopPostgres(&postgres);
        GTEST_SKIP() << "no PostgreSQL of the test's own: " << postgres.why;
    }
    // 200 short runs, distinct, and one whole match: enough to have both servers' workers take
    // jobs at once, few enough for a sanitized build.
    std::vector<std::string> replays;
    for (int batch = 0; batch < 200; batch += 10) {
        std::vector<std::future<std::string>> making;
        for (int i = batch; i < batch + 10; ++i)
            making.push_back(std::async(std::launch::async, [i] { return RecordTitle(20 + i); }));
        for (auto& made : making)
            replays.push_back(made.get());
    }
    Recorded match = RecordMatch(ReactedMatchScript(20));
    ASSERT_FALSE(match.best.empty());
    replays.push_back(match.best);

    std::string dir = MakeTempDir();
    ScoresServer servers[2];
    std::string err;
    for (int i = 0; i < 2; ++i) {
        std::string own = dir + "/" + std::to_string(i);
        std::filesystem::create_directories(own);
        ASSERT_TRUE(StartScores(
            {"--database", postgres.url, "--workers", "3", "--uploads-per-minute", "100000", "--quiet"}, own,
            &servers[i], &err))
            << err;
    }
    std::set<std::string> ids;
    std::string tokens[2];
    for (size_t i = 0; i < replays.size(); ++i) {
        int port = servers[i % 2].port;
        std::string& token = tokens[i % 2];
        Reply uploaded = PostReplay(port, replays[i], i % 2 ? "Odd" : "Even", token);
        ASSERT_EQ(uploaded.status, 202) << uploaded.body;
        json answer = JsonOf(uploaded);
        ids.insert(answer.value("id", ""));
        if (token.empty()) token = answer.value("token", "");
        // The same bytes through the other server: the same replay.
        if (i % 50 == 0) {
            Reply again = PostReplay(servers[(i + 1) % 2].port, replays[i], "Someone");
            EXPECT_EQ(again.status, 200) << again.body;
            EXPECT_EQ(JsonOf(again).value("id", ""), answer.value("id", ""));
        }
    }
    EXPECT_EQ(ids.size(), replays.size());
    // A name taken through one server is taken on the other.
    EXPECT_EQ(PostReplay(servers[1].port, "not a replay", "Even").status, 403);

    int verified = 0;
    for (const std::string& id : ids) {
        json verdict = JsonOf(WaitVerdict(servers[0].port, id));
        ASSERT_TRUE(verdict.is_object());
        EXPECT_EQ(verdict.value("verifications", 0), 1) << verdict.dump();
        verified += verdict.value("state", "") == "verified";
    }
    EXPECT_EQ(verified, 1);
    json boards[2];
    for (int i = 0; i < 2; ++i)
        boards[i] = JsonOf(Get(servers[i].port, "/api/scores?limit=500"));
    EXPECT_EQ(boards[0], boards[1]);
    EXPECT_EQ(boards[0].value("count", 0), 1);
    for (ScoresServer& server : servers) {
        EXPECT_TRUE(StopScores(&server));
        EXPECT_EQ(server.child.status, 0) << ServerErrors(server);
    }
    StopPostgres(&postgres);
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

} // namespace
