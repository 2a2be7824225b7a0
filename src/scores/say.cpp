// One line at a time, whole, so that the threads' lines do not mix.
#include "scores/say.h"

#include <cstdarg>
#include <cstdio>

void Say(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "morvelin-scores: %s\n", line);
}
