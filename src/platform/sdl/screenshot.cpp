// Numbers are tried upwards from 1; a number whose names exist is passed over, any other failure
// ends the attempt with a word on standard error. The larger picture is each pixel repeated into
// a whole block, as the window shows it.
#include "platform/sdl/screenshot.h"

#include "platform/palette.h"
#include "platform/png/png_writer.h"
#include "platform/warn.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The picture with each pixel a `scale` x `scale` block.
std::vector<uint8_t> Enlarged(const uint8_t* rgb, int scale) {
    size_t width = size_t(SCREEN_WIDTH) * size_t(scale);
    std::vector<uint8_t> big(width * size_t(SCREEN_HEIGHT) * size_t(scale) * 3);
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        uint8_t* row = &big[size_t(y) * size_t(scale) * width * 3];
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            for (int i = 0; i < scale; ++i)
                std::memcpy(row + (size_t(x) * size_t(scale) + size_t(i)) * 3,
                            rgb + (y * SCREEN_WIDTH + x) * 3, 3);
        for (int j = 1; j < scale; ++j)
            std::memcpy(row + size_t(j) * width * 3, row, width * 3);
    }
    return big;
}

// Writes one picture into a file made here and now; false when it could not, said with the
// reason, and nothing of it left behind. `taken` is set when the name was there already.
bool WriteExclusively(const char* name, const uint8_t* rgb, int width, int height, bool* taken) {
    *taken = false;
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        *taken = true;
        return false;
    }
    if (fd < 0) {
        Warn("cannot save the screenshot %s: %s", name, std::strerror(errno));
        return false;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    if (file) errno = 0;
    if (!file || !WritePngStream(file, rgb, width, height)) {
        int saved = errno;
        unlink(name);
        Warn("cannot save the screenshot %s: %s", name,
             saved != 0 ? std::strerror(saved) : "the picture could not be written");
        return false;
    }
    return true;
}

} // namespace

void ScreenshotName(int n, int scale, char* name, int size) {
    if (scale >= 2)
        std::snprintf(name, size_t(size), "morvelin-%03d-%dx.png", n, scale);
    else
        std::snprintf(name, size_t(size), "morvelin-%03d.png", n);
}

int SaveNumberedScreenshot(const uint8_t* rgb, int scale) {
    for (int n = 1; n < INT_MAX; ++n) {
        char name[48];
        char large[48];
        ScreenshotName(n, 1, name, sizeof name);
        ScreenshotName(n, scale, large, sizeof large);
        struct stat there;
        // A number whose larger picture is there already is taken, even without its small one.
        if (scale >= 2 && lstat(large, &there) == 0) continue;
        bool taken = false;
        if (!WriteExclusively(name, rgb, SCREEN_WIDTH, SCREEN_HEIGHT, &taken)) {
            if (taken) continue;
            return 0;
        }
        if (scale < 2) return n;
        std::vector<uint8_t> big = Enlarged(rgb, scale);
        if (!WriteExclusively(large, big.data(), SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, &taken)) {
            // Made in between by someone else: the small picture stands alone.
            if (taken) Warn("cannot save the screenshot %s: it is there already", large);
        }
        return n;
    }
    Warn("cannot save the screenshot: every number is taken");
    return 0;
}
