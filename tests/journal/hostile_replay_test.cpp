// Replays from elsewhere, made to harm, played by the real program: a clock that never moves or
// leaps by 2^32 ms in one frame, a version that speaks to the terminal, a file or a journal
// larger than any replay, and a recording made beside an empty best file. Each is refused as
// damaged (2) or diverges (3) at once, and a headless run never sounds more than its frames.
#include "replay/replay_reader.h"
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

void Varint(std::string* out, uint64_t value) {
    uint8_t bytes[10];
    out->append(reinterpret_cast<const char*>(bytes), PutVarint(bytes, value));
}

void Record(std::string* journal, char kind, const std::string& payload) {
    journal->push_back(kind);
    Varint(journal, payload.size());
    journal->append(payload);
    uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
    for (int i = 0; i < 4; ++i)
        journal->push_back(char(crc >> (8 * i)));
}

// A replay of one frame, its readings given: the start record of no best and no music, one
// stretch, the end record; then the stream compressed as the game does, after the first line.
struct Crafted {
    std::string version = "elsewhere";
    std::string language;
    std::string streams[STREAM_COUNT];
    std::string extra; // records between the stretch and the end record
};

std::string Craft(const Crafted& c) {
    std::string start;
    Varint(&start, c.version.size());
    start += c.version;
    start += std::string("\0\0\0\0", 4); // no best, none of its bytes; no music, none of its bytes
    Varint(&start, c.language.size());
    start += c.language;
    std::string stretch;
    Varint(&stretch, 0);
    for (const std::string& s : c.streams)
        Varint(&stretch, s.size());
    for (const std::string& s : c.streams)
        stretch += s;
    std::string end;
    Varint(&end, 1);
    for (int i = 0; i < REPLAY_GAMES; ++i)
        Varint(&end, ZigZag(-1));
    end += std::string(REPLAY_BEST_BYTES, '\0');
    std::string journal;
    Record(&journal, 'H', start);
    Record(&journal, 'S', stretch);
    journal += c.extra;
    Record(&journal, 'E', end);
    uLongf size = compressBound(journal.size());
    std::string zipped(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(zipped.data()), &size,
                        reinterpret_cast<const Bytef*>(journal.data()), journal.size(), 9),
              Z_OK);
    zipped.resize(size);
    // The version whose digests the recorded frames hold.
    return "MORVELIN-REPLAY " + std::to_string(REPLAY_FORMAT_VERSION) + "\n" + zipped;
}

// The first frame of a run in an empty directory, as recorded (--frames 1): its picture and
// its language, so that the replay gets past it into the frame wait that follows.
const ReplayData& FirstFrame() {
    static ReplayData data;
    static bool read = false;
    if (read) return data;
    read = true;
    RunDir dir;
    GameRun run = RunGameProcess(dir.path, {"--headless", "--frames", "1", "--record", "one.replay"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string bytes = ReadFile(dir.path + "/one.replay");
    std::string error;
    EXPECT_EQ(ReadReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data, &error),
              ReplayLoad::Whole)
        << error;
    return data;
}

// The recorded first frame, with these clock readings and pumps that deliver nothing, ever.
Crafted OneFrame(const std::string& clock) {
    Crafted c;
    c.language = FirstFrame().start.language;
    c.streams[STREAM_CLOCK] = clock;
    Varint(&c.streams[STREAM_PUMPS], (uint64_t(0xFFFFFFFFu) << 1) | 1);
    const std::vector<uint8_t>& frames = FirstFrame().streams[STREAM_FRAMES];
    c.streams[STREAM_FRAMES].assign(frames.begin(), frames.end());
    return c;
}

std::string Clock(std::initializer_list<uint64_t> tokens, int repeatLast = 1) {
    std::string stream;
    uint64_t last = 0;
    for (uint64_t token : tokens) {
        Varint(&stream, token);
        last = token;
    }
    for (int i = 1; i < repeatLast; ++i)
        Varint(&stream, last);
    return stream;
}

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
