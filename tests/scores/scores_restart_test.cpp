// A restart loses nothing: 50 replays queued, the server killed with SIGKILL while 8 of them are
// being verified and the rest wait, then started again: every replay is verified once, with one
// verdict and one row each. The database file is read directly to see the queue as it stands.
#include "scores_server.h"

#include "support/run_game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <future>
#include <set>

namespace {

using nlohmann::json;

// How many replays are in `state` ("" : all), read from the database file.
long Count(const std::string& dir, const std::string& state) {
    sqlite3* db = nullptr;
    // Stays -1 when the file cannot be opened or the query fails, so a failed read is not taken
    // for an empty queue.
    long count = -1;
    // Read-only opening creates nothing: a missing database gives -1, not a fresh one with 0 rows.
    if (sqlite3_open_v2((dir + "/data/scores.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        // The server may hold a lock while it writes; the read retries for up to 5 seconds before
        // it gives up.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        const char* sql =
            state.empty() ? "SELECT COUNT(*) FROM replays" : "SELECT COUNT(*) FROM replays WHERE state = ?";
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            if (!state.empty()) sqlite3_bind_text(statement, 1, state.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Three servers take turns on one data directory: the first only queues, the second is killed at
// work, the third finishes. Each must be gone before the next one starts.
TEST(ScoresRestart, AKilledServerTakesUpItsQueueAndVerifiesEachReplayOnce) {
    // 50 distinct replays, long enough (3,000 frames of the title) that 8 are caught under way.
    std::vector<std::string> replays;
    // Ten batches of five; the get() calls below hold back the next batch, so at most five games
    // record at once.
    for (int batch = 0; batch < 50; batch += 5) {
        std::vector<std::future<std::string>> making;
        // The frame counts run from 3000 to 3049, one for each replay, which keeps the recordings
        // distinct.
        for (int i = batch; i < batch + 5; ++i)
            making.push_back(std::async(std::launch::async, [i] { return RecordTitle(3000 + i); }));
        for (auto& made : making) {
            replays.push_back(made.get());
            ASSERT_FALSE(replays.back().empty());
        }
    }
    std::string dir = MakeTempDir();
    std::vector<std::string> data = {"--data", dir + "/data", "--uploads-per-minute", "1000", "--quiet"};
    std::vector<std::string> ids;
    {
        ScoresServer taker;
        std::vector<std::string> args = data;
        // With no workers nothing leaves the queue, so all 50 must still read as queued after the
        // kill.
        args.insert(args.end(), {"--workers", "0"});
        std::string err;
        ASSERT_TRUE(StartScores(args, dir, &taker, &err)) << err;
        std::string token;
        for (const std::string& replay : replays) {
            Reply uploaded = PostReplay(taker.port, replay, "Kim", token);
            ASSERT_EQ(uploaded.status, 202) << uploaded.body;
            json answer = json::parse(uploaded.body);
            ids.push_back(answer.value("id", ""));
            // The first upload goes without a token; the one it is answered with serves the other
            // 49.
            if (token.empty()) token = answer.value("token", "");
        }
        KillChild(&taker.child);
    }
    EXPECT_EQ(Count(dir, "queued"), 50);

    {
        ScoresServer busy;
        std::vector<std::string> args = data;
        args.insert(args.end(), {"--workers", "8"});
        std::string err;
        ASSERT_TRUE(StartScores(args, dir, &busy, &err)) << err;
        long verifying = 0;
        // Looks every 2 ms, as the moment with all 8 workers busy can be short; a failed read (-1)
        // just means another look.
        for (int waited = 0; waited < 120000 && verifying < 8; waited += 2) {
            verifying = Count(dir, "verifying");
            SleepMillis(2);
        }
        KillChild(&busy.child);
        EXPECT_EQ(verifying, 8);
    }
    // Counted again after the kill, since a worker may have finished after the last look: 8 seen
    // may be 7 left. The third server's message is compared with this number.
    long caught = Count(dir, "verifying");
    EXPECT_GT(caught, 0);
    EXPECT_GT(Count(dir, "queued"), 0);

    ScoresServer again;
    std::vector<std::string> args = data;
    args.insert(args.end(), {"--workers", "4"});
    std::string err;
    ASSERT_TRUE(StartScores(args, dir, &again, &err)) << err;
    for (const std::string& id : ids) {
        Reply reply = WaitVerdict(again.port, id);
        json verdict = json::parse(reply.body, nullptr, false);
        ASSERT_TRUE(verdict.is_object()) << reply.status << " " << reply.body << ServerErrors(again);
        EXPECT_EQ(verdict.value("state", ""), "rejected") << verdict.dump();
        EXPECT_EQ(verdict.value("reason", ""), "no complete match in the replay") << verdict.dump();
        // A replay caught by the kill must also show 1: the broken-off attempt does not count.
        EXPECT_EQ(verdict.value("verifications", 0), 1) << verdict.dump();
    }
    // Equal totals here and below mean no row was added twice and none is left in another state.
    EXPECT_EQ(Count(dir, ""), 50);
    EXPECT_EQ(Count(dir, "rejected"), 50);
    EXPECT_NE(ServerErrors(again).find(std::to_string(caught) + " replays being verified"), std::string::npos)
        << ServerErrors(again);
    EXPECT_TRUE(StopScores(&again));
    EXPECT_EQ(again.child.status, 0) << ServerErrors(again);
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

} // namespace
