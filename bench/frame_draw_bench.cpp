// One play frame's drawing: the clear, the full-screen background, 40 colour-keyed 32 x 64
// sprites of which some are cut at the edges, and the flip; the palette conversions that only a
// capture (RGB) or a window (32-bit pixels, also scaled 3 times as at 1024 x 768) makes; and the
// same blits and conversions through SDL's own SDL_BlitSurface and SDL_BlitScaled, for comparison;
// and the floor of the drawing: the clear at memset's speed, the same bytes copied at memcpy's.
#include "entry/backend_choice.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/palette_convert.h"
#include "platform/run_options.h"
#include "sdl_reference_blit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int SPRITES = 40;
constexpr Rect SCREEN{0, 0, 320, 240};
constexpr Rect SPRITE{0, 0, 32, 64};
int Xs[SPRITES];
int Ys[SPRITES];

void SetUpScene() {
    static bool done = false;
    if (done) return;
    done = true;
    ChooseBackend(true);
    InitDisplay(1, 320, 240);
    for (int i = 0; i < 16; ++i)
        Display().PaletteEntries[i] = PaletteEntry{uint8_t(i * 16), uint8_t(i * 8), 40, 0};
    Surface* background = new Surface{320, 240, true, std::vector<uint8_t>(320 * 240)};
    for (int i = 0; i < 320 * 240; ++i)
        background->pixels[i] = uint8_t(12 + (i / 320 + i % 320) % 3);
    Surface* sprite = new Surface{32, 64, true, std::vector<uint8_t>(32 * 64)};
    for (int i = 0; i < 32 * 64; ++i)
        sprite->pixels[i] = (i % 32 < 4 || i % 32 > 27) ? 0 : uint8_t(1 + i % 11);
    Display().SurfaceTable[7] = background;
    Display().SurfaceTable[0] = sprite;
    // Spread over the screen and past every edge.
    for (int i = 0; i < SPRITES; ++i) {
        Xs[i] = -20 + (i * 53) % 350;
        Ys[i] = -40 + (i * 37) % 300;
    }
}

void DrawOurs() {
    ClearBackBuffer();
    BlitClipped(SCREEN, 0, 0, Rect{0, 0, 320, 240}, 7);
    for (int i = 0; i < SPRITES; ++i)
        BlitClipped(SCREEN, Xs[i], Ys[i], SPRITE, 0);
}

void BM_GameBlits(benchmark::State& state) {
    SetUpScene();
    for (auto _ : state) {
        DrawOurs();
        benchmark::DoNotOptimize(Display().BackBuffer->pixels.data());
    }
}
BENCHMARK(BM_GameBlits);

void BM_SdlBlits(benchmark::State& state) {
    SetUpScene();
    ReferenceBlitter* blitter = CreateReferenceBlitter(Display().SurfaceTable[7]->pixels.data(),
                                                       Display().SurfaceTable[0]->pixels.data(), 32, 64);
    for (auto _ : state) {
        DrawReferenceFrame(blitter, Xs, Ys, SPRITES);
        benchmark::DoNotOptimize(ReferenceFramePixels(blitter));
    }
    DestroyReferenceBlitter(blitter);
}
BENCHMARK(BM_SdlBlits);

