// The replay file's writer and reader over bytes, its token coding and the picture digest.
// The layout is told in replay_file.h and README.md.
#include "platform/replay_file.h"

#include "formats/byte_order.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Records a run as a zlib-compressed journal of checksummed records and reads it back. While
// recording, the notes add tokens to separate streams and hold repeats back as run counters;
// ReplayFlush writes runs and streams out as one stretch, through EmitRecord, Deflate and Sink, to
// a file descriptor, a memory copy or both. ReadReplay inflates the journal, checks its records in
// order and joins the streams of all stretches. The ReplayNext functions then decode them, each
// stream at its own position.
constexpr size_t STREAM_ROOM = 64 * 1024; // per token stream and stretch
constexpr size_t STREAM_SLACK = 64;       // what closing the runs of a stretch may add
constexpr size_t OUT_ROOM = 16 * 1024;
// A small file can inflate to an enormous one; Inflate gives up once its output would pass this.
constexpr size_t DECODED_MAX = REPLAY_MUSIC_MAX + (96u << 20);
// Inflate notes its progress once a slice, so this is how closely a fault's place in the file can
// be named.
constexpr size_t INFLATE_SLICE = 512;
constexpr uint32_t FRAMES_MAX = 0x7FFFFFFFu;

constexpr uint8_t RECORD_START = 'H';
constexpr uint8_t RECORD_STRETCH = 'S';
constexpr uint8_t RECORD_BEST = 'B';
constexpr uint8_t RECORD_END = 'E';

