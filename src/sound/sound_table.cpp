// Placeholder until the sound layer lands: no device, every slot empty.
#include "sound/sound_table.h"

SoundTableData SoundTable;

int InitSound(WindowHandle) { return 0; }
void ReleaseSound() {}
int LoadWaveResource(const char*, int) { return 0; }
void PlaySoundSlot(int, int) {}
void SetSlotVolume(int, int32_t) {}
void SetSlotPan(int, int32_t) {}
void ClearSoundSlot(int) {}
