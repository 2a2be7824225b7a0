// The journal between the game and the outside world: recording notes every reading and every
// picture as it passes; replaying hands the game the recorded readings and checks its pictures.
// Everything it needs is allocated at start-up; the frame path only notes into buffers made then.
#include "journal/journal.h"

#include "formats/best_record.h"
#include "formats/byte_order.h"
#include "platform/backend.h"
#include "platform/input_events.h"
#include "platform/palette.h"
#include "platform/saved_file.h"
#include "platform/warn.h"
#include "replay/replay_cursor.h"
#include "replay/replay_writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef MORVELIN_VERSION
#define MORVELIN_VERSION "unknown"
#endif

// The replay file holds input events by these numbers: old replays keep their meaning only while
// they stay as they are.
static_assert(uint32_t(InputKind::KeyDown) == 0 && uint32_t(InputKind::KeyUp) == 1 &&
              uint32_t(InputKind::Close) == 2);
static_assert(uint32_t(GameKey::None) == 0 && uint32_t(GameKey::Pad1) == 1 && uint32_t(GameKey::Pad2) == 2 &&
              uint32_t(GameKey::Pad3) == 3 && uint32_t(GameKey::Space) == 4 &&
              uint32_t(GameKey::Escape) == 5 && uint32_t(GameKey::Up) == 6 && uint32_t(GameKey::A) == 7 &&
              uint32_t(GameKey::Z) == 8 && uint32_t(GameKey::LeftButton) == 9 &&
              uint32_t(GameKey::RightButton) == 10);

namespace {

constexpr uint32_t INPUT_KINDS = 3;
constexpr uint32_t GAME_KEYS = 11;

enum class Mode { Off, Record, Replay };

// As many as the ring of input events holds; a flood beyond them in one pump is not kept.
constexpr int PUMP_MESSAGES_MAX = 10000;
constexpr long FLUSH_EVERY_NS = 900000000L; // checked at every frame: at least once a second
// Room for the memory copy, from which the best match's replay is written: days of play.
constexpr size_t MEMORY_COPY_ROOM = 64u << 20;
// Past the title, the skip lands this many frames before the frame that raised the best: some
// half a minute of the window's pace, about the length of a match.
constexpr uint32_t SKIP_LEAD_FRAMES = 2400;

struct Journal {
    Mode mode;
    bool keepBestReplay = true;
    ReplayStart start;
    uint32_t frames;
    int digestVersion; // the replay format whose picture digest the frames take
    // Recording.
    ReplayWriter* writer;
    int fd;
    int heldFd;   // until the first frame the recording waits in this file in memory
    bool created; // the --record file was made by this run
    bool recordFailed;
    std::string path;
    bool startWritten;
    bool inPump;
    int pumpCount;
    uint32_t pumpMessages[PUMP_MESSAGES_MAX];
    uint32_t pumpParams[PUMP_MESSAGES_MAX];
    timespec lastFlush;
    bool bestPending;
    ReplayRecord best;
    bool endNoted;
    ReplayRecord end;
    bool bestReplayFailed;
    bool bestReplayWritten;
    size_t bestReplaySize;      // the memory copy's bytes when "MorBest.replay" was last written
    int32_t bestReplayTotal;    // and the best it ends with
    struct stat bestReplayLeft; // the file as this run left it
    bool floodWarned;
    // Replaying.
    ReplayData data;
    ReplayLoad load;
    ReplayCursor cursor;
    bool delivering; // the journal's own messages are on their way into the queue
    bool exhausted;  // the game asked for more than the replay holds
    bool stopAsked;  // ESC in the window, or a divergence: the game is to close
    bool stopped;    // the player stopped it
    bool diverged;
    std::string divergence;
    size_t nextBest;
    bool paced;
    uint32_t paceRecorded;
    uint32_t paceReal;
    bool fast;
    uint32_t paceTimes; // 1, or REPLAY_FAST_TIMES while the watcher holds its key
    // The watcher's skip: played without waiting, every frame still checked, until the title ends
    // (the first reading of the local seconds, which the title never makes) or a frame.
    bool secondsRead;
    bool skipping;
    bool skipToGame;
    uint32_t skipTo;
    // Since the last frame shown: what a frame wait may take before the replay is past belief.
    uint32_t frameReadings;
    uint32_t framePumps;
    uint32_t lastClock;  // the last reading handed to the game
    uint32_t frameClock; // and the one when the last frame was shown
    uint32_t divergedAt;
    ReplayOutcome outcome;
};

Journal J;

long NanosSince(const timespec& then) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000000000L + (now.tv_nsec - then.tv_nsec);
}

