// Writing a replay as the run goes: readings noted into token streams, flushed as stretches
// into one zlib stream, to a file and to a copy in memory. The layout is told in replay_tokens.h.
#pragma once

#include "replay/replay_tokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Everything is allocated by ReplayWriterOpen; the notes and the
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
