// One fuzz input through the music player as the game runs it: the bytes are the music file,
// then the voices and drum kit are set up from it and a few thousand steps are played over the
// headless sound device. Shared by the libFuzzer target and the test that replays kept inputs.
#pragma once

#include "music/music_file.h"
#include "music/sequencer.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "sound/sound_table.h"

#include <cstdint>
#include <cstdio>

namespace music_fuzz {

constexpr uint32_t FUZZ_MAX_VOICE_SAMPLES = 4096; // keeps an input's synthesis to milliseconds
constexpr int FUZZ_FRAMES_ON_THE_CLOCK = 8;       // steps timed by the file's own stepMs
constexpr int FUZZ_STEPS = 2000;

struct DrumSample {
    const char* name;
    int slot;
};
constexpr DrumSample FuzzDrumKit[12] = {
    {"BASS1", 472}, {"BASS1", 473}, {"BASS2", 474}, {"BASS2", 475}, {"SNARE1", 476},  {"SNARE1", 477},
    {"HAT1", 480},  {"HAT1", 481},  {"HAT2", 482},  {"HAT2", 483},  {"SYMBAL1", 484}, {"SYMBAL1", 485},
};

inline int RunMusicInput(const uint8_t* data, size_t size) {
    // Every input starts from a fresh device and a zero header, as the game starts.
    Platform().headless = true;
    Platform().audioPath.clear();
    ReleaseSound();
    HeadlessSetTicks(0);
    InitSound(0);
    Music = MusicHeader{};
    ReleaseMusicTracks();

    static const uint8_t Empty[1] = {0};
    std::FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb")
                               : fmemopen(const_cast<uint8_t*>(Empty), 1, "r");
    if (!file) return 0;
    if (size == 0) std::fgetc(file); // an empty file: at its end from the start
    LoadMusicStream(file);
    std::fclose(file);

    MusicPlayer player{-1, 0};
    for (const DrumSample& drum : FuzzDrumKit)
        LoadWaveResource(drum.name, drum.slot);
    // Long voices are refused above the device's bound anyway; below it they only cost time.
    for (InstrumentRecord& in : Music.instruments)
        in.sampleLength %= FUZZ_MAX_VOICE_SAMPLES + 1;
    PrepareMusic();
    player.lastTick = GetTickCount();

    int finished = 1;
    const uint32_t* const* t = MusicTracks;
    for (int frame = 0; frame < FUZZ_FRAMES_ON_THE_CLOCK; ++frame) {
        HeadlessAdvanceTicks(13);
        TickMusic(player, t[0], t[1], t[2], t[3], uint8_t(frame & 1 ? 1 : size & 1), &finished);
    }
    // A stepMs of -1 makes every call due with the clock standing still: steps cost no mixing.
    Music.stepMs = -1;
    for (int step = 0; step < FUZZ_STEPS; ++step)
        TickMusic(player, t[0], t[1], t[2], t[3], 1, &finished);

    ReleaseMusicTracks();
    ReleaseSound();
    return 0;
}

} // namespace music_fuzz
