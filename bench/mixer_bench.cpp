// What the mixer costs: one second of output (22050 stereo frames, in callback blocks of 256)
// with 8, 64 and 256 buffers sounding, against the same buffers mixed by SDL_MixAudioFormat in
// the same run; and the start-up cost of synthesising the game's 72 voices.
#include "entry/backend_choice.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "platform/sound_mixer.h"
#include "sdl_reference_mix.h"
#include "sound/sound_table.h"
#include "sound/voice_synth.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A second at 22050 frames is 86 full blocks (22016 frames) and a last one of 34, so the mixing
// loops cut the final block short.
constexpr uint32_t BLOCK_FRAMES = 256;
constexpr uint32_t SECOND_FRAMES = SOUND_SAMPLE_RATE;

// The same sounds twice: as mixer buffers, and as 16-bit stereo sources with their pan already
// applied, which is the form SDL_MixAudioFormat needs (it has one volume and no pan).
struct Scene {
    // The four vectors run in parallel: index n is the same sound in each.
    std::vector<SoundBufferId> ids;
    std::vector<std::vector<int16_t>> sdlSources;
    std::vector<int> sdlVolumes;
    // In stereo frames, not samples. They carry over from block to block and from one mixed second
    // to the next, so the loops go on where they stopped.
    std::vector<uint32_t> sdlPositions;
};

// Releases whatever the mixer holds first, so only one scene can be in use at a time. The buffers
// are already playing, looped, on return.
Scene MakeScene(int count) {
    MixerReleaseAll();
    Scene scene;
    uint32_t seed = 12345;
    for (int n = 0; n < count; ++n) {
        // Unequal lengths, 4000 frames for n = 0 and 28735 for n = 255, make the loops wrap at
        // different moments.
        uint32_t length = 4000 + 97 * uint32_t(n);
        SoundBufferId id = MixerCreate(length);
        uint8_t* samples = MixerSamples(id);
        for (uint32_t i = 0; i < length; ++i) {
            // A fixed start value gives the same noise in each run. The top three bits add 0 to 7,
            // so a sample stays within 28 to 235 and fits its byte.
            seed = seed * 1664525u + 1013904223u;
            samples[i] =
                uint8_t(128 + int(std::lround(100 * std::sin(i * (0.01 + 0.003 * n)))) + int(seed >> 29));
        }
        // Hundredths of a decibel, 0 down to -1800; pan runs from -2000 to 2000.
        int32_t volume = -(n % 7) * 300;
        int32_t pan = (n % 5 - 2) * 1000;
        MixerSetVolume(id, volume);
        MixerSetPan(id, pan);
        MixerPlay(id, true);
        scene.ids.push_back(id);

        int32_t left = 0;
        int32_t right = 0;
        // Volume 0 here, so that the gains hold the pan alone; the volume goes to SDL separately
        // and would otherwise count twice.
        MixerGains(0, pan, &left, &right);
        std::vector<int16_t> source(2 * length);
        for (uint32_t i = 0; i < length; ++i) {
            // Unsigned bytes centre on 128: 28 becomes -25600. The gains are 16.16 fixed point,
            // 65536 leaving a value as it is.
            int32_t value = (int32_t(samples[i]) - 128) << 8;
            source[2 * i] = int16_t((int64_t(value) * left) >> 16);
            source[2 * i + 1] = int16_t((int64_t(value) * right) >> 16);
        }
        scene.sdlSources.push_back(std::move(source));
        // Turns the level into a linear factor: -600 gives 10^-0.3, about 0.50.
        scene.sdlVolumes.push_back(ReferenceMixVolume(std::pow(10.0, volume / 2000.0)));
        scene.sdlPositions.push_back(0);
    }
    return scene;
}

// Each block is written at the start of `out`, which needs room for one block only.
void MixSecondOurs(int16_t* out) {
    for (uint32_t done = 0; done < SECOND_FRAMES; done += BLOCK_FRAMES)
        MixStereo(out, std::min(BLOCK_FRAMES, SECOND_FRAMES - done));
}

