// The replay file: a journal of everything a run read from outside (the messages each pump
// delivered, every clock and local-seconds reading, the best file and the music file as read at
// start, the language), with a digest of every picture shown and the match record at the end.
//
// The file is a text line naming the format and its version, "MORVELIN-REPLAY 1", then one zlib
// stream of records. Each record is a kind byte, a varint length, the payload and the CRC-32 of
// the payload. 'H' (once, first): version, best file, music file, language. 'S': a stretch of
// readings, five token streams (clock, seconds, pumps, messages, frames). 'B': a best mark (the
// record when a match raised the best). 'E' (once, last): the end record. The writer flushes the
// zlib stream after every 'S' and 'B' record, so a file cut off at a flush point is a good
// replay of the run up to there; one cut anywhere else is damaged.
//
// Token streams (varints, least significant group first):
//   clock:    even v: one reading, (v >> 1) the zigzag of the difference from the reading before
//             (the first from 0); odd v: (v >> 1) readings equal to the one before.
//   seconds:  v % 64 the value (0..59), v / 64 + 1 readings of it.
//   pumps:    odd v: (v >> 1) pumps that delivered nothing; even v: one pump that delivered
//             (v >> 1) messages, the next ones of the message stream.
//   messages: two varints each, the message and its parameter (the game's input events: their
//             kind and key).
//   frames:   0 and four bytes (little-endian): a frame with a new digest; odd v: (v >> 1) frames
//             showing the same picture as the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr char REPLAY_FORMAT_NAME[] = "MORVELIN-REPLAY";
constexpr int REPLAY_FORMAT_VERSION = 1;
constexpr int REPLAY_GAMES = 3;
constexpr size_t REPLAY_BEST_BYTES = 8;
// What a replay holds of the files read at start; more is never read back.
constexpr size_t REPLAY_MUSIC_MAX = 16u << 20;

enum ReplayStream {
    STREAM_CLOCK,
    STREAM_SECONDS,
    STREAM_PUMPS,
    STREAM_MESSAGES,
    STREAM_FRAMES,
    STREAM_COUNT
};

// What the run read once, at start.
struct ReplayStart {
    std::string version;
    bool bestPresent = false;
    std::vector<uint8_t> best; // the bytes the game read (at most REPLAY_BEST_BYTES)
    bool musicPresent = false;
    std::vector<uint8_t> music;
    std::string language;
};

// The match record at a moment of the run: after frame `frames`, the scores of the match so far
// (-1: not played) and the best record as it stands in memory.
struct ReplayRecord {
    uint32_t frames = 0;
    int32_t scores[REPLAY_GAMES] = {-1, -1, -1};
    uint8_t best[REPLAY_BEST_BYTES] = {};
};
bool operator==(const ReplayRecord& a, const ReplayRecord& b);

// A digest of one picture: its palette indices and its palette.
uint32_t PictureDigest(const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                       size_t paletteBytes);

// ---- Writing, as the run goes. Everything is allocated by ReplayWriterOpen; the notes and the
// flushes allocate nothing.

struct ReplayWriter;

// Starts a replay. It goes to `fd` when that is not -1, and is kept in memory as well (up to
// `memoryCapacity` bytes; 0 keeps nothing) for ReplayWriterBytes. Null when zlib cannot start.
ReplayWriter* ReplayWriterOpen(int fd, size_t memoryCapacity);
// What the run read at start; once, before the first flush (which otherwise notes none of it).
// The readings noted before it wait in memory. With `music` the music's bytes are read from that
// stream, to its end, instead of taken from `start`, so that no copy of a large file is kept.
void ReplayWriterStart(ReplayWriter* writer, const ReplayStart& start, std::FILE* music = nullptr);
void ReplayNoteClock(ReplayWriter* writer, uint32_t value);
void ReplayNoteSeconds(ReplayWriter* writer, int seconds);
// One pump and the messages it delivered.
void ReplayNotePump(ReplayWriter* writer, const uint32_t* messages, const uint32_t* params, int count);
void ReplayNoteFrame(ReplayWriter* writer, uint32_t digest);
// Frames noted so far.
uint32_t ReplayFramesNoted(const ReplayWriter* writer);
// Closes the stretch of readings and flushes it to the file and the memory copy.
void ReplayFlush(ReplayWriter* writer);
// Flushes, then notes a best mark and flushes again: the memory copy is then a whole replay of
// the run so far that ends with this record.
void ReplayNoteBest(ReplayWriter* writer, const ReplayRecord& record);
// The memory copy: the file so far, up to the last flush. Null when it outgrew its room.
const uint8_t* ReplayWriterBytes(const ReplayWriter* writer, size_t* size);
// False once a write to the file failed (the run goes on; the file stops where it failed).
bool ReplayWriterFileOk(const ReplayWriter* writer);
// Writes the end record, ends the stream and frees the writer. Does not close `fd`.
void ReplayWriterClose(ReplayWriter* writer, const ReplayRecord& end);
// Frees the writer without an end record (tests: a run that was killed).
void ReplayWriterAbandon(ReplayWriter* writer);

// ---- Reading.

enum class ReplayLoad {
    Whole,    // ends with its end record
    CutShort, // ends at a flush point before any end record: a run that was killed
    Damaged,  // cannot be read; the error says where
};

struct ReplayData {
    ReplayStart start;
    std::vector<uint8_t> streams[STREAM_COUNT]; // the token streams of all stretches, joined
    std::vector<ReplayRecord> bests;            // the best marks, in order
    bool hasEnd = false;
    ReplayRecord end;
    uint32_t frames = 0; // frames the replay holds
};

// Reads a whole replay file from memory. Damaged: `error` names the place ("byte N", the record).
ReplayLoad ReadReplay(const uint8_t* bytes, size_t size, ReplayData* out, std::string* error);

// Takes the readings of a replay back in their order. Each Next returns false when the replay
// holds no more of its kind.
struct ReplayCursor {
    const ReplayData* data = nullptr;
    size_t at[STREAM_COUNT] = {};
    uint32_t clock = 0;
    uint32_t clockRun = 0;
    int seconds = 0;
    uint32_t secondsRun = 0;
    uint32_t emptyPumps = 0;
    uint32_t digest = 0;
    uint32_t digestRun = 0;
};
void ReplayCursorStart(ReplayCursor* cursor, const ReplayData* data);
bool ReplayNextClock(ReplayCursor* cursor, uint32_t* value);
bool ReplayNextSeconds(ReplayCursor* cursor, int* value);
// The number of messages the next pump delivered; take them with ReplayNextMessage.
bool ReplayNextPump(ReplayCursor* cursor, int* messageCount);
bool ReplayNextMessage(ReplayCursor* cursor, uint32_t* message, uint32_t* param);
bool ReplayNextFrame(ReplayCursor* cursor, uint32_t* digest);
