// Replays of whole runs of the real program: a scripted headless match recorded and played back
// frame for frame and sample for sample; the best match's replay kept beside the best file; a
// replay with one message moved, one damaged, and one of a run that was killed; and a match
// played in the real window under Xvfb, verified headless.
#include "game/random.h"
#include "platform/clock.h"
#include "platform/run_options.h"
#include "platform/window.h"
#include "replay/replay_cursor.h"
#include "support/crafted_replay.h"
#include "support/game_child.h"
#include "support/match_script.h"
#include "support/run_game_process.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string PlantedBest = std::string("Mor\0", 4) + std::string("\x0F\x27\0\0", 4); // 9999

struct RunDir {
    std::string path = MakeTempDir();
    ~RunDir() {
        if (!::testing::Test::HasFailure()) fs::remove_all(path);
    }
};

std::string Music() {
    return ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The frames a run captured, name by name.
std::vector<std::pair<std::string, std::string>> Captures(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> captures;
    for (const fs::path& file : FilesIn(dir))
        if (file.extension() == ".png")
            captures.emplace_back(file.filename().string(), ReadFile(file.string()));
    return captures;
}

ReplayData Load(const std::string& path) {
    std::string bytes = ReadFile(path);
    ReplayData data;
    std::string error;
    ReplayLoad load = ReadReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data, &error);
    EXPECT_EQ(load, ReplayLoad::Whole) << error;
    return data;
}

std::vector<uint32_t> Digests(const ReplayData& data) {
    ReplayCursor cursor;
    ReplayCursorStart(&cursor, &data);
    std::vector<uint32_t> digests;
    for (uint32_t digest; ReplayNextFrame(&cursor, &digest);)
        digests.push_back(digest);
    return digests;
}

class ReplayE2eTest : public ::testing::Test {
  protected:
    // The match recorded, once per test program, and only by the tests that play it back; with
    // every frame captured and the sound when they are compared.
    static const GameRun& Record(bool withCaptures = false) {
        if (recordedOnce) return run;
        recordedOnce = true;
        match = WholeMatchScript();
        WriteFile(recorded.path + "/Morvelin.sqm", Music());
        WriteFile(recorded.path + "/input.txt", match.script);
        fs::create_directories(recorded.path + "/frames");
        std::vector<std::string> args = {"--headless",  "--frames",  std::to_string(match.last),
                                         "--input",     "input.txt", "--record",
                                         "match.replay"};
        if (withCaptures)
            args.insert(args.end(), {"--capture", "1-" + std::to_string(match.last), "--out", "frames",
                                     "--audio", "match.wav"});
        run = RunGameProcess(recorded.path, args);
        return run;
    }
    static bool recordedOnce;
    static ScriptedMatch match;
    static RunDir recorded;
    static GameRun run;
};

bool ReplayE2eTest::recordedOnce = false;

ScriptedMatch ReplayE2eTest::match;
RunDir ReplayE2eTest::recorded;
GameRun ReplayE2eTest::run;

