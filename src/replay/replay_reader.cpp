// The replay reader: the zlib stream inflated in slices (so that a fault is named by its byte in
// the file), then the records read and each stretch's streams checked.
#include "replay/replay_reader.h"

#include "formats/byte_order.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t DECODED_MAX = REPLAY_MUSIC_MAX + (96u << 20);
constexpr size_t INFLATE_SLICE = 512;

} // namespace

namespace {

struct Decoded {
    std::vector<uint8_t> bytes;
    // After each slice of input: how far the output and the input had got, to name the place
    // of a fault in the file's own bytes.
    std::vector<std::pair<size_t, size_t>> progress;
    size_t base; // the header line
    bool ended;  // the zlib stream came to its end
};

size_t FileByteOf(const Decoded& decoded, size_t outAt) {
    for (const auto& [out, in] : decoded.progress)
        if (out > outAt) return decoded.base + in;
    return decoded.base + (decoded.progress.empty() ? 0 : decoded.progress.back().second);
}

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
    bool Varint32(uint32_t* value) {
        uint64_t v;
        if (!Varint(&v) || v > 0xFFFFFFFFu) return false;
        *value = static_cast<uint32_t>(v);
        return true;
    }
    bool Bytes(size_t count, std::vector<uint8_t>* out) {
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
    return r.at == r.size;
}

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
    for (size_t at = 0; at < sizes[STREAM_CLOCK];) {
        if (!GetVarint(streams[STREAM_CLOCK], sizes[STREAM_CLOCK], &at, &v) || (v >> 1) > 0xFFFFFFFFu ||
            v == 1)
            return "a clock reading";
    }
    for (size_t at = 0; at < sizes[STREAM_SECONDS];) {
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
    if (messages != messagesWanted) return "the messages of its pumps";
    for (size_t at = 0; at < sizes[STREAM_FRAMES];) {
        if (!GetVarint(streams[STREAM_FRAMES], sizes[STREAM_FRAMES], &at, &v)) return "a frame";
        uint64_t count = 1;
        if (v == 0) {
            if (sizes[STREAM_FRAMES] - at < 4) return "a frame";
            at += 4;
            *haveDigest = true;
        } else if ((v & 1) == 0 || v == 1 || !*haveDigest || (v >> 1) > 0xFFFFFFFFu) {
            return "a frame";
        } else {
            count = v >> 1;
        }
        if (*frames + count > FRAMES_MAX) return "the number of frames";
        *frames += static_cast<uint32_t>(count);
    }
    return nullptr;
}

} // namespace

ReplayLoad ReadReplay(const uint8_t* bytes, size_t size, ReplayData* out, std::string* error) {
    *out = ReplayData{};
    size_t lineEnd = 0;
    while (lineEnd < size && lineEnd < 64 && bytes[lineEnd] != '\n')
        ++lineEnd;
    std::string line(reinterpret_cast<const char*>(bytes), lineEnd);
    std::string name = std::string(REPLAY_FORMAT_NAME) + " ";
    if (lineEnd >= size || bytes[lineEnd] != '\n' || line.rfind(name, 0) != 0) {
        *error = "not a replay: the first line (byte 0) is not \"" + name + "N\"";
        return ReplayLoad::Damaged;
    }
    std::string version = line.substr(name.size());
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
        if (!GetVarint(d.data(), d.size(), &at, &length) || length > d.size() - at ||
            d.size() - at - length < 4) {
            if (!inflated) break;
            return fault(recordAt, decoded.ended ? "a record runs past the end" : "the replay is cut off");
        }
        const uint8_t* payload = d.data() + at;
        uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), payload, static_cast<uInt>(length)));
        if (crc != ReadLe32(payload + length)) return fault(recordAt, "a checksum does not match");
        at += length + 4;
        Reader r{payload, static_cast<size_t>(length), 0};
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
                uint64_t v = 0;
                ok = ok && r.Varint(&v) && v <= length;
                s = static_cast<size_t>(v);
                total += v;
            }
            if (!ok || total != r.size - r.at) return fault(recordAt, "a stretch of readings is malformed");
            if (firstFrame != out->frames) return fault(recordAt, "a stretch begins at the wrong frame");
            const uint8_t* streams[STREAM_COUNT];
            size_t offset = r.at;
            for (int s = 0; s < STREAM_COUNT; ++s) {
                streams[s] = payload + offset;
                offset += sizes[s];
            }
            if (const char* what = CheckStretch(streams, sizes, &haveDigest, &out->frames))
                return fault(recordAt, std::string("a stretch holds a malformed token (") + what + ")");
            for (int s = 0; s < STREAM_COUNT; ++s)
                out->streams[s].insert(out->streams[s].end(), streams[s], streams[s] + sizes[s]);
            break;
        }
        case RECORD_BEST:
        case RECORD_END: {
            ReplayRecord record;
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
    if (!inflated) {
        *error = inflateError;
        return ReplayLoad::Damaged;
    }
    if (records == 0) {
        *error = "the replay holds no start record (byte " + std::to_string(FileByteOf(decoded, 0)) + ")";
        return ReplayLoad::Damaged;
    }
    if (out->hasEnd) return ReplayLoad::Whole;
    if (decoded.ended) return fault(d.size(), "the journal ends without its end record");
    // A best mark at the end is the end of a best match's replay.
    if (!out->bests.empty() && out->bests.back().frames == out->frames) {
        out->end = out->bests.back();
        out->hasEnd = true;
        return ReplayLoad::Whole;
    }
    return ReplayLoad::CutShort;
}
