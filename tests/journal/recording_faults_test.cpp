// Recordings and the best match's replay when the world does not go along: a run that never
// shows a frame, a --record file that fills up or cannot be written at all, a pipe whose reader
// goes away, a second game saving in the same directory, and a "MorBest.replay" that cannot be
// replaced whole. Each time the game plays on, saves the best, and ends with the status the
// command line's page gives; nothing the player had is lost or left torn.
#include "formats/best_record.h"
#include "replay/replay_reader.h"
#include "support/game_child.h"
#include "support/match_script.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int STATUS_NO_DISPLAY = 1;
constexpr int STATUS_OUTPUT_FAILED = 5;
constexpr uid_t NOBODY = 65534;

struct RunDir {
    std::string path = MakeTempDir();
    ~RunDir() {
        if (::testing::Test::HasFailure()) return;
        chmod(path.c_str(), 0700);
        fs::remove_all(path);
    }
};

// The best total "MorBest.dat" in `dir` holds, -1 when it holds no marked record.
int32_t StoredBest(const std::string& dir) {
    std::string bytes = ReadFile(dir + "/MorBest.dat");
    if (bytes.size() != BEST_RECORD_BYTES || bytes.compare(0, 3, "Mor") != 0) return -1;
    return BestTotalOfBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// How a replay file reads: whole, cut short, or damaged.
ReplayLoad LoadOf(const std::string& path) {
    std::string bytes = ReadFile(path);
    ReplayData data;
    std::string error;
    return ReadReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data, &error);
}

// The whole scripted match (it raises the best from 0 to 1318) set up in `dir`.
std::vector<std::string> MatchIn(const std::string& dir, std::vector<std::string> more = {}) {
    static const ScriptedMatch match = WholeMatchScript();
    WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    WriteFile(dir + "/input.txt", match.script);
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(match.last), "--input",
                                     "input.txt"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string FramesLine() {
    return "frames " + std::to_string(WholeMatchScript().last) + "\n";
}

// No display: the run stops before its first frame, and an old recording in the way is kept.
TEST(RecordingFaults, ARunThatShowsNoFrameLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        bool present;
    } cases[] = {{"an old recording", true}, {"no file yet", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        const std::string old = "MORVELIN-REPLAY 1\nthe replay of another day";
        if (c.present) WriteFile(dir.path + "/OLD", old);
        GameChildSetup setup;
        setup.environment = {{"DISPLAY", ":65000"}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}};
        GameChild run = RunGameChild(dir.path, {"--window", "--record", "OLD"}, setup);
        EXPECT_EQ(run.exitStatus, STATUS_NO_DISPLAY) << run.err;
        EXPECT_EQ(FileExists(dir.path + "/OLD"), c.present);
        if (c.present) {
            EXPECT_EQ(ReadFile(dir.path + "/OLD"), old);
        }
    }
}

// A --record file that takes nothing (/dev/full) or fills up halfway (a limit on the size of
// files, as a full disk): the match plays to its end, the best is saved, standard error says
// which file failed, the status is 5, and a file that took a part of the run reads as cut short.
TEST(RecordingFaults, ARecordingThatCannotBeWrittenEndsWithItsOwnStatus) {
    RunDir whole;
    GameChild full = RunGameChild(whole.path, MatchIn(whole.path, {"--record", "match.replay"}));
    ASSERT_EQ(full.exitStatus, 0) << full.err;
    const rlim_t half = fs::file_size(whole.path + "/match.replay") / 2;

    struct Case {
        const char* name;
        std::string path;
        rlim_t limit; // RLIM_INFINITY: none
        std::string said;
    } cases[] = {
        {"a device that takes nothing", "/dev/full", RLIM_INFINITY,
         "morvelin: cannot write /dev/full (No space left on device): the recording stops at frame"},
        {"a file that fills up halfway", "match.replay", half,
         "morvelin: cannot write match.replay (File too large): the recording stops at frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        GameChildSetup setup;
        rlim_t limit = c.limit;
        setup.prepare = [limit] {
            rlimit size{limit, limit};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &size) == 0;
        };
        GameChild run = RunGameChild(dir.path, MatchIn(dir.path, {"--record", c.path}), setup);
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.exitStatus, STATUS_OUTPUT_FAILED) << run.err;
        EXPECT_EQ(run.out, FramesLine());
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(StoredBest(dir.path), 1318);
        if (c.limit != RLIM_INFINITY) {
            EXPECT_LE(fs::file_size(dir.path + "/match.replay"), half);
            EXPECT_EQ(LoadOf(dir.path + "/match.replay"), ReplayLoad::CutShort);
        }
    }
}

