// The music file "Morvelin.sqm": tempo, loop points, three instruments, the drum volume and four
// tracks of step words, read once at start; and the set-up of voices and drum kit from it.
#pragma once

#include "formats/music_format.h"
#include "formats/sound_slots.h"
#include "sound/voice_synth.h"

#include <cstdint>
#include <cstdio>

struct MusicSong {
    MusicHeader Music;                        // zero until the file is read
    uint32_t* MusicTracks[MUSIC_TRACK_COUNT]; // null: no music
};

// The song, owned by this module: filled by the loads, given back by ReleaseMusicTracks.
MusicSong& Song();

// Reads "Morvelin.sqm" from the current directory or, when there is none, the copy installed with
// the game. 1 when read, 0 when there is no music.
int LoadMusicFile();
// The same from any path (the music tools play other files), or from a file already open.
int LoadMusicFileFrom(const char* path);
int LoadMusicStream(std::FILE* file);
void PrepareMusic();
// Gives the track blocks back; the tracks become null. Tools and tests load more than once.
void ReleaseMusicTracks();
