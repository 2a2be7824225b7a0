// The replay writer: token streams in fixed buffers, each stretch deflated to the file and the
// memory copy at a flush point.
#include "replay/replay_writer.h"

#include "formats/byte_order.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr size_t STREAM_ROOM = 64 * 1024; // per token stream and stretch
constexpr size_t STREAM_SLACK = 64;       // what closing the runs of a stretch may add
constexpr size_t OUT_ROOM = 16 * 1024;

} // namespace

// ReplayWriterOpen zeroes the whole struct, so each field must mean "nothing yet" at zero or be
// set there, as fd and fileOk are. A first clock reading of 0 thus counts as a repeat of
// lastClock.
struct ReplayWriter {
    z_stream zip;
    bool started;
    int fd;
    bool fileOk;
    int fileError;     // errno of the write that failed
    off_t fileAt;      // bytes the file took
    off_t fileFlushed; // of them, those up to the end of the last whole flush
    uint8_t* memory;
    size_t memoryRoom;
    size_t memoryUsed;
    // Stays set once a piece did not fit: a later, smaller piece that still fitted would leave a
    // hole in the compressed stream.
    bool memoryLost;
    uint8_t stream[STREAM_COUNT][STREAM_ROOM];
    size_t used[STREAM_COUNT];
    uint32_t stretchFirstFrame;
    uint32_t frames;
    // Kept across flushes, like lastDigest, so the first token of a stretch may refer to a value
    // from the stretch before.
    uint32_t lastClock;
    uint32_t clockRun;
    int secondsValue;
    // Counts the first reading too, where clockRun and digestRun count only the repeats after a
    // value already written.
    uint32_t secondsRun;
    uint32_t emptyPumps;
    bool haveDigest;
    uint32_t lastDigest;
    uint32_t digestRun;
    uint8_t out[OUT_ROOM];
};

