// The state of play that RunGame owns for the whole run and hands to the scenes.
#pragma once

#include "game/lane.h"
#include "game/particles.h"
#include "music/sequencer.h"

#include <cstdint>

constexpr int8_t SCENE_TITLE = 0;
constexpr int8_t SCENE_PLAY = 1;
constexpr int8_t SCENE_NEW_MATCH = 2;
constexpr int8_t SCENE_RESULT = 3;
constexpr int8_t SCENE_NEXT_GAME = 4;

constexpr int GAME_COUNT = 3;            // games of a match
constexpr int32_t SCORE_NOT_PLAYED = -1; // a game of this match still to come

struct MatchState {
    int8_t scene;
    int8_t gameIndex; // the game now played or just finished, 0..2
    int32_t gameScores[GAME_COUNT];
    Lane lanes[LANE_COUNT];
    ParticlePool particles;
    int8_t wipeMode;
    MusicPlayer musicPlayer;
    uint8_t musicLoop;
    int musicPlaying; // the music may clear it; the game never reads it
    uint32_t frameStart;
    int8_t titleCounter;
    uint8_t titleDarts[3];
    uint8_t bestAnnounced; // the best total has been raised in this result scene
    int32_t matchTotal;    // the sum shown on the result table
};