// The replay plays in a directory that holds neither the music nor the player's best: both come
// from the replay, and nothing there is written.
TEST_F(ReplayE2eTest, AHeadlessRecordingPlaysBackFrameForFrameAndSampleForSample) {
    ASSERT_EQ(Record(true).exitStatus, 0) << run.err;
    ASSERT_EQ(run.out, "frames " + std::to_string(match.last) + "\n");
    RunDir replay;
    fs::create_directories(replay.path + "/frames");
    WriteFile(replay.path + "/MorBest.dat", PlantedBest);
    GameRun played = RunGameProcess(replay.path, {"--headless", "--replay", recorded.path + "/match.replay",
                                                  "--capture", "1-" + std::to_string(match.last), "--out",
                                                  "frames", "--audio", "match.wav"});
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    std::vector<std::string> lines = Lines(played.out);
    ASSERT_EQ(lines.size(), 2u) << played.out;
    EXPECT_EQ(lines[0], "frames " + std::to_string(match.last));
    // The best of the match: 600 + 518 + 200 from a first run's 0, still shown in the next match.
    EXPECT_EQ(lines[1], "scores -1 -1 -1 best 1318");

    auto wanted = Captures(recorded.path + "/frames");
    auto got = Captures(replay.path + "/frames");
    ASSERT_EQ(wanted.size(), size_t(match.last));
    ASSERT_EQ(got.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        ASSERT_TRUE(got[i] == wanted[i]) << wanted[i].first << " differs";
    EXPECT_TRUE(ReadFile(replay.path + "/match.wav") == ReadFile(recorded.path + "/match.wav"));

    EXPECT_EQ(ReadFile(replay.path + "/MorBest.dat"), PlantedBest);
    // Nothing but what it was asked to write: the frames and the sound.
    std::vector<std::string> files;
    for (const fs::path& file : FilesIn(replay.path))
        files.push_back(file.filename().string());
    EXPECT_EQ(files, (std::vector<std::string>{"MorBest.dat", "match.wav"}));
}

// The match that raised the best left its replay beside the best file: it ends in the frame of
// the new best, and verifies.
TEST_F(ReplayE2eTest, TheBestMatchsReplayIsKeptAndVerifies) {
    ASSERT_EQ(Record().exitStatus, 0) << run.err;
    ASSERT_TRUE(FileExists(recorded.path + "/MorBest.replay"));
    for (const fs::path& file : FilesIn(recorded.path))
        EXPECT_EQ(file.filename().string().rfind("MorBest.replay.", 0), std::string::npos) << "left " << file;
    ReplayData best = Load(recorded.path + "/MorBest.replay");
    EXPECT_EQ(best.end.scores[0] + best.end.scores[1] + best.end.scores[2], 1318);
    // The result table raises the best in its first frame.
    EXPECT_EQ(best.end.frames, uint32_t(match.resultFrame));
    std::string full = ReadFile(recorded.path + "/match.replay");
    std::string kept = ReadFile(recorded.path + "/MorBest.replay");
    ASSERT_LT(kept.size(), full.size());
    EXPECT_EQ(full.substr(0, kept.size()), kept) << "the best replay is the session so far";

    RunDir replay;
    GameRun played =
        RunGameProcess(replay.path, {"--headless", "--replay", recorded.path + "/MorBest.replay"});
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    std::ostringstream scores;
    scores << "frames " << match.resultFrame << "\nscores " << best.end.scores[0] << " " << best.end.scores[1]
           << " " << best.end.scores[2] << " best 1318\n";
    EXPECT_EQ(played.out, scores.str());
    EXPECT_TRUE(FilesIn(replay.path).empty()) << "the replay wrote " << FilesIn(replay.path)[0];
}

// Lane 0's dart of game 0 thrown one frame earlier than recorded: the replay stops at the frame
// where that first shows, which a run scripted that way finds by itself.
TEST_F(ReplayE2eTest, AMessageMovedByOneFrameDivergesWhereThePictureFirstDiffers) {
    ASSERT_EQ(Record().exitStatus, 0) << run.err;
    ReplayData data = Load(recorded.path + "/match.replay");
    auto pumps = PumpsOf(data);
    // Headless, a frame's wait is 13 pumps; the key goes down in the first pump after the flip.
    constexpr uint32_t KEYDOWN = uint32_t(InputKind::KeyDown), NUMPAD1 = uint32_t(GameKey::Pad1);
    size_t found = pumps.size();
    for (size_t p = 0; p < pumps.size() && found == pumps.size(); ++p)
        for (const auto& message : pumps[p])
            if (message.first == KEYDOWN && message.second == NUMPAD1) found = p;
    ASSERT_LT(found, pumps.size());
    ASSERT_GE(found, 13u);
    auto moved = pumps;
    auto& from = moved[found];
    auto key = std::find(from.begin(), from.end(), std::make_pair(KEYDOWN, NUMPAD1));
    moved[found - 13].push_back(*key);
    from.erase(key);

    RunDir early;
    WriteFile(early.path + "/moved.replay", Rewritten(data, {.pumps = &moved}));
    WriteFile(early.path + "/Morvelin.sqm", Music());
    std::string script = match.script;
    std::string wanted = std::to_string(match.catchFrame) + " tap kp1\n";
    ASSERT_NE(script.find(wanted), std::string::npos);
    script.replace(script.find(wanted), wanted.size(), std::to_string(match.catchFrame - 1) + " tap kp1\n");
    WriteFile(early.path + "/input.txt", script);
    GameRun scripted = RunGameProcess(early.path, {"--headless", "--frames", std::to_string(match.last),
                                                   "--input", "input.txt", "--record", "early.replay"});
    ASSERT_EQ(scripted.exitStatus, 0) << scripted.err;
    std::vector<uint32_t> a = Digests(data), b = Digests(Load(early.path + "/early.replay"));
    size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first])
        ++first;
    ASSERT_LT(first, a.size());
    // Queued after the flip of the frame before, the key is seen in this frame.
    EXPECT_EQ(first + 1, size_t(match.catchFrame));

    GameRun played = RunGameProcess(early.path, {"--headless", "--replay", "moved.replay"});
    EXPECT_EQ(played.exitStatus, 3) << played.err;
    EXPECT_NE(
        played.err.find("replay diverges at frame " + std::to_string(first + 1) + ": the picture differs"),
        std::string::npos)
        << played.err;
}