namespace {

void SinkFile(ReplayWriter* w, const uint8_t* bytes, size_t count) {
    if (w->fd < 0 || !w->fileOk) return;
    while (count > 0) {
        ssize_t written = write(w->fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as an error, or the loop would never end. The errno is
        // saved before ftruncate can overwrite it.
        if (written <= 0) {
            w->fileOk = false;
            w->fileError = written == 0 ? EIO : errno;
            // What the disk keeps stays a replay up to its last flush, not one torn in a stretch
            // (a pipe or a device cannot be cut: there it is what the reader got).
            (void)!ftruncate(w->fd, w->fileFlushed);
            return;
        }
        bytes += written;
        w->fileAt += written;
        count -= static_cast<size_t>(written);
    }
}

// The two copies fail independently: a full memory copy does not stop the file, nor a failed file
// the memory copy.
void Sink(ReplayWriter* w, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    if (w->memory && !w->memoryLost) {
        // memoryUsed never exceeds memoryRoom, so the subtraction cannot wrap, as adding count to
        // memoryUsed might.
        if (w->memoryRoom - w->memoryUsed >= count) {
            std::memcpy(w->memory + w->memoryUsed, bytes, count);
            w->memoryUsed += count;
        } else {
            w->memoryLost = true;
        }
    }
    SinkFile(w, bytes, count);
}

// Runs zlib until it has taken all input and leaves room in `out`, the sign that nothing more is
// pending. 40000 bytes of output leave in passes of 16384, 16384 and 7232. When a pass fills `out`
// exactly, one more is made; its possible Z_BUF_ERROR only says there was nothing to do.
void Deflate(ReplayWriter* w, const uint8_t* bytes, size_t count, int flush) {
    w->zip.next_in = const_cast<Bytef*>(bytes);
    w->zip.avail_in = static_cast<uInt>(count);
    for (;;) {
        w->zip.next_out = w->out;
        w->zip.avail_out = sizeof w->out;
        int result = deflate(&w->zip, flush);
        Sink(w, w->out, sizeof w->out - w->zip.avail_out);
        if (result == Z_STREAM_ERROR) return;
        if (result == Z_STREAM_END || (w->zip.avail_out != 0 && w->zip.avail_in == 0)) break;
    }
    // Only a flush brings out all that zlib holds back, so only here does the file end on a record
    // boundary. Until the first flush the mark is 0, and a failed write cuts the file to nothing.
    if (flush != Z_NO_FLUSH && w->fileOk) w->fileFlushed = w->fileAt;
}

// A record: kind, length, the payload in pieces, its CRC; `flush` after it.
struct Piece {
    const uint8_t* bytes;
    size_t count;
};
// Goes over the pieces twice, because the length stands before the payload and must be known
// first. The CRC covers the payload alone, not the kind or the length. Only the last four bytes
// carry `flush`, which puts the flush point right after the record.
void EmitRecord(ReplayWriter* w, uint8_t kind, const Piece* pieces, int pieceCount, int flush) {
    size_t length = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int i = 0; i < pieceCount; ++i) {
        length += pieces[i].count;
        // zlib takes a null buffer as a request for the initial value.
        if (pieces[i].count > 0) crc = crc32(crc, pieces[i].bytes, static_cast<uInt>(pieces[i].count));
    }
    uint8_t head[16];
    head[0] = kind;
    size_t headSize = 1 + PutVarint(head + 1, length);
    Deflate(w, head, headSize, Z_NO_FLUSH);
    for (int i = 0; i < pieceCount; ++i)
        Deflate(w, pieces[i].bytes, pieces[i].count, Z_NO_FLUSH);
    uint8_t tail[4];
    WriteLe32(tail, static_cast<uint32_t>(crc));
    Deflate(w, tail, sizeof tail, flush);
}

// Checks no bounds: the caller has called EnsureRoom or writes a closing run into the slack.
void Put(ReplayWriter* w, int s, uint64_t value) {
    w->used[s] += PutVarint(w->stream[s] + w->used[s], value);
}

// Closes the runs waiting to be written; they fit in the slack every note leaves.
void EndRuns(ReplayWriter* w) {
    // The low bit tells a run (1) from a new value (0): three repeats give 3 * 2 + 1 = 7.
    if (w->clockRun > 0) Put(w, STREAM_CLOCK, (uint64_t(w->clockRun) << 1) | 1);
    w->clockRun = 0;
    // The value is at most 59 and fits below 64, so both share one number: five readings of 42
    // give 4 * 64 + 42 = 298.
    if (w->secondsRun > 0)
        Put(w, STREAM_SECONDS, uint64_t(w->secondsRun - 1) * 64 + uint64_t(w->secondsValue));
    w->secondsRun = 0;
    if (w->emptyPumps > 0) Put(w, STREAM_PUMPS, (uint64_t(w->emptyPumps) << 1) | 1);
    w->emptyPumps = 0;
    if (w->digestRun > 0) Put(w, STREAM_FRAMES, (uint64_t(w->digestRun) << 1) | 1);
    w->digestRun = 0;
}

// A flush here empties all the streams, not just `s`, and closes the runs still waiting. It also
// writes an empty start record if ReplayWriterStart has not been called yet.
void EnsureRoom(ReplayWriter* w, int s, size_t need) {
    if (w->used[s] + need + STREAM_SLACK > STREAM_ROOM) ReplayFlush(w);
}

} // namespace

