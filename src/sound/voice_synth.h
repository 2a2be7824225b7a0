// The instruments' voices: one cycle of a wave shaped by an envelope, rendered once at start into
// 24 sound slots, two chromatic octaves of notes, which the sequencer then only restarts.
#pragma once

#include "formats/sound_slots.h"

#include <cstdint>

// The layout of a WAVE format record, as the WAVE resources hold it.
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraBytes;
};

// Every voice: 8-bit unsigned mono PCM at 22050 Hz, 128 being silence. The device plays no other
// format, so nothing reads this record; it stays as the voices' description.
constexpr WaveFormat VoiceFormat = {1, 1, 22050, 22050, 1, 8, 0};

// Phase steps of the notes C to B; a step s sounds at 22050 * s / 65536 Hz with multiplier 16.
constexpr int32_t NoteStepTable[12] = {1551, 1652, 1747, 1848, 1955, 2074,
                                       2205, 2324, 2461, 2616, 2770, 2938};

// Builds voices into slots firstSlot .. firstSlot + 23: 1 when all were built and written, 0 at
// the first failure.
int BuildInstrumentVoices(const int8_t wave[256], const int8_t envelope[64], int32_t multiplier,
                          uint32_t sampleLength, int firstSlot);