// Every input event is one message of its pump, however many come in one frame: the flood stays
// within the 10,000 messages a pump keeps, and the recording says nothing of it.
TEST_F(ReplayE2eTest, EachInputEventIsRecordedOnce) {
    std::string flood;
    for (int i = 0; i < 3000; ++i)
        flood += "10 tap kp1\n";
    struct Case {
        const char* name;
        std::string script;
        size_t events; // the close at the last frame among them
    };
    const Case cases[] = {
        {"a tap, a press and its release", "10 tap space\n20 down kp1\n30 up kp1\n", 5},
        {"6,000 events in one frame", flood, 6001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        WriteFile(dir.path + "/input.txt", c.script);
        GameRun run = RunGameProcess(
            dir.path, {"--headless", "--frames", "40", "--input", "input.txt", "--record", "run.replay"});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err.find("input events in one frame"), std::string::npos) << run.err;
        size_t messages = 0;
        for (const auto& pump : PumpsOf(Load(dir.path + "/run.replay")))
            messages += pump.size();
        EXPECT_EQ(messages, c.events);
        GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "run.replay"});
        EXPECT_EQ(played.exitStatus, 0) << played.err;
    }
}

// Version 1.0.0 noted every event twice, and its replays hand the game each event twice: the game
// takes a second press or release of a key as it took the first, so they still verify.
TEST_F(ReplayE2eTest, AReplayWithEveryEventTwiceStillVerifies) {
    RunDir dir;
    GameRun played = RunGameProcess(
        dir.path, {"--headless", "--replay",
                   std::string(MORVELIN_SOURCE_DIR) + "/tests/fixtures/replay-1.0.0-events-twice.replay"});
    ASSERT_EQ(played.exitStatus, 0) << played.err;
    EXPECT_EQ(Lines(played.out), (std::vector<std::string>{"frames 1438", "scores -1 -1 -1 best 1318"}));
}

// Refused before anything starts, with the place: no window, no frames, no file written.
TEST_F(ReplayE2eTest, ADamagedOrTruncatedReplayIsRefusedWithThePlace) {
    ASSERT_EQ(Record().exitStatus, 0) << run.err;
    std::string bytes = ReadFile(recorded.path + "/match.replay");
    std::string changed = bytes;
    changed[bytes.size() / 2] = char(changed[bytes.size() / 2] ^ 0x10);
    // Whole and sound as a file, but with an input event no game key makes.
    ReplayData data = Load(recorded.path + "/match.replay");
    auto pumps = PumpsOf(data);
    pumps[100].emplace_back(uint32_t(InputKind::KeyDown), 200u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut inside the start record", bytes.substr(0, 1000), "is cut off in record 1"},
        {"cut inside its last stretch", bytes.substr(0, bytes.size() - 10), "byte"},
        {"changed", changed, "byte"},
        {"not a replay", "MorBest", "first line (byte 0)"},
        {"a later version", "MORVELIN-REPLAY 9\n", "version \"9\""},
        {"an unknown key", Rewritten(data, {.pumps = &pumps}),
         "input event 1 is none this game knows (kind 0, key 200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        WriteFile(dir.path + "/bad.replay", c.bytes);
        GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "bad.replay"});
        EXPECT_EQ(played.exitStatus, 2);
        EXPECT_EQ(played.out, "");
        EXPECT_NE(played.err.find("morvelin: bad.replay: "), std::string::npos) << played.err;
        EXPECT_NE(played.err.find(c.message), std::string::npos) << played.err;
        EXPECT_EQ(FilesIn(dir.path).size(), 1u);
    }
    RunDir dir;
    GameRun missing = RunGameProcess(dir.path, {"--headless", "--replay", "none.replay"});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("cannot read none.replay"), std::string::npos) << missing.err;
}