ReplayWriter* ReplayWriterOpen(int fd, size_t memoryCapacity) {
    ReplayWriter* w = new ReplayWriter;
    // This also nulls zlib's allocator fields, which deflateInit2 reads and takes as a request for
    // its defaults.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->fd = fd;
    w->fileOk = true;
    if (deflateInit2(&w->zip, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete w;
        return nullptr;
    }
    if (memoryCapacity > 0) {
        // Untouched pages cost nothing until the replay grows into them.
        w->memory = new uint8_t[memoryCapacity];
        w->memoryRoom = memoryCapacity;
    }
    char line[64];
    int lineLength = std::snprintf(line, sizeof line, "%s %d\n", REPLAY_FORMAT_NAME, REPLAY_FORMAT_VERSION);
    // The format line goes out uncompressed, ahead of the zlib stream, so a reader can check name
    // and version before inflating.
    Sink(w, reinterpret_cast<const uint8_t*>(line), static_cast<size_t>(lineLength));
    return w;
}

// Writes the layout of EmitRecord by hand, since the music may come from a file in chunks and not
// as one piece in memory. Lengths, CRC and bytes must follow the same order: version, best, music,
// language.
void ReplayWriterStart(ReplayWriter* w, const ReplayStart& start, std::FILE* music) {
    // A later call does nothing, also when a flush has already written the empty start record.
    if (w->started) return;
    w->started = true;
    size_t musicSize = std::min(start.music.size(), REPLAY_MUSIC_MAX);
    long musicAt = music ? std::ftell(music) : -1;
    // The size is measured up front because the record's length precedes its bytes. A stream at
    // 1000 in a file of 5000 bytes gives 4000, and the position is put back for the reading below.
    // A stream that cannot seek gives no music bytes.
    if (musicAt >= 0 && std::fseek(music, 0, SEEK_END) == 0) {
        long end = std::ftell(music);
        musicSize = end > musicAt ? std::min(size_t(end - musicAt), REPLAY_MUSIC_MAX) : 0;
        std::fseek(music, musicAt, SEEK_SET);
    } else if (music) {
        musicSize = 0;
    }
    size_t bestSize = std::min(start.best.size(), REPLAY_BEST_BYTES);
    uint8_t fields[4][16];
    size_t fieldSize[4];
    fieldSize[0] = PutVarint(fields[0], start.version.size());
    fields[1][0] = start.bestPresent ? 1 : 0;
    fieldSize[1] = 1 + PutVarint(fields[1] + 1, bestSize);
    // The flag is separate from the size, so music that was present but empty differs from none.
    fields[2][0] = start.musicPresent ? 1 : 0;
    fieldSize[2] = 1 + PutVarint(fields[2] + 1, musicSize);
    fieldSize[3] = PutVarint(fields[3], start.language.size());
    const Piece before[] = {
        {fields[0], fieldSize[0]},
        {reinterpret_cast<const uint8_t*>(start.version.data()), start.version.size()},
        {fields[1], fieldSize[1]},
        {start.best.data(), bestSize},
        {fields[2], fieldSize[2]},
    };
    const Piece after[] = {
        {fields[3], fieldSize[3]},
        {reinterpret_cast<const uint8_t*>(start.language.data()), start.language.size()},
    };
    size_t length = musicSize;
    for (const Piece& piece : before)
        length += piece.count;
    for (const Piece& piece : after)
        length += piece.count;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint8_t head[16];
    head[0] = RECORD_START;
    size_t headSize = 1 + PutVarint(head + 1, length);
    Deflate(w, head, headSize, Z_NO_FLUSH);
    // Every payload byte passes through here, which keeps the CRC in step with what is deflated.
    // Empty pieces are skipped because a null pointer would reset the CRC.
    auto emit = [&](const uint8_t* bytes, size_t count) {
        if (count == 0) return;
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        Deflate(w, bytes, count, Z_NO_FLUSH);
    };
    for (const Piece& piece : before)
        emit(piece.bytes, piece.count);
    if (music) {
        // In the stream's own buffer's worth at a time; a file that shrank meanwhile ends in zeros.
        uint8_t chunk[4096];
        for (size_t left = musicSize; left > 0;) {
            size_t want = std::min(left, sizeof chunk);
            size_t got = std::fread(chunk, 1, want, music);
            std::memset(chunk + got, 0, want - got);
            emit(chunk, want);
            left -= want;
        }
    } else {
        emit(start.music.data(), musicSize);
    }
    for (const Piece& piece : after)
        emit(piece.bytes, piece.count);
    uint8_t tail[4];
    WriteLe32(tail, static_cast<uint32_t>(crc));
    // The flush makes the start record the first point a failed file can be cut back to.
    Deflate(w, tail, sizeof tail, Z_SYNC_FLUSH);
}

// Repeats are only counted; a change writes the waiting run, then the difference. After 1000, the
// readings 1000, 1000, 1016 give the run token 5 and then a token for +16.
void ReplayNoteClock(ReplayWriter* w, uint32_t value) {
    if (value == w->lastClock && w->clockRun < 0xFFFFFFFFu) {
        ++w->clockRun;
        return;
    }
    if (w->clockRun > 0) Put(w, STREAM_CLOCK, (uint64_t(w->clockRun) << 1) | 1);
    // Cleared before EnsureRoom, whose flush would otherwise write the same run again through
    // EndRuns.
    w->clockRun = 0;
    EnsureRoom(w, STREAM_CLOCK, 10);
    // The unsigned subtraction wraps, so a clock going from 0xFFFFFFF0 to 0x10 is noted as +32,
    // not as a huge step back.
    Put(w, STREAM_CLOCK, uint64_t(ZigZag(static_cast<int32_t>(value - w->lastClock))) << 1);
    w->lastClock = value;
}

// A reading is not written as it comes: it waits as a run until the value changes or a flush
// closes it.
void ReplayNoteSeconds(ReplayWriter* w, int seconds) {
    // Brings any int into 0..59, as the run token needs: -1 becomes 59 and 61 becomes 1.
    seconds = ((seconds % 60) + 60) % 60;
    if (w->secondsRun > 0 && seconds == w->secondsValue && w->secondsRun < 0xFFFFFFFFu) {
        ++w->secondsRun;
        return;
    }
    if (w->secondsRun > 0)
        Put(w, STREAM_SECONDS, uint64_t(w->secondsRun - 1) * 64 + uint64_t(w->secondsValue));
    EnsureRoom(w, STREAM_SECONDS, 10);
    w->secondsValue = seconds;
    w->secondsRun = 1;
}

void ReplayNotePump(ReplayWriter* w, const uint32_t* messages, const uint32_t* params, int count) {
    if (count <= 0) {
        if (w->emptyPumps < 0xFFFFFFFFu) {
            ++w->emptyPumps;
            return;
        }
        count = 0;
    }
    // A pump's messages stay in one stretch with it: as many as fit in an empty one.
    size_t need = 0;
    // Measures the encoded size before anything is written, so that one EnsureRoom call covers all
    // the messages. Those beyond 65536 - 64 bytes are dropped, and the count written is of those
    // kept.
    int fit = 0;
    for (uint8_t scratch[10]; fit < count; ++fit) {
        size_t size = PutVarint(scratch, messages[fit]) + PutVarint(scratch, params[fit]);
        if (need + size + STREAM_SLACK > STREAM_ROOM) break;
        need += size;
    }
    count = fit;
    if (w->emptyPumps > 0) Put(w, STREAM_PUMPS, (uint64_t(w->emptyPumps) << 1) | 1);
    w->emptyPumps = 0;
    EnsureRoom(w, STREAM_PUMPS, 10);
    EnsureRoom(w, STREAM_MESSAGES, need);
    if (count == 0) {
        // Only after 2^32 - 1 empty pumps in a row: they go out and this one starts a new run.
        w->emptyPumps = 1;
        return;
    }
    Put(w, STREAM_PUMPS, uint64_t(count) << 1);
    for (int i = 0; i < count; ++i) {
        Put(w, STREAM_MESSAGES, messages[i]);
        Put(w, STREAM_MESSAGES, params[i]);
    }
}

void ReplayNoteFrame(ReplayWriter* w, uint32_t digest) {
    // Frames past the limit are neither counted nor noted.
    if (w->frames >= FRAMES_MAX) return;
    ++w->frames;
    // haveDigest keeps a first digest of 0 from passing as a repeat of the zeroed lastDigest.
    if (w->haveDigest && digest == w->lastDigest && w->digestRun < 0xFFFFFFFFu) {
        ++w->digestRun;
        return;
    }
    if (w->digestRun > 0) Put(w, STREAM_FRAMES, (uint64_t(w->digestRun) << 1) | 1);
    w->digestRun = 0;
    EnsureRoom(w, STREAM_FRAMES, 5);
    // A zero token announces a new digest in four raw bytes; run tokens are odd, so the two cannot
    // be confused.
    Put(w, STREAM_FRAMES, 0);
    WriteLe32(w->stream[STREAM_FRAMES] + w->used[STREAM_FRAMES], digest);
    w->used[STREAM_FRAMES] += 4;
    w->haveDigest = true;
    w->lastDigest = digest;
}

void ReplayFlush(ReplayWriter* w) {
    if (!w->started) ReplayWriterStart(w, ReplayStart{});
    // Comes before the check for content and before the lengths are taken, since waiting runs are
    // readings that `used` does not show yet.
    EndRuns(w);
    bool any = false;
    for (size_t used : w->used)
        any = any || used > 0;
    // With no readings there is neither a record nor a flush, so repeated calls add nothing to the
    // file.
    if (!any) return;
    uint8_t prefix[64];
    size_t n = PutVarint(prefix, w->stretchFirstFrame);
    // The length of each stream goes first, so that a reader can split the payload that joins
    // them.
    for (size_t used : w->used)
        n += PutVarint(prefix + n, used);
    Piece pieces[1 + STREAM_COUNT] = {{prefix, n}};
    for (int s = 0; s < STREAM_COUNT; ++s)
        pieces[1 + s] = Piece{w->stream[s], w->used[s]};
    EmitRecord(w, RECORD_STRETCH, pieces, 1 + STREAM_COUNT, Z_SYNC_FLUSH);
    for (size_t& used : w->used)
        used = 0;
    w->stretchFirstFrame = w->frames;
}

void ReplayNoteBest(ReplayWriter* w, const ReplayRecord& record) {
    ReplayFlush(w);
    uint8_t payload[64];
    Piece piece{payload, PutRecord(payload, record)};
    EmitRecord(w, RECORD_BEST, &piece, 1, Z_SYNC_FLUSH);
}

// The bytes belong to the writer and go with it at close or abandon. `size` is set even when the
// result is null.
const uint8_t* ReplayWriterBytes(const ReplayWriter* w, size_t* size) {
    *size = w->memoryUsed;
    return w->memory && !w->memoryLost ? w->memory : nullptr;
}

bool ReplayWriterFileOk(const ReplayWriter* w) {
    return w->fd < 0 || w->fileOk;
}

int ReplayWriterFileError(const ReplayWriter* w) {
    return w->fd < 0 || w->fileOk ? 0 : w->fileError;
}

// Only the file changes: the zlib stream goes on where it was, so the next record continues the
// copied bytes. The old descriptor must be readable; pread leaves its position alone.
bool ReplayWriterMoveFile(ReplayWriter* w, int fd) {
    int from = w->fd;
    w->fd = fd;
    if (!w->fileOk || from < 0) return w->fileOk;
    uint8_t chunk[16 * 1024];
    off_t at = 0;
    off_t total = w->fileAt;
    // Counted anew by SinkFile, so that a failure during the copy cuts the new file by its own
    // length.
    w->fileAt = 0;
    off_t flushed = w->fileFlushed;
    w->fileFlushed = 0;
    while (at < total && w->fileOk) {
        ssize_t got = pread(from, chunk, static_cast<size_t>(std::min<off_t>(total - at, sizeof chunk)), at);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the old file is shorter than the bytes it took; it ends the loop as an error.
        if (got <= 0) {
            w->fileOk = false;
            w->fileError = got == 0 ? EIO : errno;
            break;
        }
        // A failure before the last flush is copied keeps nothing: no flush before it is known.
        SinkFile(w, chunk, static_cast<size_t>(got));
        at += got;
        // With 40000 bytes taken and the last flush at 30000, the mark stays 0 after 16384 bytes
        // and is set to 30000 after 32768.
        if (w->fileOk && w->fileAt >= flushed) w->fileFlushed = flushed;
    }
    return w->fileOk;
}

bool ReplayWriterClose(ReplayWriter* w, const ReplayRecord& end, int* error) {
    ReplayFlush(w);
    uint8_t payload[64];
    Piece piece{payload, PutRecord(payload, end)};
    // Z_FINISH ends the zlib stream, so nothing can be noted afterwards.
    EmitRecord(w, RECORD_END, &piece, 1, Z_FINISH);
    // Result and errno are read before ReplayWriterAbandon frees the writer that holds them.
    bool ok = ReplayWriterFileOk(w);
    if (error) *error = ReplayWriterFileError(w);
    ReplayWriterAbandon(w);
    return ok;
}

// Flushes nothing: readings since the last flush are lost, and the file keeps what was already
// written. The descriptor stays open for its owner.
void ReplayWriterAbandon(ReplayWriter* w) {
    deflateEnd(&w->zip);
    delete[] w->memory;
    delete w;
}
