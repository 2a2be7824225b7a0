// One lane of play: a creature on its chain that waits for GO, falls faster and faster, and is
// caught, wounded or dropped by the lane's dart key.
#pragma once

#include <cstdint>

constexpr int LANE_COUNT = 3;

constexpr int8_t LANE_WAIT = 0;
constexpr int8_t LANE_FALL = 1;
constexpr int8_t LANE_CAUGHT = 2;
constexpr int8_t LANE_FOUL = 3;
constexpr int8_t LANE_DROPPED = 4;

constexpr int32_t MARK_NONE = 0;
constexpr int32_t MARK_CAUGHT = 1;
constexpr int32_t MARK_FOUL = 2;
constexpr int32_t MARK_DROPPED = 3;

struct Lane {
    int32_t x;         // left edge of the creature, 1/256 px
    int32_t y;         // top edge of the creature, 1/256 px
    int32_t vy;        // downward speed, 1/256 px per frame
    int8_t frame;      // animation frame 0..3 within the state's group
    int8_t frameTimer; // frames since the last animation step
    int8_t state;      // LANE_*
    int32_t countdown; // frames left before GO
    int32_t mark;      // MARK_*; non-zero once the lane is settled
    uint32_t keyMask;  // the KeyBits bit of this lane's dart
};

// Everything but keyMask back to the start of a game, with a fresh countdown.
void ResetLane(Lane& lane, int laneIndex);
// One frame of countdown or fall.
void UpdateLaneFall(Lane& lane, int gameIndex, int laneIndex);
// One frame of animation, and the creature with its chain.
void DrawLane(Lane& lane);
// Judges a new press of the lane's key, or draws the dart of a settled lane.
void UpdateLaneShot(Lane& lane, int laneIndex);
// The row at the bottom: each lane's points, or NO!! for a wounded or dropped creature.
void DrawPointsRow(const Lane (&lanes)[LANE_COUNT]);
// True when every lane is settled, and only then does a game score exist.
bool LanesSettled(const Lane (&lanes)[LANE_COUNT]);
// A lane's share of its game's score: 300 - height for a caught creature (200 at GO), else 0.
int32_t LanePoints(const Lane& lane);
// 0..600: the sum of 300 - height of each caught lane.
int32_t GameScore(const Lane (&lanes)[LANE_COUNT]);
