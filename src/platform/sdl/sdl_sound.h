// The SDL back-end's sound device: the mixer in SDL's audio callback, under its audio lock, and
// an output kept alive across a sound server that goes away and comes back.
#pragma once

#include "platform/sound_types.h"

// True unless the driver asked for does not exist: with no output yet the game starts silent.
bool SdlOpenSound();
void SdlCloseSound();
void SdlLockSound();
void SdlUnlockSound();
bool SdlSoundInfo(SoundDeviceInfo* info); // false while no output answers
// Standard error held aside (pointed at /dev/null) while SDL probes a driver whose library
// prints its own failures there (alsa-lib's eight "ALSA lib" lines): the game says the failure
// in one line of its own, with SDL_GetError. Only around those calls, on the game's thread.
void HoldStandardErrorAside();
void RestoreStandardError();
// From the frame loop's pump: notices an output that went away and tries the default one again.
void SdlKeepSoundAlive();
