#include "platform/warn.h"

#include <cstdarg>
#include <cstdio>

void Warn(const char* format, ...) {
    // One write of the whole line, so that lines of two processes on one terminal do not mix.
    char line[1024];
    int length = std::snprintf(line, sizeof line, "morvelin: ");
    size_t room = sizeof line - static_cast<size_t>(length) - 1;
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int needed = std::vsnprintf(line + length, room, format, args);
    va_end(args);
    if (needed >= 0 && static_cast<size_t>(needed) < room) {
        std::fprintf(stderr, "%s\n", line);
    } else {
        // A line longer than the buffer (a path near the system's limit) is written whole, in parts.
        std::fputs("morvelin: ", stderr);
        std::vfprintf(stderr, format, again);
        std::fputc('\n', stderr);
    }
    va_end(again);
}
