#include "platform/clock.h"

#include "platform/backend.h"

uint32_t GetTickCount() {
    return Backend().ticks();
}

int GetLocalSeconds() {
    return Backend().localSeconds();
}

void SleepMs(int ms) {
    Backend().sleep(ms);
}

void FrameWaitTurn() {
    Backend().frameWaitTurn();
}

void SleepUntilTick(uint32_t tick) {
    Backend().sleepUntilTick(tick);
}
