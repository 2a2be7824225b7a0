// The score board under attack: every damaged replay of the replay fuzz corpus and its
// regressions, a decompression bomb, a body past the limit, ids that try to leave their place,
// and 300 clients that open a connection and stall. The server stays up, answers others, and
// keeps nothing it should not (its SQLite file is read to be sure).
#include "scores_server.h"

#include "scores/digest.h"
#include "support/crafted_replay.h"
#include "support/run_game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// How many rows a board's table holds, read from its database file itself.
long Rows(const TestBoard& board, const char* table) {
    sqlite3* db = nullptr;
    long count = -1;
    if (sqlite3_open_v2((board.dir + "/data/scores.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::vector<std::string> DamagedReplays() {
    std::vector<std::string> files;
    for (const char* folder : {"/tests/fuzz/corpus/replay", "/tests/fuzz/regressions/replay"})
        for (const fs::path& file : FilesIn(std::string(MORVELIN_SOURCE_DIR) + folder))
            files.push_back(ReadFile(file));
    return files;
}

TEST(ScoresHostile, DamagedReplaysAndBombsAreRejectedOneByOne) {
    std::vector<std::string> replays = DamagedReplays();
    ASSERT_GE(replays.size(), 5u);
    Crafted bomb = OneFrame(Clock({0}));
    // A record of an unknown kind, all zeros, beyond the journal's limit: a few KiB that inflate
    // past any replay.
    Record(&bomb.extra, 'Z', std::string(REPLAY_JOURNAL_MAX, '\0'));
    replays.push_back(Craft(bomb));
    ASSERT_LT(replays.back().size(), 64u << 10);
    TestBoard board({"--uploads-per-minute", "1000"});
    std::vector<std::string> ids;
    for (size_t i = 0; i < replays.size(); ++i) {
        Reply uploaded = PostReplay(board.port(), replays[i], "Mallory " + std::to_string(i));
        ASSERT_TRUE(uploaded.status == 202 || uploaded.status == 200) << uploaded.body;
        ids.push_back(JsonOf(uploaded).value("id", ""));
    }
    for (const std::string& id : ids) {
        json verdict = JsonOf(WaitVerdict(board.port(), id));
        EXPECT_EQ(verdict.value("state", ""), "rejected") << verdict.dump();
        EXPECT_FALSE(verdict.value("reason", "").empty()) << verdict.dump();
    }
    Reply scores = Get(board.port(), "/api/scores");
    EXPECT_EQ(scores.status, 200);
    EXPECT_EQ(JsonOf(scores).value("count", -1), 0);
}

TEST(ScoresHostile, BodiesPastTheLimitAndIdsOutOfPlaceAreRefused) {
    TestBoard board;
    std::string big(5u << 20, 'x');
    Reply raw = PostReplay(board.port(), big, "Mallory");
    EXPECT_EQ(raw.status, 413) << raw.body;
    Reply form = PostForm(board.port(), big, "Mallory");
    EXPECT_EQ(form.status, 413) << form.body;
    EXPECT_EQ(Rows(board, "replays"), 0);
    EXPECT_EQ(Rows(board, "players"), 0);

    const std::string paths[] = {
        "/api/replays/../../../etc/passwd",
        "/api/replays/..%2F..%2Fdata%2Fscores.sqlite",
        "/api/replays/" + std::string(64, 'A'),
        "/api/replays/" + std::string(63, 'a') + "%00",
        "/replays/../data/scores.sqlite",
        "/replays/..%2Fdata%2Fscores.sqlite.replay",
        "/replays/" + std::string(64, 'a') + ".replay",
        "/replay/%2e%2e%2fscores.sqlite",
        "/play/../data/scores.sqlite",
        "/data/scores.sqlite",
    };
    for (const std::string& path : paths) {
        Reply reply = Get(board.port(), path);
        EXPECT_TRUE(reply.status == 400 || reply.status == 404) << path << ": " << reply.status;
        EXPECT_EQ(reply.body.find("SQLite format"), std::string::npos) << path;
    }
    for (const char* query : {"limit=0", "limit=501", "offset=-1", "limit=ten", "apart=2"})
        EXPECT_EQ(Get(board.port(), std::string("/api/scores?") + query).status, 400) << query;
}

// Connections that send half a request and stall each hold a thread of the server until their
// read times out; the others are answered meanwhile.
TEST(ScoresHostile, SlowClientsDoNotStopTheOthers) {
    TestBoard board({"--uploads-per-minute", "1000"});
    std::vector<int> slow;
    for (int i = 0; i < 300; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(board.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const char* half = i % 2
                               ? "GET /api/scores HTTP/1.1\r\nHost: x\r\n"
                               : "POST /api/replays?name=Slow HTTP/1.1\r\nContent-Length: 100000\r\n\r\nMORV";
        ASSERT_GT(write(fd, half, std::strlen(half)), 0);
        slow.push_back(fd);
    }
    Reply scores = Get(board.port(), "/api/scores");
    EXPECT_EQ(scores.status, 200) << scores.body;
    std::string replay = RecordTitle(20);
    Reply uploaded = PostReplay(board.port(), replay, "Patient");
    EXPECT_EQ(uploaded.status, 202) << uploaded.body;
    for (int fd : slow)
        close(fd);
    EXPECT_EQ(JsonOf(WaitVerdict(board.port(), JsonOf(uploaded).value("id", ""))).value("state", ""),
              "rejected");
    EXPECT_EQ(Rows(board, "replays"), 1);
}

// The eleventh upload of a minute from one address waits; so does one past the queue's bound.
TEST(ScoresHostile, TheRateAndTheQueueAreBounded) {
    {
        TestBoard board({"--workers", "0"});
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(PostReplay(board.port(), "x" + std::to_string(i), "Eager").status, i == 0 ? 202 : 403);
        Reply refused = PostReplay(board.port(), "y", "Eager");
        EXPECT_EQ(refused.status, 429) << refused.body;
        EXPECT_EQ(refused.headers["Retry-After"], "60");
    }
    TestBoard board({"--workers", "0", "--queue", "2", "--uploads-per-minute", "1000"});
    EXPECT_EQ(PostReplay(board.port(), "one", "Q1").status, 202);
    EXPECT_EQ(PostReplay(board.port(), "two", "Q2").status, 202);
    Reply full = PostReplay(board.port(), "three", "Q3");
    EXPECT_EQ(full.status, 503) << full.body;
    EXPECT_EQ(full.headers["Retry-After"], "60");
    EXPECT_EQ(Rows(board, "replays"), 2);
    EXPECT_EQ(Rows(board, "players"), 2);
}

// A full disk refuses the upload whole: the server says so (507), keeps nothing of it, and goes
// on serving. The data directory is a small tmpfs mounted in a mount namespace of the server's
// own, so that nothing outlives it.
TEST(ScoresHostile, AFullDiskRefusesUploadsWithNothingHalfWritten) {
    if (geteuid() != 0 || RunChild("/usr/bin/unshare", {"-m", "true"}).exitStatus != 0)
        GTEST_SKIP() << "mounting a small tmpfs for the data needs root and mount namespaces";
    std::string dir = MakeTempDir();
    std::string data = dir + "/data";
    std::filesystem::create_directories(data);
    ScoresServer server;
    std::string err;
    ASSERT_TRUE(StartScoresThrough({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                                    "mount -t tmpfs -o size=3m tmpfs \"$0\" && exec \"$@\"", data},
                                   {"--data", data, "--workers", "1", "--uploads-per-minute", "1000"}, dir,
                                   &server, &err))
        << err;
    Reply small = PostReplay(server.port, "a small one", "Filler");
    ASSERT_EQ(small.status, 202) << small.body;
    std::string token = JsonOf(small).value("token", "");
    std::string big(3500u << 10, 'b');
    Reply full = PostReplay(server.port, big, "Filler", token);
    EXPECT_EQ(full.status, 507) << full.body;
    EXPECT_EQ(Get(server.port, "/api/replays/" + Sha256Hex(big)).status, 404);
    // The upload's new name went with it.
    EXPECT_EQ(PostReplay(server.port, big, "Newcomer").status, 507);
    Reply after = PostReplay(server.port, "another small one", "Newcomer");
    EXPECT_EQ(after.status, 202) << after.body;
    EXPECT_EQ(JsonOf(WaitVerdict(server.port, JsonOf(small).value("id", ""))).value("state", ""), "rejected");
    EXPECT_EQ(Get(server.port, "/api/scores").status, 200);
    EXPECT_TRUE(StopScores(&server));
    EXPECT_EQ(server.child.status, 0) << ServerErrors(server);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
