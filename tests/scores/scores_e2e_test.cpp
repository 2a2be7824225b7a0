// The score board as a player meets it: a match recorded headless, uploaded to a real server
// over HTTP on 127.0.0.1 with a real SQLite file, verified by the game in the server's child and
// ranked with the scores the game itself prints; what the board refuses and why; the names, the
// tokens and the page's form.
#include "scores_server.h"

#include "support/run_game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using nlohmann::json;

// Uploads past the rate limit would only slow these tests.
const std::vector<std::string> Unhurried = {"--uploads-per-minute", "1000"};

// The scores of "scores A B C best T" as the game prints them.
std::vector<int> NativeScores(const std::string& out) {
    size_t at = out.find("scores ");
    int a = -2, b = -2, c = -2, best = -2;
    if (at != std::string::npos) std::sscanf(out.c_str() + at, "scores %d %d %d best %d", &a, &b, &c, &best);
    return {a, b, c, best};
}

const Recorded& Reacted() {
    static Recorded recorded = RecordMatch(ReactedMatchScript(20));
    return recorded;
}

TEST(ScoresE2e, AnUploadedMatchIsVerifiedAndRankedWithTheGamesOwnScores) {
    const Recorded& match = Reacted();
    ASSERT_FALSE(match.best.empty());
    std::vector<int> native = NativeScores(match.nativeBest);
    ASSERT_GE(native[0], 0) << match.nativeBest;
    TestBoard board(Unhurried);
    Reply uploaded = PostReplay(board.port(), match.best, "Alice");
    ASSERT_EQ(uploaded.status, 202) << uploaded.body;
    json answer = JsonOf(uploaded);
    std::string id = answer.value("id", "");
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(answer.value("state", ""), "queued");
    std::string token = answer.value("token", "");
    EXPECT_EQ(token.size(), 64u);

    json verdict = JsonOf(WaitVerdict(board.port(), id));
    ASSERT_EQ(verdict.value("state", ""), "verified") << verdict.dump();
    EXPECT_EQ(verdict["scores"], json({native[0], native[1], native[2]}));
    EXPECT_EQ(verdict.value("total", 0), native[0] + native[1] + native[2]);
    EXPECT_EQ(verdict.value("verifications", 0), 1);
    EXPECT_GE(verdict.value("pace", 0.0), 55.0);

    json scores = JsonOf(Get(board.port(), "/api/scores"));
    ASSERT_EQ(scores.value("count", 0), 1) << scores.dump();
    json entry = scores["entries"][0];
    EXPECT_EQ(entry.value("rank", 0), 1);
    EXPECT_EQ(entry.value("name", ""), "Alice");
    EXPECT_EQ(entry.value("total", 0), native[0] + native[1] + native[2]);
    EXPECT_EQ(entry["games"], json({native[0], native[1], native[2]}));

    // The same bytes again: the same id, nothing new; the file downloads as it was uploaded.
    Reply again = PostReplay(board.port(), match.best, "Alice", token);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(JsonOf(again).value("id", ""), id);
    EXPECT_EQ(JsonOf(again).value("state", ""), "verified");
    Reply file = Get(board.port(), "/replays/" + id + ".replay");
    EXPECT_EQ(file.status, 200);
    EXPECT_TRUE(file.body == match.best);
    Reply page = Get(board.port(), "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Alice"), std::string::npos);
    EXPECT_NE(page.body.find("/replays/" + id + ".replay"), std::string::npos);
}

TEST(ScoresE2e, EachFaultGetsItsReason) {
    const Recorded& match = Reacted();
    ASSERT_FALSE(match.run.empty());
    std::string changed = match.run;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x40);
    // A match that raises no best (its run starts from a best of 9,999), so that it can be
    // written again: as it was, under another version's name, and with its clock slowed.
    Recorded planted = RecordMatch(ReactedMatchScript(20), 0, true);
    ASSERT_FALSE(planted.run.empty());
    // Bytes that are not UTF-8 among it: the answers carry them replaced.
    const std::string version = "0.9<script>alert(1)</script>\xff";
    struct Case {
        const char* what;
        std::string bytes;
        std::string reason; // its start; "" : verified
    } cases[] = {
        {"the first half", match.run.substr(0, match.run.size() / 2), "damaged near byte"},
        {"a changed byte", changed, "damaged near byte"},
        {"not a replay", "hello, board\n", "damaged near byte 0"},
        {"a title and no match", RecordTitle(40), "no complete match"},
        {"written again as it was", Rewritten(planted.run, "", 0), ""},
        {"another version", Rewritten(planted.run, version, 0),
         "recorded by another version (0.9<script>alert(1)</script>\xef\xbf\xbd)"},
        // The game's falls follow its clock: a clock stretched after the recording makes another
        // run, which the pictures show (a replay recorded slowed is judged by its pace: the
        // rules' test).
        {"every frame 13 ms slower", Rewritten(planted.run, "", 13), "diverges at frame"},
    };
    TestBoard board(Unhurried);
    int player = 0;
    for (const Case& c : cases) {
        Reply uploaded = PostReplay(board.port(), c.bytes, "Bob " + std::to_string(++player));
        ASSERT_TRUE(uploaded.status == 202 || uploaded.status == 200) << c.what << ": " << uploaded.body;
        std::string id = JsonOf(uploaded).value("id", "");
        json verdict = JsonOf(WaitVerdict(board.port(), id));
        EXPECT_EQ(verdict.value("state", ""), c.reason.empty() ? "verified" : "rejected")
            << c.what << ": " << verdict.dump();
        std::string reason = verdict.value("reason", "");
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << reason;
        // The reason, outside text among it, reaches the page escaped.
        Reply page = Get(board.port(), "/replay/" + id);
        EXPECT_EQ(page.body.find("<script>"), std::string::npos) << page.body;
    }
    EXPECT_EQ(JsonOf(Get(board.port(), "/api/scores")).value("count", 0), 1);
}

