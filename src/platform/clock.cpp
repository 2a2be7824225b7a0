#include "platform/clock.h"

#include "platform/backend.h"
#include "platform/platform.h"

uint32_t GetTickCount() {
    return PlatformIsHeadless() ? HeadlessTicks() : SdlTicks();
}

int GetLocalSeconds() {
    if (PlatformIsHeadless()) return static_cast<int>((HeadlessTicks() / 1000u) % 60u);
    return SdlLocalSeconds();
}

void SleepMs(int ms) {
    if (!PlatformIsHeadless()) SdlSleep(ms);
}

void SleepUntilTick(uint32_t tick) {
    if (!PlatformIsHeadless()) SdlSleepUntilTick(tick);
}
