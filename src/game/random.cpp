/*
 * Advances one shared seed on each draw, so a result depends on how many draws came before it.
 */
#include "game/random.h"

#include "platform/clock.h"

namespace {
RandomState Generator = {1};
}

RandomState& Random() {
    return Generator;
}

void ResetRandom() {
    Generator = RandomState{1};
}

int32_t NextRandom() {
    Generator.RandomSeed = Generator.RandomSeed * 214013u + 2531011u;
    // From seed 1 the new seed is 2745024, which gives 41.
    return static_cast<int32_t>((Generator.RandomSeed & 0x7FFF0000u) >> 16);
}

int32_t RandomRange(int32_t a, int32_t b) {
    int seconds = GetLocalSeconds();
    for (int i = 0; i < seconds; ++i)
        NextRandom();
    // In 64 bits, as the full int32_t range holds 2^32 values.
    int64_t count = int64_t(b) - a + 1;
    int64_t r = NextRandom();
    if (count <= 0) return a;
    return static_cast<int32_t>(a + r % count);
}
