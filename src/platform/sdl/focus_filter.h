// Key releases while the window has no keyboard focus, as the window system the game was written
// for has them: they never reach the window. A key let go elsewhere stays held for the game (and
// cannot trigger) until it is pressed and released again with the focus. SDL instead makes up a
// release for every held key just before it reports the focus lost; those are held back too.
#pragma once

#include <cstdint>

enum class SeenInput : uint8_t {
    KeyDown,
    KeyUp,
    FocusLost,
    FocusGained,
    Other, // anything else the back-end sees; always passed on
};

struct FocusState {
    bool unfocused = false;
};

// Marks in `pass` which of the `count` inputs a back-end saw in one pump, in their order, go on to
// the game. The focus changes themselves never do.
void FilterFocusReleases(FocusState* state, const SeenInput* seen, bool* pass, int count);
