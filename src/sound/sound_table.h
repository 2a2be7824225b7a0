// The table of sound slots: effects, instrument voices and the drum kit, each a buffer of the
// sound device played from its start.
#pragma once

#include "formats/sound_slots.h"
#include "platform/sound_device.h"
#include "platform/window.h"

#include <cstdint>

constexpr int PLAY_RESTART = 1;
constexpr int PLAY_LOOP = -1;
constexpr int PLAY_STOP = 0;

// The original's primary buffer is left out: it was never played, and this device has none.
struct SoundTableData {
    bool device;                           // the device is open
    SoundBufferId slots[SOUND_SLOT_COUNT]; // NO_SOUND_BUFFER: empty
};

// The table, owned by this module: written by the loads, the voices and the release.
SoundTableData& SoundTable();

int InitSound(WindowHandle window);
void ReleaseSound();
int LoadWaveResource(const char* name, int slot);
void PlaySoundSlot(int slot, int mode);
void SetSlotVolume(int slot, int32_t value);
void SetSlotPan(int slot, int32_t value);
void ClearSoundSlot(int slot);
// Creates the slot's buffer (NO_SOUND_BUFFER when refused) in the slot's volume group: the
// voices and drums, from VOICE_SLOT_BASE up, are the music's; the slots below, effects.
SoundBufferId CreateSlotBuffer(int slot, uint32_t bytes);
// Fills the whole buffer from bytes, as long as the buffer is: 0 when the lock is refused and
// nothing is written.
int WriteSoundBuffer(SoundBufferId buffer, const uint8_t* bytes);