// The floor of a frame's drawing: the same clear at memset's speed and the same bytes of the
// background and the clipped sprites copied at memcpy's (no colour key), row by row as the blits.
// With no sprites (/0): the clear and one full screen copied, the least a redrawn frame costs.
void BM_FrameFloor(benchmark::State& state) {
    SetUpScene();
    std::vector<uint8_t> screen(320 * 240);
    const uint8_t* background = Display().SurfaceTable[7]->pixels.data();
    const uint8_t* sprite = Display().SurfaceTable[0]->pixels.data();
    for (auto _ : state) {
        std::memset(screen.data(), 0, screen.size());
        benchmark::ClobberMemory();
        std::memcpy(screen.data(), background, screen.size());
        for (int i = 0; i < int(state.range(0)); ++i) {
            int x0 = std::max(Xs[i], 0), x1 = std::min(Xs[i] + 32, 320);
            int y0 = std::max(Ys[i], 0), y1 = std::min(Ys[i] + 64, 240);
            for (int y = y0; y < y1; ++y)
                std::memcpy(&screen[size_t(y) * 320 + size_t(x0)],
                            sprite + size_t(y - Ys[i]) * 32 + size_t(x0 - Xs[i]),
                            size_t(std::max(x1 - x0, 0)));
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameFloor)->Arg(0)->Arg(SPRITES);

// The flip alone: the pages change places and the screen keeps the one now shown.
void BM_Flip(benchmark::State& state) {
    SetUpScene();
    for (auto _ : state) {
        FlipScreen();
        benchmark::DoNotOptimize(Display().PrimarySurface->pixels.data());
    }
}
BENCHMARK(BM_Flip);

void BM_WholeFrame(benchmark::State& state) {
    SetUpScene();
    for (auto _ : state) {
        DrawOurs();
        FlipScreen();
        benchmark::DoNotOptimize(Display().PrimarySurface->pixels.data());
    }
}
BENCHMARK(BM_WholeFrame);

// A drawn frame to convert.
const uint8_t* DrawnFrame() {
    SetUpScene();
    DrawOurs();
    return Display().BackBuffer->pixels.data();
}

void BM_CaptureRgb(benchmark::State& state) {
    const uint8_t* indices = DrawnFrame();
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (auto _ : state) {
        ConvertToRgb(indices, Display().PaletteEntries, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_CaptureRgb);

void BM_SdlCaptureRgb(benchmark::State& state) {
    ReferenceConverter* converter =
        CreateReferenceConverter(DrawnFrame(), Display().PaletteEntries, false, 1);
    for (auto _ : state) {
        RunReferenceConversion(converter);
        int pitch = 0;
        benchmark::DoNotOptimize(ReferenceConvertedPixels(converter, &pitch));
    }
    DestroyReferenceConverter(converter);
}
BENCHMARK(BM_SdlCaptureRgb);

// The display's palette as the window's 32-bit pixels (0RGB) take it.
void WindowColours(uint32_t* colours) {
    for (int i = 0; i < 256; ++i)
        colours[i] = (uint32_t(Display().PaletteEntries[i].red) << 16) |
                     (uint32_t(Display().PaletteEntries[i].green) << 8) | Display().PaletteEntries[i].blue;
}

// The window's conversion, into 32-bit pixels `scale` times as large.
void BM_WindowConversion(benchmark::State& state) {
    const uint8_t* indices = DrawnFrame();
    int scale = int(state.range(0));
    uint32_t colours[256];
    WindowColours(colours);
    size_t pitch = size_t(320 * scale) * 4;
    std::vector<uint8_t> out(pitch * size_t(240 * scale));
    for (auto _ : state) {
        ConvertScaled32(indices, colours, scale, out.data(), pitch);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_WindowConversion)->Arg(1)->Arg(3);

void BM_SdlWindowConversion(benchmark::State& state) {
    ReferenceConverter* converter =
        CreateReferenceConverter(DrawnFrame(), Display().PaletteEntries, true, int(state.range(0)));
    for (auto _ : state) {
        RunReferenceConversion(converter);
        int pitch = 0;
        benchmark::DoNotOptimize(ReferenceConvertedPixels(converter, &pitch));
    }
    DestroyReferenceConverter(converter);
}
BENCHMARK(BM_SdlWindowConversion)->Arg(1)->Arg(3);

// The window's conversion and SDL's taking turns, one picture each, round after round: a busy
// machine's disturbances then fall on both alike. The median of each, in microseconds.
void TurnAbout(int scale, double* ours, double* sdl) {
    constexpr int ROUNDS = 400;
    const uint8_t* indices = DrawnFrame();
    uint32_t colours[256];
    WindowColours(colours);
    size_t pitch = size_t(320 * scale) * 4;
    std::vector<uint8_t> out(pitch * size_t(240 * scale));
    ReferenceConverter* converter = CreateReferenceConverter(indices, Display().PaletteEntries, true, scale);
    std::vector<double> oursUs, sdlUs;
    for (int round = 0; round < ROUNDS; ++round) {
        auto start = std::chrono::steady_clock::now();
        ConvertScaled32(indices, colours, scale, out.data(), pitch);
        benchmark::DoNotOptimize(out.data());
        auto middle = std::chrono::steady_clock::now();
        RunReferenceConversion(converter);
        int sdlPitch = 0;
        benchmark::DoNotOptimize(ReferenceConvertedPixels(converter, &sdlPitch));
        auto end = std::chrono::steady_clock::now();
        oursUs.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        sdlUs.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    DestroyReferenceConverter(converter);
    std::sort(oursUs.begin(), oursUs.end());
    std::sort(sdlUs.begin(), sdlUs.end());
    *ours = oursUs[ROUNDS / 2];
    *sdl = sdlUs[ROUNDS / 2];
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    struct Pair {
        const char* what;
        const char* ours;
        const char* sdl;
    };
    const Pair pairs[] = {
        {"frame's blits / SDL_BlitSurface", "BM_GameBlits", "BM_SdlBlits"},
        {"frame's blits / memset+memcpy floor", "BM_GameBlits", "BM_FrameFloor/40"},
        {"capture RGB / SDL_BlitSurface", "BM_CaptureRgb", "BM_SdlCaptureRgb"},
        {"window 320x240 / SDL_BlitSurface", "BM_WindowConversion/1", "BM_SdlWindowConversion/1"},
        {"window 960x720 / SDL_BlitScaled", "BM_WindowConversion/3", "BM_SdlWindowConversion/3"},
    };
    std::printf("\n%-34s %10s %10s %7s\n", "ours against SDL or a floor, same run", "ours us", "peer us",
                "ratio");
    for (const Pair& pair : pairs) {
        double ours = reporter.nanoseconds[pair.ours];
        double sdl = reporter.nanoseconds[pair.sdl];
        if (ours > 0 && sdl > 0)
            std::printf("%-34s %10.1f %10.1f %7.2f\n", pair.what, ours / 1000, sdl / 1000, ours / sdl);
    }
    for (int scale : {1, 3}) {
        double ours = 0;
        double sdl = 0;
        TurnAbout(scale, &ours, &sdl);
        std::printf("%-34s %10.1f %10.1f %7.2f\n",
                    scale == 1 ? "window 320x240, turn about" : "window 960x720, turn about", ours, sdl,
                    ours / sdl);
    }
    return 0;
}
