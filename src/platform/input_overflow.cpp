#include "platform/input_overflow.h"

namespace {
constexpr uint8_t LAST_DOWN = 1;
constexpr uint8_t LAST_UP = 2;
} // namespace

void NoteOverflowKey(InputOverflow* overflow, int key, bool down) {
    if (key < 0 || key >= OVERFLOW_KEYS) return;
    overflow->any = true;
    overflow->last[key] = down ? LAST_DOWN : LAST_UP;
    if (down) overflow->wentDown[key] = true;
}

void NoteOverflowClose(InputOverflow* overflow) {
    overflow->any = true;
    overflow->close = true;
}

bool TakeOverflowStep(InputOverflow* overflow, OverflowStep* out) {
    for (int key = 0; key < OVERFLOW_KEYS; ++key) {
        uint8_t& last = overflow->last[key];
        if (last == 0) continue;
        // A key that went down and ended up: one press and its release, so that a press that acts
        // at once (ESC) still acts.
        if (overflow->wentDown[key]) {
            overflow->wentDown[key] = false;
            *out = OverflowStep{false, key, true};
            if (last == LAST_DOWN) last = 0;
            return true;
        }
        *out = OverflowStep{false, key, false};
        last = 0;
        return true;
    }
    if (overflow->close) {
        overflow->close = false;
        *out = OverflowStep{true, 0, false};
        return true;
    }
    *overflow = InputOverflow{};
    return false;
}
