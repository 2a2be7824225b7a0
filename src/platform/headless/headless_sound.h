// The headless sound device's entries of the back-end table: the mixer offline, in step with the
// virtual clock.
#pragma once

#include "platform/sound_types.h"

bool HeadlessOpenSound();
void HeadlessCloseSound();
void HeadlessCatchUpSound(); // mixes up to the virtual clock
bool HeadlessSoundInfo(SoundDeviceInfo* info);
