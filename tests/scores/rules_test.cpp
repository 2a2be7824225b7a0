// The board's rules on their own: the names it takes, the ids it lets near a path, and what it
// makes of the game's reports (the report's fields as the game's --report writes them).
#include "scores/page.h"
#include "scores/rules.h"

#include <gtest/gtest.h>

namespace {

// The cases mark the limits: 1 to 16 characters out of letters, digits, space, '-' and '_', with
// no space at either end.
TEST(ScoresRules, NamesAndIds) {
    // The NUL case gives its length, 5, because a plain literal would end at the NUL and become
    // the valid name "nul".
    struct Case {
        std::string name;
        bool ok;
    } names[] = {
        {"Alice", true},
        {"a", true},
        {"Mary-Jane_2 x", true},
        {"0123456789abcdef", true},
        {"", false},
        {"0123456789abcdefg", false},
        {"<script>", false},
        {"'; DROP TABLE", false},
        {" lead", false},
        {"trail ", false},
        {"tab\there", false},
        {"caf\xc3\xa9", false},
        {std::string("nul\0x", 5), false},
    };
    for (const Case& c : names) {
        std::string why;
        EXPECT_EQ(ValidName(c.name, &why), c.ok) << c.name;
        // A reason is given exactly when the name is refused; why is new in each turn, so no
        // earlier text lingers.
        EXPECT_EQ(why.empty(), c.ok) << c.name;
    }
    // The key folds case, so names that differ only in case share one.
    EXPECT_EQ(NameKey("AlIcE_1"), "alice_1");

    std::string id(64, 'a');
    EXPECT_TRUE(ValidId(id));
    EXPECT_TRUE(ValidId("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    // An id is exactly 64 lowercase hex digits. The "../" case is filled up to 64 characters, so
    // it is refused for its characters and not its length.
    for (std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'),
                            "../" + std::string(61, 'a'), std::string(62, 'a') + "%2f", std::string(64, 'g')})
        EXPECT_FALSE(ValidId(bad)) << bad;
}

// A report as the game writes it, with a complete match of these throws' reactions.
std::string Report(int status, const std::string& fields, const std::string& matches) {
    // The caller's fields follow the defaults and may repeat a key: with a play_pace of 50.0 the
    // text holds 76.9 first and 50.0 later, and the cases below expect the later one to count.
    // Fields must be empty or end in a comma.
    return "{\"report\":1,\"game_version\":\"1.0.0\",\"recorded_version\":\"1.0.0\",\"same_version\":true,"
           "\"replay_format\":2,\"status\":" +
           std::to_string(status) + ",\"verdict\":\"" + (status == 0 ? "verified" : "rejected") +
           "\",\"failure\":null,\"reason\":\"\",\"failure_frame\":null,\"failure_byte\":null,\"frames\":2000,"
           "\"recorded_frames\":2000,\"final\":{\"scores\":[600,518,200],\"best\":1318},"
           "\"play_pace\":76.9,\"slowest_pace\":76.2," +
           fields + "\"matches\":" + matches + "}";
}

// Makes one dart for each reaction, with the same frames and points whatever the milliseconds; an
// empty list gives an empty throws array.
std::string Match(int total, bool complete, std::initializer_list<int> reactions) {
    std::string throws;
    for (int ms : reactions)
        throws += std::string(throws.empty() ? "" : ",") +
                  "{\"game\":1,\"lane\":1,\"go_frame\":100,\"key_frame\":120,"
                  "\"reaction_ms\":" +
                  std::to_string(ms) + ",\"points\":100}";
    // The three scores add up to total: 1318 gives 918, 300 and 100.
    return "{\"scores\":[" + std::to_string(total - 400) + ",300,100],\"total\":" + std::to_string(total) +
           ",\"complete\":" + (complete ? "true" : "false") +
           ",\"raised_best\":true,\"start_frame\":1,"
           "\"end_frame\":900,\"throws\":[" +
           throws + "]}";
}

// Bad values inside a report are judged too: a pace that is text counts as 0.0 and is refused as
// too slow, and a match without scores makes the whole report count as none.
TEST(ScoresRules, ReportsAreJudged) {
    const std::string one = "[" + Match(1318, true, {300, 250, 420}) + "]";
    struct Case {
        const char* what;
        // In order: the exit status, -1 where there is none; the signal; whether it ran too long;
        // whether it printed too much; its output.
        VerifierEnd end;
        bool verified;
        // A false start does not undo the verification: 60 ms sets the flag and the match still
        // counts, while 150 ms leaves it clear.
        bool falseStart;
        std::string reason; // the start of it
        // The highest total among complete matches: of 900, 1500 and 1100 the 1500 is incomplete,
        // so 1100 is expected.
        int total;
    } cases[] = {
        {"a verified match", {0, 0, false, false, Report(0, "", one)}, true, false, "", 1318},
        {"the best complete match of three",
         {0, 0, false, false,
          Report(0, "",
                 "[" + Match(900, true, {200}) + "," + Match(1500, false, {200}) + "," +
                     Match(1100, true, {150, 160}) + "]")},
         true,
         false,
         "",
         1100},
        {"a false start",
         {0, 0, false, false, Report(0, "", "[" + Match(1318, true, {300, 60, 420}) + "]")},
         true,
         true,
         "",
         1318},
        {"no complete match",
         {0, 0, false, false, Report(0, "", "[" + Match(700, false, {}) + "]")},
         false,
         false,
         "no complete match",
         0},
        {"damaged",
         {2, 0, false, false, Report(2, "\"failure_byte\":77,", "[]")},
         false,
         false,
         "damaged near byte 77",
         0},
        {"diverges",
         {3, 0, false, false, Report(3, "\"failure_frame\":1234,", "[]")},
         false,
         false,
         "diverges at frame 1234",
         0},
        {"cut short", {4, 0, false, false, Report(4, "", "[]")}, false, false, "cut short", 0},
        {"another version",
         {0, 0, false, false, Report(0, "\"recorded_version\":\"0.9<b>\",\"same_version\":false,", one)},
         false,
         false,
         "recorded by another version (0.9<b>)",
         0},
        {"slowed throughout",
         {0, 0, false, false, Report(0, "\"play_pace\":50.0,", one)},
         false,
         false,
         "implausible: played at 50.0",
         0},
        {"slowed for a second",
         {0, 0, false, false, Report(0, "\"slowest_pace\":40.5,", one)},
         false,
         false,
         "implausible: slowed to 40.5",
         0},
        {"a crash", {-1, 11, false, false, ""}, false, false, "the verification stopped (signal 11)", 0},
        {"a hang", {-1, 0, true, false, ""}, false, false, "the verification took longer", 0},
        {"a flood", {-1, 0, false, true, ""}, false, false, "the verification printed more", 0},
        {"no report",
         {0, 0, false, false, "frames 12\n"},
         false,
         false,
         "the verification gave no report",
         0},
        {"a pace of the wrong kind",
         {0, 0, false, false, Report(0, "\"play_pace\":\"fast\",", one)},
         false,
         false,
         "implausible: played at 0.0",
         0},
        {"the nulls of a file that is no replay",
         {2, 0, false, false,
          Report(2, "\"recorded_version\":null,\"same_version\":null,\"failure_byte\":0,\"play_pace\":null,",
                 "[]")},
         false,
         false,
         "damaged near byte 0",
         0},
        {"scores missing from a match",
         {0, 0, false, false, Report(0, "", "[{\"total\":900,\"complete\":true}]")},
         false,
         false,
         "the verification gave no report",
         0},
    };
    for (const Case& c : cases) {
        Verdict verdict = JudgeReport(c.end);
        EXPECT_EQ(verdict.verified, c.verified) << c.what << ": " << verdict.reason;
        EXPECT_EQ(verdict.falseStart, c.falseStart) << c.what;
        // Only as many characters as the case gives are compared, since the judge's sentence may
        // go on after them.
        EXPECT_EQ(verdict.reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << verdict.reason;
        if (c.verified) {
            EXPECT_EQ(verdict.total, c.total) << c.what;
        }
    }
    Verdict verdict = JudgeReport({0, 0, false, false, Report(0, "", one)});
    // 918 comes from the match, as the report's final block has 600 first. The median is the
    // middle of 250, 300 and 420.
    EXPECT_EQ(verdict.scores[0], 918);
    EXPECT_EQ(verdict.medianReactionMs, 300);
    EXPECT_EQ(verdict.best, 1318);
    EXPECT_EQ(verdict.frames, 2000);
}

TEST(ScoresRules, OutsideTextIsEscapedOnThePage) {
    EXPECT_EQ(HtmlEscaped("<script>alert('x')</script> & \"q\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
    ReplayInfo info;
    info.id = std::string(64, 'a');
    info.name = "Alice";
    info.state = "rejected";
    // JudgeReport puts the recorded version into its reason unescaped, as the "another version"
    // case above shows, so the escaping falls to the page.
    info.verdict.reason = "recorded by another version (<script>alert(1)</script>)";
    std::string page = ReplayPage(info, true);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

} // namespace
