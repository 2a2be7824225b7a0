// What recording costs a frame: the digest of the picture shown (each version's, side by side:
// 1 the four-lane multiply hash, 2 XXH3, which new recordings take) and the notes of one frame's
// readings as the frame wait makes them (the music's and the frame's clock readings, then turns
// of pump and clock: 13 headless, where the clock moves 1 ms a turn, 2 in the window, a pump at
// once and one after the sleep), with a flush every 77 frames (a second), into a file. Reported
// per frame, as bytes a second of the digest and as a share of the 13 ms frame.
#include "replay/replay_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr double FRAME_NS = 13e6;

// The share of a 13 ms frame that `ns` nanoseconds a frame take, in per cent.
double ShareOfFrame(std::chrono::steady_clock::time_point start, benchmark::State& state) {
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return 100.0 * ns / double(state.iterations()) / FRAME_NS;
}

// A picture of a play scene's kind: large runs of one colour, sprites of many.
std::vector<uint8_t> Picture() {
    std::vector<uint8_t> indices(320 * 240);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t((i / 320) % 7 == 0 ? (i * 2654435761u) >> 24 : 15);
    return indices;
}

void BM_PictureDigest(benchmark::State& state) {
    const int version = int(state.range(0));
    std::vector<uint8_t> indices = Picture(), palette(1024, 40);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PictureDigest(version, indices.data(), indices.size(), palette.data(), palette.size()));
    state.counters["share_of_frame_pct"] = ShareOfFrame(start, state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size() + palette.size()));
}
BENCHMARK(BM_PictureDigest)->Arg(1)->Arg(2);

void BM_RecordOneFrame(benchmark::State& state) {
    const int turns = int(state.range(0));
    std::vector<uint8_t> indices = Picture(), palette(1024, 40);
    FILE* file = std::tmpfile();
    ReplayWriter* w = ReplayWriterOpen(fileno(file), 64u << 20);
    ReplayWriterStart(w, ReplayStart{});
    uint32_t clock = 0, frame = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ReplayNoteClock(w, clock);
        ReplayNoteClock(w, clock);
        indices[frame % indices.size()] ^= 1; // every picture a new one
        ReplayNoteFrame(w, PictureDigest(REPLAY_FORMAT_VERSION, indices.data(), indices.size(),
                                         palette.data(), palette.size()));
        for (int turn = 0; turn < turns; ++turn) {
            ReplayNotePump(w, nullptr, nullptr, 0);
            ReplayNoteClock(w, ++clock);
        }
        if (++frame % 77 == 0) ReplayFlush(w);
    }
    state.counters["share_of_frame_pct"] = ShareOfFrame(start, state);
    ReplayWriterClose(w, ReplayRecord{});
    std::fclose(file);
}
BENCHMARK(BM_RecordOneFrame)->Arg(13)->Arg(2);

} // namespace