void MixSecondSdl(Scene& scene, int16_t* out) {
    for (uint32_t done = 0; done < SECOND_FRAMES; done += BLOCK_FRAMES) {
        uint32_t block = std::min(BLOCK_FRAMES, SECOND_FRAMES - done);
        // SDL's mixing adds to what is there, so the block must start silent; 4 bytes make one
        // stereo frame.
        std::memset(out, 0, block * 4);
        for (size_t n = 0; n < scene.sdlSources.size(); ++n) {
            const std::vector<int16_t>& source = scene.sdlSources[n];
            uint32_t length = uint32_t(source.size() / 2);
            uint32_t& position = scene.sdlPositions[n];
            uint32_t mixed = 0;
            // A source may end inside a block. With length 4000 and position 3840, the first run
            // is 160 frames, the position wraps to 0 and a second run of 96 fills the block. An
            // empty source would never finish.
            while (mixed < block) {
                uint32_t run = std::min(block - mixed, length - position);
                ReferenceMixInto(out + 2 * mixed, source.data() + 2 * position, run, scene.sdlVolumes[n]);
                mixed += run;
                position = (position + run) % length;
            }
        }
    }
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Our mixer; every iteration also mixes the same second with SDL, for the ratio in the same row.
void BM_MixOneSecond(benchmark::State& state) {
    Scene scene = MakeScene(int(state.range(0)));
    std::vector<int16_t> out(2 * BLOCK_FRAMES);
    double ours = 0;
    double sdl = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        MixSecondOurs(out.data());
        double elapsed = Seconds(start);
        benchmark::DoNotOptimize(out.data());
        start = std::chrono::steady_clock::now();
        MixSecondSdl(scene, out.data());
        sdl += Seconds(start);
        benchmark::DoNotOptimize(out.data());
        ours += elapsed;
        // Only our mixer's time counts for the row; SDL's shows in the counters alone.
        state.SetIterationTime(elapsed);
    }
    double iterations = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / iterations;
    state.counters["sdl_ms"] = 1000 * sdl / iterations;
    state.counters["sdl/ours"] = sdl / ours;
    // Seconds of work for each second of sound, in per cent: 5 ms gives 0.5.
    state.counters["cpu_%_of_realtime"] = 100 * ours / iterations;
    MixerReleaseAll();
}
BENCHMARK(BM_MixOneSecond)->Arg(8)->Arg(64)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SdlMixAudioFormatOneSecond(benchmark::State& state) {
    // The mixer's buffers are made too but not mixed here; only the SDL sources are read.
    Scene scene = MakeScene(int(state.range(0)));
    std::vector<int16_t> out(2 * BLOCK_FRAMES);
    for (auto _ : state) {
        MixSecondSdl(scene, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    MixerReleaseAll();
}
BENCHMARK(BM_SdlMixAudioFormatOneSecond)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// Start-up: three instruments of 24 voices, 11025 samples each (half a second), as the game
// builds them: the buffers are created and written.
void BM_Build72Voices(benchmark::State& state) {
    ChooseBackend(true);
    InitSound(0);
    int8_t wave[256];
    int8_t envelope[64];
    for (int i = 0; i < 256; ++i)
        wave[i] = int8_t(std::lround(127 * std::sin(i * 2 * M_PI / 256)));
    // Falls in a straight line from 127 to 1, staying within int8_t.
    for (int i = 0; i < 64; ++i)
        envelope[i] = int8_t(127 - 2 * i);
    for (auto _ : state) {
        // Passes 4, 8 and 16 as the third argument, and first slots 400, 424 and 448, which with
        // 24 voices each end at 471.
        for (int instrument = 0; instrument < 3; ++instrument)
            benchmark::DoNotOptimize(
                BuildInstrumentVoices(wave, envelope, 1 << (instrument + 2), 11025, 400 + 24 * instrument));
        // The clean-up is kept out of the timing and empties the slots for the next round. Each id
        // is read from its slot before that slot is cleared.
        state.PauseTiming();
        for (int slot = 400; slot < 472; ++slot) {
            ReleaseSoundBuffer(SoundTable().slots[slot]);
            ClearSoundSlot(slot);
        }
        state.ResumeTiming();
    }
    ReleaseSound();
}
BENCHMARK(BM_Build72Voices)->Unit(benchmark::kMillisecond);

} // namespace
