#include "platform/warn.h"

#include <cstdarg>
#include <cstdio>

void Warn(const char* format, ...) {
    // One write of the whole line, so that lines of two processes on one terminal do not mix.
    char line[1024];
    int length = std::snprintf(line, sizeof line, "morvelin: ");
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + length, sizeof line - static_cast<size_t>(length) - 1, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
}
