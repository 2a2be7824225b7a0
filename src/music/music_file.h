// The music file "Morvelin.sqm": tempo, loop points, three instruments, the drum volume and four
// tracks of step words, read once at start; and the set-up of voices and drum kit from it.
#pragma once

#include "sound/voice_synth.h"

#include <cstdint>
#include <cstdio>

constexpr int VOICE_SLOT_BASE = 400;
constexpr int DRUM_SLOT_BASE = 472;
// The drum kit's filled slots, drum bits 0-5 and 8-13; each sample sits twice, loud in the even
// slot, soft in the odd.
constexpr int DRUM_KIT_SLOT_COUNT = 12;
constexpr int DrumKitSlots[DRUM_KIT_SLOT_COUNT] = {
    DRUM_SLOT_BASE + 0,  DRUM_SLOT_BASE + 1,  DRUM_SLOT_BASE + 2,  DRUM_SLOT_BASE + 3,
    DRUM_SLOT_BASE + 4,  DRUM_SLOT_BASE + 5,  DRUM_SLOT_BASE + 8,  DRUM_SLOT_BASE + 9,
    DRUM_SLOT_BASE + 10, DRUM_SLOT_BASE + 11, DRUM_SLOT_BASE + 12, DRUM_SLOT_BASE + 13};
constexpr int MUSIC_TRACK_COUNT = 4; // three note tracks, then the drum track
constexpr int MUSIC_INSTRUMENT_COUNT = 3;
constexpr int MUSIC_WAVE_SIZE = 256;
constexpr int MUSIC_ENVELOPE_SIZE = 64;

struct InstrumentRecord {
    uint8_t octave;
    uint32_t sampleLength;
    int32_t volume;
    int8_t wave[MUSIC_WAVE_SIZE];
    int8_t envelope[MUSIC_ENVELOPE_SIZE];
};

struct MusicHeader {
    int32_t stepMs;
    int32_t loopStart;
    int32_t endStep;
    int32_t length;
    InstrumentRecord instruments[MUSIC_INSTRUMENT_COUNT];
    int32_t drumVolume;
};

struct MusicSong {
    MusicHeader Music;                        // zero until the file is read
    uint32_t* MusicTracks[MUSIC_TRACK_COUNT]; // null: no music
};

// The song, owned by this module: filled by the loads, given back by ReleaseMusicTracks.
MusicSong& Song();

// Reads "Morvelin.sqm" from the current directory. 1 when read, 0 when there is no music.
int LoadMusicFile();
// The same from any path (the music tools play other files), or from a file already open.
int LoadMusicFileFrom(const char* path);
int LoadMusicStream(std::FILE* file);
void PrepareMusic();
// Gives the track blocks back; the tracks become null. Tools and tests load more than once.
void ReleaseMusicTracks();
