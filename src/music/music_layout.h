// Where each field of a music file lies: a 1048-byte header of three 340-byte instrument records
// among the settings, then the four tracks. Shared by the game's reader and the music compiler.
#pragma once

namespace music_layout {

constexpr int HEADER_BYTES = 1048;
constexpr int INSTRUMENT_BYTES = 340;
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
