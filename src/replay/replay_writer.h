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
// Closes the stretch of readings and flushes it to the file and the memory copy.
void ReplayFlush(ReplayWriter* writer);
// Flushes, then notes a best mark and flushes again: the memory copy is then a whole replay of
// the run so far that ends with this record.
void ReplayNoteBest(ReplayWriter* writer, const ReplayRecord& record);
// The memory copy: the file so far, up to the last flush. Null when it outgrew its room.
const uint8_t* ReplayWriterBytes(const ReplayWriter* writer, size_t* size);
// False once a write to the file failed (the run goes on). The file is then cut back to its last
// whole flush where it can be cut (a regular file): what it keeps reads as a replay cut short.
bool ReplayWriterFileOk(const ReplayWriter* writer);
// The errno of the write that failed; 0 while the file takes every byte.
int ReplayWriterFileError(const ReplayWriter* writer);
// From now on the file is `fd`: the bytes the old one took (read back from it, from its start)
// are written there first. False, as ReplayWriterFileOk, when that write fails. Does not close
// either descriptor.
bool ReplayWriterMoveFile(ReplayWriter* writer, int fd);
// Writes the end record, ends the stream and frees the writer. Does not close `fd`. False when
// the file did not take everything, with the write's errno in `error` when given.
bool ReplayWriterClose(ReplayWriter* writer, const ReplayRecord& end, int* error = nullptr);
// Frees the writer without an end record (tests: a run that was killed).
void ReplayWriterAbandon(ReplayWriter* writer);
