#include "platform/frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

struct FrameLog {
    FILE* file;
    long frames;
    char buffer[256];
};

FrameLog Log;

} // namespace

void OpenFrameLog() {
    const char* path = std::getenv("MORVELIN_FRAME_LOG");
    if (Log.file || !path || !*path) return;
    Log.file = std::fopen(path, "w");
    Log.frames = 0;
    // A buffer of our own, so that the first line allocates nothing mid-game.
    if (Log.file) std::setvbuf(Log.file, Log.buffer, _IOFBF, sizeof Log.buffer);
}

void LogFrameShown() {
    if (!Log.file) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long micros = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    std::fprintf(Log.file, "%ld %lld\n", ++Log.frames, micros);
    // Whoever measures reads the file while the game runs.
    std::fflush(Log.file);
}

void CloseFrameLog() {
    if (Log.file) std::fclose(Log.file);
    Log.file = nullptr;
}
