// The headless platform brought up as a test of one part of the game needs it.
#pragma once

#include "entry/backend_choice.h"
#include "game/random.h"
#include "game/wipe.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "shell/input.h"
#include "sound/sound_table.h"

// The sound device, silent and writing no file, at second 0. True when it opened.
inline bool StartHeadlessSound() {
    ChooseBackend(true);
    Platform().audioPath.clear();
    HeadlessSetTicks(0);
    return InitSound(0) == 1;
}

// A windowed 320 x 240 screen at second 0, no key held, the generator at its first seed, the
// view the whole screen: each module's own reset.
inline bool StartHeadlessScreen() {
    ChooseBackend(true);
    HeadlessSetTicks(0);
    ResetRandom();
    ResetInputWords();
    ResetView();
    return InitDisplay(0, 320, 240) == 1;
}