// A recording killed in the middle of a match: what was flushed plays, up to its last frame,
// exactly as the run showed it, and the replay says that it was cut short (status 4).
TEST_F(ReplayE2eTest, AKilledRecordingPlaysUpToItsLastFlush) {
    RunDir dir;
    WriteFile(dir.path + "/Morvelin.sqm", Music());
    // A run that plays on far longer than the test waits, under a best no match can beat: a file
    // that ended at a new best's mark would be a whole replay of the run up to that best.
    WriteFile(dir.path + "/input.txt", RandomTapScript(7, 400000, 20000));
    WriteFile(dir.path + "/MorBest.dat", std::string("Mor\0\x3F\x42\x0F\0", 8)); // 999999
    Child child;
    ASSERT_TRUE(
        StartChild(MORVELIN_EXE,
                   {"--headless", "--frames", "400000", "--input", "input.txt", "--record", "killed.replay"},
                   dir.path, {}, dir.path + "/out.txt", dir.path + "/err.txt", &child));
    SleepMillis(3500);
    ASSERT_FALSE(WaitChild(&child, 0)) << "the run ended by itself";
    KillChild(&child);

    fs::create_directories(dir.path + "/again");
    GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "killed.replay"});
    EXPECT_EQ(played.exitStatus, 4) << played.err;
    EXPECT_NE(played.err.find("the recording stops there (cut short)"), std::string::npos) << played.err;
    std::vector<std::string> lines = Lines(played.out);
    ASSERT_EQ(lines.size(), 2u) << played.out;
    int frames = std::atoi(lines[0].c_str() + 7);
    // Flushed at least once a second: of 3.5 s, at most the last is lost.
    ASSERT_GT(frames, 100) << played.out;

    // Its last frame is the one the scripted run shows there.
    GameRun replayed = RunGameProcess(dir.path, {"--headless", "--replay", "killed.replay", "--capture",
                                                 std::to_string(frames), "--out", "again"});
    EXPECT_EQ(replayed.exitStatus, 4);
    fs::create_directories(dir.path + "/scripted");
    GameRun scripted =
        RunGameProcess(dir.path, {"--headless", "--frames", std::to_string(frames + 1), "--input",
                                  "input.txt", "--capture", std::to_string(frames), "--out", "scripted"});
    ASSERT_EQ(scripted.exitStatus, 0);
    auto wanted = Captures(dir.path + "/scripted");
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_TRUE(Captures(dir.path + "/again") == wanted);
}

// A match typed into the real window under a private X server, recorded; verified headless,
// twice alike; and watched again in the window until ESC stops it.
class ReplayWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): no real window";
        ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is needed to type (package xdotool)";
        std::string error;
        ASSERT_TRUE(StartXDisplay(1024, 768, &display, &error)) << error;
        WriteFile(dir.path + "/Morvelin.sqm", Music());
    }
    void TearDown() override {
        KillChild(&game);
        StopXDisplay(&display);
    }
    void Start(const std::vector<std::string>& args, const std::string& log) {
        std::filesystem::create_directories(dir.path + "/config");
        std::vector<std::string> environment =
            WindowGameEnvironment(display, "dummy", dir.path + "/config", dir.path + "/" + log);
        ASSERT_TRUE(StartChild(MORVELIN_EXE, args, dir.path, environment, dir.path + "/out.txt",
                               dir.path + "/err.txt", &game));
        // Watching a replay, the title says the frame of how many.
        ASSERT_FALSE(WaitForWindow(display, "Morvelin( - replay, frame [0-9]+ of [0-9]+)?", 60000).empty())
            << ReadFile(dir.path + "/err.txt");
    }
    void Type(const char* keysym) { ASSERT_TRUE(HoldKey(display, keysym)) << keysym; }
    XDisplay display;
    Child game;
    RunDir dir;
};

