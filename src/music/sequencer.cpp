// One step per due frame: the step's pan change and triggers for each track, then the clock
// reading that the next step is timed from. Lateness is never made up.
#include "music/sequencer.h"

#include "music/music_file.h"
#include "platform/clock.h"
#include "sound/sound_table.h"

const int32_t MusicPanTable[8] = {0, 96, 180, 224, 256, 288, 332, 420};

namespace {

constexpr uint32_t STEP_TRIGGER_MASK = 0x00FFFFFFu;
constexpr int STEP_PAN_SHIFT = 24;
constexpr uint32_t MUSIC_PAN_LAST = 7; // 8 to 255 are no pan

// The start of the step's group of 16, which the result table's face beats to.
int GroupStart(int32_t step) {
    return step >= 0 ? static_cast<int>(static_cast<uint32_t>(step) & ~15u) : 0;
}

// The player's arithmetic wraps in 32 bits; a header near the limits must not overflow.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void PlayWord(int track, uint32_t word) {
    int firstSlot = VOICE_SLOT_BASE + VOICES_PER_TRACK * track;
    uint32_t pan = word >> STEP_PAN_SHIFT;
    if (pan >= 1 && pan <= MUSIC_PAN_LAST)
        for (int v = 0; v < VOICES_PER_TRACK; ++v)
            SetSlotPan(firstSlot + v, MusicPanTable[pan]);
    for (int v = 0; v < VOICES_PER_TRACK; ++v)
        if (word & STEP_TRIGGER_MASK & (1u << v)) PlaySoundSlot(firstSlot + v, PLAY_RESTART);
}

} // namespace

int TickMusic(MusicPlayer& player, const uint32_t* noteTrack0, const uint32_t* noteTrack1,
              const uint32_t* noteTrack2, const uint32_t* drumTrack, uint8_t loopFlag, int* finished) {
    const uint32_t* tracks[MUSIC_TRACK_COUNT] = {noteTrack0, noteTrack1, noteTrack2, drumTrack};
    for (const uint32_t* track : tracks)
        if (!track) return 0;
    if (player.lastTick + static_cast<uint32_t>(Song().Music.stepMs) >= GetTickCount())
        return GroupStart(player.step);
    player.step = WrapAdd(player.step, 1);
    if (player.step > WrapAdd(Song().Music.endStep, -1) || player.step > WrapAdd(Song().Music.length, -1)) {
        if ((loopFlag & 1) == 0) {
            if (finished) *finished = 0;
            return GroupStart(player.step);
        }
        player.step = Song().Music.loopStart;
    }
    if (player.step >= 0 && player.step < Song().Music.length)
        for (int t = 0; t < MUSIC_TRACK_COUNT; ++t)
            PlayWord(t, tracks[t][player.step]);
    player.lastTick = GetTickCount();
    return GroupStart(player.step);
}
