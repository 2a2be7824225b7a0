// The replay reader: the zlib stream inflated record by record, straight from the file or from
// memory, in slices (so that a fault is named by its byte in the file); each record checked and
// each stretch's streams joined. It reads the stream twice: once to check it and size the joined
// streams, once to fill them, so that nothing is held twice and nothing grows by copies.
#include "replay/replay_reader.h"

#include "formats/byte_order.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The slice buffer sits inside Inflater, and so on the stack of Parse.
constexpr size_t INFLATE_SLICE = 512;
// The start record: the music and the few short fields around it.
constexpr size_t START_RECORD_MAX = REPLAY_MUSIC_MAX + 256;

// The bytes of the file: in memory, or read from a descriptor as they are wanted.
struct Source {
    const uint8_t* bytes; // null: read from fd
    int fd;
    size_t size;
    // No bounds are checked here: the callers keep `at + count` within `size`. From memory the
    // count is always met; a descriptor may give less, which callers take as a failed read.
    size_t Read(size_t at, uint8_t* out, size_t count) const {
        if (bytes) {
            std::memcpy(out, bytes + at, count);
            return count;
        }
        size_t got = 0;
        while (got < count) {
            // pread names its own offset, so the descriptor's position plays no part. The second
            // pass can begin again without a seek, and a temporary file can be read though its
            // position stands at its end.
            ssize_t n = pread(fd, out + got, count - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR) continue;
            // Zero is the end of the file: it is now shorter than the size it was opened with.
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        return got;
    }
};

// The zlib stream, inflated as the records are wanted.
struct Inflater {
    // Once a slice is read, next_in points into this struct's own `slice`, so an Inflater must not
    // be copied or moved while in use.
    z_stream zip;
    const Source* source;
    size_t base;       // the header line
    size_t sliceStart; // where the slice being inflated begins in the file
    size_t sliceSize;
    uint8_t slice[INFLATE_SLICE];
    bool ended;  // the zlib stream came to its end (its check included)
    bool failed; // damaged, or the file could not be read: `error` says where
    std::string error;
    size_t failedAt; // the byte `error` names

    // The place of the input reached, in the file's own bytes.
    size_t Place() const { return sliceStart + sliceSize - zip.avail_in; }
    // Asked once the zlib stream has ended: input left then, in the slice or in the file beyond
    // it, does not belong to the journal.
    bool InputLeft() const { return zip.avail_in > 0 || sliceStart + sliceSize < source->size; }

    // Up to `count` bytes of the journal; fewer at its end, at the end of the file, or at a fault.
    size_t Pull(uint8_t* out, size_t count) {
        // A short count does not tell its cause: the caller looks at `failed`, then at `ended`;
        // with neither set, the file ran out in mid-stream.
        size_t got = 0;
        while (got < count && !ended && !failed) {
            if (zip.avail_in == 0) {
                size_t at = sliceStart + sliceSize;
                // Running out of input is no fault here. Parse decides by where it happened:
                // between records the replay may be whole or cut short, within one it is damaged.
                if (at >= source->size) break;
                size_t take = std::min(INFLATE_SLICE, source->size - at);
                if (source->Read(at, slice, take) != take) {
                    failed = true;
                    failedAt = at;
                    error = "the file cannot be read at byte " + std::to_string(at);
                    break;
                }
                // Moved only after a good read, so that Place never counts bytes that did not
                // arrive.
                sliceStart = at;
                sliceSize = take;
                zip.next_in = slice;
                zip.avail_in = static_cast<uInt>(take);
            }
            zip.next_out = out + got;
            // The narrowing loses nothing: Parse asks for at most 64 KiB at a time.
            zip.avail_out = static_cast<uInt>(count - got);
            int result = inflate(&zip, Z_NO_FLUSH);
            // Taken before the result is looked at, so that bytes inflated ahead of an end or a
            // fault still count.
            got = count - zip.avail_out;
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                // Z_BUF_ERROR only says that no progress was possible, and the loop goes on to
                // fetch input. Anything else, a stream wanting a preset dictionary included, is
                // damage.
                failed = true;
                failedAt = Place();
                error = "the compressed journal is damaged at byte " + std::to_string(Place()) +
                        (zip.msg ? std::string(" (") + zip.msg + ")" : std::string());
            }
        }
        return got;
    }
};