void Diverge(const std::string& what) {
    if (J.diverged) return;
    J.diverged = true;
    J.divergedAt = J.frames;
    J.divergence = "replay diverges at frame " + std::to_string(J.frames) + ": " + what;
    J.stopAsked = true;
}

std::string RecordText(const ReplayRecord& record) {
    int32_t best = static_cast<int32_t>(ReadLe32(record.best + 4));
    char text[96];
    std::snprintf(text, sizeof text, "scores %d %d %d best %d", record.scores[0], record.scores[1],
                  record.scores[2], best);
    return text;
}

std::string BestBytesText(const uint8_t* best) {
    char text[40];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x %02x%02x%02x%02x", best[0], best[1], best[2], best[3],
                  best[4], best[5], best[6], best[7]);
    return text;
}

bool SameRecord(const ReplayRecord& a, const ReplayRecord& b) {
    return a.frames == b.frames && std::equal(a.scores, a.scores + REPLAY_GAMES, b.scores) &&
           std::memcmp(a.best + 3, b.best + 3, REPLAY_BEST_BYTES - 3) == 0;
}

ReplayRecord MakeRecord(const int32_t* scores, const uint8_t* best) {
    ReplayRecord record;
    record.frames = J.frames;
    for (int i = 0; i < REPLAY_GAMES; ++i)
        record.scores[i] = scores[i];
    std::memcpy(record.best, best, REPLAY_BEST_BYTES);
    return record;
}

// The best total "MorBest.dat" holds now, as a game starting now would read it.
int32_t StoredBestTotal() {
    uint8_t bytes[BEST_RECORD_BYTES] = {};
    size_t got = 0;
    if (ReadSavedFile(BEST_FILE_BESIDE, bytes, sizeof bytes, &got) != SavedFileRead::Read) return 0;
    return BestTotalOfBytes(bytes, got);
}

// Asked at the last moment before "MorBest.replay" is replaced: another game in the same
// directory may have saved a higher best meanwhile, whose replay this one's must not replace.
bool NotBelowTheBestFile(int, void* context) {
    return StoredBestTotal() <= *static_cast<const int32_t*>(context);
}

