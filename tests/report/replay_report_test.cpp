// The report of a replay (--report), from the real program: a scripted match recorded and
// reported dart by dart; the same replay verified, damaged, made to diverge and cut short; the
// version 1.0.0 fixture; and reports that cannot be written.
#include "replay/replay_reader.h"
#include "support/crafted_replay.h"
#include "support/match_script.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct RunDir {
    std::string path = MakeTempDir();
    ~RunDir() {
        if (!::testing::Test::HasFailure()) fs::remove_all(path);
    }
};

ReplayData Load(const std::string& bytes) {
    ReplayData data;
    std::string error;
    ReplayLoad load = ReadReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data, &error);
    EXPECT_EQ(load, ReplayLoad::Whole) << error;
    return data;
}

// The report on standard output, which must hold that and nothing else.
Json ReportOf(const GameRun& run) {
    Json report = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << "not JSON alone: " << run.out;
    return report;
}

class ReplayReportTest : public ::testing::Test {
  protected:
    // The scripted match, recorded once per test program.
    static void SetUpTestSuite() {
        match = WholeMatchScript();
        WriteFile(recorded.path + "/Morvelin.sqm",
                  ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
        WriteFile(recorded.path + "/input.txt", match.script);
        run = RunGameProcess(recorded.path, {"--headless", "--frames", std::to_string(match.last), "--input",
                                             "input.txt", "--record", "match.replay"});
        replay = ReadFile(recorded.path + "/match.replay");
    }
    static ScriptedMatch match;
    static RunDir recorded;
    static GameRun run;
    static std::string replay;
};

ScriptedMatch ReplayReportTest::match;
RunDir ReplayReportTest::recorded;
GameRun ReplayReportTest::run;
std::string ReplayReportTest::replay;

// Every dart of the script, as its timing gives it: game 1 caught at GO, game 2 lane L caught 5 L
// frames (65 L ms) after GO, game 3 lane 1 caught at GO and lane 2 wounded in the game's second
// frame, lane 3 dropped untouched.
TEST_F(ReplayReportTest, AScriptedMatchIsReportedDartByDart) {
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    RunDir dir;
    WriteFile(dir.path + "/match.replay", replay);
    GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "match.replay", "--report", "-"});
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    Json report = ReportOf(played);
    EXPECT_EQ(report["report"], 1);
    EXPECT_EQ(report["game_version"], report["recorded_version"]);
    EXPECT_EQ(report["same_version"], true);
    EXPECT_EQ(report["replay_format"], REPLAY_FORMAT_VERSION);
    EXPECT_EQ(report["verdict"], "verified");
    EXPECT_TRUE(report["failure"].is_null());
    EXPECT_EQ(report["reason"], "");
    EXPECT_EQ(report["frames"], match.last);
    EXPECT_EQ(report["recorded_frames"], match.last);
    EXPECT_EQ(report["final"], Json::parse(R"({"scores": [-1, -1, -1], "best": 1318})"));
    // The headless clock: 13 ms a frame, every second of play alike.
    EXPECT_EQ(report["play_pace"], 76.92);
    EXPECT_EQ(report["slowest_pace"], 76.92);

    ASSERT_EQ(report["matches"].size(), 2u) << report.dump();
    const Json& first = report["matches"][0];
    EXPECT_EQ(first["scores"], Json::parse("[600, 518, 200]"));
    EXPECT_EQ(first["total"], 1318);
    EXPECT_EQ(first["complete"], true);
    EXPECT_EQ(first["raised_best"], true);
    EXPECT_EQ(first["start_frame"], 72); // SPACE on the title in frame 70
    EXPECT_GE(first["end_frame"], match.resultFrame);
    const Json& next = report["matches"][1];
    EXPECT_EQ(next["start_frame"], first["end_frame"].get<int>() + 1);
    EXPECT_EQ(next["complete"], false);
    EXPECT_EQ(next["raised_best"], false);
    EXPECT_TRUE(next["throws"].empty());

    const Json& throws = first["throws"];
    ASSERT_EQ(throws.size(), 8u) << throws.dump();
    std::map<std::pair<int, int>, Json> byLane;
    auto at = [&](int game, int lane) -> const Json& { return byLane[std::make_pair(game, lane)]; };
    int points[3] = {};
    int lastKey = 0;
    for (const Json& dart : throws) {
        byLane[std::make_pair(dart["game"].get<int>(), dart["lane"].get<int>())] = dart;
        points[dart["game"].get<int>() - 1] += dart["points"].get<int>();
        EXPECT_GE(dart["key_frame"].get<int>(), lastKey) << "in the order judged";
        lastKey = dart["key_frame"];
        if (dart["wounded"] == false) {
            EXPECT_EQ(dart["reaction_ms"].get<int>(),
                      13 * (dart["key_frame"].get<int>() - dart["go_frame"].get<int>()));
        }
    }
    EXPECT_EQ(points[0], 600);
    EXPECT_EQ(points[1], 518);
    EXPECT_EQ(points[2], 200);
    for (int lane = 1; lane <= 3; ++lane) {
        SCOPED_TRACE(lane);
        const Json& atGo = at(1, lane);
        EXPECT_EQ(atGo["reaction_ms"], 0);
        EXPECT_EQ(atGo["points"], 200);
        EXPECT_EQ(at(2, lane)["reaction_ms"], 65 * lane);
        EXPECT_EQ(at(2, lane)["key_frame"], at(2, lane)["go_frame"].get<int>() + 5 * lane);
    }
    EXPECT_EQ(at(1, 1)["key_frame"], match.catchFrame + 1);
    EXPECT_EQ(at(3, 1)["reaction_ms"], 0);
    const Json& wound = at(3, 2);
    EXPECT_EQ(wound["wounded"], true);
    EXPECT_EQ(wound["points"], 0);
    EXPECT_TRUE(wound["go_frame"].is_null());
    EXPECT_TRUE(wound["reaction_ms"].is_null());
    EXPECT_EQ(byLane.count(std::make_pair(3, 3)), 0u) << "a drop is no dart";
}