// A position in one record's payload. `at` never passes `size`, which keeps every `size - at` from
// wrapping. After a failed read `at` may already have moved, so the record must be given up and
// not read again.
struct Reader {
    const uint8_t* bytes;
    size_t size;
    size_t at;
    bool Varint(uint64_t* value) { return GetVarint(bytes, size, &at, value); }
    bool Varint32(uint32_t* value) {
        uint64_t v;
        // A larger value is refused, not cut down to its low 32 bits.
        if (!Varint(&v) || v > 0xFFFFFFFFu) return false;
        *value = static_cast<uint32_t>(v);
        return true;
    }
    bool Span(uint64_t count, size_t* from) {
        // Compared with what is left, since `at + count` could wrap for a huge count taken from
        // the file.
        if (count > size - at) return false;
        *from = at;
        at += static_cast<size_t>(count);
        return true;
    }
};

// Best marks and the end record share this layout. True only when the payload is used up to its
// last byte; whether the frame number fits the replay is for Parse to check.
bool ReadMark(Reader& r, ReplayRecord* record) {
    if (!r.Varint32(&record->frames)) return false;
    for (int32_t& score : record->scores) {
        uint32_t z;
        if (!r.Varint32(&z)) return false;
        // Zigzag keeps small negatives short: 1 gives -1 (not played), 2 gives 1.
        score = UnZigZag(z);
    }
    if (REPLAY_BEST_BYTES > r.size - r.at) return false;
    std::memcpy(record->best, r.bytes + r.at, REPLAY_BEST_BYTES);
    r.at += REPLAY_BEST_BYTES;
    return r.at == r.size;
}

// The start record, but for the music, whose place in the payload it gives. Null, or what is wrong.
const char* ReadStart(Reader& r, ReplayStart* start, size_t* musicAt, size_t* musicSize) {
    uint64_t length;
    size_t from;
    if (!r.Varint(&length) || !r.Span(length, &from)) return "the start record is malformed";
    // Asked after Span, so a length that overruns the payload is called malformed, and only one
    // that fits it but passes the limit is called too long.
    if (length > REPLAY_VERSION_MAX) return "the game's version in the start record is too long";
    start->version.assign(reinterpret_cast<const char*>(r.bytes + from), static_cast<size_t>(length));
    if (r.at >= r.size) return "the start record is malformed";
    uint8_t present = r.bytes[r.at++];
    // The flag and the bytes are read separately, so a file that was absent and one that was empty
    // stay distinct.
    if (present > 1 || !r.Varint(&length) || length > REPLAY_BEST_BYTES || !r.Span(length, &from))
        return "the start record is malformed";
    start->best.assign(r.bytes + from, r.bytes + from + length);
    start->bestPresent = present == 1;
    if (r.at >= r.size) return "the start record is malformed";
    present = r.bytes[r.at++];
    // Only the music's place is noted, so the checking pass makes no copy of what can be 16 MiB.
    if (present > 1 || !r.Varint(&length) || length > REPLAY_MUSIC_MAX || !r.Span(length, musicAt))
        return "the start record is malformed";
    *musicSize = static_cast<size_t>(length);
    start->musicPresent = present == 1;
    if (!r.Varint(&length) || !r.Span(length, &from)) return "the start record is malformed";
    start->language.assign(reinterpret_cast<const char*>(r.bytes + from), static_cast<size_t>(length));
    // Bytes left over after the language make the record malformed too.
    return r.at == r.size ? nullptr : "the start record is malformed";
}

