// Time as the game sees it: a millisecond tick counter that wraps after 2^32 - 1, and the
// seconds of the local wall clock. Headless, both come from a virtual clock that starts at 0
// and moves 1 ms each time the message pump runs.
#pragma once

#include <cstdint>

uint32_t GetTickCount();
int GetLocalSeconds(); // 0..59

// Gives the processor away for about ms milliseconds; does nothing headless.
void SleepMs(int ms);
// Gives the processor away until GetTickCount() reaches `tick` (within a second ahead), waking
// against that absolute instant, not after a length of sleep that may come late; does nothing
// headless, where the clock only moves with the message pump.
void SleepUntilTick(uint32_t tick);

// Virtual clock of the headless back-end.
void HeadlessSetTicks(uint32_t ms);
void HeadlessAdvanceTicks(uint32_t ms);
