// What the game loads and where it lies: the sheets, the effect and drum sounds, every frame
// rectangle cut out of the sheets, and the small value tables of play.
#pragma once

#include "formats/sound_slots.h"
#include "graphics/rect.h"

#include <cstdint>

// Surface slots of the sheets.
constexpr int SHEET_MORVELIN = 0;
constexpr int SHEET_CHAIN = 1;
constexpr int SHEET_DART = 2;
constexpr int SHEET_BLOOD = 3;
constexpr int SHEET_FIGURE = 4;
constexpr int SHEET_TITLE = 5;
constexpr int SHEET_MSG = 6;
constexpr int SHEET_BACK = 7;
constexpr int SHEET_RANK = 8;

// The sound slots of the effects are in formats/sound_slots.h.

struct SheetLoad {
    const char* name;
    int width;
    int height;
    int slot;
};

struct SoundLoad {
    const char* name;
    int slot;
};

constexpr int SHEET_COUNT = 9;
constexpr int EFFECT_COUNT = 8;
constexpr int DRUM_LOAD_COUNT = 12;

extern const SheetLoad SheetLoads[SHEET_COUNT];    // in loading order
extern const SoundLoad EffectLoads[EFFECT_COUNT];  // in loading order
extern const SoundLoad DrumLoads[DRUM_LOAD_COUNT]; // each drum twice, in loading order

constexpr int LANE_FRAME_COUNT = 12;
constexpr int RANK_FACE_COUNT = 18;

extern const Rect LaneFrameRects[LANE_FRAME_COUNT]; // group x 4 + frame: hanging, wounded, caught
extern const Rect RankFaceRects[RANK_FACE_COUNT];   // pair p rates totals 200p..200p+199
extern const Rect LargeDigitRects[10];
extern const Rect SmallDigitRects[10];
extern const Rect GameLabelRects[3];  // 1ST.GAME, 2ND.GAME, 3RD.GAME
extern const Rect GameNumberRects[3]; // 1:, 2:, 3:
extern const Rect ParticleRects[3];   // dot, small blot, large blot

extern const Rect ChainRect;
extern const Rect DartRect;
extern const Rect TitleRect;
extern const Rect PressSpaceRect;
extern const Rect ExitHelpRect;
extern const Rect KeypadHelpRect;
extern const Rect PointLabelRect;
extern const Rect NoLabelRect;
extern const Rect BestLabelRect;
extern const Rect TotalLabelRect;
extern const Rect DashesRect;
extern const Rect FullScreenRect;

extern const int32_t LanePanTable[3];     // left, centre, right
extern const int32_t GameGravityTable[3]; // fall acceleration of each game, 1/256 px per frame per frame
extern const int32_t PlaceValues[6];      // the six digit positions, most significant first
