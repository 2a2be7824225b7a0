/*
 * Mixes through SDL, with a gain rounded to its volume steps (0.5 gives 64) and four bytes per
 * frame.
 */
#include "sdl_reference_mix.h"

#include <SDL.h>

#include <cmath>

int ReferenceMixVolume(double gain) {
    return int(std::lround(SDL_MIX_MAXVOLUME * gain));
}

void ReferenceMixInto(int16_t* out, const int16_t* source, uint32_t frames, int volume) {
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out), reinterpret_cast<const Uint8*>(source), AUDIO_S16SYS,
                       frames * 4, volume);
}
