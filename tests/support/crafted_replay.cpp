/*
 * Builds the bytes of replay files for tests in two ways. Craft puts a journal together record by
 * record, compresses it and sets the plain first line before it; OneFrame supplies its streams
 * from a real first frame, which FirstFrame records once and keeps. Rewritten instead reads a
 * loaded replay through a cursor and notes it again through the game's writer, applying the edits
 * on the way. Failed expectations are reported to GoogleTest but do not stop these functions.
 */
#include "support/crafted_replay.h"

#include "replay/replay_cursor.h"
#include "replay/replay_reader.h"
#include "replay/replay_writer.h"
#include "support/run_game_process.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

void Varint(std::string* out, uint64_t value) {
    // A 64-bit value at seven bits a byte takes up to ten bytes.
    uint8_t bytes[10];
    out->append(reinterpret_cast<const char*>(bytes), PutVarint(bytes, value));
}

void Record(std::string* journal, char kind, const std::string& payload) {
    journal->push_back(kind);
    Varint(journal, payload.size());
    journal->append(payload);
    // The CRC covers the payload alone, not the kind or the length, and goes out low byte first:
    // 0x12345678 is written as 78 56 34 12.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
    for (int i = 0; i < 4; ++i)
        journal->push_back(char(crc >> (8 * i)));
}

std::string Craft(const Crafted& c) {
    std::string start;
    Varint(&start, c.version.size());
    start += c.version;
    // The length is given because a string built from the bare literal would end at its first zero
    // byte and be empty.
    start += std::string("\0\0\0\0", 4); // no best, none of its bytes; no music, none of its bytes
    Varint(&start, c.language.size());
    start += c.language;
    std::string stretch;
    Varint(&stretch, 0);
    // The lengths of all streams come first, then their bytes in the same order, so both loops
    // must walk `streams` alike.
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
    // compressBound gives the largest size the result can have; compress2 then sets `size` to the
    // real one, and the string is cut to it.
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
    // Set before the run, so a failure is reported once and later calls return `data` as it was
    // left instead of starting the game again.
    read = true;
    std::string dir = MakeTempDir();
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", "1", "--record", "one.replay"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string bytes = ReadFile(dir + "/one.replay");
    std::filesystem::remove_all(dir);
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
    // Widened before the shift: the value is 0x1FFFFFFFF, and in 32 bits the shift would lose its
    // top bit.
    Varint(&c.streams[STREAM_PUMPS], (uint64_t(0xFFFFFFFFu) << 1) | 1);
    const std::vector<uint8_t>& frames = FirstFrame().streams[STREAM_FRAMES];
    c.streams[STREAM_FRAMES].assign(frames.begin(), frames.end());
    return c;
}

// The tokens go in as they are. The second loop starts at 1 because the last token is already
// there once: Clock({5, 7}, 3) gives 5 7 7 7.
std::string Clock(std::initializer_list<uint64_t> tokens, int repeatLast) {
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

std::string Rewritten(const ReplayData& data, const ReplayEdits& edits) {
    FILE* file = std::tmpfile();
    ReplayWriter* w = ReplayWriterOpen(fileno(file), 0);
    ReplayStart start = data.start;
    if (!edits.version.empty()) start.version = edits.version;
    ReplayWriterStart(w, start);
    ReplayCursor cursor;
    ReplayCursorStart(&cursor, &data);
    // Headless, a frame's first reading repeats the last of the frame before: from there on every
    // reading is later by the delay added so far.
    uint32_t last = 0, delay = 0;
    bool first = true;
    for (uint32_t clock; ReplayNextClock(&cursor, &clock);) {
        // `last` holds the recorded reading, not the delayed one, so the comparison still finds
        // the repeats. With slowMs 5 the readings 0 13 13 26 26 become 0 13 18 31 36.
        if (!first && clock == last) delay += edits.slowMs;
        first = false;
        last = clock;
        ReplayNoteClock(w, clock + delay);
    }
    for (int seconds; ReplayNextSeconds(&cursor, &seconds);)
        ReplayNoteSeconds(w, seconds);
    uint32_t digest = 0;
    // Frames count from 1, so changedFrame 0 matches none. `frames` cuts only the digests; the
    // clock readings and pumps are still copied in full. Flipping one bit makes sure the digest
    // differs.
    for (uint32_t frame = 1; frame <= edits.frames && ReplayNextFrame(&cursor, &digest); ++frame)
        ReplayNoteFrame(w, frame == edits.changedFrame ? digest ^ 1u : digest);
    ReplayPumps pumps = edits.pumps ? *edits.pumps : PumpsOf(data);
    for (const auto& pump : pumps) {
        std::vector<uint32_t> messages, params;
        for (const auto& [message, param] : pump) {
            messages.push_back(message);
            params.push_back(param);
        }
        ReplayNotePump(w, messages.data(), params.data(), int(messages.size()));
    }
    if (edits.whole) {
        ReplayWriterClose(w, data.end);
    } else {
        // The flush comes before the writer is abandoned, so the file has what was noted so far
        // but no end.
        ReplayFlush(w);
        ReplayWriterAbandon(w);
    }
    std::string bytes;
    // The writer wrote through the same descriptor, so the position has to go back to the start
    // before reading.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(char(c));
    std::fclose(file);
    return bytes;
}

ReplayPumps PumpsOf(const ReplayData& data) {
    ReplayCursor cursor;
    ReplayCursorStart(&cursor, &data);
    ReplayPumps pumps;
    for (int count; ReplayNextPump(&cursor, &count);) {
        // Added before its messages are read, so a pump without messages keeps its place as an
        // empty entry.
        pumps.emplace_back();
        for (int i = 0; i < count; ++i) {
            uint32_t message = 0, param = 0;
            EXPECT_TRUE(ReplayNextMessage(&cursor, &message, &param));
            pumps.back().emplace_back(message, param);
        }
    }
    return pumps;
}
