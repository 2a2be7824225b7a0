// What every part of the replay file shares: the records' comparison and the picture digests of
// each version of the format.
#include "replay/replay_tokens.h"

#include <algorithm>
#include <cstring>
#include <xxhash.h>
#if defined(__x86_64__)
// Debian's library picks the widest vector unit of the machine at run time (SSE2 to AVX-512);
// every one of them gives the same XXH3.
#include <xxh_x86dispatch.h>
#endif

namespace {

uint64_t Rotl(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

} // namespace

bool operator==(const ReplayRecord& a, const ReplayRecord& b) {
    return a.frames == b.frames && std::equal(a.scores, a.scores + REPLAY_GAMES, b.scores) &&
           std::memcmp(a.best, b.best, REPLAY_BEST_BYTES) == 0;
}

uint32_t PictureDigest(int version, const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                       size_t paletteBytes) {
    if (version == 1) return PictureDigestMultiply(indices, indexCount, palette, paletteBytes);
    return PictureDigestXxh3(indices, indexCount, palette, paletteBytes);
}

// The indices' XXH3 seeds the palette's, so that both count and in order; the two halves of the
// 64 bits are folded into the 32 the frames stream holds.
uint32_t PictureDigestXxh3(const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                           size_t paletteBytes) {
    uint64_t h = XXH3_64bits(indices, indexCount);
    h = XXH3_64bits_withSeed(palette, paletteBytes, h);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t PictureDigestMultiply(const uint8_t* indices, size_t indexCount, const uint8_t* palette,
                               size_t paletteBytes) {
    constexpr uint64_t P1 = 0x9E3779B185EBCA87ull;
    constexpr uint64_t P2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t h = 0x27D4EB2F165667C5ull;
    auto mix = [&](const uint8_t* bytes, size_t count) {
        // Four lanes at a time, so that the multiplications overlap; then what is left word by word.
        uint64_t lane[4] = {h, h + P1, h + P2, h - P1};
        size_t i = 0;
        for (; i + 32 <= count; i += 32) {
            for (int k = 0; k < 4; ++k) {
                uint64_t word;
                std::memcpy(&word, bytes + i + 8 * k, 8);
                lane[k] = Rotl(lane[k] ^ (word * P2), 31) * P1;
            }
        }
        h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) + Rotl(lane[3], 18);
        for (; i + 8 <= count; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            h = Rotl(h ^ (word * P2), 31) * P1;
        }
        uint64_t tail = 0;
        for (size_t k = 0; i + k < count; ++k)
            tail |= uint64_t(bytes[i + k]) << (8 * k);
        h = Rotl(h ^ ((tail ^ count) * P2), 31) * P1;
    };
    mix(indices, indexCount);
    mix(palette, paletteBytes);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h ^ (h >> 32));
}
