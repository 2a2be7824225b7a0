/*
 * Runs each lane from waiting through falling to one of three ends: caught, foul or dropped.
 * UpdateLaneFall moves the creature and settles it as dropped at the floor, while UpdateLaneShot
 * settles it as caught or foul on a key press. State selects the movement and the picture; mark
 * records that the lane is settled and which dart to draw. Once settled, a lane no longer moves,
 * so the scores can be worked out from its height again on every frame.
 */
#include "game/lane.h"

#include "game/catalogue.h"
#include "game/numbers.h"
#include "game/random.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "shell/input.h"
#include "sound/sound_table.h"

namespace {

constexpr int32_t LANE_SPACING = 107;   // px between the lanes
constexpr int32_t LANE_LEFT = 37;       // px, the creature of lane 0
constexpr int32_t LANE_TOP = 100 * 256; // where every creature hangs
// Points are this floor minus the height, so a creature stopped exactly here is worth 0.
constexpr int32_t LANE_FLOOR_PX = 300;  // a creature that passes this is dropped, wholly off screen
constexpr int32_t LANE_FLOOR = LANE_FLOOR_PX * 256;
constexpr int32_t COUNTDOWN_MIN = 30;
constexpr int32_t COUNTDOWN_MAX = 400;
constexpr int8_t ANIMATION_HOLD = 10; // an animation step every 11 frames
constexpr int8_t ANIMATION_LAST = 3;
constexpr int32_t CHAIN_HEIGHT = 64;
constexpr int32_t POINTS_ROW_Y = 208;
constexpr int32_t NO_LABEL_INDENT = 32;

// Gives the first index of a state's four pictures in LaneFrameRects; a dropped creature shares
// group 0 with the waiting and falling ones.
int8_t FrameGroup(int8_t state) {
    if (state == LANE_CAUGHT) return 8;
    if (state == LANE_FOUL) return 4;
    return 0;
}

// Every lane sound comes from the lane's side.
void PlayLaneSound(int slot, int laneIndex) {
    SetSlotPan(slot, LanePanTable[laneIndex]);
    PlaySoundSlot(slot, PLAY_RESTART);
}

} // namespace

void ResetLane(Lane& lane, int laneIndex) {
    lane.x = (LANE_LEFT + LANE_SPACING * laneIndex) * 256;
    lane.y = LANE_TOP;
    lane.vy = 0;
    lane.frame = 0;
    lane.frameTimer = 0;
    lane.state = LANE_WAIT;
    // A countdown of 30 reaches GO on the 31st update, because the test is for below zero.
    lane.countdown = RandomRange(COUNTDOWN_MIN, COUNTDOWN_MAX);
    lane.mark = MARK_NONE;
}

void UpdateLaneFall(Lane& lane, int gameIndex, int laneIndex) {
    if (lane.state == LANE_WAIT) {
        --lane.countdown;
        if (lane.countdown < 0) {
            PlayLaneSound(SOUND_GO, laneIndex);
            lane.state = LANE_FALL;
        }
    } else if (lane.state == LANE_FALL) {
        // Speed grows before the move, so with gravity 64 the first two frames move 64 and 128
        // units, 0.75 px in all. That game's 200 px drop passes the floor on the 40th falling
        // frame.
        lane.vy += GameGravityTable[gameIndex];
        lane.y += lane.vy;
        if (lane.y > LANE_FLOOR) {
            // Pulled back to the floor so that the overshoot cannot make the points negative.
            lane.y = LANE_FLOOR;
            lane.state = LANE_DROPPED;
            lane.mark = MARK_DROPPED;
            PlayLaneSound(SOUND_UU, laneIndex);
        }
    }
}

void DrawLane(Lane& lane) {
    ++lane.frameTimer;
    if (lane.frameTimer > ANIMATION_HOLD) {
        lane.frameTimer = 0;
        ++lane.frame;
        if (lane.frame > ANIMATION_LAST) lane.frame = 0;
    }
    int32_t x = lane.x / 256;
    int32_t y = lane.y / 256;
    BlitClipped(View().ViewRect, x, y, LaneFrameRects[FrameGroup(lane.state) + lane.frame], SHEET_MORVELIN);
    if (lane.state != LANE_DROPPED) BlitClipped(View().ViewRect, x, y - CHAIN_HEIGHT, ChainRect, SHEET_CHAIN);
}

void UpdateLaneShot(Lane& lane, int laneIndex) {
    // The mark as it stood on entry decides: a dart thrown now shows from the next frame on.
    int32_t mark = lane.mark;
    int32_t x = lane.x / 256;
    int32_t y = lane.y / 256;
    if (mark == MARK_NONE) {
        // Only a new press counts, and one made before GO is a foul. A press in the very frame of
        // GO catches at the full 200 points if the fall was updated first.
        if (lane.state == LANE_DROPPED || (Input().KeyTrigger & lane.keyMask) == 0) return;
        if (lane.state == LANE_FALL) {
            lane.mark = MARK_CAUGHT;
            lane.state = LANE_CAUGHT;
            SetSlotPan(SOUND_SHOT1, LanePanTable[laneIndex]);
            SetSlotPan(SOUND_FU, LanePanTable[laneIndex]);
            PlaySoundSlot(SOUND_SHOT1, PLAY_RESTART);
            PlaySoundSlot(SOUND_FU, PLAY_RESTART);
        } else {
            lane.mark = MARK_FOUL;
            lane.state = LANE_FOUL;
            PlayLaneSound(SOUND_SHOT2, laneIndex);
        }
    } else if (mark == MARK_CAUGHT) {
        BlitClipped(View().ViewRect, x - 18, y - 86, DartRect, SHEET_DART); // pins the chain
    } else if (mark == MARK_FOUL) {
        BlitClipped(View().ViewRect, x - 18, y - 26, DartRect, SHEET_DART); // stuck in the creature
    }
}

void DrawPointsRow(const Lane (&lanes)[LANE_COUNT]) {
    for (int i = 0; i < LANE_COUNT; ++i) {
        const Lane& lane = lanes[i];
        // A waiting lane already shows 200, and the number shrinks as the creature falls.
        if (lane.state != LANE_FOUL && lane.state != LANE_DROPPED)
            DrawLargeNumber(LANE_FLOOR_PX - lane.y / 256, LANE_SPACING * i, POINTS_ROW_Y);
        else
            BlitClipped(View().ViewRect, LANE_SPACING * i + NO_LABEL_INDENT, POINTS_ROW_Y, NoLabelRect,
                        SHEET_FIGURE);
    }
}

bool LanesSettled(const Lane (&lanes)[LANE_COUNT]) {
    for (const Lane& lane : lanes)
        if (lane.mark == MARK_NONE) return false;
    return true;
}

// Meaningful only once LanesSettled is true, as a waiting lane would count 200. Caught at 120 px,
// foul and dropped give 900 - 120 - 300 - 300 = 180.
int32_t GameScore(const Lane (&lanes)[LANE_COUNT]) {
    int32_t score = 3 * LANE_FLOOR_PX;
    for (const Lane& lane : lanes)
        score -= lane.state == LANE_FOUL ? LANE_FLOOR_PX : lane.y / 256;
    return score;
}

int32_t LanePoints(const Lane& lane) {
    return lane.state == LANE_CAUGHT ? LANE_FLOOR_PX - lane.y / 256 : 0;
}