// Interleaves the signs so that small values of either sign give short varints: 0, -1, 1, -2
// become 0, 1, 2, 3. The right shift gives all ones for a negative value, which flips the bits.
uint32_t ZigZag(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
// The low bit holds the sign: 3 gives 1 with all its bits flipped, which is -2.
int32_t UnZigZag(uint32_t value) {
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
}

// Seven bits a byte, the lowest first, with the top bit set while more follow: 300 becomes AC 02.
// A 64-bit value can take ten bytes, and the caller provides the room.
size_t PutVarint(uint8_t* at, uint64_t value) {
    size_t n = 0;
    while (value >= 0x80) {
        at[n++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    at[n++] = static_cast<uint8_t>(value);
    return n;
}

// False at the end of the bytes or for a varint longer than ten bytes.
bool GetVarint(const uint8_t* bytes, size_t size, size_t* at, uint64_t* value) {
    // `*at` moves past the bytes read even on failure; `*value` is written on success only.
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

// The best bytes go in raw with no length before them, so ReadMark has to read the same fields in
// the same order and at the same fixed size.
size_t PutRecord(uint8_t* at, const ReplayRecord& record) {
    size_t n = PutVarint(at, record.frames);
    for (int32_t score : record.scores)
        n += PutVarint(at + n, ZigZag(score));
    std::memcpy(at + n, record.best, REPLAY_BEST_BYTES);
    return n + REPLAY_BEST_BYTES;
}

// `bits` must lie between 1 and 63: a shift by 0 would turn the other one into a shift by 64,
// which is undefined.
uint64_t Rotl(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

} // namespace

// Compares field by field, so padding bytes in the struct cannot make equal records differ.
bool operator==(const ReplayRecord& a, const ReplayRecord& b) {
    return a.frames == b.frames && std::equal(a.scores, a.scores + REPLAY_GAMES, b.scores) &&
           std::memcmp(a.best, b.best, REPLAY_BEST_BYTES) == 0;
}

uint32_t PictureDigest(const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                       size_t paletteBytes) {
    constexpr uint64_t P1 = 0x9E3779B185EBCA87ull;
    constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = 0x27D4EB2F165667C5ull;
    // Continues from the `h` of the previous call, so the palette's digest builds on that of the
    // indices and the order of the two calls matters.
    auto mix = [&](const uint8_t* bytes, size_t count) {
        // Four lanes at a time, so that the multiplications overlap; then what is left word by word.
        uint64_t lane[4] = {h, h + P1, h + P2, h - P1};
        size_t i = 0;
        for (; i + 32 <= count; i += 32) {
            for (int k = 0; k < 4; ++k) {
                uint64_t word;
                std::memcpy(&word, bytes + i + 8 * k, 8);
                lane[k] = Rotl(lane[k] ^ (word * P2), 31) * P1;
            }
        }
        // The four different rotations make the lanes' places count: with a plain sum, two lanes
        // exchanged would give the same result. Input under 32 bytes skips the loop above but
        // still passes through here.
        h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) + Rotl(lane[3], 18);
        for (; i + 8 <= count; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            h = Rotl(h ^ (word * P2), 31) * P1;
        }
        uint64_t tail = 0;
        for (size_t k = 0; i + k < count; ++k)
            tail |= uint64_t(bytes[i + k]) << (8 * k);
        // The length goes in with the last bytes, for one zero byte and two zero bytes both leave
        // `tail` at 0. This step runs even when nothing is left over.
        h = Rotl(h ^ ((tail ^ count) * P2), 31) * P1;
    };
    mix(indices, indexCount);
    mix(palette, paletteBytes);
    // The shifts and multiplications spread each input bit over the whole word before it is folded
    // to 32 bits.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// ---- Writer

struct ReplayWriter {
    // One deflate stream runs through the whole journal after the header line, so later stretches
    // can compress against earlier ones.
    z_stream zip;
    // The start record has gone out. ReadReplay insists on it being first.
    bool started;
    // Negative when there is no file. The writer does not close it; that is left to the caller.
    int fd;
    // Falls to false at the first failed write and stays there, so nothing is appended after a
    // gap.
    bool fileOk;
    uint8_t* memory;
    size_t memoryRoom;
    size_t memoryUsed;
    // Set once some bytes did not fit. Copying then stops for good, as a compressed stream with a
    // hole in it cannot be read on.
    bool memoryLost;
    uint8_t stream[STREAM_COUNT][STREAM_ROOM];
    size_t used[STREAM_COUNT];
    // The frame count when the present stretch began, written at its head.
    uint32_t stretchFirstFrame;
    uint32_t frames;
    // The clock is stored as differences from this, across stretches too; it is 0 before the first
    // reading.
    uint32_t lastClock;
    // Repeats of `lastClock` not yet written; the reading that set the value is not among them.
    uint32_t clockRun;
    int secondsValue;
    // How often `secondsValue` was read, its first reading included, unlike the clock's run.
    uint32_t secondsRun;
    uint32_t emptyPumps;
    // Some digest has been written, so a run of repeats has something to refer to.
    bool haveDigest;
    uint32_t lastDigest;
    uint32_t digestRun;
    uint8_t out[OUT_ROOM];
};

namespace {

// The memory copy and the file fail independently: one that is full or broken does not stop the
// other.
void Sink(ReplayWriter* w, const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    if (w->memory && !w->memoryLost) {
        // `memoryUsed` does not exceed `memoryRoom`, so this subtraction cannot wrap, as an
        // addition of `count` might.
        if (w->memoryRoom - w->memoryUsed >= count) {
            std::memcpy(w->memory + w->memoryUsed, bytes, count);
            w->memoryUsed += count;
        } else {
            w->memoryLost = true;
        }
    }
    if (w->fd < 0 || !w->fileOk) return;
    while (count > 0) {
        ssize_t written = write(w->fd, bytes, count);
        // An interrupted write is tried again. A short one is no error: the loop goes on with the
        // rest.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            w->fileOk = false;
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

// Feeds the bytes in and drains what zlib gives out. A failure of the file or the memory copy is
// not returned; it shows in their flags.
void Deflate(ReplayWriter* w, const uint8_t* bytes, size_t count, int flush) {
    w->zip.next_in = const_cast<Bytef*>(bytes);
    w->zip.avail_in = static_cast<uInt>(count);
    for (;;) {
        w->zip.next_out = w->out;
        w->zip.avail_out = sizeof w->out;
        int result = deflate(&w->zip, flush);
        Sink(w, w->out, sizeof w->out - w->zip.avail_out);
        if (result == Z_STREAM_ERROR || result == Z_STREAM_END) return;
        // A completely filled `out` may mean that more is waiting, so another round follows. An
        // empty piece ends here after one round, since there is no input and room is left.
        if (w->zip.avail_out != 0 && w->zip.avail_in == 0) return;
    }
}

// A record: kind, length, the payload in pieces, its CRC; `flush` after it.
struct Piece {
    // Borrowed: the bytes have to stay in place until EmitRecord returns.
    const uint8_t* bytes;
    size_t count;
};
void EmitRecord(ReplayWriter* w, uint8_t kind, const Piece* pieces, int pieceCount, int flush) {
    size_t length = 0;
    // The checksum covers the payload alone, not the kind and the length before it.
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
    // Only this last call carries the caller's flush, so that a record made of many pieces is
    // flushed once. Flushing after each piece would cost compression.
    Deflate(w, tail, sizeof tail, flush);
}

// Does not check the room. The caller has called EnsureRoom first, or is closing a run into the
// slack.
void Put(ReplayWriter* w, int s, uint64_t value) {
    w->used[s] += PutVarint(w->stream[s] + w->used[s], value);
}

// Closes the runs waiting to be written; they fit in the slack every note leaves.
void EndRuns(ReplayWriter* w) {
    // In this stream a set low bit marks a run and a clear one a new value: three repeats are
    // written as 3 * 2 + 1 = 7. A run of a full 32-bit count still takes only five bytes.
    if (w->clockRun > 0) Put(w, STREAM_CLOCK, (uint64_t(w->clockRun) << 1) | 1);
    w->clockRun = 0;
    // A seconds token holds the run less one above the value: second 30 read four times is 3 * 64
    // + 30 = 222.
    if (w->secondsRun > 0)
        Put(w, STREAM_SECONDS, uint64_t(w->secondsRun - 1) * 64 + uint64_t(w->secondsValue));
    w->secondsRun = 0;
    if (w->emptyPumps > 0) Put(w, STREAM_PUMPS, (uint64_t(w->emptyPumps) << 1) | 1);
    w->emptyPumps = 0;
    if (w->digestRun > 0) Put(w, STREAM_FRAMES, (uint64_t(w->digestRun) << 1) | 1);
    w->digestRun = 0;
}

// Has to come before the Put it makes room for. A flush here empties all the streams and closes
// the runs of all of them, not just those of `s`.
void EnsureRoom(ReplayWriter* w, int s, size_t need) {
    if (w->used[s] + need + STREAM_SLACK > STREAM_ROOM) ReplayFlush(w);
}

} // namespace

ReplayWriter* ReplayWriterOpen(int fd, size_t memoryCapacity) {
    ReplayWriter* w = new ReplayWriter;
    // Zeroes the counters and flags, and also the allocator fields of `zip`, which zlib reads and
    // takes as a request for its defaults.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    w->fd = fd;
    w->fileOk = true;
    // Window bits of 15 without a sign give the zlib wrapper, which inflateInit expects in the
    // reader.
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
    // The header line stays outside the compression, so a reader can refuse a wrong format or
    // version without inflating anything.
    int lineLength = std::snprintf(line, sizeof line, "%s %d\n", REPLAY_FORMAT_NAME, REPLAY_FORMAT_VERSION);
    Sink(w, reinterpret_cast<const uint8_t*>(line), static_cast<size_t>(lineLength));
    return w;
}

void ReplayWriterStart(ReplayWriter* w, const ReplayStart& start, std::FILE* music) {
    // A second call does nothing. ReplayFlush relies on `started` too, supplying an empty start
    // when none was given.
    if (w->started) return;
    w->started = true;
    size_t musicSize = std::min(start.music.size(), REPLAY_MUSIC_MAX);
    long musicAt = music ? std::ftell(music) : -1;
    // An open stream takes precedence over `start.music`: what counts is the bytes from its
    // present position to its end, up to REPLAY_MUSIC_MAX. If they cannot be measured, no music
    // bytes are written.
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
    // The length goes out ahead of the payload, so it is added up first; the music can then pass
    // through in chunks instead of being gathered in memory.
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
    // Runs the checksum along with the output, since the music is not there as one Piece for
    // EmitRecord. Chunked or whole, the CRC comes out the same.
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
    // The sync flush pushes the whole start record out, so it can be read even if the run breaks
    // off later.
    Deflate(w, tail, sizeof tail, Z_SYNC_FLUSH);
}

void ReplayNoteClock(ReplayWriter* w, uint32_t value) {
    if (value == w->lastClock && w->clockRun < 0xFFFFFFFFu) {
        ++w->clockRun;
        return;
    }
    if (w->clockRun > 0) Put(w, STREAM_CLOCK, (uint64_t(w->clockRun) << 1) | 1);
    // Cleared before EnsureRoom: a flush in there closes the open runs and would write this one a
    // second time.
    w->clockRun = 0;
    EnsureRoom(w, STREAM_CLOCK, 10);
    // The difference is taken modulo 2^32, so a clock that wraps or goes back is stored correctly
    // too. From 97 to 100: difference 3, zigzag 6, token 12.
    Put(w, STREAM_CLOCK, uint64_t(ZigZag(static_cast<int32_t>(value - w->lastClock))) << 1);
    w->lastClock = value;
}

void ReplayNoteSeconds(ReplayWriter* w, int seconds) {
    // Brings any number, negative ones included, into 0 to 59: -1 becomes 59. The token has room
    // only for values under 64.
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
    int fit = 0;
    for (uint8_t scratch[10]; fit < count; ++fit) {
        size_t size = PutVarint(scratch, messages[fit]) + PutVarint(scratch, params[fit]);
        // Messages beyond this point are dropped, and the pump's token then carries the reduced
        // count, so the two streams still agree.
        if (need + size + STREAM_SLACK > STREAM_ROOM) break;
        need += size;
    }
    count = fit;
    if (w->emptyPumps > 0) Put(w, STREAM_PUMPS, (uint64_t(w->emptyPumps) << 1) | 1);
    w->emptyPumps = 0;
    EnsureRoom(w, STREAM_PUMPS, 10);
    // Both checks come before either Put. A flush between the pump's token and its messages would
    // split them over two stretches, which CheckStretch refuses.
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
    if (w->frames >= FRAMES_MAX) return;
    ++w->frames;
    if (w->haveDigest && digest == w->lastDigest && w->digestRun < 0xFFFFFFFFu) {
        ++w->digestRun;
        return;
    }
    if (w->digestRun > 0) Put(w, STREAM_FRAMES, (uint64_t(w->digestRun) << 1) | 1);
    w->digestRun = 0;
    EnsureRoom(w, STREAM_FRAMES, 5);
    // The varint 0 announces a new digest, which follows as four raw bytes; a run token is odd and
    // so cannot be mistaken for it.
    Put(w, STREAM_FRAMES, 0);
    WriteLe32(w->stream[STREAM_FRAMES] + w->used[STREAM_FRAMES], digest);
    w->used[STREAM_FRAMES] += 4;
    w->haveDigest = true;
    w->lastDigest = digest;
}

uint32_t ReplayFramesNoted(const ReplayWriter* w) {
    return w->frames;
}

void ReplayFlush(ReplayWriter* w) {
    // A journal flushed before it was given its start gets an empty one, as ReadReplay accepts no
    // other first record.
    if (!w->started) ReplayWriterStart(w, ReplayStart{});
    EndRuns(w);
    bool any = false;
    for (size_t used : w->used)
        any = any || used > 0;
    // With nothing noted there is no stretch to write, so repeated flushes add nothing to the
    // journal.
    if (!any) return;
    uint8_t prefix[64];
    // The head of a stretch is its first frame and then the size of each stream; the streams
    // follow in the same order without separators.
    size_t n = PutVarint(prefix, w->stretchFirstFrame);
    for (size_t used : w->used)
        n += PutVarint(prefix + n, used);
    Piece pieces[1 + STREAM_COUNT] = {{prefix, n}};
    for (int s = 0; s < STREAM_COUNT; ++s)
        pieces[1 + s] = Piece{w->stream[s], w->used[s]};
    // After this sync flush all that was noted so far can be inflated from what has been written.
    EmitRecord(w, RECORD_STRETCH, pieces, 1 + STREAM_COUNT, Z_SYNC_FLUSH);
    for (size_t& used : w->used)
        used = 0;
    w->stretchFirstFrame = w->frames;
}

void ReplayNoteBest(ReplayWriter* w, const ReplayRecord& record) {
    // The mark names a frame count, and ReadReplay compares it with the frames read before it, so
    // the pending stretch has to go out first.
    ReplayFlush(w);
    uint8_t payload[64];
    Piece piece{payload, PutRecord(payload, record)};
    EmitRecord(w, RECORD_BEST, &piece, 1, Z_SYNC_FLUSH);
}

const uint8_t* ReplayWriterBytes(const ReplayWriter* w, size_t* size) {
    *size = w->memoryUsed;
    // Null when there is no memory copy or it ran out of room, though `*size` is set even then.
    // The bytes belong to the writer and go with it.
    return w->memory && !w->memoryLost ? w->memory : nullptr;
}

bool ReplayWriterFileOk(const ReplayWriter* w) {
    return w->fd < 0 || w->fileOk;
}

void ReplayWriterClose(ReplayWriter* w, const ReplayRecord& end) {
    ReplayFlush(w);
    uint8_t payload[64];
    Piece piece{payload, PutRecord(payload, end)};
    // Z_FINISH ends the zlib stream, which is how the reader tells a journal that was closed from
    // one that broke off.
    EmitRecord(w, RECORD_END, &piece, 1, Z_FINISH);
    ReplayWriterAbandon(w);
}

// Frees the writer without flushing: runs and tokens noted since the last flush are lost. The
// pointer is dead afterwards, and so it is after ReplayWriterClose.
void ReplayWriterAbandon(ReplayWriter* w) {
    deflateEnd(&w->zip);
    delete[] w->memory;
    delete w;
}

// ---- Reader

namespace {

struct Decoded {
    std::vector<uint8_t> bytes;
    // After each slice of input: how far the output and the input had got, to name the place
    // of a fault in the file's own bytes.
    std::vector<std::pair<size_t, size_t>> progress;
    size_t base; // the header line
    bool ended;  // the zlib stream came to its end
};

// Finds the first slice whose output goes past `outAt`. With progress (1000, 512) and (2500,
// 1024), output byte 1500 gives `base` + 1024. A place beyond all output gives the end of the
// input read.
size_t FileByteOf(const Decoded& decoded, size_t outAt) {
    for (const auto& [out, in] : decoded.progress)
        if (out > outAt) return decoded.base + in;
    return decoded.base + (decoded.progress.empty() ? 0 : decoded.progress.back().second);
}

// True with `ended` still false means that the input simply stopped, which is not an error here.
// On failure the bytes inflated before the fault stay in `decoded` for the caller.
bool Inflate(const uint8_t* bytes, size_t size, Decoded* decoded, std::string* error) {
    z_stream zip{};
    if (inflateInit(&zip) != Z_OK) {
        *error = "zlib cannot start";
        return false;
    }
    uint8_t out[64 * 1024];
    size_t in = 0;
    bool ok = true;
    decoded->ended = false;
    while (ok && !decoded->ended && in < size) {
        size_t slice = std::min(INFLATE_SLICE, size - in);
        zip.next_in = const_cast<Bytef*>(bytes + in);
        zip.avail_in = static_cast<uInt>(slice);
        do {
            zip.next_out = out;
            zip.avail_out = sizeof out;
            int result = inflate(&zip, Z_NO_FLUSH);
            size_t produced = sizeof out - zip.avail_out;
            // Checked before the bytes are added, so the vector does not grow past the limit.
            if (decoded->bytes.size() + produced > DECODED_MAX) {
                *error = "the journal is larger than any replay (at byte " +
                         std::to_string(decoded->base + in + slice - zip.avail_in) + ")";
                ok = false;
                break;
            }
            decoded->bytes.insert(decoded->bytes.end(), out, out + produced);
            if (result == Z_STREAM_END) {
                decoded->ended = true;
                break;
            }
            // Z_BUF_ERROR only says that no progress was possible, for want of input or room, so
            // it does not count as damage.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                *error = "the compressed journal is damaged at byte " +
                         std::to_string(decoded->base + in + slice - zip.avail_in) +
                         (zip.msg ? std::string(" (") + zip.msg + ")" : std::string());
                ok = false;
                break;
            }
            if (result == Z_BUF_ERROR && zip.avail_in == 0) break;
        } while (zip.avail_in > 0 || zip.avail_out == 0);
        in += slice - zip.avail_in;
        decoded->progress.emplace_back(decoded->bytes.size(), in);
    }
    // zlib stops at the end of its stream, so anything left over was not written by the journal.
    if (ok && decoded->ended && in < size) {
        *error = std::to_string(size - in) + " bytes follow the end of the journal at byte " +
                 std::to_string(decoded->base + in);
        ok = false;
    }
    inflateEnd(&zip);
    return ok;
}

struct Reader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    bool Varint(uint64_t* value) { return GetVarint(bytes, size, &at, value); }
    // Moves past the varint even when the value is too large for 32 bits.
    bool Varint32(uint32_t* value) {
        uint64_t v;
        if (!Varint(&v) || v > 0xFFFFFFFFu) return false;
        *value = static_cast<uint32_t>(v);
        return true;
    }
    bool Bytes(size_t count, std::vector<uint8_t>* out) {
        // Compared with what is left instead of adding to `at`, where a huge count from the file
        // could wrap round and pass.
        if (count > size - at) return false;
        out->assign(bytes + at, bytes + at + count);
        at += count;
        return true;
    }
};

bool ReadMark(Reader& r, ReplayRecord* record) {
    if (!r.Varint32(&record->frames)) return false;
    for (int32_t& score : record->scores) {
        uint32_t z;
        if (!r.Varint32(&z)) return false;
        score = UnZigZag(z);
    }
    if (REPLAY_BEST_BYTES > r.size - r.at) return false;
    std::memcpy(record->best, r.bytes + r.at, REPLAY_BEST_BYTES);
    r.at += REPLAY_BEST_BYTES;
    // The payload has to be used up exactly; bytes left over make the mark malformed.
    return r.at == r.size;
}

// Mirrors the order of ReplayWriterStart: version, best, music, language. The flag bytes may be
// only 0 or 1, and the best and the music have to keep within the writer's own limits.
bool ReadStart(Reader& r, ReplayStart* start) {
    uint64_t length;
    std::vector<uint8_t> text;
    if (!r.Varint(&length) || !r.Bytes(length, &text)) return false;
    start->version.assign(text.begin(), text.end());
    if (r.at >= r.size) return false;
    uint8_t present = r.bytes[r.at++];
    if (present > 1 || !r.Varint(&length) || length > REPLAY_BEST_BYTES || !r.Bytes(length, &start->best))
        return false;
    start->bestPresent = present == 1;
    if (r.at >= r.size) return false;
    present = r.bytes[r.at++];
    if (present > 1 || !r.Varint(&length) || length > REPLAY_MUSIC_MAX || !r.Bytes(length, &start->music))
        return false;
    start->musicPresent = present == 1;
    if (!r.Varint(&length) || !r.Bytes(length, &text)) return false;
    start->language.assign(text.begin(), text.end());
    return r.at == r.size;
}

// Checks one stretch's token streams; counts its frames and sees that its pumps and messages agree.
const char* CheckStretch(const uint8_t* const* streams, const size_t* sizes, bool* haveDigest,
                         uint32_t* frames) {
    uint64_t v;
    // Token 1 would be a run of no repeats, which the writer does not produce and ReplayNextClock
    // could not count down.
    for (size_t at = 0; at < sizes[STREAM_CLOCK];) {
        if (!GetVarint(streams[STREAM_CLOCK], sizes[STREAM_CLOCK], &at, &v) || (v >> 1) > 0xFFFFFFFFu ||
            v == 1)
            return "a clock reading";
    }
    for (size_t at = 0; at < sizes[STREAM_SECONDS];) {
        // A value of 60 to 63 is no second. The limit on the run leaves room for the 1 that
        // ReplayNextSeconds adds back.
        if (!GetVarint(streams[STREAM_SECONDS], sizes[STREAM_SECONDS], &at, &v) || v % 64 >= 60 ||
            v / 64 >= 0xFFFFFFFFu)
            return "a seconds reading";
    }
    uint64_t messagesWanted = 0;
    for (size_t at = 0; at < sizes[STREAM_PUMPS];) {
        if (!GetVarint(streams[STREAM_PUMPS], sizes[STREAM_PUMPS], &at, &v) || v == 0 || v == 1 ||
            (v >> 1) > 0xFFFFFFFFu)
            return "a pump";
        if ((v & 1) == 0) messagesWanted += v >> 1;
    }
    uint64_t messages = 0;
    for (size_t at = 0; at < sizes[STREAM_MESSAGES]; ++messages) {
        uint64_t message, param;
        if (!GetVarint(streams[STREAM_MESSAGES], sizes[STREAM_MESSAGES], &at, &message) ||
            !GetVarint(streams[STREAM_MESSAGES], sizes[STREAM_MESSAGES], &at, &param) ||
            message > 0xFFFFFFFFu || param > 0xFFFFFFFFu)
            return "a message";
    }
    // Messages carry no mark of their pump, so a count that differs would hand later pumps the
    // wrong messages.
    if (messages != messagesWanted) return "the messages of its pumps";
    for (size_t at = 0; at < sizes[STREAM_FRAMES];) {
        if (!GetVarint(streams[STREAM_FRAMES], sizes[STREAM_FRAMES], &at, &v)) return "a frame";
        uint64_t count = 1;
        // A digest token stands for one frame and is followed by its four bytes. `haveDigest`
        // lasts across stretches, since a run may repeat a digest from an earlier one.
        if (v == 0) {
            if (sizes[STREAM_FRAMES] - at < 4) return "a frame";
            at += 4;
            *haveDigest = true;
        } else if ((v & 1) == 0 || v == 1 || !*haveDigest || (v >> 1) > 0xFFFFFFFFu) {
            return "a frame";
        } else {
            count = v >> 1;
        }
        // The sum is made in 64 bits, so it cannot wrap before it is compared.
        if (*frames + count > FRAMES_MAX) return "the number of frames";
        *frames += static_cast<uint32_t>(count);
    }
    return nullptr;
}

} // namespace

ReplayLoad ReadReplay(const uint8_t* bytes, size_t size, ReplayData* out, std::string* error) {
    *out = ReplayData{};
    size_t lineEnd = 0;
    // Looks for the line's end in the first 64 bytes only, so a large file of another kind is
    // refused quickly.
    while (lineEnd < size && lineEnd < 64 && bytes[lineEnd] != '\n')
        ++lineEnd;
    std::string line(reinterpret_cast<const char*>(bytes), lineEnd);
    std::string name = std::string(REPLAY_FORMAT_NAME) + " ";
    if (lineEnd >= size || bytes[lineEnd] != '\n' || line.rfind(name, 0) != 0) {
        *error = "not a replay: the first line (byte 0) is not \"" + name + "N\"";
        return ReplayLoad::Damaged;
    }
    std::string version = line.substr(name.size());
    // Compared as text: "01" is not taken for 1.
    if (version != std::to_string(REPLAY_FORMAT_VERSION)) {
        *error = "replay format version \"" + version + "\"; this game reads version " +
                 std::to_string(REPLAY_FORMAT_VERSION);
        return ReplayLoad::Damaged;
    }
    Decoded decoded;
    decoded.base = lineEnd + 1;
    // When the stream breaks, the records before the break are still read: a damaged record
    // there is named first, as it is the earlier place.
    std::string inflateError;
    bool inflated = Inflate(bytes + decoded.base, size - decoded.base, &decoded, &inflateError);

    const std::vector<uint8_t>& d = decoded.bytes;
    size_t at = 0;
    int records = 0;
    bool haveDigest = false;
    auto fault = [&](size_t recordAt, const std::string& what) {
        *error = what + " in record " + std::to_string(records + 1) + " (after frame " +
                 std::to_string(out->frames) + "), near byte " +
                 std::to_string(FileByteOf(decoded, recordAt));
        return ReplayLoad::Damaged;
    };
    while (at < d.size()) {
        size_t recordAt = at;
        uint8_t kind = d[at++];
        uint64_t length;
        // The first comparison keeps the second subtraction from wrapping. The 4 is the checksum
        // after the payload.
        if (!GetVarint(d.data(), d.size(), &at, &length) || length > d.size() - at ||
            d.size() - at - length < 4) {
            // In a damaged stream an unfinished last record is the result of the damage, so the
            // loop ends and the inflate error is reported below.
            if (!inflated) break;
            return fault(recordAt, decoded.ended ? "a record runs past the end" : "the replay is cut off");
        }
        const uint8_t* payload = d.data() + at;
        uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), payload, static_cast<uInt>(length)));
        if (crc != ReadLe32(payload + length)) return fault(recordAt, "a checksum does not match");
        at += length + 4;
        Reader r{payload, static_cast<size_t>(length), 0};
        // Catches both cases at once: a first record that is no start, and a start that comes
        // later.
        if ((records == 0) != (kind == RECORD_START)) return fault(recordAt, "the start record is not first");
        if (out->hasEnd) return fault(recordAt, "a record follows the end record");
        switch (kind) {
        case RECORD_START:
            if (!ReadStart(r, &out->start)) return fault(recordAt, "the start record is malformed");
            break;
        case RECORD_STRETCH: {
            uint32_t firstFrame = 0;
            size_t sizes[STREAM_COUNT] = {};
            bool ok = r.Varint32(&firstFrame);
            uint64_t total = 0;
            for (size_t& s : sizes) {
                // Each size is held to the payload's length before it is added, so `total` cannot
                // wrap.
                uint64_t v = 0;
                ok = ok && r.Varint(&v) && v <= length;
                s = static_cast<size_t>(v);
                total += v;
            }
            if (!ok || total != r.size - r.at) return fault(recordAt, "a stretch of readings is malformed");
            // A stretch missing from the journal, or one out of its place, shows up here.
            if (firstFrame != out->frames) return fault(recordAt, "a stretch begins at the wrong frame");
            const uint8_t* streams[STREAM_COUNT];
            size_t offset = r.at;
            for (int s = 0; s < STREAM_COUNT; ++s) {
                streams[s] = payload + offset;
                offset += sizes[s];
            }
            // The tokens are checked before they join the streams, and the same call advances
            // `out->frames`, which the marks below are compared with.
            if (const char* what = CheckStretch(streams, sizes, &haveDigest, &out->frames))
                return fault(recordAt, std::string("a stretch holds a malformed token (") + what + ")");
            for (int s = 0; s < STREAM_COUNT; ++s)
                out->streams[s].insert(out->streams[s].end(), streams[s], streams[s] + sizes[s]);
            break;
        }
        case RECORD_BEST:
        case RECORD_END: {
            ReplayRecord record;
            // A mark has to stand exactly after the frames it counts.
            if (!ReadMark(r, &record) || record.frames != out->frames)
                return fault(recordAt,
                             kind == RECORD_END ? "the end record is malformed" : "a best mark is malformed");
            if (kind == RECORD_END) {
                out->hasEnd = true;
                out->end = record;
            } else {
                out->bests.push_back(record);
            }
            break;
        }
        default:
            return fault(recordAt, "an unknown record");
        }
        ++records;
    }
    // Reported only now, after the records ahead of the break have been read.
    if (!inflated) {
        *error = inflateError;
        return ReplayLoad::Damaged;
    }
    if (records == 0) {
        *error = "the replay holds no start record (byte " + std::to_string(FileByteOf(decoded, 0)) + ")";
        return ReplayLoad::Damaged;
    }
    if (out->hasEnd) return ReplayLoad::Whole;
    // ReplayWriterClose puts the end record before finishing the stream, so a finished stream
    // without one is damaged, not cut short.
    if (decoded.ended) return fault(d.size(), "the journal ends without its end record");
    // A best mark at the end is the end of a best match's replay.
    if (!out->bests.empty() && out->bests.back().frames == out->frames) {
        out->end = out->bests.back();
        out->hasEnd = true;
        return ReplayLoad::Whole;
    }
    // The journal stops between two records. What was read up to there is in `out`, with `hasEnd`
    // false.
    return ReplayLoad::CutShort;
}

// ---- Cursor

void ReplayCursorStart(ReplayCursor* cursor, const ReplayData* data) {
    *cursor = ReplayCursor{};
    // Borrowed: `data` has to outlive the cursor, and its streams must not change meanwhile.
    cursor->data = data;
}

namespace {
// False at the end of the stream as well as for a bad token.
bool Next(ReplayCursor* c, int s, uint64_t* value) {
    const std::vector<uint8_t>& stream = c->data->streams[s];
    return GetVarint(stream.data(), stream.size(), &c->at[s], value);
}
} // namespace

bool ReplayNextClock(ReplayCursor* c, uint32_t* value) {
    if (c->clockRun == 0) {
        uint64_t v;
        if (!Next(c, STREAM_CLOCK, &v)) return false;
        if (v & 1) {
            // Token 7 is three repeats: this call uses up one and the next two calls take the rest
            // without touching the stream.
            c->clockRun = static_cast<uint32_t>(v >> 1);
            if (c->clockRun == 0) return false;
        } else {
            // Unsigned addition wraps just as the writer's subtraction did, so the exact reading
            // comes back.
            c->clock += static_cast<uint32_t>(UnZigZag(static_cast<uint32_t>(v >> 1)));
            *value = c->clock;
            return true;
        }
    }
    --c->clockRun;
    *value = c->clock;
    return true;
}

bool ReplayNextSeconds(ReplayCursor* c, int* value) {
    if (c->secondsRun == 0) {
        uint64_t v;
        if (!Next(c, STREAM_SECONDS, &v)) return false;
        c->seconds = static_cast<int>(v % 64);
        // Undoes the writer's minus one: token 222 gives second 30 and a run of 4.
        c->secondsRun = static_cast<uint32_t>(v / 64 + 1);
    }
    --c->secondsRun;
    *value = c->seconds;
    return true;
}

bool ReplayNextPump(ReplayCursor* c, int* messageCount) {
    if (c->emptyPumps == 0) {
        uint64_t v;
        if (!Next(c, STREAM_PUMPS, &v)) return false;
        // An even token is a pump with messages. The caller then has to take that many with
        // ReplayNextMessage, or the next pump's messages will be out of step.
        if ((v & 1) == 0) {
            *messageCount = static_cast<int>(std::min<uint64_t>(v >> 1, 0x7FFFFFFF));
            return true;
        }
        c->emptyPumps = static_cast<uint32_t>(v >> 1);
        if (c->emptyPumps == 0) return false;
    }
    --c->emptyPumps;
    *messageCount = 0;
    return true;
}

bool ReplayNextMessage(ReplayCursor* c, uint32_t* message, uint32_t* param) {
    uint64_t m, p;
    // The message and its parameter alternate in one stream and have to be read as a pair.
    if (!Next(c, STREAM_MESSAGES, &m) || !Next(c, STREAM_MESSAGES, &p)) return false;
    *message = static_cast<uint32_t>(m);
    *param = static_cast<uint32_t>(p);
    return true;
}

bool ReplayNextFrame(ReplayCursor* c, uint32_t* digest) {
    if (c->digestRun == 0) {
        uint64_t v;
        if (!Next(c, STREAM_FRAMES, &v)) return false;
        if (v == 0) {
            const std::vector<uint8_t>& stream = c->data->streams[STREAM_FRAMES];
            // Like the raw bytes' writer, this goes around the varints: the four bytes are read
            // directly and the position is moved by hand.
            if (stream.size() - c->at[STREAM_FRAMES] < 4) return false;
            c->digest = ReadLe32(stream.data() + c->at[STREAM_FRAMES]);
            c->at[STREAM_FRAMES] += 4;
            *digest = c->digest;
            return true;
        }
        // A run repeats the digest kept in the cursor, so the frames cannot be read from the
        // middle of the stream.
        c->digestRun = static_cast<uint32_t>(v >> 1);
        if (c->digestRun == 0) return false;
    }
    --c->digestRun;
    *digest = c->digest;
    return true;
}
