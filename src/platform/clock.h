// Time as the game sees it: a millisecond tick counter that wraps after 2^32 - 1, and the
// seconds of the local wall clock. Headless, both come from a virtual clock that starts at 0 and
// moves 1 ms at each turn of the frame wait (FrameWaitTurn) and nowhere else, so that the frame
// numbers of a scripted run depend on that loop alone, not on how often anything pumps.
#pragma once

#include <cstdint>

uint32_t GetTickCount();
int GetLocalSeconds(); // 0..59

// Called once at the top of every turn of the frame wait: headless, the virtual clock moves
// 1 ms; the real clock moves by itself.
void FrameWaitTurn();
// Gives the processor away until GetTickCount() reaches `tick` (within a second ahead), waking
// against that absolute instant, not after a length of sleep that may come late; does nothing
// headless, where the clock only moves with the turns of the frame wait.
void SleepUntilTick(uint32_t tick);