// Checks one stretch's token streams; counts its frames and sees that its pumps and messages agree.
const char* CheckStretch(const uint8_t* const* streams, const size_t* sizes, bool* haveDigest,
                         uint32_t* frames) {
    // The text returned names the faulty part, and Parse sets it in its own message. `haveDigest`
    // and `frames` carry over from stretch to stretch: a later stretch may open by repeating the
    // picture that ended the one before.
    uint64_t v;
    for (size_t at = 0; at < sizes[STREAM_CLOCK];) {
        // An odd v is a run: 7 means three readings equal to the last. So 1, a run of none, is
        // refused.
        if (!GetVarint(streams[STREAM_CLOCK], sizes[STREAM_CLOCK], &at, &v) || (v >> 1) > 0xFFFFFFFFu ||
            v == 1)
            return "a clock reading";
        // Equal readings all fall in one frame wait, whose turns each take their time.
        if ((v & 1) && (v >> 1) > REPLAY_FRAME_READINGS_MAX)
            return "more equal clock readings than a frame has";
    }
    for (size_t at = 0; at < sizes[STREAM_SECONDS];) {
        // 130 is second 2 (130 % 64), read three times (130 / 64 + 1). The bound on v / 64 keeps
        // that count within 32 bits after the 1 is added.
        if (!GetVarint(streams[STREAM_SECONDS], sizes[STREAM_SECONDS], &at, &v) || v % 64 >= 60 ||
            v / 64 >= 0xFFFFFFFFu)
            return "a seconds reading";
    }
    uint64_t messagesWanted = 0;
    for (size_t at = 0; at < sizes[STREAM_PUMPS];) {
        // 7 is three empty pumps, 6 one pump with three messages. 0 would be a pump with no
        // messages, which has the odd form for it, and 1 a run of no pumps.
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
    // Each stretch must hold exactly the messages its own pumps announce, so a replay cut after a
    // stretch never leaves a pump wanting messages.
    if (messages != messagesWanted) return "the messages of its pumps";
    for (size_t at = 0; at < sizes[STREAM_FRAMES];) {
        if (!GetVarint(streams[STREAM_FRAMES], sizes[STREAM_FRAMES], &at, &v)) return "a frame";
        uint64_t count = 1;
        if (v == 0) {
            // The four digest bytes are only stepped over; any value is valid.
            if (sizes[STREAM_FRAMES] - at < 4) return "a frame";
            at += 4;
            *haveDigest = true;
        } else if ((v & 1) == 0 || v == 1 || !*haveDigest || (v >> 1) > 0xFFFFFFFFu) {
            // Refused here: an even token other than 0, a run of no frames, a run too long for 32
            // bits, and a repeat before the replay has shown a first picture.
            return "a frame";
        } else {
            count = v >> 1;
        }
        // The sum is taken in 64 bits, so it cannot wrap before it is compared.
        if (*frames + count > FRAMES_MAX) return "the number of frames";
        *frames += static_cast<uint32_t>(count);
    }
    return nullptr;
}

// One reading of the journal. `fill`: the streams (reserved to `sizes`) and the music are kept;
// otherwise only checked, and `sizes` gets what the streams will need.
ReplayLoad Parse(const Source& source, size_t base, bool fill, size_t* sizes, ReplayData* out,
                 std::string* error) {
    *out = ReplayData{};
    // Reserved in full from the first pass's totals, so that appending the stretches never
    // reallocates.
    if (fill)
        for (int s = 0; s < STREAM_COUNT; ++s)
            out->streams[s].reserve(sizes[s]);
    else
        std::fill(sizes, sizes + STREAM_COUNT, size_t(0));
    // The braces zero the z_stream: null allocator fields make zlib use its own, and avail_in of 0
    // makes the first Pull read a slice.
    Inflater inflater{};
    inflater.source = &source;
    inflater.base = base;
    inflater.sliceStart = base;
    if (inflateInit(&inflater.zip) != Z_OK) {
        *error = "zlib cannot start";
        return ReplayLoad::Damaged;
    }
    // Frees zlib's state on every return below. Declared after `inflater`, it is destroyed before
    // it.
    struct Closer {
        z_stream* zip;
        ~Closer() { inflateEnd(zip); }
    } closer{&inflater.zip};

    // Counts the records accepted so far, so a fault names the current one as `records + 1`.
    int records = 0;
    bool haveDigest = false;
    size_t journal = 0; // bytes of the records after the start record
    std::vector<uint8_t> payload;
    auto fault = [&](size_t place, const std::string& what) {
        out->damagedAt = static_cast<int64_t>(place);
        *error = what + " in record " + std::to_string(records + 1) + " (after frame " +
                 std::to_string(out->frames) + "), near byte " + std::to_string(place);
        return ReplayLoad::Damaged;
    };
    // A record that stops before its end: the stream's own fault first, as the earlier place.
    auto broken = [&](size_t place) {
        if (inflater.failed) {
            *error = inflater.error;
            out->damagedAt = static_cast<int64_t>(inflater.failedAt);
            return ReplayLoad::Damaged;
        }
        return fault(place, inflater.ended ? "a record runs past the end" : "the replay is cut off");
    };
    for (;;) {
        // Taken before the kind is pulled. It is a place in the compressed bytes, where zlib may
        // already have consumed input for records to come, hence "near byte" in the messages.
        size_t recordAt = inflater.Place();
        uint8_t kind = 0;
        // The one place where the bytes may stop without a record being broken; why they stopped
        // is sorted out after the loop.
        if (inflater.Pull(&kind, 1) == 0) break;
        if (out->hasEnd) return fault(recordAt, "a record follows the end record");
        uint8_t head[10];
        size_t headSize = 0;
        uint64_t length = 0;
        size_t at = 0;
        for (;;) {
            // The length is pulled one byte at a time, as nothing pulled can be put back, and
            // decoded anew after each. 300 is stored as AC 02: the first byte alone fails, both
            // together give 300.
            if (inflater.Pull(head + headSize, 1) == 0) return broken(recordAt);
            ++headSize;
            at = 0;
            if (GetVarint(head, headSize, &at, &length)) break;
            if (headSize == sizeof head) return fault(recordAt, "a record's length is malformed");
        }
        // `journal` never passes REPLAY_JOURNAL_MAX, so the subtraction cannot wrap.
        size_t room = kind == RECORD_START ? START_RECORD_MAX : REPLAY_JOURNAL_MAX - journal;
        // The first test must come first: it keeps `room - length` from wrapping. The 4 is the
        // checksum after the payload.
        if (length > room || room - length < 4) {
            out->damagedAt = static_cast<int64_t>(inflater.Place());
            *error =
                "the journal is larger than any replay (at byte " + std::to_string(inflater.Place()) + ")";
            return ReplayLoad::Damaged;
        }
        if (kind != RECORD_START) journal += static_cast<size_t>(length) + 4;
        // The payload as it comes, in slices: a length that the bytes do not bear out costs nothing.
        size_t total = static_cast<size_t>(length) + 4;
        // Clearing keeps the capacity, so records after the first mostly reuse one buffer.
        payload.clear();
        while (payload.size() < total) {
            size_t old = payload.size();
            size_t want = std::min<size_t>(total - old, 64 * 1024);
            // The first round reserves the whole record, so the resizes do not move it; each
            // resize then touches only the next slice.
            if (payload.capacity() < old + want) payload.reserve(std::max(total, old + want));
            payload.resize(old + want);
            size_t got = inflater.Pull(payload.data() + old, want);
            if (got < want) return broken(recordAt);
        }
        // Covers the payload alone, not the kind or the length, and is checked before any field is
        // interpreted.
        uint32_t crc =
            static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), payload.data(), static_cast<uInt>(length)));
        if (crc != ReadLe32(payload.data() + length)) return fault(recordAt, "a checksum does not match");
        Reader r{payload.data(), static_cast<size_t>(length), 0};
        // Catches both faults at once: another kind in first place, and a second start record
        // later.
        if ((records == 0) != (kind == RECORD_START)) return fault(recordAt, "the start record is not first");
        switch (kind) {
        case RECORD_START: {
            size_t musicAt = 0, musicSize = 0;
            if (const char* what = ReadStart(r, &out->start, &musicAt, &musicSize))
                return fault(recordAt, what);
            // ReadStart has already copied the version, best file and language out, so the payload
            // may be overwritten. The move within the buffer can overlap, hence memmove.
            if (fill) {
                // The payload becomes the music, moved to its front: the music is never held twice.
                std::memmove(payload.data(), payload.data() + musicAt, musicSize);
                payload.resize(musicSize);
                out->start.music.swap(payload);
                payload = std::vector<uint8_t>();
            }
            break;
        }
        case RECORD_STRETCH: {
            uint32_t firstFrame = 0;
            size_t streamSizes[STREAM_COUNT] = {};
            bool ok = r.Varint32(&firstFrame);
            uint64_t sum = 0;
            for (size_t& s : streamSizes) {
                uint64_t v = 0;
                // Bounding each size by the record's length keeps the sum of the five from
                // wrapping.
                ok = ok && r.Varint(&v) && v <= length;
                s = static_cast<size_t>(v);
                sum += v;
            }
            if (!ok || sum != r.size - r.at) return fault(recordAt, "a stretch of readings is malformed");
            // Stretches must join without gap or overlap: the first begins at 0, each later one at
            // the count reached so far.
            if (firstFrame != out->frames) return fault(recordAt, "a stretch begins at the wrong frame");
            const uint8_t* streams[STREAM_COUNT];
            size_t offset = r.at;
            for (int s = 0; s < STREAM_COUNT; ++s) {
                streams[s] = payload.data() + offset;
                offset += streamSizes[s];
            }
            // Run in both passes, since the file may change between them. It also advances
            // `out->frames`, on which the next records are checked.
            if (const char* what = CheckStretch(streams, streamSizes, &haveDigest, &out->frames))
                return fault(recordAt, std::string("a stretch holds a malformed token (") + what + ")");
            for (int s = 0; s < STREAM_COUNT; ++s) {
                if (!fill) {
                    sizes[s] += streamSizes[s];
                } else {
                    // A file that grew between the two readings holds more than was reserved.
                    if (out->streams[s].size() + streamSizes[s] > sizes[s]) {
                        *error = "the file changed while it was read";
                        return ReplayLoad::Damaged;
                    }
                    out->streams[s].insert(out->streams[s].end(), streams[s], streams[s] + streamSizes[s]);
                }
            }
            break;
        }
        case RECORD_BEST:
        case RECORD_END: {
            ReplayRecord record;
            // A mark must name exactly the frame count reached, so it can only stand where a
            // stretch has just brought the replay to that frame.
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
    // A fault that struck between two records; one within a record has already returned through
    // `broken`.
    if (inflater.failed) {
        *error = inflater.error;
        out->damagedAt = static_cast<int64_t>(inflater.failedAt);
        return ReplayLoad::Damaged;
    }
    if (inflater.ended && inflater.InputLeft()) {
        size_t place = inflater.Place();
        out->damagedAt = static_cast<int64_t>(place);
        *error = std::to_string(source.size - place) + " bytes follow the end of the journal at byte " +
                 std::to_string(place);
        return ReplayLoad::Damaged;
    }
    if (records == 0) {
        out->damagedAt = static_cast<int64_t>(inflater.Place());
        *error = "the replay holds no start record (byte " + std::to_string(inflater.Place()) + ")";
        return ReplayLoad::Damaged;
    }
    if (out->hasEnd) {
        // The end record is the last of the stream, which then ends, its check and all.
        if (!inflater.ended)
            return fault(inflater.Place(), "the journal stops after its end record, before its own end");
        return ReplayLoad::Whole;
    }
    // A run that was killed leaves its zlib stream open. One properly closed but lacking an end
    // record is therefore damaged, not cut short.
    if (inflater.ended) return fault(inflater.Place(), "the journal ends without its end record");
    // A best mark at the end is the end of a best match's replay.
    if (!out->bests.empty() && out->bests.back().frames == out->frames) {
        // With the last mark at frame 900, a replay of 900 frames is whole; one of 950 went on
        // after the mark and counts as cut short.
        out->end = out->bests.back();
        out->hasEnd = true;
        return ReplayLoad::Whole;
    }
    return ReplayLoad::CutShort;
}

ReplayLoad ReadSource(const Source& source, ReplayData* out, std::string* error) {
    *out = ReplayData{};
    out->formatVersion = 0; // until the first line names one
    uint8_t head[64];
    size_t headSize = std::min(source.size, sizeof head);
    if (source.Read(0, head, headSize) != headSize) {
        *error = "the file cannot be read";
        return ReplayLoad::Damaged;
    }
    size_t lineEnd = 0;
    while (lineEnd < headSize && head[lineEnd] != '\n')
        ++lineEnd;
    std::string line(reinterpret_cast<const char*>(head), lineEnd);
    std::string name = std::string(REPLAY_FORMAT_NAME) + " ";
    // The newline must lie within the first 64 bytes, and the name must stand at the very start of
    // the line.
    if (lineEnd >= headSize || line.rfind(name, 0) != 0) {
        out->damagedAt = 0;
        *error = "not a replay: the first line (byte 0) is not \"" + name + "N\"";
        return ReplayLoad::Damaged;
    }
    std::string version = line.substr(name.size());
    int formatVersion = 0;
    // Versions are compared as text, so "02" or "2" followed by a carriage return is not taken for
    // 2.
    for (int known = REPLAY_FORMAT_OLDEST; known <= REPLAY_FORMAT_VERSION; ++known)
        if (version == std::to_string(known)) formatVersion = known;
    if (formatVersion == 0) {
        *error = "replay format version " + ReplayQuoted(version) + "; this game reads versions " +
                 std::to_string(REPLAY_FORMAT_OLDEST) + " to " + std::to_string(REPLAY_FORMAT_VERSION);
        return ReplayLoad::Damaged;
    }
    size_t sizes[STREAM_COUNT];
    ReplayLoad checked = Parse(source, lineEnd + 1, false, sizes, out, error);
    // Set after Parse, which resets `*out` and with it this field. A damaged replay thus still
    // reports the version its first line named.
    out->formatVersion = formatVersion;
    if (checked == ReplayLoad::Damaged) return checked;
    // Set aside because the second pass resets `*out`; its frame count is compared below.
    ReplayData first = std::move(*out);
    ReplayLoad load = Parse(source, lineEnd + 1, true, sizes, out, error);
    // A second pass that found damage keeps its own message.
    if (load != ReplayLoad::Damaged && (load != checked || out->frames != first.frames)) {
        *error = "the file changed while it was read";
        return ReplayLoad::Damaged;
    }
    out->formatVersion = formatVersion;
    return load;
}

} // namespace

