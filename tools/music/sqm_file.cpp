// The byte layout of a music file, written and read field by field in little-endian order.
#include "score.h"

#include "music/music_layout.h"
#include "platform/little_endian.h"

namespace sqm {

namespace {

using namespace music_layout;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    WriteLe(&bytes[at], value, 4);
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    return ReadLe32(&bytes[at]);
}

} // namespace

std::vector<uint8_t> EncodeSqm(const SqmImage& image) {
    size_t length = image.length > 0 ? static_cast<size_t>(image.length) : 0;
    std::vector<uint8_t> bytes(HEADER_BYTES + SQM_TRACK_COUNT * 4 * length, 0);
    Put32(bytes, OFFSET_STEP_MS, static_cast<uint32_t>(image.stepMs));
    Put32(bytes, OFFSET_LOOP_START, static_cast<uint32_t>(image.loopStart));
    Put32(bytes, OFFSET_END_STEP, static_cast<uint32_t>(image.endStep));
    Put32(bytes, OFFSET_LENGTH, static_cast<uint32_t>(image.length));
    for (int i = 0; i < 3; ++i) {
        const SqmInstrument& in = image.instruments[i];
        size_t at = OFFSET_INSTRUMENTS + INSTRUMENT_BYTES * i;
        bytes[at] = in.octave;
        Put32(bytes, at + RECORD_SAMPLE_LENGTH, in.sampleLength);
        Put32(bytes, at + RECORD_VOLUME, static_cast<uint32_t>(in.volume));
        for (int k = 0; k < SQM_WAVE_SIZE; ++k)
            bytes[at + RECORD_WAVE + k] = static_cast<uint8_t>(in.wave[k]);
        for (int k = 0; k < SQM_ENVELOPE_SIZE; ++k)
            bytes[at + RECORD_ENVELOPE + k] = static_cast<uint8_t>(in.envelope[k]);
    }
    Put32(bytes, OFFSET_DRUM_VOLUME, static_cast<uint32_t>(image.drumVolume));
    for (int t = 0; t < SQM_TRACK_COUNT; ++t)
        for (size_t s = 0; s < length; ++s) {
            uint32_t word = s < image.tracks[t].size() ? image.tracks[t][s] : 0;
            Put32(bytes, HEADER_BYTES + 4 * (t * length + s), word);
        }
    return bytes;
}

bool DecodeSqm(const std::vector<uint8_t>& bytes, SqmImage* image) {
    *image = SqmImage{};
    if (bytes.size() < HEADER_BYTES) return false;
    image->stepMs = static_cast<int32_t>(Get32(bytes, OFFSET_STEP_MS));
    image->loopStart = static_cast<int32_t>(Get32(bytes, OFFSET_LOOP_START));
    image->endStep = static_cast<int32_t>(Get32(bytes, OFFSET_END_STEP));
    image->length = static_cast<int32_t>(Get32(bytes, OFFSET_LENGTH));
    for (int i = 0; i < 3; ++i) {
        SqmInstrument& in = image->instruments[i];
        size_t at = OFFSET_INSTRUMENTS + INSTRUMENT_BYTES * i;
        in.octave = bytes[at];
        in.sampleLength = Get32(bytes, at + RECORD_SAMPLE_LENGTH);
        in.volume = static_cast<int32_t>(Get32(bytes, at + RECORD_VOLUME));
        for (int k = 0; k < SQM_WAVE_SIZE; ++k)
            in.wave[k] = static_cast<int8_t>(bytes[at + RECORD_WAVE + k]);
        for (int k = 0; k < SQM_ENVELOPE_SIZE; ++k)
            in.envelope[k] = static_cast<int8_t>(bytes[at + RECORD_ENVELOPE + k]);
    }
    image->drumVolume = static_cast<int32_t>(Get32(bytes, OFFSET_DRUM_VOLUME));
    if (image->length < 0) return false;
    size_t length = static_cast<size_t>(image->length);
    if ((bytes.size() - HEADER_BYTES) / 16 < length) return false;
    for (int t = 0; t < SQM_TRACK_COUNT; ++t) {
        image->tracks[t].resize(length);
        for (size_t s = 0; s < length; ++s)
            image->tracks[t][s] = Get32(bytes, HEADER_BYTES + 4 * (t * length + s));
    }
    return true;
}

} // namespace sqm
