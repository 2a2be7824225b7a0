// What a full input queue keeps of the input that no longer fits. Between two frames the game
// sees only where each key ended (its bit in the held keys) and whether the window was asked to
// close; a press and release both inside one frame's wait never trigger. So the overflow keeps,
// for each key, how it ended and whether it went down on the way, and the close request: played
// back after the queue's contents, they leave the game exactly where every event would have. A
// close is never lost and no key is left held, however many events come in one frame.
#pragma once

#include <cstdint>

constexpr int OVERFLOW_KEYS = 16; // key numbers 0-15, as the queue that keeps them numbers them

struct InputOverflow {
    bool any;                     // something is kept: later input comes here too, in order
    uint8_t last[OVERFLOW_KEYS];  // 0 nothing, 1 down, 2 up
    bool wentDown[OVERFLOW_KEYS]; // a press came, whatever came after
    bool close;
};

void NoteOverflowKey(InputOverflow* overflow, int key, bool down);
void NoteOverflowClose(InputOverflow* overflow);

// One step of the play-back: what to queue next. False when nothing is left; the overflow is
// then empty again.
struct OverflowStep {
    bool close; // the close request, else a key
    int key;
    bool down;
};
bool TakeOverflowStep(InputOverflow* overflow, OverflowStep* out);
