#include "platform/clock.h"

#include "platform/backend.h"
#include "platform/journal.h"
#include "platform/platform.h"

namespace {

uint32_t BackendTicks() {
    return PlatformIsHeadless() ? HeadlessTicks() : SdlTicks();
}

int BackendLocalSeconds() {
    if (PlatformIsHeadless()) return static_cast<int>((HeadlessTicks() / 1000u) % 60u);
    return SdlLocalSeconds();
}

} // namespace

// Every reading passes the journal, which records it or, replaying, gives the recorded one.
uint32_t GetTickCount() {
    return JournalTicks(BackendTicks);
}

int GetLocalSeconds() {
    return JournalLocalSeconds(BackendLocalSeconds);
}

void SleepMs(int ms) {
    if (!PlatformIsHeadless()) SdlSleep(ms);
}
