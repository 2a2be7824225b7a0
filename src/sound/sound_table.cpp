// The sound slots: start-up and release of the device, WAVE resources copied into slot buffers,
// and the plays, stops, volumes and pans the game asks for.
#include "sound/sound_table.h"

#include "formats/wave_format.h"
#include "platform/resources.h"

#include <cstring>

namespace {

constexpr SoundTableData EmptySoundTable() {
    SoundTableData table{};
    table.device = false;
    for (SoundBufferId& slot : table.slots)
        slot = NO_SOUND_BUFFER;
    return table;
}

SoundTableData Table = EmptySoundTable();

} // namespace

SoundTableData& SoundTable() {
    return Table;
}

int InitSound(WindowHandle) {
    if (!OpenSoundDevice()) return 0;
    Table = EmptySoundTable();
    Table.device = true;
    return 1;
}

void ReleaseSound() {
    for (int slot = 0; slot < EFFECT_SLOT_COUNT; ++slot) {
        if (Table.slots[slot] != NO_SOUND_BUFFER) {
            ReleaseSoundBuffer(Table.slots[slot]);
            Table.slots[slot] = NO_SOUND_BUFFER;
        }
    }
    // The voice and drum buffers end with the device.
    if (Table.device) {
        CloseSoundDevice();
        Table.device = false;
    }
}

int LoadWaveResource(const char* name, int slot) {
    if (!Table.device) return 0;
    ResourceBytes resource;
    if (!FindResourceBytes(name, RESOURCE_WAVE, &resource)) return 0;
    // A resource too short for its own data size is refused rather than read past its end.
    const uint8_t* samples = nullptr;
    uint32_t dataSize = 0;
    if (!WaveResourceSamples(resource.data, resource.size, &samples, &dataSize)) return 0;
    SoundBufferId buffer = CreateSlotBuffer(slot, dataSize);
    if (buffer == NO_SOUND_BUFFER) return 0;
    return WriteSoundBuffer(buffer, samples);
}

SoundBufferId CreateSlotBuffer(int slot, uint32_t bytes) {
    SoundBufferId buffer = CreateSoundBuffer(bytes);
    Table.slots[slot] = buffer;
    if (buffer != NO_SOUND_BUFFER && slot >= VOICE_SLOT_BASE) SetSoundBufferGroup(buffer, SOUND_GROUP_MUSIC);
    return buffer;
}

int WriteSoundBuffer(SoundBufferId buffer, const uint8_t* bytes) {
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (!LockSoundBuffer(buffer, &first, &firstBytes, &second, &secondBytes)) return 0;
    std::memcpy(first, bytes, firstBytes);
    if (secondBytes != 0) std::memcpy(second, bytes + firstBytes, secondBytes);
    UnlockSoundBuffer(buffer);
    return 1;
}

void PlaySoundSlot(int slot, int mode) {
    SoundBufferId buffer = Table.slots[slot];
    if (buffer == NO_SOUND_BUFFER) return;
    switch (mode) {
    case PLAY_RESTART:
        StopSoundBuffer(buffer);
        RewindSoundBuffer(buffer);
        PlaySoundBuffer(buffer, false);
        break;
    case PLAY_LOOP:
        PlaySoundBuffer(buffer, true);
        break;
    case PLAY_STOP:
        StopSoundBuffer(buffer);
        break;
    default:
        break;
    }
}

// Both controls are computed in 32-bit two's complement, wrapping as the original's did.
void SetSlotVolume(int slot, int32_t value) {
    SoundBufferId buffer = Table.slots[slot];
    if (buffer == NO_SOUND_BUFFER) return;
    SetSoundBufferVolume(buffer, static_cast<int32_t>(static_cast<uint32_t>(value) * 8u - 2400u));
}

void SetSlotPan(int slot, int32_t value) {
    SoundBufferId buffer = Table.slots[slot];
    if (buffer == NO_SOUND_BUFFER) return;
    SetSoundBufferPan(buffer, static_cast<int32_t>(static_cast<uint32_t>(value) * 10u - 2560u));
}

void ClearSoundSlot(int slot) {
    Table.slots[slot] = NO_SOUND_BUFFER;
}
