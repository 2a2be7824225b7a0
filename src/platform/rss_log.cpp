#include "platform/rss_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The "VmRSS:" line of /proc/self/status in kB, or -1. Plain system calls and the stack only, so
// that the measure itself allocates nothing.
long ResidentKb() {
    char text[4096];
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    const char* line = std::strstr(text, "VmRSS:");
    return line ? std::strtol(line + 6, nullptr, 10) : -1;
}

} // namespace

void LogResidentMemory(int frame, int lastFrame) {
    if (frame != RSS_LOG_EARLY_FRAME && frame != lastFrame) return;
    const char* path = std::getenv("MORVELIN_RSS_LOG");
    if (!path || !*path) return;
    char line[96];
    int length = std::snprintf(line, sizeof line, "frame %d VmRSS %ld kB\n", frame, ResidentKb());
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, line, static_cast<size_t>(length));
    (void)written;
    close(fd);
}
