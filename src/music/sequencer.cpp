// Placeholder until the music player lands.
#include "music/sequencer.h"

const int32_t MusicPanTable[8] = {0, 96, 180, 224, 256, 288, 332, 420};

int TickMusic(MusicPlayer&, const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, uint8_t, int*) {
    return 0;
}
