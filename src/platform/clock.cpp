// Time as the game sees it, from the back-end in force.
#include "platform/clock.h"

#include "platform/backend.h"

uint32_t GetTickCount() {
    return Backend().ticks();
}

int GetLocalSeconds() {
    return Backend().localSeconds();
}

void FrameWaitTurn() {
    Backend().frameWaitTurn();
}

void SleepUntilTick(uint32_t tick) {
    Backend().sleepUntilTick(tick);
}
