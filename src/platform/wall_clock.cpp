// The local time of day, read from the system.
#include "platform/wall_clock.h"

#include <ctime>

int SystemLocalSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_sec % 60;
}
