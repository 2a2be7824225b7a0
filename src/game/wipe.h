// The rectangle wipe: the view opens from the centre of the screen and closes back into it, in
// steps of 8 x 6 px per edge, the shape of the screen.
#pragma once

#include "graphics/rect.h"

#include <cstdint>

constexpr int8_t WIPE_NONE = 0;
constexpr int8_t WIPE_OPEN = 1;
constexpr int8_t WIPE_CLOSE = 2;

// The view shrunk to the centre point, where every scene's wipe begins.
constexpr Rect WIPE_CENTRE_RECT = {160, 120, 160, 120};

struct ViewState {
    Rect ViewRect; // the clip rectangle of every clipped blit; the whole screen at start
};

// The view, owned by this module: the scenes set it where a wipe begins, the wipe moves it.
ViewState& View();
// The whole screen again.
void ResetView();

// One step of the running wipe on ViewRect. Returns the mode that has just finished (WIPE_OPEN
// or WIPE_CLOSE), which also sets the mode to WIPE_NONE; otherwise 0.
int StepWipe(int8_t& mode);