std::string ReplayQuoted(const std::string& text) {
    std::string quoted = "\"";
    size_t shown = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Counts bytes of the text, not of the output: an escape of four characters counts as one.
        // Exactly REPLAY_QUOTED_MAX bytes are shown without dots, as the test comes only at the
        // next one.
        if (shown == REPLAY_QUOTED_MAX) {
            quoted += "...";
            break;
        }
        // Through unsigned char, so that a byte of 0x80 or more does not turn negative and print
        // as more than two hex digits.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            quoted += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            quoted += escape;
        }
        ++shown;
    }
    return quoted + "\"";
}

ReplayLoad ReadReplay(const uint8_t* bytes, size_t size, ReplayData* out, std::string* error) {
    // Source takes null bytes to mean "read from fd". An empty replay may come with a null
    // pointer, so it is given this address, from which nothing is read.
    static const uint8_t none = 0;
    return ReadSource(Source{size ? bytes : &none, -1, size}, out, error);
}

ReplayLoad ReadReplayFile(const char* path, ReplayData* out, std::string* error) {
    *out = ReplayData{};
    out->formatVersion = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return ReplayLoad::Damaged;
    }
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (fstat(fd, &info) != 0) {
        *error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        close(fd);
        return ReplayLoad::Damaged;
    }
    // A pipe has no size to ask for and cannot be read at an offset, while ReadSource needs both,
    // and reads twice.
    if (!S_ISREG(info.st_mode)) {
        // A pipe (/dev/stdin) is read once into a file of its own, which is then read as any other.
        std::FILE* copy = std::tmpfile();
        uint8_t buffer[64 * 1024];
        size_t total = 0;
        bool tooLarge = false, failed = copy == nullptr;
        while (!failed) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            total += static_cast<size_t>(n);
            // Tested before the write, so the copy never grows past the limit.
            if (total > REPLAY_FILE_MAX) {
                tooLarge = true;
                break;
            }
            if (std::fwrite(buffer, 1, static_cast<size_t>(n), copy) != static_cast<size_t>(n)) failed = true;
        }
        // Saved before close and fclose, which may change errno.
        int readErrno = errno;
        close(fd);
        // The copy is read back through its descriptor, which does not see what stdio still holds
        // in its buffer; hence the flush.
        if (copy && (failed || std::fflush(copy) != 0)) failed = true;
        if (failed || tooLarge) {
            if (copy) std::fclose(copy);
            *error = tooLarge ? std::string(path) + ": larger than any replay (" +
                                    std::to_string(REPLAY_FILE_MAX >> 20) + " MiB)"
                              : std::string("cannot read ") + path + ": " + std::strerror(readErrno);
            return ReplayLoad::Damaged;
        }
        ReplayLoad load = ReadSource(Source{nullptr, fileno(copy), total}, out, error);
        // Closing also deletes the temporary file. `out` holds its own copies by now, so nothing
        // points into it.
        std::fclose(copy);
        if (load == ReplayLoad::Damaged) *error = std::string(path) + ": " + *error;
        return load;
    }
    if (static_cast<uint64_t>(info.st_size) > REPLAY_FILE_MAX) {
        close(fd);
        *error = std::string(path) + ": larger than any replay (" + std::to_string(REPLAY_FILE_MAX >> 20) +
                 " MiB)";
        return ReplayLoad::Damaged;
    }
    // The size is fixed here for both passes; bytes appended to the file later are not read.
    ReplayLoad load = ReadSource(Source{nullptr, fd, static_cast<size_t>(info.st_size)}, out, error);
    close(fd);
    if (load == ReplayLoad::Damaged) *error = std::string(path) + ": " + *error;
    return load;
}