bool SameFileAsLeft(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The first `size` bytes of the memory copy as "MorBest.replay": whole or not at all, never
// written in place (a kill there would leave a torn file), and never over the replay of a higher
// best than its own. It reaches the disk at the close (SyncBestReplay): a wait for the disk here
// would stall the result table.
SavedFileStore StoreBestReplay(const uint8_t* bytes, size_t size, int32_t total) {
    SavedFileWay way;
    way.syncNow = false;
    way.wholeOnly = true;
    way.mayReplace = NotBelowTheBestFile;
    way.context = &total;
    SavedFileStore stored = StoreSavedFileWay(BEST_REPLAY_FILE, bytes, size, way);
    if (stored == SavedFileStore::Stored) {
        J.bestReplayWritten = true;
        J.bestReplaySize = size;
        J.bestReplayTotal = total;
        if (stat(BEST_REPLAY_FILE, &J.bestReplayLeft) != 0) J.bestReplayLeft = {};
    } else if (stored == SavedFileStore::Declined) {
        Warn("%s was not saved: %s holds a higher best, saved meanwhile by another game", BEST_REPLAY_FILE,
             BEST_FILE_BESIDE);
    }
    return stored;
}

void WriteBestReplay() {
    size_t size = 0;
    const uint8_t* bytes = ReplayWriterBytes(J.writer, &size);
    if (!bytes) {
        if (!J.bestReplayFailed) Warn("the session is too long to keep its replay");
        J.bestReplayFailed = true;
        return;
    }
    if (StoreBestReplay(bytes, size, static_cast<int32_t>(ReadLe32(J.best.best + 4))) ==
        SavedFileStore::Failed)
        J.bestReplayFailed = true;
}

// At the close, once the best file is saved: when it holds this run's best but another game has
// put the replay of a lower best in "MorBest.replay" since, this run's replay goes back there, so
// that the two files agree.
void KeepBestReplayBeside() {
    if (!J.bestReplayWritten || StoredBestTotal() != J.bestReplayTotal) return;
    struct stat now {};
    if (stat(BEST_REPLAY_FILE, &now) != 0 || SameFileAsLeft(now, J.bestReplayLeft)) return;
    size_t size = 0;
    const uint8_t* bytes = ReplayWriterBytes(J.writer, &size);
    if (bytes && size >= J.bestReplaySize) StoreBestReplay(bytes, J.bestReplaySize, J.bestReplayTotal);
}

void SyncBestReplay() {
    if (!J.bestReplayWritten) return;
    for (const char* name : {BEST_REPLAY_FILE, "."}) {
        int fd = open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        fsync(fd);
        close(fd);
    }
}

// The --record file as it is, made when missing: nothing in it changes before the first frame.
int OpenRecordFile(const char* path, bool* created) {
    *created = false;
    int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
    *created = fd >= 0;
    return fd;
}

bool IsRegular(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The first frame: the old recording gives way to this run's, which has waited in memory.
void ReleaseRecording() {
    if (J.heldFd < 0) return;
    if (IsRegular(J.fd)) (void)!ftruncate(J.fd, 0);
    ReplayWriterMoveFile(J.writer, J.fd);
    close(J.heldFd);
    J.heldFd = -1;
}

// A run that showed no frame: the file is as it was, and one this run made goes again (a link
// planted meanwhile is left alone).
void DropRecording() {
    close(J.heldFd);
    J.heldFd = -1;
    struct stat opened {
    }, there{};
    bool same = fstat(J.fd, &opened) == 0 && lstat(J.path.c_str(), &there) == 0 && S_ISREG(there.st_mode) &&
                opened.st_dev == there.st_dev && opened.st_ino == there.st_ino && opened.st_size == 0;
    close(J.fd);
    J.fd = -1;
    if (J.created && same) unlink(J.path.c_str());
}

// Said once, the first time the --record file refuses a write: the game plays on without it.
void SayRecordingFailed(int error) {
    if (J.recordFailed) return;
    J.recordFailed = true;
    Warn("cannot write %s (%s): the recording stops at frame %u", J.path.c_str(), std::strerror(error),
         J.frames);
}

void CheckRecording() {
    if (J.fd >= 0 && !J.recordFailed && !ReplayWriterFileOk(J.writer))
        SayRecordingFailed(ReplayWriterFileError(J.writer));
}

} // namespace

void SetKeepBestReplay(bool keep) {
    J.keepBestReplay = keep;
}
bool KeepBestReplay() {
    return J.keepBestReplay;
}

bool StartRecording(const char* path, std::string* error) {
    J.fd = -1;
    J.heldFd = -1;
    if (path) {
        J.fd = OpenRecordFile(path, &J.created);
        if (J.fd < 0) {
            *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
            return false;
        }
        J.path = path;
        // Without a file in memory the old recording is emptied at once, as it always was.
        J.heldFd = memfd_create("morvelin-record", MFD_CLOEXEC);
        if (J.heldFd < 0 && IsRegular(J.fd)) (void)!ftruncate(J.fd, 0);
    }
    J.writer = ReplayWriterOpen(J.heldFd >= 0 ? J.heldFd : J.fd, J.keepBestReplay ? MEMORY_COPY_ROOM : 0);
    if (!J.writer) {
        *error = "zlib cannot start";
        return false;
    }
    J.start = ReplayStart{};
    J.start.version = MORVELIN_VERSION;
    J.digestVersion = REPLAY_FORMAT_VERSION;
    J.mode = Mode::Record;
    clock_gettime(CLOCK_MONOTONIC, &J.lastFlush);
    return true;
}

namespace {

// A file refused before its run: what is known of it, for a report.
bool Refuse(const std::string& error) {
    ReplayOutcome& o = J.outcome;
    o.reason = error;
    o.formatVersion = J.data.formatVersion;
    o.failureByte = J.data.damagedAt;
    return false;
}

} // namespace

bool StartReplay(const char* path, std::string* error) {
    // Read in place, its size checked first: the journal is held once, the music once.
    J.load = ReadReplayFile(path, &J.data, error);
    if (J.load == ReplayLoad::Damaged) return Refuse(*error);
    // Every event must be one this game knows before any of them is handed on.
    ReplayCursor events;
    ReplayCursorStart(&events, &J.data);
    uint32_t kind = 0, key = 0;
    for (uint32_t n = 1; ReplayNextMessage(&events, &kind, &key); ++n) {
        if (kind < INPUT_KINDS && key < GAME_KEYS) continue;
        *error = std::string(path) + ": input event " + std::to_string(n) +
                 " is none this game knows (kind " + std::to_string(kind) + ", key " + std::to_string(key) +
                 ")";
        J.outcome.versionKnown = true;
        J.outcome.recordedVersion = J.data.start.version;
        return Refuse(*error);
    }
    J.start = std::move(J.data.start);
    // An older file's pictures are checked with its own digest.
    J.digestVersion = J.data.formatVersion;
    // Another version may draw or play otherwise: said at once, in case the replay diverges. The
    // version is the file's own text: quoted, so that it cannot speak to the terminal.
    if (J.start.version != MORVELIN_VERSION)
        Warn("%s was recorded by version %s of the game; this is %s", path,
             ReplayQuoted(J.start.version).c_str(), MORVELIN_VERSION);
    ReplayCursorStart(&J.cursor, &J.data);
    J.mode = Mode::Replay;
    return true;
}

bool JournalRecording() {
    return J.mode == Mode::Record;
}
bool JournalReplaying() {
    return J.mode == Mode::Replay;
}

namespace {

// The table in force while the journal runs: the chosen back-end's, with the readings and the
// frames passing through here.
struct JournalTable {
    PlatformBackend table;
    const PlatformBackend* inner;
};
JournalTable Wrapper;

// A virtual clock follows the recorded one; its input is a script, which has no say in a replay.
bool VirtualClock() {
    return Wrapper.inner->setTicks != nullptr;
}

uint32_t Ticks() {
    if (J.mode == Mode::Record) {
        uint32_t value = Wrapper.inner->ticks();
        ReplayNoteClock(J.writer, value);
        return value;
    }
    uint32_t value = J.cursor.clock;
    if (!J.exhausted && !ReplayNextClock(&J.cursor, &value)) J.exhausted = true;
    if (J.diverged) {
        value = J.lastClock; // past belief: the game closes on the last reading it believed
    } else if (++J.frameReadings > REPLAY_FRAME_READINGS_MAX) {
        Diverge("the recording reads the clock over " + std::to_string(REPLAY_FRAME_READINGS_MAX) +
                " times in one frame, as no frame wait does");
        value = J.lastClock;
    } else if (value - J.frameClock > REPLAY_CLOCK_STEP_MAX) {
        // Since the last frame shown. The machine's clock only goes forward: a step back is one
        // of nearly 2^32 ms.
        Diverge("the recording's clock steps by more than a day in one frame (from " +
                std::to_string(J.frameClock) + " ms to " + std::to_string(value) + " ms)");
        value = J.lastClock;
    }
    J.lastClock = value;
    if (VirtualClock()) {
        // The virtual clock follows the recorded one, so the sound is mixed as it was.
        Wrapper.inner->setTicks(value);
        return value;
    }
    // In the window, at the pace of the recording (or a multiple of it while the watcher asks):
    // each reading waits for its moment. Skipping, none waits.
    if (J.skipping) {
        J.paced = false;
        return value;
    }
    uint32_t (*real)() = Wrapper.inner->ticks;
    uint32_t times = J.fast ? REPLAY_FAST_TIMES : 1;
    if (!J.paced || times != J.paceTimes || value - J.paceRecorded > 0x7FFFFFFFu) {
        J.paced = true;
        J.paceTimes = times;
        J.paceRecorded = value;
        J.paceReal = real();
    }
    uint64_t due = value - J.paceRecorded;
    auto passed = [&] { return uint64_t(real() - J.paceReal) * times; };
    while (!J.stopAsked && passed() < due) {
        // Far ahead (a pause in the recording): no waiting longer than a second at a time.
        if (due - passed() > 1000) break;
        Wrapper.inner->sleep(1);
    }
    // Far behind (the machine stalled): the recording's pace is taken up from here.
    if (passed() > due + 250) {
        J.paceRecorded = value;
        J.paceReal = real();
    }
    return value;
}

// The frame wait sleeps until a tick of the game's clock, which replaying in the window is the
// recorded one: the moment is the machine's instant at which the pace reaches it.
void SleepUntilTick(uint32_t tick) {
    if (J.mode != Mode::Replay || VirtualClock()) {
        Wrapper.inner->sleepUntilTick(tick);
        return;
    }
    if (J.skipping || J.stopAsked || !J.paced) return;
    uint32_t due = tick - J.paceRecorded;
    if (due > 0x7FFFFFFFu) return; // long gone
    Wrapper.inner->sleepUntilTick(J.paceReal + due / J.paceTimes);
}

// End pressed: on the title, to the first game; past it, to a little before the match that made
// the best (the last best mark). Nothing when the replay raised no best or is there already.
void AimAtBest() {
    if (!J.secondsRead) {
        J.skipping = true;
        J.skipToGame = true;
        return;
    }
    if (J.data.bests.empty()) return;
    uint32_t best = J.data.bests.back().frames;
    uint32_t target = best > SKIP_LEAD_FRAMES ? best - SKIP_LEAD_FRAMES : 0;
    if (target <= J.frames) return;
    J.skipping = true;
    J.skipToGame = false;
    J.skipTo = target;
}

int LocalSeconds() {
    if (J.mode == Mode::Record) {
        int seconds = Wrapper.inner->localSeconds();
        ReplayNoteSeconds(J.writer, seconds);
        return seconds;
    }
    int seconds = J.cursor.seconds;
    if (!J.exhausted && !ReplayNextSeconds(&J.cursor, &seconds)) J.exhausted = true;
    J.secondsRead = true;
    if (J.skipping && J.skipToGame) J.skipping = false;
    return seconds;
}

void Pump() {
    if (J.mode == Mode::Record) {
        J.inPump = true;
        J.pumpCount = 0;
        Wrapper.inner->pump();
        J.inPump = false;
        ReplayNotePump(J.writer, J.pumpMessages, J.pumpParams, J.pumpCount);
        return;
    }
    // The window stays alive and listens for ESC and the close command; nothing else of the
    // player's reaches the game. Headless, the script has no say.
    if (!VirtualClock()) {
        Wrapper.inner->pump();
        if (Wrapper.inner->watchReplay) {
            int wish = Wrapper.inner->watchReplay(J.frames, J.data.frames);
            J.fast = (wish & REPLAY_WISH_FAST) != 0;
            if (wish & REPLAY_WISH_TO_BEST) AimAtBest();
        }
    }
    int count = 0;
    if (!J.stopAsked && !J.exhausted && !ReplayNextPump(&J.cursor, &count)) J.exhausted = true;
    if (!J.stopAsked && ++J.framePumps > REPLAY_FRAME_READINGS_MAX)
        Diverge("the recording pumps over " + std::to_string(REPLAY_FRAME_READINGS_MAX) +
                " times in one frame, as no frame wait does");
    J.delivering = true;
    if (J.stopAsked || J.exhausted) {
        PushInputEvent(InputKind::Close, GameKey::None);
    } else {
        for (int i = 0; i < count; ++i) {
            uint32_t kind = 0, key = 0;
            if (!ReplayNextMessage(&J.cursor, &kind, &key)) break;
            PushInputEvent(static_cast<InputKind>(kind), static_cast<GameKey>(key));
        }
    }
    J.delivering = false;
}

void FrameShown(const uint8_t* indices, size_t indexCount, const uint8_t* palette, size_t paletteBytes) {
    uint32_t digest = PictureDigest(J.digestVersion, indices, indexCount, palette, paletteBytes);
    ++J.frames;
    if (J.mode == Mode::Record) {
        if (!J.startWritten) {
            ReplayWriterStart(J.writer, J.start);
            J.startWritten = true;
        }
        ReleaseRecording();
        ReplayNoteFrame(J.writer, digest);
        if (J.bestPending) {
            // The frame in which the best was raised is the last of the best match's replay.
            J.bestPending = false;
            J.best.frames = J.frames;
            ReplayNoteBest(J.writer, J.best);
            clock_gettime(CLOCK_MONOTONIC, &J.lastFlush);
            if (J.keepBestReplay) WriteBestReplay();
        } else if (NanosSince(J.lastFlush) >= FLUSH_EVERY_NS) {
            ReplayFlush(J.writer);
            clock_gettime(CLOCK_MONOTONIC, &J.lastFlush);
        }
        CheckRecording();
        return;
    }
    J.frameReadings = 0;
    J.framePumps = 0;
    J.frameClock = J.lastClock;
    if (J.skipping && !J.skipToGame && J.frames >= J.skipTo) J.skipping = false;
    if (J.stopAsked) return;
    uint32_t recorded = 0;
    if (!ReplayNextFrame(&J.cursor, &recorded)) {
        J.exhausted = true;
        if (J.load == ReplayLoad::Whole) Diverge("the run goes on past the end of the recording");
        --J.frames;
        return;
    }
    if (recorded != digest) {
        char what[96];
        std::snprintf(what, sizeof what, "the picture differs (digest %08x, recorded %08x)", digest,
                      recorded);
        Diverge(what);
        return;
    }
    if (J.bestPending) {
        J.bestPending = false;
        J.best.frames = J.frames;
        bool marked = J.nextBest < J.data.bests.size() && J.data.bests[J.nextBest].frames == J.frames;
        if (!marked)
            Diverge("a new best that the recording does not have (" + RecordText(J.best) + ")");
        else if (!SameRecord(J.data.bests[J.nextBest], J.best))
            Diverge("the new best differs (" + RecordText(J.best) + ", recorded " +
                    RecordText(J.data.bests[J.nextBest]) + ")");
        ++J.nextBest;
    } else if (J.nextBest < J.data.bests.size() && J.data.bests[J.nextBest].frames == J.frames) {
        Diverge("the recording has a new best here that the run does not (" +
                RecordText(J.data.bests[J.nextBest]) + ")");
    }
}

void Present(const uint8_t* indices, const PaletteEntry* palette, bool isFrame) {
    if (isFrame)
        FrameShown(indices, size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, reinterpret_cast<const uint8_t*>(palette),
                   256 * sizeof(PaletteEntry));
    Wrapper.inner->present(indices, palette, isFrame);
}

// Every input event on its way into the ring. Replaying, only the journal's own go in, and ESC
// or the close command stop the replay; recording, each is noted once, with its pump.
bool Gate(InputKind kind, GameKey key) {
    if (J.mode == Mode::Replay) {
        if (J.delivering) return true;
        bool close = kind == InputKind::Close || (kind == InputKind::KeyDown && key == GameKey::Escape);
        if (close && !J.stopAsked) {
            J.stopAsked = true;
            J.stopped = true;
        }
        return false;
    }
    if (J.mode != Mode::Record || !J.inPump) return true;
    if (J.pumpCount >= PUMP_MESSAGES_MAX) {
        if (J.fd >= 0 && !J.floodWarned)
            Warn("over %d input events in one frame: its replay will diverge", PUMP_MESSAGES_MAX);
        J.floodWarned = true;
        return true;
    }
    J.pumpMessages[J.pumpCount] = static_cast<uint32_t>(kind);
    J.pumpParams[J.pumpCount] = static_cast<uint32_t>(key);
    ++J.pumpCount;
    return true;
}

} // namespace

void InstallJournal() {
    if (J.mode == Mode::Off) return;
    Wrapper.inner = &Backend();
    Wrapper.table = *Wrapper.inner;
    Wrapper.table.name = "journal";
    Wrapper.table.ticks = Ticks;
    Wrapper.table.localSeconds = LocalSeconds;
    Wrapper.table.pump = Pump;
    Wrapper.table.sleepUntilTick = SleepUntilTick;
    Wrapper.table.present = Present;
    InstallBackend(&Wrapper.table);
    SetInputGate(Gate);
}

bool JournalReadBestFile(const char* name, uint8_t* out, size_t room, size_t* got) {
    *got = 0;
    if (J.mode == Mode::Replay) {
        if (!J.start.bestPresent) return false;
        // An empty best file was recorded as none of its bytes: nothing to copy.
        *got = std::min(room, J.start.best.size());
        if (*got > 0) std::memcpy(out, J.start.best.data(), *got);
        return true;
    }
    if (ReadSavedFile(name, out, room, got) != SavedFileRead::Read) {
        *got = 0;
        if (J.mode == Mode::Record) J.start.bestPresent = false;
        return false;
    }
    if (J.mode == Mode::Record) {
        J.start.bestPresent = true;
        J.start.best.assign(out, out + std::min(*got, REPLAY_BEST_BYTES));
    }
    return true;
}

std::FILE* JournalOpenMusicFile(const char* name) {
    if (J.mode == Mode::Off) return std::fopen(name, "rb");
    if (J.mode == Mode::Record) {
        // The last reading of the start: the start record goes out now, the music read into it
        // from a stream of its own, so that no copy of it is kept.
        std::FILE* file = std::fopen(name, "rb");
        std::FILE* copy = file ? std::fopen(name, "rb") : nullptr;
        J.start.musicPresent = file != nullptr;
        if (copy && std::fseek(copy, 0, SEEK_END) == 0 && std::ftell(copy) > long(REPLAY_MUSIC_MAX))
            Warn("%s is larger than a replay keeps (16 MiB): its replays will diverge", name);
        if (copy) std::rewind(copy);
        if (!J.startWritten) {
            ReplayWriterStart(J.writer, J.start, copy);
            J.startWritten = true;
        }
        if (copy) std::fclose(copy);
        return file;
    }
    if (!J.start.musicPresent) return nullptr;
    // The game reads the very bytes the replay holds.
    if (J.start.music.empty()) return std::tmpfile();
    return fmemopen(J.start.music.data(), J.start.music.size(), "rb");
}

bool JournalPlayerFilesWritable() {
    return J.mode != Mode::Replay;
}

const char* JournalLanguage(const char* chosen) {
    if (J.mode == Mode::Replay) return J.start.language.c_str();
    if (J.mode == Mode::Record) J.start.language = chosen ? chosen : "";
    return chosen;
}

void JournalNoteBest(const int32_t* scores, const uint8_t* best) {
    if (J.mode == Mode::Off) return;
    J.best = MakeRecord(scores, best);
    J.bestPending = true;
}

void JournalNoteEnd(const int32_t* scores, const uint8_t* best) {
    if (J.mode == Mode::Off) return;
    J.end = MakeRecord(scores, best);
    J.endNoted = true;
}

bool JournalRecordingFailed() {
    return J.recordFailed;
}

uint32_t JournalFrames() {
    return J.frames;
}

const ReplayOutcome& JournalReplayOutcome() {
    return J.outcome;
}

namespace {

// The facts of a run that played, as FinishJournal judged it.
void NoteOutcome(const std::string& reason, int64_t failureFrame) {
    ReplayOutcome& o = J.outcome;
    o.taken = true;
    o.versionKnown = true;
    o.recordedVersion = J.start.version;
    o.formatVersion = J.digestVersion;
    o.recordedFrames = J.data.frames;
    o.reason = reason;
    o.failureFrame = failureFrame;
    o.stopped = J.stopped && !J.diverged;
    o.endKnown = J.endNoted;
    if (J.endNoted) {
        std::copy(J.end.scores, J.end.scores + REPLAY_GAMES, o.scores);
        o.best = static_cast<int32_t>(ReadLe32(J.end.best + 4));
    }
}

} // namespace

int FinishJournal(bool sayRecord) {
    if (J.mode != Mode::Off) {
        InstallBackend(nullptr);
        SetInputGate(nullptr);
    }
    if (J.mode == Mode::Record) {
        if (!J.startWritten) ReplayWriterStart(J.writer, J.start);
        if (!J.endNoted) J.end = ReplayRecord{};
        J.end.frames = J.frames;
        KeepBestReplayBeside();
        CheckRecording();
        int error = 0;
        bool fileOk = ReplayWriterClose(J.writer, J.end, &error);
        J.writer = nullptr;
        SyncBestReplay();
        if (J.heldFd >= 0) {
            DropRecording();
        } else if (J.fd >= 0) {
            // No fsync: what was written survives the process, and the close stays quick.
            if (close(J.fd) != 0 && fileOk) {
                fileOk = false;
                error = errno;
            }
            if (!fileOk) SayRecordingFailed(error);
        }
        J.fd = -1;
        J.mode = Mode::Off;
        // The run's own status stands: a recording not whole shows in JournalRecordingFailed.
        return REPLAY_MATCHES;
    }
    if (J.mode != Mode::Replay) return 0;
    J.mode = Mode::Off;
    const ReplayRecord& recorded = J.data.end;
    if (!J.diverged && !J.stopped && J.load == ReplayLoad::Whole) {
        if (!J.endNoted)
            Diverge("the run ended without its record");
        else if (J.frames != J.data.frames)
            Diverge("the run ended before the recording's end at frame " + std::to_string(J.data.frames));
        else if (!std::equal(recorded.scores, recorded.scores + REPLAY_GAMES, J.end.scores))
            Diverge("the final scores differ (" + RecordText(J.end) + ", recorded " + RecordText(recorded) +
                    ")");
        // The mark "Mor" is the file's, set as it is saved: what counts is the spare byte and the total.
        else if (std::memcmp(recorded.best + 3, J.end.best + 3, REPLAY_BEST_BYTES - 3) != 0)
            Diverge("the final best record differs (" + BestBytesText(J.end.best) + ", recorded " +
                    BestBytesText(recorded.best) + ")");
    }
    if (J.diverged) {
        Warn("%s", J.divergence.c_str());
        NoteOutcome(J.divergence, J.divergedAt);
        return REPLAY_DIVERGES;
    }
    if (J.stopped) {
        char said[64];
        std::snprintf(said, sizeof said, "replay stopped at frame %u of %u", J.frames, J.data.frames);
        if (sayRecord) std::printf("%s\n", said);
        NoteOutcome(said, J.frames);
        return REPLAY_MATCHES;
    }
    if (J.load == ReplayLoad::CutShort) {
        if (sayRecord) std::printf("%s\n", J.endNoted ? RecordText(J.end).c_str() : "scores - - - best -");
        char said[96];
        std::snprintf(said, sizeof said, "the replay ends at frame %u: the recording stops there (cut short)",
                      J.frames);
        Warn("%s", said);
        NoteOutcome(said, J.frames);
        return REPLAY_CUT_SHORT;
    }
    if (sayRecord) std::printf("%s\n", RecordText(recorded).c_str());
    NoteOutcome("", -1);
    return REPLAY_MATCHES;
}
