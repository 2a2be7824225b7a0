#include "platform/clock.h"

#include "platform/backend.h"

#include <ctime>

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

int SystemLocalSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_sec % 60;
}