// Recording into a FIFO whose reader opens it and goes away at once: no SIGPIPE ends the game;
// the recording stops with its message and the match plays on to its end and its save.
TEST(RecordingFaults, APipeWhoseReaderGoesAwayStopsTheRecordingNotTheGame) {
    RunDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/pipe").c_str(), 0600), 0);
    std::vector<std::string> args = MatchIn(dir.path, {"--record", "pipe"});
    Child child;
    ASSERT_TRUE(
        StartChild(MORVELIN_EXE, args, dir.path, {}, dir.path + "/out.txt", dir.path + "/err.txt", &child));
    int reader = open((dir.path + "/pipe").c_str(), O_RDONLY | O_CLOEXEC); // waits for the game's open
    ASSERT_GE(reader, 0);
    close(reader);
    if (!WaitChild(&child, 300000)) KillChild(&child);
    std::string err = ReadFile(dir.path + "/err.txt");
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(child.status, STATUS_OUTPUT_FAILED) << err;
    EXPECT_EQ(ReadFile(dir.path + "/out.txt"), FramesLine());
    EXPECT_NE(err.find("morvelin: cannot write pipe (Broken pipe): the recording stops at frame"),
              std::string::npos)
        << err;
    EXPECT_EQ(StoredBest(dir.path), 1318);
}

// Game A starts first and idles; game B makes 1318 and closes; then A closes. A is held in its
// run by its frame log, a FIFO that nobody reads until B is done.
TEST(RecordingFaults, AGameThatClosesLastKeepsTheHigherBestOfAnother) {
    RunDir dir;
    const std::string log = dir.path + "/frames.fifo";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Child first;
    ASSERT_TRUE(StartChild(MORVELIN_EXE, {"--headless", "--frames", "20000"}, dir.path,
                           {"MORVELIN_FRAME_LOG=" + log}, "", dir.path + "/first.err", &first));
    // Its frame log fills the pipe: the first game has read the best file and waits in a frame.
    int pending = 0;
    while (ioctl(reader, FIONREAD, &pending) == 0 && pending < 60000 && !WaitChild(&first, 10)) {}
    ASSERT_FALSE(first.ended) << ReadFile(dir.path + "/first.err");

    GameChild second = RunGameChild(dir.path, MatchIn(dir.path));
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    ASSERT_EQ(StoredBest(dir.path), 1318);
    const std::string bestReplay = ReadFile(dir.path + "/MorBest.replay");

    fcntl(reader, F_SETFL, 0);
    char drain[65536];
    while (read(reader, drain, sizeof drain) > 0) {}
    close(reader);
    ASSERT_TRUE(WaitChild(&first, 300000));
    std::string err = ReadFile(dir.path + "/first.err");
    EXPECT_EQ(first.status, 0) << err;
    EXPECT_NE(err.find("MorBest.dat was not saved: it holds a higher best (1318)"), std::string::npos) << err;
    EXPECT_EQ(StoredBest(dir.path), 1318);
    EXPECT_EQ(ReadFile(dir.path + "/MorBest.replay"), bestReplay);
    GameChild verified = RunGameChild(dir.path, {"--headless", "--replay", "MorBest.replay"});
    EXPECT_EQ(verified.exitStatus, 0) << verified.err;
    EXPECT_NE(verified.out.find("best 1318"), std::string::npos) << verified.out;
}

// "MorBest.replay" is replaced whole or not at all, never written in place, where a kill
// between the write and the cut would leave new bytes followed by old ones. A file of two names
// takes the new replay under this name, the other keeps the old one; where no file can be made
// beside it, it stays as it was and standard error says so.
TEST(RecordingFaults, TheBestReplayIsNeverWrittenInPlace) {
    const std::string old = "MORVELIN-REPLAY 1\nthe replay of an older best";
    {
        SCOPED_TRACE("a file of two names");
        RunDir dir;
        WriteFile(dir.path + "/MorBest.replay", old);
        ASSERT_EQ(link((dir.path + "/MorBest.replay").c_str(), (dir.path + "/kept.replay").c_str()), 0);
        GameChild run = RunGameChild(dir.path, MatchIn(dir.path));
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(ReadFile(dir.path + "/kept.replay"), old);
        EXPECT_EQ(LoadOf(dir.path + "/MorBest.replay"), ReplayLoad::Whole);
        EXPECT_EQ(StoredBest(dir.path), 1318);
    }
    {
        SCOPED_TRACE("a directory the game cannot write");
        RunDir dir;
        std::vector<std::string> args = MatchIn(dir.path);
        WriteFile(dir.path + "/MorBest.replay", old);
        WriteFile(dir.path + "/MorBest.dat", std::string("Mor\0\0\0\0\0", 8));
        ASSERT_EQ(chmod((dir.path + "/MorBest.replay").c_str(), 0666), 0);
        ASSERT_EQ(chmod((dir.path + "/MorBest.dat").c_str(), 0666), 0);
        ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
        GameChildSetup setup;
        // Root writes into any directory, so the game runs as nobody there.
        setup.prepare = [] {
            if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) return false;
            return access(MORVELIN_EXE, X_OK) == 0 && access("MorBest.replay", W_OK) == 0 &&
                   access(".", W_OK) != 0;
        };
        GameChild run = RunGameChild(dir.path, args, setup);
        if (run.exitStatus == 126) GTEST_SKIP() << "no player here who may run the game but not write";
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(
            run.err.find("MorBest.replay was not saved: no file can be made beside it to replace it whole"),
            std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(dir.path + "/MorBest.replay"), old);
        EXPECT_EQ(StoredBest(dir.path), 1318) << "the best file is still written in place";
    }
}

} // namespace
