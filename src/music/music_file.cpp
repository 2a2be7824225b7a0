// Placeholder until the music player lands: there is no music.
#include "music/music_file.h"

MusicHeader Music;
uint32_t* MusicTracks[MUSIC_TRACK_COUNT];

int LoadMusicFile() { return 0; }
void PrepareMusic() {}
