// The bytes of a whole music file from its numbers and back, through the game's own codec.
#include "score.h"

namespace sqm {

using namespace music_layout;

// A length below zero counts as zero, which leaves just the header. The offset of step 0 in the
// track after the last is the size of the whole file.
std::vector<uint8_t> EncodeSqm(const SqmImage& image) {
    size_t length = image.header.length > 0 ? static_cast<size_t>(image.header.length) : 0;
    std::vector<uint8_t> bytes(MusicStepOffset(MUSIC_TRACK_COUNT, length, 0), 0);
    EncodeMusicHeader(image.header, bytes.data());
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        // A copy, so the image stays unchanged while a short track is padded with silence or a
        // long one cut.
        std::vector<uint32_t> words = image.tracks[t];
        words.resize(length, 0);
        EncodeStepWords(words.data(), length, &bytes[MusicStepOffset(t, length, 0)]);
    }
    return bytes;
}

bool DecodeSqm(const std::vector<uint8_t>& bytes, SqmImage* image) {
    *image = SqmImage{};
    if (bytes.size() < HEADER_BYTES) return false;
    DecodeMusicHeader(bytes.data(), &image->header);
    if (image->header.length < 0) return false;
    size_t length = static_cast<size_t>(image->header.length);
    // Dividing avoids the overflow a huge length could cause in a product: 64 bytes after the
    // header hold 64 / 16 = 4 steps. Surplus bytes are ignored.
    if ((bytes.size() - HEADER_BYTES) / (MUSIC_TRACK_COUNT * STEP_WORD_BYTES) < length) return false;
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        image->tracks[t].resize(length);
        DecodeStepWords(&bytes[MusicStepOffset(t, length, 0)], length, image->tracks[t].data());
    }
    return true;
}

} // namespace sqm