// The same judgement however the replay ends: the report's facts beside the game's own message,
// and the exit status as it always was.
TEST_F(ReplayReportTest, EachWayAReplayEndsIsReported) {
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ReplayData data = Load(replay);
    const uint32_t frames = uint32_t(match.last);
    const uint32_t early = uint32_t(match.catchFrame); // before the best the rewrite leaves out
    std::string changed = replay;
    changed[replay.size() / 2] = char(changed[replay.size() / 2] ^ 0x10);
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        const char* failure;
        const char* reason;
        int failureFrame; // -1: null
        bool byteNamed;
        int frames;
    } cases[] = {
        {"verified", replay, 0, nullptr, "", -1, false, int(frames)},
        {"damaged", changed, 2, "damaged", "byte", -1, true, 0},
        {"not a replay", "MorBest", 2, "damaged", "first line (byte 0)", -1, true, 0},
        {"diverging", Rewritten(data, {.frames = frames, .changedFrame = early}), 3, "diverges",
         "the picture differs", int(early), false, int(early)},
        {"cut short", Rewritten(data, {.frames = early, .whole = false}), 4, "cut_short", "(cut short)",
         int(early), false, int(early)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        WriteFile(dir.path + "/it.replay", c.bytes);
        GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "it.replay", "--report", "-"});
        EXPECT_EQ(played.exitStatus, c.status) << played.err;
        Json report = ReportOf(played);
        EXPECT_EQ(report["status"], c.status);
        EXPECT_EQ(report["verdict"], c.status == 0 ? "verified" : "rejected");
        if (c.failure) {
            EXPECT_EQ(report["failure"], c.failure);
        } else {
            EXPECT_TRUE(report["failure"].is_null());
        }
        std::string reason = report["reason"];
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.status != 0) {
            EXPECT_NE(played.err.find(reason), std::string::npos) << "as said: " << played.err;
        }
        if (c.failureFrame < 0) {
            EXPECT_TRUE(report["failure_frame"].is_null()) << report["failure_frame"];
        } else {
            EXPECT_EQ(report["failure_frame"], c.failureFrame);
        }
        EXPECT_EQ(report["failure_byte"].is_number(), c.byteNamed) << report["failure_byte"];
        EXPECT_EQ(report["frames"], c.frames);
        bool taken = c.status != 2;
        EXPECT_EQ(report["recorded_frames"].is_null(), !taken);
        EXPECT_EQ(report["recorded_version"].is_null(), !taken);
        EXPECT_EQ(report["matches"].empty(), !taken);
        EXPECT_EQ(report["play_pace"].is_null(), !taken);
        // A run that noted its record as it closed; a cut file's run is closed by the journal.
        EXPECT_EQ(report["final"].is_null(), !taken) << report["final"];
    }
}

