#include "platform/frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

struct FrameLog {
    FILE* file;
    long frames;
    long long sentMicros; // 0: not noted for this frame
    char buffer[256];
};

FrameLog Log;

long long NowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

void OpenFrameLog() {
    const char* path = std::getenv("MORVELIN_FRAME_LOG");
    if (Log.file || !path || !*path) return;
    Log.file = std::fopen(path, "w");
    Log.frames = 0;
    // A buffer of our own, so that the first line allocates nothing mid-game.
    if (Log.file) std::setvbuf(Log.file, Log.buffer, _IOFBF, sizeof Log.buffer);
}

void NoteFrameSent() {
    if (Log.file) Log.sentMicros = NowMicros();
}

void LogFrameShown() {
    if (!Log.file) return;
    long long micros = Log.sentMicros != 0 ? Log.sentMicros : NowMicros();
    Log.sentMicros = 0;
    std::fprintf(Log.file, "%ld %lld\n", ++Log.frames, micros);
    // Whoever measures reads the file while the game runs.
    std::fflush(Log.file);
}

void CloseFrameLog() {
    if (Log.file) std::fclose(Log.file);
    Log.file = nullptr;
}
