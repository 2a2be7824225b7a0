#include "game/random.h"

#include "platform/clock.h"

uint32_t RandomSeed = 1;

int32_t NextRandom() {
    RandomSeed = RandomSeed * 214013u + 2531011u;
    return static_cast<int32_t>((RandomSeed & 0x7FFF0000u) >> 16);
}

int32_t RandomRange(int32_t a, int32_t b) {
    int seconds = GetLocalSeconds();
    for (int i = 0; i < seconds; ++i)
        NextRandom();
    int64_t count = int64_t(b) - a + 1;
    int64_t r = NextRandom();
    if (count <= 0) return a;
    return static_cast<int32_t>(a + r % count);
}
