// Numbers are tried upwards from 1; a name that exists is passed
// over, any other failure ends the attempt with a word on standard error.
#include "platform/sdl/screenshot.h"

#include "platform/palette.h"
#include "platform/png/png_writer.h"
#include "platform/warn.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int SaveNumberedScreenshot(const uint8_t* rgb) {
    for (int n = 1; n < INT_MAX; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "morvelin-%03d.png", n);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            Warn("cannot save the screenshot %s: %s", name, std::strerror(errno));
            return 0;
        }
        std::FILE* file = fdopen(fd, "wb");
        if (!file) close(fd);
        if (file) errno = 0;
        if (!file || !WritePngStream(file, rgb, SCREEN_WIDTH, SCREEN_HEIGHT)) {
            int saved = errno;
            unlink(name);
            Warn("cannot save the screenshot %s: %s", name,
                 saved != 0 ? std::strerror(saved) : "the picture could not be written");
            return 0;
        }
        return n;
    }
    Warn("cannot save the screenshot: every number is taken");
    return 0;
}
