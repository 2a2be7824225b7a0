// The music file's header and step words, field by field, byte by byte: no field is read or
// written through the layout of a C++ record.
#include "formats/music_format.h"

#include "formats/byte_order.h"

using namespace music_layout;

// The buffer must hold HEADER_BYTES. Bytes 0-7 of the header and bytes 1-3 and 12-19 of each
// instrument record are not touched, so a caller with a fresh buffer has to fill them first.
void EncodeMusicHeader(const MusicHeader& header, uint8_t* bytes) {
    WriteLe32(bytes + OFFSET_STEP_MS, static_cast<uint32_t>(header.stepMs));
    WriteLe32(bytes + OFFSET_LOOP_START, static_cast<uint32_t>(header.loopStart));
    WriteLe32(bytes + OFFSET_END_STEP, static_cast<uint32_t>(header.endStep));
    WriteLe32(bytes + OFFSET_LENGTH, static_cast<uint32_t>(header.length));
    for (int i = 0; i < MUSIC_INSTRUMENT_COUNT; ++i) {
        const InstrumentRecord& in = header.instruments[i];
        // Records lie back to back: the third starts at 24 + 2 * 340 = 704 and ends at 1044, just
        // where the drum volume begins.
        uint8_t* record = bytes + OFFSET_INSTRUMENTS + INSTRUMENT_BYTES * i;
        record[RECORD_OCTAVE] = in.octave;
        WriteLe32(record + RECORD_SAMPLE_LENGTH, in.sampleLength);
        WriteLe32(record + RECORD_VOLUME, static_cast<uint32_t>(in.volume));
        for (int k = 0; k < MUSIC_WAVE_SIZE; ++k)
            record[RECORD_WAVE + k] = static_cast<uint8_t>(in.wave[k]);
        for (int k = 0; k < MUSIC_ENVELOPE_SIZE; ++k)
            record[RECORD_ENVELOPE + k] = static_cast<uint8_t>(in.envelope[k]);
    }
    WriteLe32(bytes + OFFSET_DRUM_VOLUME, static_cast<uint32_t>(header.drumVolume));
}

// Reads HEADER_BYTES bytes without knowing how many there are, so the caller must have that many.
// No value is checked against a range: a negative length or loop point comes out as stored.
void DecodeMusicHeader(const uint8_t* bytes, MusicHeader* header) {
    header->stepMs = static_cast<int32_t>(ReadLe32(bytes + OFFSET_STEP_MS));
    header->loopStart = static_cast<int32_t>(ReadLe32(bytes + OFFSET_LOOP_START));
    header->endStep = static_cast<int32_t>(ReadLe32(bytes + OFFSET_END_STEP));
    header->length = static_cast<int32_t>(ReadLe32(bytes + OFFSET_LENGTH));
    for (int i = 0; i < MUSIC_INSTRUMENT_COUNT; ++i) {
        InstrumentRecord& in = header->instruments[i];
        const uint8_t* record = bytes + OFFSET_INSTRUMENTS + INSTRUMENT_BYTES * i;
        in.octave = record[RECORD_OCTAVE];
        in.sampleLength = ReadLe32(record + RECORD_SAMPLE_LENGTH);
        in.volume = static_cast<int32_t>(ReadLe32(record + RECORD_VOLUME));
        // Wave and envelope bytes are signed, so FF (hex) becomes -1 here, and the encoder's cast
        // turns it back into FF.
        for (int k = 0; k < MUSIC_WAVE_SIZE; ++k)
            in.wave[k] = static_cast<int8_t>(record[RECORD_WAVE + k]);
        for (int k = 0; k < MUSIC_ENVELOPE_SIZE; ++k)
            in.envelope[k] = static_cast<int8_t>(record[RECORD_ENVELOPE + k]);
    }
    header->drumVolume = static_cast<int32_t>(ReadLe32(bytes + OFFSET_DRUM_VOLUME));
}

size_t MusicStepOffset(int track, size_t length, size_t step) {
    // With tracks of 100 words, step 5 of track 2 is at 1048 + 4 * (2 * 100 + 5) = 1868. Neither
    // track nor step is checked; track 4, step 0 gives the end of the last track.
    return HEADER_BYTES + STEP_WORD_BYTES * (static_cast<size_t>(track) * length + step);
}

void DecodeStepWords(const uint8_t* bytes, size_t count, uint32_t* words) {
    // Word by word, each read whole before it is written, so that the bytes may be the words.
    for (size_t i = 0; i < count; ++i)
        words[i] = ReadLe32(bytes + STEP_WORD_BYTES * i);
}

// The reverse of DecodeStepWords: `bytes` needs room for four bytes a word, and a count of zero
// writes nothing.
void EncodeStepWords(const uint32_t* words, size_t count, uint8_t* bytes) {
    for (size_t i = 0; i < count; ++i)
        WriteLe32(bytes + STEP_WORD_BYTES * i, words[i]);
}
