// Replays from elsewhere, made to harm, played by the real program: a clock that never moves or
// leaps by 2^32 ms in one frame, a version that speaks to the terminal, a file or a journal
// larger than any replay, and a recording made beside an empty best file. Each is refused as
// damaged (2) or diverges (3) at once, and a headless run never sounds more than its frames.
#include "replay/replay_reader.h"
#include "support/crafted_replay.h"
#include "support/recording.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct RunDir {
    std::string path = MakeTempDir();
    ~RunDir() {
        if (!::testing::Test::HasFailure()) fs::remove_all(path);
    }
};

constexpr uint64_t RUN_MAX = (uint64_t(0xFFFFFFFFu) << 1) | 1; // 2^32 - 1 equal readings

// What no frame wait makes is refused or diverges at once; with --audio, the file holds no more
// than the frames shown allow.
TEST(HostileReplay, AClockPastBeliefIsRefusedOrDivergesAtOnce) {
    struct Case {
        const char* name;
        std::string clock;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"2^32 - 1 equal readings in one token", Clock({0, RUN_MAX}), 2,
         "more equal clock readings than a frame has"},
        {"10^6 equal readings, over and over", Clock({0, (uint64_t(1000000) << 1) | 1}, 3000), 3,
         "1000000 times in one frame, as no frame wait does"},
        {"a step of 2^32 - 1 ms", Clock({0, uint64_t(ZigZag(-1)) << 1}), 3, "steps by more than a day"},
        {"a step of a day and a millisecond", Clock({0, uint64_t(ZigZag(86400001)) << 1}), 3,
         "steps by more than a day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDir dir;
        WriteFile(dir.path + "/bad.replay", Craft(OneFrame(c.clock)));
        GameRun played =
            RunGameProcess(dir.path, {"--headless", "--replay", "bad.replay", "--audio", "bad.wav"});
        EXPECT_EQ(played.exitStatus, c.status) << played.err;
        EXPECT_NE(played.err.find(c.message), std::string::npos) << played.err;
        if (c.status == 3) {
            PcmRecording sound = ReadRecording(dir.path + "/bad.wav");
            ASSERT_TRUE(sound.valid);
            // No frame shown: the catch-up of one frame at most.
            EXPECT_LE(sound.samples.size() / 2, 40u * 22050 / 1000);
        }
    }
}

// The version is the file's own text: shown quoted and escaped, cut short; too long, refused.
TEST(HostileReplay, TheVersionCannotSpeakToTheTerminal) {
    RunDir dir;
    Crafted c = OneFrame(Clock({0}));
    c.version = "\x1b]0;owned\x07\x1b[2J" + std::string(50, 'v'); // 64 bytes
    WriteFile(dir.path + "/escapes.replay", Craft(c));
    GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "escapes.replay"});
    EXPECT_EQ(played.err.find('\x1b'), std::string::npos) << played.err;
    EXPECT_EQ(played.err.find('\x07'), std::string::npos) << played.err;
    EXPECT_NE(played.err.find("version \"\\x1b]0;owned\\x07\\x1b[2J" + std::string(50, 'v') + "\" of"),
              std::string::npos)
        << played.err;

    c.version = std::string(REPLAY_VERSION_MAX + 1, 'v');
    WriteFile(dir.path + "/long.replay", Craft(c));
    played = RunGameProcess(dir.path, {"--headless", "--replay", "long.replay"});
    EXPECT_EQ(played.exitStatus, 2) << played.err;
    EXPECT_NE(played.err.find("version in the start record is too long"), std::string::npos) << played.err;
    EXPECT_EQ(played.err.find(std::string(REPLAY_VERSION_MAX + 1, 'v')), std::string::npos) << played.err;
}

// A file larger than any replay is refused before it is read; a small one whose journal
// inflates past the limit is refused as it inflates.
TEST(HostileReplay, BombsAreRefused) {
    RunDir dir;
    {
        std::string path = dir.path + "/huge.replay";
        WriteFile(path, Craft(OneFrame(Clock({0}))));
        ASSERT_EQ(truncate(path.c_str(), off_t(REPLAY_FILE_MAX) + 1), 0);
    }
    GameRun played = RunGameProcess(dir.path, {"--headless", "--replay", "huge.replay"});
    EXPECT_EQ(played.exitStatus, 2) << played.err;
    EXPECT_NE(played.err.find("larger than any replay"), std::string::npos) << played.err;

    Crafted c = OneFrame(Clock({0}));
    // A record of an unknown kind, all zeros, beyond the journal's limit.
    Record(&c.extra, 'Z', std::string(REPLAY_JOURNAL_MAX, '\0'));
    std::string bomb = Craft(c);
    EXPECT_LT(bomb.size(), 64u << 10);
    WriteFile(dir.path + "/bomb.replay", bomb);
    played = RunGameProcess(dir.path, {"--headless", "--replay", "bomb.replay"});
    EXPECT_EQ(played.exitStatus, 2) << played.err;
    EXPECT_NE(played.err.find("the journal is larger than any replay"), std::string::npos) << played.err;
}

// An empty "MorBest.dat" is a best file of no bytes: recorded so, and replayed so.
TEST(HostileReplay, ARecordingBesideAnEmptyBestFileVerifies) {
    RunDir dir;
    WriteFile(dir.path + "/MorBest.dat", "");
    GameRun recorded = RunGameProcess(dir.path, {"--headless", "--frames", "30", "--record", "empty.replay"});
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
    RunDir elsewhere;
    GameRun played = RunGameProcess(elsewhere.path, {"--headless", "--replay", dir.path + "/empty.replay"});
    EXPECT_EQ(played.exitStatus, 0) << played.err;
    EXPECT_EQ(played.out, "frames 30\nscores -1 -1 -1 best 0\n");
}

} // namespace
