// The music file "Morvelin.sqm": tempo, loop points, three instruments, the drum volume and four
// tracks of step words, read once at start; and the set-up of voices and drum kit from it.
#pragma once

#include <cstdint>

constexpr int VOICES_PER_TRACK = 24;
constexpr int VOICE_SLOT_BASE = 400;
constexpr int DRUM_SLOT_BASE = 472;
constexpr int MUSIC_TRACK_COUNT = 4; // three note tracks, then the drum track

struct InstrumentRecord {
    uint8_t octave;
    uint32_t sampleLength;
    int32_t volume;
    int8_t wave[256];
    int8_t envelope[64];
};

struct MusicHeader {
    int32_t stepMs;
    int32_t loopStart;
    int32_t endStep;
    int32_t length;
    InstrumentRecord instruments[3];
    int32_t drumVolume;
};

extern MusicHeader Music;                         // zero until the file is read
extern uint32_t* MusicTracks[MUSIC_TRACK_COUNT]; // null: no music

int LoadMusicFile();
void PrepareMusic();
