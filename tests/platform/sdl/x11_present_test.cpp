// The X server's pictures, under a private X server: whether the game or the server scales them,
// whether a frame is sent whole or only where it changed, and after the two ways were timed at
// the start, the window shows the picture at the largest whole factor, centred on black, pixel for
// pixel, at every size. The presenter runs in a child of the test (SDL and Xlib stay out of the
// test's own process), which reports the first wrong pixel of each case.
#include "platform/palette_convert.h"
#include "platform/sdl/x11_present.h"
#include "support/run_game_process.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;

struct Frame {
    std::vector<uint8_t> indices = std::vector<uint8_t>(PIXELS);
    PaletteEntry palette[256];
};

// Every entry distinct; `shift` gives another palette.
void MakePalette(Frame* frame, int shift) {
    for (int i = 0; i < 256; ++i)
        frame->palette[i] = PaletteEntry{uint8_t(i + shift), uint8_t(255 - i), uint8_t(i * 7 + shift * 3), 0};
}

// The frames of a case: a picture, a few pixels changed in one place, changes scattered over more
// rows than the presenter keeps parts, nothing changed, a new palette, a change at each corner,
// and on to 16 frames with a moving band.
std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    Frame frame;
    MakePalette(&frame, 0);
    for (int i = 0; i < PIXELS; ++i)
        frame.indices[size_t(i)] = uint8_t((i * 37 + i / SCREEN_WIDTH * 11) % 256);
    frames.push_back(frame);
    for (int y = 100; y < 104; ++y)
        for (int x = 150; x < 153; ++x)
            frame.indices[size_t(y * SCREEN_WIDTH + x)] ^= 0x55;
    frames.push_back(frame);
    for (int y = 3; y < SCREEN_HEIGHT; y += 5)
        frame.indices[size_t(y * SCREEN_WIDTH + (y * 7) % SCREEN_WIDTH)] += 1;
    frames.push_back(frame);
    frames.push_back(frame);
    MakePalette(&frame, 40);
    frames.push_back(frame);
    for (int at : {0, SCREEN_WIDTH - 1, PIXELS - SCREEN_WIDTH, PIXELS - 1})
        frame.indices[size_t(at)] += 9;
    frames.push_back(frame);
    for (int n = 0; frames.size() < 16; ++n) {
        for (int y = 20 + n * 9; y < 30 + n * 9; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                frame.indices[size_t(y * SCREEN_WIDTH + x)] += uint8_t(x + n);
        frames.push_back(frame);
    }
    return frames;
}

// The window read back against the frame: "" when each index is its whole block of the colour,
// centred, with black around it.
std::string Fault(Display* display, Window window, int width, int height, const Frame& frame) {
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return "the window could not be read back";
    int scale = std::max(1, std::min(width / SCREEN_WIDTH, height / SCREEN_HEIGHT));
    int left = (width - SCREEN_WIDTH * scale) / 2;
    int top = (height - SCREEN_HEIGHT * scale) / 2;
    std::string fault;
    for (int y = 0; y < height && fault.empty(); ++y)
        for (int x = 0; x < width; ++x) {
            int px = x - left;
            int py = y - top;
            unsigned long expected = 0;
            if (px >= 0 && py >= 0 && px < SCREEN_WIDTH * scale && py < SCREEN_HEIGHT * scale) {
                const PaletteEntry& c =
                    frame.palette[frame.indices[size_t(py / scale * SCREEN_WIDTH + px / scale)]];
                expected = (unsigned long)c.red << 16 | (unsigned long)c.green << 8 | c.blue;
            }
            unsigned long got = XGetPixel(image, x, y) & 0xFFFFFF;
            if (got != expected) {
                char text[128];
                std::snprintf(text, sizeof text, "at %d,%d: %06lx instead of %06lx", x, y, got, expected);
                fault = text;
                break;
            }
        }
    XDestroyImage(image);
    return fault;
}

struct Case {
    const char* name;
    X11Scaling scaling;
};

// In the child: every frame of every size shown and read back; what went wrong, one line each.
std::string ShowAll(const std::string& displayName, X11Scaling scaling) {
    struct Size {
        int width, height;
    } sizes[] = {{320, 240}, {700, 500}, {1000, 740}, {1300, 980}, {639, 900}, {961, 721}};
    std::string said;
    setenv("DISPLAY", displayName.c_str(), 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("no SDL video: ") + SDL_GetError();
    Display* reader = XOpenDisplay(displayName.c_str());
    if (!reader) return "no connection of our own";
    std::vector<Frame> frames = Frames();
    for (const Size& size : sizes) {
        std::string where = std::to_string(size.width) + "x" + std::to_string(size.height);
        SDL_Window* window =
            SDL_CreateWindow("presenter", 0, 0, size.width, size.height, SDL_WINDOW_BORDERLESS);
        if (!window) return "no window: " + where;
        SDL_PumpEvents();
        if (!OpenX11Presenter(window, scaling)) return "no presenter: " + where;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        SDL_GetWindowWMInfo(window, &info);
        for (size_t i = 0; i < frames.size(); ++i) {
            X11Present(window, frames[i].indices.data(), frames[i].palette, i == 0);
            X11PresenterSync();
            std::string fault = Fault(reader, info.info.x11.window, size.width, size.height, frames[i]);
            if (!fault.empty()) {
                said += where + ", frame " + std::to_string(i + 1) + ": " + fault + "\n";
                break;
            }
        }
        if (X11ScalingInUse() == X11Scaling::Measured) said += where + ": no way chosen\n";
        CloseX11Presenter();
        SDL_DestroyWindow(window);
    }
    XCloseDisplay(reader);
    SDL_Quit();
    return said;
}

TEST(X11Present, EveryWayShowsThePictureExactlyAtEverySize) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    XDisplay display;
    std::string error;
    ASSERT_TRUE(StartXDisplay(1400, 1000, &display, &error)) << error;
    const Case cases[] = {
        {"scaled by the game", X11Scaling::Game},
        {"scaled by the server", X11Scaling::Server},
        {"the quicker, timed at the start", X11Scaling::Measured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ended = false;
        std::string said = SaidInAChild([&] { return ShowAll(display.name, c.scaling); }, &ended);
        EXPECT_TRUE(ended);
        EXPECT_EQ(said, "");
    }
    StopXDisplay(&display);
}

} // namespace
