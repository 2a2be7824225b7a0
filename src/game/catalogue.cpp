#include "game/catalogue.h"

#include "music/music_file.h"

// The palette of "BACK" must be in force before these load: each sheet takes its nearest colours.
const SheetLoad SheetLoads[SHEET_COUNT] = {
    {"MORVELIN", 128, 192, SHEET_MORVELIN},
    {"CHAIN", 32, 64, SHEET_CHAIN},
    {"DART", 64, 64, SHEET_DART},
    {"BLOOD", 8, 4, SHEET_BLOOD},
    {"FIGURE", 160, 96, SHEET_FIGURE},
    {"TITLE", 200, 80, SHEET_TITLE},
    {"MSG", 240, 32, SHEET_MSG},
    {"BACK", 320, 240, SHEET_BACK},
    {"RANK", 64, 160, SHEET_RANK},
};

const SoundLoad EffectLoads[EFFECT_COUNT] = {
    {"SHOT1", SOUND_SHOT1}, {"SHOT2", SOUND_SHOT2},       {"FU", SOUND_FU},     {"UU", SOUND_UU},
    {"GO", SOUND_GO},       {"MORVELIN", SOUND_MORVELIN}, {"BEST", SOUND_BEST}, {"READY", SOUND_READY},
};

// Each drum sits in the two neighbouring slots of the music's drum kit.
static_assert(DRUM_LOAD_COUNT == DRUM_KIT_SLOT_COUNT);
const SoundLoad DrumLoads[DRUM_LOAD_COUNT] = {
    {"BASS1", DrumKitSlots[0]}, {"BASS1", DrumKitSlots[1]},    {"BASS2", DrumKitSlots[2]},
    {"BASS2", DrumKitSlots[3]}, {"SNARE1", DrumKitSlots[4]},   {"SNARE1", DrumKitSlots[5]},
    {"HAT1", DrumKitSlots[6]},  {"HAT1", DrumKitSlots[7]},     {"HAT2", DrumKitSlots[8]},
    {"HAT2", DrumKitSlots[9]},  {"SYMBAL1", DrumKitSlots[10]}, {"SYMBAL1", DrumKitSlots[11]},
};

const Rect LaneFrameRects[LANE_FRAME_COUNT] = {
    // hanging, swinging left, middle, right, middle
    {0, 0, 32, 64},
    {32, 0, 64, 64},
    {64, 0, 96, 64},
    {32, 0, 64, 64},
    // wounded: one picture
    {0, 64, 32, 128},
    {0, 64, 32, 128},
    {0, 64, 32, 128},
    {0, 64, 32, 128},
    // caught: eyes open, half shut, shut, half shut
    {0, 128, 32, 192},
    {32, 128, 64, 192},
    {64, 128, 96, 192},
    {32, 128, 64, 192},
};

const Rect RankFaceRects[RANK_FACE_COUNT] = {
    {0, 0, 32, 32},    {32, 0, 64, 32},    // 0-199 crying
    {0, 0, 32, 32},    {32, 0, 64, 32},    // 200-399 crying
    {0, 0, 32, 32},    {32, 0, 64, 32},    // 400-599 crying
    {0, 32, 32, 64},   {32, 32, 64, 64},   // 600-799 uneasy
    {0, 64, 32, 96},   {32, 64, 64, 96},   // 800-999 plain
    {0, 96, 32, 128},  {32, 96, 64, 128},  // 1000-1199 smiling
    {0, 128, 32, 160}, {32, 128, 64, 160}, // 1200-1399 delighted
    {0, 128, 32, 160}, {32, 128, 64, 160}, // 1400-1599 delighted
    {0, 128, 32, 160}, {32, 128, 64, 160}, // 1600-1799 delighted
};

const Rect LargeDigitRects[10] = {
    {0, 0, 16, 32},  {16, 0, 32, 32},  {32, 0, 48, 32},   {48, 0, 64, 32},   {64, 0, 80, 32},
    {80, 0, 96, 32}, {96, 0, 112, 32}, {112, 0, 128, 32}, {128, 0, 144, 32}, {144, 0, 160, 32},
};

const Rect SmallDigitRects[10] = {
    {0, 64, 8, 80},   {8, 64, 16, 80},  {16, 64, 24, 80}, {24, 64, 32, 80}, {32, 64, 40, 80},
    {40, 64, 48, 80}, {48, 64, 56, 80}, {56, 64, 64, 80}, {64, 64, 72, 80}, {72, 64, 80, 80},
};

const Rect GameLabelRects[3] = {{32, 64, 96, 80}, {32, 80, 96, 96}, {32, 96, 96, 112}};
const Rect GameNumberRects[3] = {{0, 80, 16, 96}, {16, 80, 32, 96}, {32, 80, 48, 96}};

// The middle frame is the 2 x 2 blot: with an empty rectangle a third of the blood would not show.
const Rect ParticleRects[3] = {{0, 0, 1, 1}, {2, 0, 4, 2}, {5, 0, 8, 3}};

const Rect ChainRect = {0, 0, 32, 64};
const Rect DartRect = {0, 0, 32, 32};
const Rect TitleRect = {0, 0, 200, 80};
const Rect PressSpaceRect = {0, 0, 144, 16};
const Rect ExitHelpRect = {144, 0, 240, 16};
const Rect KeypadHelpRect = {0, 16, 236, 32};
const Rect PointLabelRect = {0, 32, 96, 64};
const Rect NoLabelRect = {96, 32, 160, 64};
const Rect BestLabelRect = {80, 64, 128, 80};
const Rect TotalLabelRect = {48, 80, 96, 96};
const Rect DashesRect = {128, 64, 160, 80};
const Rect FullScreenRect = {0, 0, 320, 240};

const int32_t LanePanTable[3] = {80, 256, 432};
const int32_t GameGravityTable[3] = {64, 112, 160};
const int32_t PlaceValues[6] = {100000, 10000, 1000, 100, 10, 1};
