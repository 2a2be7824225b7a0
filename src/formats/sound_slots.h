// The one map of the table of sound slots: the eight effects at the bottom, then, from slot 400,
// 24 voices for each of the three note tracks, and the drum kit in the fourth track's place.
// The music file's step words name voices and drums by their place in this map.
#pragma once

constexpr int SOUND_SLOT_COUNT = 496;

// The effects, the only slots released one by one.
constexpr int EFFECT_SLOT_COUNT = 8;
constexpr int SOUND_SHOT1 = 0;
constexpr int SOUND_SHOT2 = 1;
constexpr int SOUND_FU = 2;
constexpr int SOUND_UU = 3;
constexpr int SOUND_GO = 4;
constexpr int SOUND_MORVELIN = 5;
constexpr int SOUND_BEST = 6;
constexpr int SOUND_READY = 7;

constexpr int VOICES_PER_TRACK = 24; // one per note of two octaves
constexpr int VOICE_SLOT_BASE = 400;
constexpr int DRUM_SLOT_BASE = VOICE_SLOT_BASE + 3 * VOICES_PER_TRACK;

// The drum kit's filled slots, drum bits 0-5 and 8-13; each sample sits twice, loud in the even
// slot, soft in the odd.
constexpr int DRUM_KIT_SLOT_COUNT = 12;
constexpr int DrumKitSlots[DRUM_KIT_SLOT_COUNT] = {
    DRUM_SLOT_BASE + 0,  DRUM_SLOT_BASE + 1,  DRUM_SLOT_BASE + 2,  DRUM_SLOT_BASE + 3,
    DRUM_SLOT_BASE + 4,  DRUM_SLOT_BASE + 5,  DRUM_SLOT_BASE + 8,  DRUM_SLOT_BASE + 9,
    DRUM_SLOT_BASE + 10, DRUM_SLOT_BASE + 11, DRUM_SLOT_BASE + 12, DRUM_SLOT_BASE + 13};

static_assert(DRUM_SLOT_BASE == 472);
static_assert(DRUM_SLOT_BASE + VOICES_PER_TRACK == SOUND_SLOT_COUNT);
