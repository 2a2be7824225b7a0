// One play frame's drawing: the clear, the full-screen background, 40 colour-keyed 32 x 64
// sprites of which some are cut at the edges, and the palette conversion of the flip; and the
// same blits through SDL's own 8-bit colour-keyed blitter, for comparison.
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/platform.h"
#include "platform/sdl_reference_blit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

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

// The flip turns the 8-bit page into colour through the palette.
void BM_FlipConversion(benchmark::State& state) {
    SetUpScene();
    for (auto _ : state) {
        FlipScreen();
        benchmark::DoNotOptimize(ShownPictureRgb());
    }
}
BENCHMARK(BM_FlipConversion);

void BM_WholeFrame(benchmark::State& state) {
    SetUpScene();
    for (auto _ : state) {
        DrawOurs();
        FlipScreen();
        benchmark::DoNotOptimize(ShownPictureRgb());
    }
}
BENCHMARK(BM_WholeFrame);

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
    double ours = reporter.nanoseconds["BM_GameBlits"];
    double sdl = reporter.nanoseconds["BM_SdlBlits"];
    if (ours > 0 && sdl > 0)
        std::printf("game blits / SDL_BlitSurface: %.2f (below 1: ours are faster)\n", ours / sdl);
    return 0;
}
