// Any bytes as a WAVE resource: LoadWaveResource either refuses it, leaving the slot empty, or
// makes a buffer of exactly the data size holding exactly the samples, never reading past the
// resource; the buffer then plays, panned and turned down, through the mixer.
#include "fuzz/fuzz_common.h"

#include "formats/wave_format.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources.h"
#include "sound/sound_table.h"

#include <cstring>

namespace wave_fuzz {

constexpr int SLOTS[] = {0, SOUND_SLOT_COUNT - 1};

} // namespace wave_fuzz

int WaveFuzzOne(const uint8_t* data, size_t size) {
    using namespace wave_fuzz;
    if (size > UINT32_MAX) return 0;
    FuzzFreshSound();
    // The fuzzer's bytes are the resource itself, so that a read past them is caught.
    const EmbeddedResource table[] = {{"SHOT1", RESOURCE_WAVE, data, static_cast<uint32_t>(size)},
                                      {nullptr, 0, nullptr, 0}};
    SetResourceTable(table);
    for (int slot : SLOTS) {
        int loaded = LoadWaveResource("SHOT1", slot);
        SoundBufferState state = QuerySoundBuffer(SoundTable().slots[slot]);
        if (!loaded) {
            FUZZ_CHECK(SoundTable().slots[slot] == NO_SOUND_BUFFER);
            continue;
        }
        FUZZ_CHECK(size >= WAVE_SAMPLES_OFFSET);
        uint32_t dataSize = ReadLe32(data + WAVE_DATA_SIZE_OFFSET);
        FUZZ_CHECK(dataSize <= size - WAVE_SAMPLES_OFFSET && state.exists && state.length == dataSize);
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        FUZZ_CHECK(LockSoundBuffer(SoundTable().slots[slot], &first, &firstBytes, &second, &secondBytes));
        FUZZ_CHECK(firstBytes + secondBytes == dataSize);
        FUZZ_CHECK(std::memcmp(first, data + WAVE_SAMPLES_OFFSET, firstBytes) == 0);
        UnlockSoundBuffer(SoundTable().slots[slot]);
    }
    // Play what loaded as the game would, at a volume and pan taken from the bytes.
    int32_t volume = size >= 2 ? int32_t(data[0]) * 4 - 700 : 300;
    int32_t pan = size >= 2 ? int32_t(data[1]) * 2 : 256;
    for (int slot : SLOTS) {
        SetSlotVolume(slot, volume);
        SetSlotPan(slot, pan);
        PlaySoundSlot(slot, PLAY_RESTART);
    }
    HeadlessAdvanceTicks(60);
    PlaySoundSlot(SLOTS[0], PLAY_RESTART);
    PlaySoundSlot(SLOTS[1], PLAY_STOP);
    HeadlessAdvanceTicks(60);
    QuerySoundBuffer(NO_SOUND_BUFFER); // mixes up to the clock
    ReleaseSound();
    SetResourceTable(nullptr);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return WaveFuzzOne(data, size);
}
#endif
