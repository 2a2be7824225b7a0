// The on-screen controls and the Gamepad API. The page reads each pad's buttons in the Gamepad
// API's standard layout; they are SDL's game controller buttons under other numbers, so that the
// player's pad settings, and so the native defaults, stand as they are.
#include "platform/web/web_controls.h"

#include "platform/held_inputs.h"
#include "platform/player_settings.h"

#include <emscripten.h>

#include <cstdint>

// The page's side, in web_controls.js.
extern "C" {
// Each pad's pressed buttons, standard layout bit by bit, in `states`; -1 where no pad is.
void morvelin_web_read_pads(int32_t* states, int count);
}

namespace {

// The Gamepad API's standard buttons, as SDL numbers them; -1: a trigger, an axis for SDL.
constexpr int StandardToSdl[] = {
    0,  // south: a
    1,  // east: b
    2,  // west: x
    3,  // north: y
    9,  // left shoulder
    10, // right shoulder
    -1, // left trigger
    -1, // right trigger
    4,  // back
    6,  // start
    7,  // left stick
    8,  // right stick
    11, // up
    12, // down
    13, // left
    14, // right
    5,  // guide
};
constexpr int STANDARD_BUTTONS = sizeof StandardToSdl / sizeof StandardToSdl[0];

struct PadReading {
    int32_t last[MAX_GAMEPADS]; // the buttons held at the last reading; -1: no pad
    bool started;
};

PadReading Pads;

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void morvelin_web_press(int control, int down) {
    if (control < CONTROL_LEFT_LANE || control > CONTROL_ESCAPE) return;
    int source = ScreenControlSource(control);
    if (down)
        PressInput(source, INPUT_LEFT_LANE + (control - CONTROL_LEFT_LANE));
    else
        ReleaseSource(source);
}

void PollWebGamepads() {
    if (!Pads.started) {
        for (int32_t& last : Pads.last)
            last = -1;
        Pads.started = true;
    }
    int32_t now[MAX_GAMEPADS];
    morvelin_web_read_pads(now, MAX_GAMEPADS);
    for (int pad = 0; pad < MAX_GAMEPADS; ++pad) {
        if (now[pad] == Pads.last[pad]) continue;
        if (now[pad] < 0) {
            ReleasePad(pad);
        } else {
            int32_t before = Pads.last[pad] < 0 ? 0 : Pads.last[pad];
            for (int button = 0; button < STANDARD_BUTTONS; ++button) {
                int32_t bit = int32_t(1) << button;
                if (((before ^ now[pad]) & bit) == 0 || StandardToSdl[button] < 0) continue;
                int source = PadSource(pad, StandardToSdl[button]);
                if (now[pad] & bit) {
                    int input = InputOfButton(PlayerSettings(), StandardToSdl[button]);
                    if (input != INPUT_NONE) PressInput(source, input);
                } else {
                    ReleaseSource(source);
                }
            }
        }
        Pads.last[pad] = now[pad];
    }
}
