// SDL's own mixing, kept only as a yardstick for the benchmarks.
#pragma once

#include <cstdint>

// SDL's volume (0..128) for a gain of 0..1.
int ReferenceMixVolume(double gain);
// Adds `frames` stereo 16-bit frames of source into out at that volume, saturating, as
// SDL_MixAudioFormat does.
void ReferenceMixInto(int16_t* out, const int16_t* source, uint32_t frames, int volume);