// --report FILE leaves the closing lines where they were and writes the same report whole; one
// that cannot be written is no success, whatever the replay did.
TEST_F(ReplayReportTest, AReportFileBesideTheClosingLines) {
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    RunDir dir;
    WriteFile(dir.path + "/match.replay", replay);
    WriteFile(dir.path + "/report.json", "an old report, longer than nothing at all");
    GameRun piped = RunGameProcess(dir.path, {"--headless", "--replay", "match.replay", "--report", "-"});
    GameRun filed =
        RunGameProcess(dir.path, {"--headless", "--replay", "match.replay", "--report", "report.json"});
    ASSERT_EQ(filed.exitStatus, 0) << filed.err;
    EXPECT_EQ(filed.out, "frames " + std::to_string(match.last) + "\nscores -1 -1 -1 best 1318\n");
    EXPECT_EQ(ReadFile(dir.path + "/report.json"), piped.out);
    std::vector<std::string> files;
    for (const fs::path& file : FilesIn(dir.path))
        files.push_back(file.filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"match.replay", "report.json"}));

    fs::create_directories(dir.path + "/a-directory");
    WriteFile(dir.path + "/bad.replay", "MorBest");
    struct Case {
        const char* replay;
        const char* report;
    } cases[] = {
        {"match.replay", "no-such-dir/report.json"},
        {"match.replay", "a-directory"},
        {"bad.replay", "no-such-dir/report.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.replay) + " " + c.report);
        GameRun failed = RunGameProcess(dir.path, {"--headless", "--replay", c.replay, "--report", c.report});
        EXPECT_EQ(failed.exitStatus, 5);
        EXPECT_NE(failed.err.find(c.report), std::string::npos) << failed.err;
    }
    // Never over the replay itself, by any name: refused before the first frame.
    fs::create_symlink("match.replay", dir.path + "/link.replay");
    GameRun over =
        RunGameProcess(dir.path, {"--headless", "--replay", "match.replay", "--report", "link.replay"});
    EXPECT_EQ(over.exitStatus, 2);
    EXPECT_NE(over.err.find("is the replay itself"), std::string::npos) << over.err;
    EXPECT_TRUE(ReadFile(dir.path + "/match.replay") == replay);
    GameRun alone = RunGameProcess(dir.path, {"--headless", "--report", "-"});
    EXPECT_EQ(alone.exitStatus, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_NE(alone.err.find("--report"), std::string::npos) << alone.err;
}

// The replay of version 1.0.0, every event twice, still verifies, and its match is reported.
TEST(ReplayReport, TheOldFixtureVerifiesAndReports) {
    RunDir dir;
    GameRun played = RunGameProcess(
        dir.path, {"--headless", "--replay",
                   std::string(MORVELIN_SOURCE_DIR) + "/tests/fixtures/replay-1.0.0-events-twice.replay",
                   "--report", "-"});
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    Json report = ReportOf(played);
    EXPECT_EQ(report["verdict"], "verified");
    EXPECT_EQ(report["replay_format"], 1);
    EXPECT_EQ(report["frames"], 1438);
    ASSERT_FALSE(report["matches"].empty());
    EXPECT_EQ(report["matches"][0]["scores"], Json::parse("[600, 518, 200]"));
    EXPECT_EQ(report["matches"][0]["raised_best"], true);
    EXPECT_EQ(report["matches"][0]["throws"].size(), 8u);
}

} // namespace
