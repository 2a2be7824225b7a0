// The music compiler: a readable text score in, the bytes of a ".sqm" music file out.
// The score format is described in tools/music/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sqm {

constexpr int SQM_TRACK_COUNT = 4; // three note tracks, then the drum track
constexpr int SQM_WAVE_SIZE = 256;
constexpr int SQM_ENVELOPE_SIZE = 64;

struct SqmInstrument {
    uint8_t octave;
    uint32_t sampleLength;
    int32_t volume;
    int8_t wave[SQM_WAVE_SIZE];
    int8_t envelope[SQM_ENVELOPE_SIZE];
};

// A music file as numbers, before it becomes bytes.
struct SqmImage {
    int32_t stepMs;
    int32_t loopStart;
    int32_t endStep;
    int32_t length;
    SqmInstrument instruments[3];
    int32_t drumVolume;
    std::vector<uint32_t> tracks[SQM_TRACK_COUNT];
};

// Reads a score. False with "LINE: message" in `error` when it cannot.
bool CompileScore(const std::string& text, SqmImage* image, std::string* error);

// Little-endian, field by field: the header of 1048 bytes, then the four tracks.
std::vector<uint8_t> EncodeSqm(const SqmImage& image);

// The reverse of EncodeSqm for a complete file; false when the bytes are too few.
bool DecodeSqm(const std::vector<uint8_t>& bytes, SqmImage* image);

} // namespace sqm
