// Any bytes as the music file, played as the game plays it: the voices and the drum kit are set up
// from it and a few thousand steps run over the headless sound device. The drum kit is the one
// built in, so this target links the game's resources.
#include "fuzz/fuzz_common.h"

#include "game/catalogue.h"
#include "music/music_file.h"
#include "music/sequencer.h"
#include "platform/headless/headless_backend.h"

namespace music_fuzz {

constexpr uint32_t FUZZ_MAX_VOICE_SAMPLES = 4096; // keeps an input's synthesis to milliseconds
constexpr int FUZZ_FRAMES_ON_THE_CLOCK = 8;       // steps timed by the file's own stepMs
constexpr int FUZZ_STEPS = 2000;

} // namespace music_fuzz

int MusicFuzzOne(const uint8_t* data, size_t size) {
    using namespace music_fuzz;
    // Every input starts from a fresh device and a zero header, as the game starts.
    Platform().audioPath.clear();
    FuzzFreshSound();
    Song().Music = MusicHeader{};
    ReleaseMusicTracks();

    FuzzLoadMusic(data, size);

    MusicPlayer player{-1, 0};
    // The drum kit as the game loads it.
    for (const SoundLoad& drum : DrumLoads)
        LoadWaveResource(drum.name, drum.slot);
    // Long voices are refused above the device's bound anyway; below it they only cost time.
    for (InstrumentRecord& in : Song().Music.instruments)
        in.sampleLength %= FUZZ_MAX_VOICE_SAMPLES + 1;
    PrepareMusic();
    player.lastTick = GetTickCount();

    int finished = 1;
    const uint32_t* const* t = Song().MusicTracks;
    for (int frame = 0; frame < FUZZ_FRAMES_ON_THE_CLOCK; ++frame) {
        HeadlessAdvanceTicks(13);
        TickMusic(player, t[0], t[1], t[2], t[3], uint8_t(frame & 1 ? 1 : size & 1), &finished);
    }
    // A stepMs of -1 makes every call due with the clock standing still: steps cost no mixing.
    Song().Music.stepMs = -1;
    for (int step = 0; step < FUZZ_STEPS; ++step)
        TickMusic(player, t[0], t[1], t[2], t[3], 1, &finished);

    ReleaseMusicTracks();
    ReleaseSound();
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return MusicFuzzOne(data, size);
}
#endif
