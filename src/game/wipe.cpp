/*
 * Moves one shared clip rectangle a step per call, outwards to the screen's edges or inwards to
 * its centre. The caller sets the rectangle and the mode first, then keeps calling StepWipe until
 * it returns the finished mode, which it does for one call alone.
 */
#include "game/wipe.h"

#include "game/catalogue.h"

namespace {

constexpr int32_t WIPE_STEP_X = 8;
constexpr int32_t WIPE_STEP_Y = 6;
constexpr int32_t VIEW_WIDTH = 320;
constexpr int32_t VIEW_HEIGHT = 240;
constexpr int32_t CENTRE_X = WIPE_CENTRE_RECT.left;
constexpr int32_t CENTRE_Y = WIPE_CENTRE_RECT.top;

ViewState Current = {{0, 0, VIEW_WIDTH, VIEW_HEIGHT}};

} // namespace

ViewState& View() {
    return Current;
}

void ResetView() {
    Current = ViewState{{0, 0, VIEW_WIDTH, VIEW_HEIGHT}};
}

// The bottom edge alone ends a wipe; the 4:3 steps bring all four edges to their limit together.
int StepWipe(int8_t& mode) {
    Rect& view = Current.ViewRect;
    if (mode == WIPE_OPEN) {
        view.left -= WIPE_STEP_X;
        if (view.left < 0) view.left = 0;
        view.right += WIPE_STEP_X;
        if (view.right > VIEW_WIDTH) view.right = VIEW_WIDTH;
        view.top -= WIPE_STEP_Y;
        if (view.top < 0) view.top = 0;
        view.bottom += WIPE_STEP_Y;
        // Strictly past the edge: from 120 the bottom reaches 240 on the 20th step, which still
        // returns 0; the 21st is clamped and ends the wipe.
        if (view.bottom > VIEW_HEIGHT) {
            view.bottom = VIEW_HEIGHT;
            mode = WIPE_NONE;
            return WIPE_OPEN;
        }
        return 0;
    }
    if (mode == WIPE_CLOSE) {
        view.left += WIPE_STEP_X;
        if (view.left > CENTRE_X) view.left = CENTRE_X;
        view.right -= WIPE_STEP_X;
        if (view.right < CENTRE_X) view.right = CENTRE_X;
        view.top += WIPE_STEP_Y;
        if (view.top > CENTRE_Y) view.top = CENTRE_Y;
        view.bottom -= WIPE_STEP_Y;
        // A close begun halfway, with the bottom at 180, reaches 120 on its 10th step and ends on
        // the 11th.
        if (view.bottom < CENTRE_Y) {
            view.bottom = CENTRE_Y;
            mode = WIPE_NONE;
            return WIPE_CLOSE;
        }
        return 0;
    }
    return 0;
}
