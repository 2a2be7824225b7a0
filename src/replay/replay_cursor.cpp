// The replay cursor: each stream's runs unrolled one reading at a time.
#include "replay/replay_cursor.h"

#include "formats/byte_order.h"

// Each reader repeats its held value while its run count lasts and decodes another varint only
// when that count is zero; messages have no runs. The streams keep separate offsets, so reading
// one never moves another. The data is borrowed and must outlive the cursor.
void ReplayCursorStart(ReplayCursor* cursor, const ReplayData* data) {
    *cursor = ReplayCursor{};
    cursor->data = data;
}

namespace {
bool Next(ReplayCursor* c, int s, uint64_t* value) {
    const std::vector<uint8_t>& stream = c->data->streams[s];
    return GetVarint(stream.data(), stream.size(), &c->at[s], value);
}
} // namespace

bool ReplayNextClock(ReplayCursor* c, uint32_t* value) {
    if (c->clockRun == 0) {
        uint64_t v;
        if (!Next(c, STREAM_CLOCK, &v)) return false;
        // An odd word is a run of the unchanged clock, an even one a zigzag step: 7 gives three
        // repeats, 4 a step of +1.
        if (v & 1) {
            c->clockRun = static_cast<uint32_t>(v >> 1);
            // A zero run is refused, since the decrement below would wrap it to 4294967295
            // repeats.
            if (c->clockRun == 0) return false;
        } else {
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
        // The low six bits are the second, the rest the repeats after this reading: 133 gives
        // second 5 three times.
        c->seconds = static_cast<int>(v % 64);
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
    if (!Next(c, STREAM_MESSAGES, &m) || !Next(c, STREAM_MESSAGES, &p)) return false;
    *message = static_cast<uint32_t>(m);
    *param = static_cast<uint32_t>(p);
    return true;
}

bool ReplayNextFrame(ReplayCursor* c, uint32_t* digest) {
    if (c->digestRun == 0) {
        uint64_t v;
        if (!Next(c, STREAM_FRAMES, &v)) return false;
        // Zero announces a new digest in four raw little-endian bytes; any other word, halved,
        // counts repeats of the last: 6 gives three.
        if (v == 0) {
            const std::vector<uint8_t>& stream = c->data->streams[STREAM_FRAMES];
            if (stream.size() - c->at[STREAM_FRAMES] < 4) return false;
            c->digest = ReadLe32(stream.data() + c->at[STREAM_FRAMES]);
            c->at[STREAM_FRAMES] += 4;
            *digest = c->digest;
            return true;
        }
        c->digestRun = static_cast<uint32_t>(v >> 1);
        if (c->digestRun == 0) return false;
    }
    --c->digestRun;
    *digest = c->digest;
    return true;
}
