// The music file ".sqm": a 1048-byte header (tempo, loop points, three 340-byte instrument
// records, the drum volume), then the four tracks of `length` step words one after another, every
// number low byte first. Read by the game, written and read by the music tools.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MUSIC_TRACK_COUNT = 4; // three note tracks, then the drum track
constexpr int MUSIC_INSTRUMENT_COUNT = 3;
constexpr int MUSIC_WAVE_SIZE = 256;
constexpr int MUSIC_ENVELOPE_SIZE = 64;

namespace music_layout {

constexpr int HEADER_BYTES = 1048;
constexpr int INSTRUMENT_BYTES = 340;
constexpr int STEP_WORD_BYTES = 4;
constexpr int OFFSET_STEP_MS = 8;
constexpr int OFFSET_LOOP_START = 12;
constexpr int OFFSET_END_STEP = 16;
constexpr int OFFSET_LENGTH = 20;
constexpr int OFFSET_INSTRUMENTS = 24;
constexpr int OFFSET_DRUM_VOLUME = 1044;
// Inside an instrument record.
constexpr int RECORD_OCTAVE = 0;
constexpr int RECORD_SAMPLE_LENGTH = 4;
constexpr int RECORD_VOLUME = 8;
constexpr int RECORD_WAVE = 20;
constexpr int RECORD_ENVELOPE = 276;

} // namespace music_layout

struct InstrumentRecord {
    uint8_t octave;
    uint32_t sampleLength;
    int32_t volume;
    int8_t wave[MUSIC_WAVE_SIZE];
    int8_t envelope[MUSIC_ENVELOPE_SIZE];
};

struct MusicHeader {
    int32_t stepMs;
    int32_t loopStart;
    int32_t endStep;
    int32_t length;
    InstrumentRecord instruments[MUSIC_INSTRUMENT_COUNT];
    int32_t drumVolume;
};

// The header's fields into its HEADER_BYTES bytes; the bytes no field names are left as they are.
void EncodeMusicHeader(const MusicHeader& header, uint8_t* bytes);
void DecodeMusicHeader(const uint8_t* bytes, MusicHeader* header);
// Where step `step` of track `track` starts in a file whose tracks are `length` words long.
size_t MusicStepOffset(int track, size_t length, size_t step);
// `count` step words from their bytes; `words` may be the very memory of `bytes`.
void DecodeStepWords(const uint8_t* bytes, size_t count, uint32_t* words);
void EncodeStepWords(const uint32_t* words, size_t count, uint8_t* bytes);
