#include "sound/voice_synth.h"

#include "sound/sound_table.h"

#include <memory>
#include <new>

namespace {

// The phase step of voice n: the upper octave divides by 8 instead of 16. The product wraps in
// 32 bits for huge multipliers, as it did in the original.
int32_t VoiceStep(int voice, int32_t multiplier) {
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(NoteStepTable[voice % 12]) *
                                           static_cast<uint32_t>(multiplier));
    return voice < 12 ? product / 16 : product / 8;
}

void RenderVoice(uint8_t* out, const int8_t wave[256], const int8_t envelope[64], int32_t step,
                 uint32_t sampleLength) {
    uint32_t phase = 0; // a signed accumulator, kept unsigned so that its wrap-around is defined
    for (uint32_t i = 0; i < sampleLength; ++i) {
        int32_t index = static_cast<int32_t>(phase) / 256; // toward zero, as the original divided
        int32_t w = wave[static_cast<uint32_t>(index) & 0xFFu];
        int32_t e = envelope[(i * 64u) / sampleLength];
        out[i] = static_cast<uint8_t>((e * w) / 128 + 128); // -128 * -128 gives 256, stored as 0
        phase += static_cast<uint32_t>(step);
    }
}

} // namespace

int BuildInstrumentVoices(const int8_t wave[256], const int8_t envelope[64], int32_t multiplier,
                          uint32_t sampleLength, int firstSlot) {
    if (!SoundTable().device) return 0;
    // All 24 buffers come first; a refusal leaves the ones made before it unwritten.
    for (int voice = 0; voice < VOICES_PER_TRACK; ++voice) {
        if (CreateSlotBuffer(firstSlot + voice, sampleLength) == NO_SOUND_BUFFER) return 0;
    }
    // One scratch block serves every voice in turn and goes on every way out.
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[sampleLength]);
    if (!scratch) return 0;
    for (int voice = 0; voice < VOICES_PER_TRACK; ++voice) {
        RenderVoice(scratch.get(), wave, envelope, VoiceStep(voice, multiplier), sampleLength);
        if (!WriteSoundBuffer(SoundTable().slots[firstSlot + voice], scratch.get())) return 0;
    }
    return 1;
}
