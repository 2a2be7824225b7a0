// The music compiler: a readable text score in, the bytes of a ".sqm" music file out.
// The score format is described in tools/music/README.md.
#pragma once

#include "formats/music_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sqm {

// A music file as numbers, before it becomes bytes.
struct SqmImage {
    MusicHeader header;
    std::vector<uint32_t> tracks[MUSIC_TRACK_COUNT];
};

// Reads a score. False with "LINE: message" in `error` when it cannot.
bool CompileScore(const std::string& text, SqmImage* image, std::string* error);

// The header of 1048 bytes, then the four tracks of header.length words.
std::vector<uint8_t> EncodeSqm(const SqmImage& image);

// The reverse of EncodeSqm for a complete file; false when the bytes are too few.
bool DecodeSqm(const std::vector<uint8_t>& bytes, SqmImage* image);

} // namespace sqm
