// The one source of chance: a linear congruential generator from a fixed start, stirred only by
// the seconds of the wall clock at each draw.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t RandomSeed; // 1 at start; only NextRandom moves it
};

// The generator, owned by this module.
RandomState& Random();
// Back to the first seed.
void ResetRandom();

// 0..32767: bits 16-30 of the next seed.
int32_t NextRandom();
// a..b. Steps the generator once per second shown on the local clock, then draws once.
// For b < a the result is a (the generator still moves as for any draw).
int32_t RandomRange(int32_t a, int32_t b);