TEST(ScoresE2e, ANameIsItsTokenHolders) {
    TestBoard board(Unhurried);
    std::string first = RecordTitle(30), second = RecordTitle(31), third = RecordTitle(32);
    ASSERT_FALSE(first.empty());
    for (const char* bad :
         {"<script>alert(1)</script>", "'; DROP TABLE players; --", "", "seventeen chars!!", " Alice"}) {
        Reply refused = PostReplay(board.port(), first, bad);
        EXPECT_EQ(refused.status, 400) << bad << ": " << refused.body;
        EXPECT_FALSE(JsonOf(refused).value("error", "").empty()) << refused.body;
    }
    Reply made = PostReplay(board.port(), first, "Carol");
    ASSERT_EQ(made.status, 202) << made.body;
    std::string token = JsonOf(made).value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(PostReplay(board.port(), second, "Carol").status, 403);
    EXPECT_EQ(PostReplay(board.port(), second, "carol", std::string(64, '0')).status, 403);
    EXPECT_EQ(PostReplay(board.port(), second, "CAROL").status, 403);
    Reply later = PostReplay(board.port(), second, "Carol", token);
    EXPECT_EQ(later.status, 202) << later.body;
    EXPECT_FALSE(JsonOf(later).contains("token"));

    // The page's form: multipart, an HTML answer that shows a new name's token once.
    Reply form = PostForm(board.port(), third, "Dave");
    EXPECT_EQ(form.status, 202) << form.body;
    size_t at = form.body.find("id=\"token\">");
    ASSERT_NE(at, std::string::npos) << form.body;
    std::string formToken = form.body.substr(at + 11, 64);
    Reply refused = PostForm(board.port(), third + "x", "Dave");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(PostForm(board.port(), third + "x", "Dave", formToken).status, 202);
    Reply page = Get(board.port(), "/");
    EXPECT_NE(page.body.find("<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">"),
              std::string::npos);
}

// A dart 65 ms after its GO in the best match: verified, listed apart, not ranked.
TEST(ScoresE2e, AFalseStartIsListedApart) {
    Recorded quick = RecordMatch(ReactedMatchScript(5));
    ASSERT_FALSE(quick.best.empty());
    TestBoard board(Unhurried);
    Reply uploaded = PostReplay(board.port(), quick.best, "Quick");
    ASSERT_EQ(uploaded.status, 202) << uploaded.body;
    json verdict = JsonOf(WaitVerdict(board.port(), JsonOf(uploaded).value("id", "")));
    EXPECT_EQ(verdict.value("state", ""), "apart") << verdict.dump();
    EXPECT_EQ(verdict.value("false_start", false), true);
    EXPECT_EQ(verdict.value("median_reaction_ms", 0), 65);
    EXPECT_EQ(JsonOf(Get(board.port(), "/api/scores")).value("count", -1), 0);
    json apart = JsonOf(Get(board.port(), "/api/scores?apart=1"));
    ASSERT_EQ(apart.value("count", -1), 1) << apart.dump();
    EXPECT_EQ(apart["entries"][0].value("name", ""), "Quick");
    EXPECT_NE(Get(board.port(), "/").body.find("Listed apart"), std::string::npos);
}

// "Watch" opens the browser build the server serves under /play/, on the entry's replay; a
// server without one links the download only. The board's own pages run no script.
TEST(ScoresE2e, TheBrowserBuildIsServedToWatchAnEntry) {
    const Recorded& match = Reacted();
    std::string site = MakeTempDir();
    WriteFile(site + "/index.html", "<!DOCTYPE html><title>the game</title>\n");
    for (bool served : {true, false}) {
        TestBoard board({"--site", served ? site : site + "/none", "--uploads-per-minute", "1000"});
        Reply uploaded = PostReplay(board.port(), match.best, "Watcher");
        std::string id = JsonOf(uploaded).value("id", "");
        ASSERT_EQ(JsonOf(WaitVerdict(board.port(), id)).value("state", ""), "verified");
        Reply page = Get(board.port(), "/");
        std::string watch = "/play/index.html?replay=/replays/" + id + ".replay";
        EXPECT_EQ(page.body.find(watch) != std::string::npos, served) << page.body;
        EXPECT_EQ(page.headers["Content-Security-Policy"].find("default-src 'none'"), 0u);
        Reply game = Get(board.port(), watch);
        EXPECT_EQ(game.status, served ? 200 : 404);
        if (served) {
            EXPECT_EQ(game.body, ReadFile(site + "/index.html"));
            EXPECT_EQ(game.headers.count("Content-Security-Policy"), 0u);
        }
    }
    std::filesystem::remove_all(site);
}

} // namespace
