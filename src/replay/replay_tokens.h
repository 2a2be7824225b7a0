// The replay file: a journal of everything a run read from outside (the messages each pump
// delivered, every clock and local-seconds reading, the best file and the music file as read at
// start, the language), with a digest of every picture shown and the match record at the end.
//
// The file is a text line naming the format and its version, "MORVELIN-REPLAY 2", then one zlib
// stream of records. The version names the picture digest: 1 the four-lane multiply hash the
// first recordings used, 2 XXH3 (as fast as memory); both are read, new files are version 2. Each record is a
// kind byte, a varint length, the payload and the CRC-32 of the payload. 'H' (once, first): version, best
// file, music file, language. 'S': a stretch of readings, five token streams (clock, seconds, pumps,
// messages, frames). 'B': a best mark (the record when a match raised the best). 'E' (once, last): the end
// record. The writer flushes the zlib stream after every 'S' and 'B' record, so a file cut off at a flush
// point is a good replay of the run up to there; one cut anywhere else is damaged.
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
#include <cstring>
#include <string>
#include <vector>

constexpr char REPLAY_FORMAT_NAME[] = "MORVELIN-REPLAY";
constexpr int REPLAY_FORMAT_VERSION = 2; // what the writer writes
constexpr int REPLAY_FORMAT_OLDEST = 1;  // the oldest version still read
constexpr int REPLAY_GAMES = 3;
constexpr size_t REPLAY_BEST_BYTES = 8;
// What a replay holds of the files read at start; more is never read back.
constexpr size_t REPLAY_MUSIC_MAX = 16u << 20;
// What a replay may hold beyond the music: the records after the start record, uncompressed
// (some six hours of headless play, more in the window), and the file itself.
constexpr size_t REPLAY_JOURNAL_MAX = 24u << 20;
constexpr size_t REPLAY_FILE_MAX = 48u << 20;
// The game's version as the start record holds it, and any text of a replay's as it is shown.
constexpr size_t REPLAY_VERSION_MAX = 64;
constexpr size_t REPLAY_QUOTED_MAX = 64;
// What no frame wait can produce: more clock readings or pumps than this between two frames, or
// a clock step of more than a day (a genuine pause of the machine is minutes at most).
constexpr uint32_t REPLAY_FRAME_READINGS_MAX = 1000000;
constexpr uint32_t REPLAY_CLOCK_STEP_MAX = 24u * 60 * 60 * 1000;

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

// A digest of one picture, its palette indices and its palette, as the replay format `version`
// (REPLAY_FORMAT_OLDEST to REPLAY_FORMAT_VERSION) takes it.
uint32_t PictureDigest(int version, const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                       size_t paletteBytes);
// The digests of each version: 1 the four-lane multiply hash, 2 XXH3.
uint32_t PictureDigestMultiply(const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                               size_t paletteBytes);
uint32_t PictureDigestXxh3(const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                           size_t paletteBytes);

// ---- The coding that the writer, the reader and the cursor share.

constexpr uint32_t FRAMES_MAX = 0x7FFFFFFFu; // frames a replay may hold

constexpr uint8_t RECORD_START = 'H';
constexpr uint8_t RECORD_STRETCH = 'S';
constexpr uint8_t RECORD_BEST = 'B';
constexpr uint8_t RECORD_END = 'E';

inline uint32_t ZigZag(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
inline int32_t UnZigZag(uint32_t value) {
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
}

inline size_t PutVarint(uint8_t* at, uint64_t value) {
    size_t n = 0;
    while (value >= 0x80) {
        at[n++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    at[n++] = static_cast<uint8_t>(value);
    return n;
}

// False at the end of the bytes or for a varint longer than ten bytes.
inline bool GetVarint(const uint8_t* bytes, size_t size, size_t* at, uint64_t* value) {
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (*at >= size) return false;
        uint8_t byte = bytes[(*at)++];
        result |= uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            *value = result;
            return true;
        }
    }
    return false;
}

inline size_t PutRecord(uint8_t* at, const ReplayRecord& record) {
    size_t n = PutVarint(at, record.frames);
    for (int32_t score : record.scores)
        n += PutVarint(at + n, ZigZag(score));
    std::memcpy(at + n, record.best, REPLAY_BEST_BYTES);
    return n + REPLAY_BEST_BYTES;
}
