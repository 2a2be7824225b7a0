// Reading a whole replay file from memory: inflated, each record checked, the token streams of
// its stretches joined. The layout is told in replay_tokens.h.
#pragma once

#include "replay/replay_tokens.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    uint32_t frames = 0;                       // frames the replay holds
    int formatVersion = REPLAY_FORMAT_VERSION; // the first line's: it names the picture digest
    // Damaged: the byte of the file the error names, -1 when it names none; and formatVersion is
    // then 0 when the first line names no version this game reads.
    int64_t damagedAt = -1;
};

// Reads a whole replay file from memory. Damaged: `error` names the place ("byte N", the record).
ReplayLoad ReadReplay(const uint8_t* bytes, size_t size, ReplayData* out, std::string* error);
// Reads a replay file from its path, in place: a regular file larger than REPLAY_FILE_MAX is
// refused before a byte is read; a pipe is taken up to that size. Damaged also when the file
// cannot be opened; `error` then starts with the path or "cannot read".
ReplayLoad ReadReplayFile(const char* path, ReplayData* out, std::string* error);
// A replay's own text as it may be shown: in double quotes, every byte outside printable ASCII
// (and the quote and backslash) as \xNN, cut after REPLAY_QUOTED_MAX characters with "...".
std::string ReplayQuoted(const std::string& text);
