/*
 * Filters one batch in order, carrying the focus from batch to batch in the caller's state.
 */
#include "platform/sdl/focus_filter.h"

void FilterFocusReleases(FocusState* state, const SeenInput* seen, bool* pass, int count) {
    for (int i = 0; i < count; ++i) {
        // KeyDown and Other keep this value, even without the focus.
        pass[i] = true;
        switch (seen[i]) {
        case SeenInput::FocusLost:
            state->unfocused = true;
            // KeyDown, KeyUp, KeyUp, FocusLost ends as true, false, false, false: the walk back
            // stops at the KeyDown.
            pass[i] = false;
            // The releases made up for the held keys come right before it.
            for (int j = i - 1; j >= 0 && seen[j] == SeenInput::KeyUp; --j)
                pass[j] = false;
            break;
        case SeenInput::FocusGained:
            state->unfocused = false;
            pass[i] = false;
            break;
        case SeenInput::KeyUp:
            pass[i] = !state->unfocused;
            break;
        default:
            break;
        }
    }
}
