// How soon a restart is heard: the time from PlaySoundSlot to the end of the SDL audio callback
// that first mixes the sound's first sample (seen as its play position leaving 0). The restart
// lands at a random moment of the callback period, as a key press would. Runs on the default
// audio driver, or on SDL's dummy driver (which calls back at a sound card's pace) when there is
// no sound card; set SDL_AUDIODRIVER to choose.
#include "entry/backend_choice.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "sound/sound_table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

constexpr int SLOT = 0;

bool OpenRealDevice() {
    ChooseBackend(false);
    if (InitSound(0) == 1) return true;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return InitSound(0) == 1;
}

void BM_RestartToCallback(benchmark::State& state) {
    if (!OpenRealDevice()) {
        state.SkipWithError("no audio device, not even SDL's dummy driver");
        return;
    }
    SoundDeviceInfo info{};
    QuerySoundDevice(&info);
    SoundTable().slots[SLOT] = CreateSoundBuffer(SOUND_SAMPLE_RATE);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 12000);
    double worst = 0;
    double best = 1e9;
    double total = 0;
    for (auto _ : state) {
        PlaySoundSlot(SLOT, PLAY_STOP);
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        auto start = std::chrono::steady_clock::now();
        PlaySoundSlot(SLOT, PLAY_RESTART);
        while (QuerySoundBuffer(SoundTable().slots[SLOT]).position == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        worst = std::max(worst, elapsed);
        best = std::min(best, elapsed);
        total += elapsed;
    }
    state.counters["mean_ms"] = 1000 * total / double(state.iterations());
    state.counters["min_ms"] = 1000 * best;
    state.counters["max_ms"] = 1000 * worst;
    state.counters["buffer_frames"] = info.bufferFrames;
    state.counters["buffer_ms"] = 1000.0 * info.bufferFrames / info.rate;
    state.SetLabel(info.driver);
    ReleaseSound();
}
BENCHMARK(BM_RestartToCallback)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
