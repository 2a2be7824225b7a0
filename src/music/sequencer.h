// The step sequencer: once per frame of the play and result scenes it looks at the clock and,
// when a step is due, plays the next step of the four tracks.
#pragma once

#include <cstdint>

struct MusicPlayer {
    int32_t step;      // the step last played; -1 before the first
    uint32_t lastTick; // clock reading just after the last step was played
};

extern const int32_t MusicPanTable[8];

int TickMusic(MusicPlayer& player, const uint32_t* noteTrack0, const uint32_t* noteTrack1,
              const uint32_t* noteTrack2, const uint32_t* drumTrack, uint8_t loopFlag, int* finished);