TEST_F(ReplayWindowTest, AMatchPlayedInTheWindowVerifiesHeadless) {
    // The keypad counts with Num Lock on, as a player has it.
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "key", "Num_Lock"}), 0);
    Start({"--window=2", "--record", "window.replay"}, "frames.log");
    ASSERT_GE(WaitForFrames(dir.path + "/frames.log", 70, 60000), 70);
    // Three games, the darts thrown whenever the player's hand comes, each game closed once the
    // creatures have long come to rest, each result table closed again.
    for (int game = 0; game < 3; ++game) {
        Type("space");
        SleepMillis(2000 + 500 * game);
        for (const char* key : {"KP_End", "KP_Down", "KP_Next"}) {
            Type(key);
            SleepMillis(150);
        }
        SleepMillis(4800);
        Type("space");
        SleepMillis(1200);
    }
    Type("Escape");
    ASSERT_TRUE(WaitChild(&game, 60000)) << "ESC did not end the game";
    ASSERT_EQ(game.status, 0) << ReadFile(dir.path + "/err.txt");
    long shown = WaitForFrames(dir.path + "/frames.log", 0, 0);
    std::string best = ReadFile(dir.path + "/MorBest.dat");
    ASSERT_EQ(best.size(), 8u);
    int32_t bestTotal = int32_t(uint32_t(uint8_t(best[4])) | uint32_t(uint8_t(best[5])) << 8 |
                                uint32_t(uint8_t(best[6])) << 16 | uint32_t(uint8_t(best[7])) << 24);

    // Verified headless, twice, with a picture every 20 frames kept each time.
    std::vector<std::pair<std::string, std::string>> captures[2];
    for (int time = 0; time < 2; ++time) {
        std::string out = "again-" + std::to_string(time);
        fs::create_directories(dir.path + "/" + out);
        std::ostringstream list;
        for (long f = 1; f <= shown; f += 20)
            list << (f > 1 ? "," : "") << f;
        GameRun played = RunGameProcess(
            dir.path, {"--headless", "--replay", "window.replay", "--capture", list.str(), "--out", out});
        ASSERT_EQ(played.exitStatus, 0) << played.err;
        std::vector<std::string> lines = Lines(played.out);
        ASSERT_EQ(lines.size(), 2u) << played.out;
        EXPECT_EQ(lines[0], "frames " + std::to_string(shown));
        std::string tail = " best " + std::to_string(bestTotal);
        ASSERT_GE(lines[1].size(), tail.size());
        EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail) << lines[1];
        if (time == 0) {
            std::printf("the window's run: %s, %s\n", lines[0].c_str(), lines[1].c_str());
            std::fflush(stdout); // before the next child takes a copy of the buffer
        }
        captures[time] = Captures(dir.path + "/" + out);
        EXPECT_EQ(captures[time].size(), size_t((shown + 19) / 20));
    }
    EXPECT_TRUE(captures[0] == captures[1]);
    EXPECT_EQ(ReadFile(dir.path + "/MorBest.dat"), best);

    // In the window at the recorded pace, until ESC.
    Start({"--window=2", "--replay", "window.replay"}, "watched.log");
    ASSERT_GE(WaitForFrames(dir.path + "/watched.log", 100, 60000), 100);
    Type("Escape");
    ASSERT_TRUE(WaitChild(&game, 60000)) << "ESC did not stop the replay";
    EXPECT_EQ(game.status, 0) << ReadFile(dir.path + "/err.txt");
    EXPECT_NE(ReadFile(dir.path + "/out.txt").find("replay stopped at frame"), std::string::npos)
        << ReadFile(dir.path + "/out.txt");
    EXPECT_EQ(ReadFile(dir.path + "/MorBest.dat"), best);
}

} // namespace
