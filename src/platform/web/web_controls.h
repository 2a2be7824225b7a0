// The page's other ways to play (the browser build only): its on-screen controls, which the page
// hands over by morvelin_web_press, and the gamepads of the Gamepad API, read once a frame. Both
// hold the game's inputs as the native game's keys and pads do (platform/held_inputs.h), under
// the pad buttons of the player's settings.
#pragma once

// The page's on-screen controls, as morvelin_web_press numbers them.
enum ScreenControl : int {
    CONTROL_LEFT_LANE = 1,
    CONTROL_MIDDLE_LANE = 2,
    CONTROL_RIGHT_LANE = 3,
    CONTROL_SPACE = 4,
    CONTROL_ESCAPE = 5,
};

extern "C" {
// An on-screen control pressed (down 1) or let go (0): the game's key goes down or up at once, as
// the keyboard's does, and is seen at the game's next frame. Any other control does nothing.
void morvelin_web_press(int control, int down);
}

// Reads the pads the browser has now: a button that went down or up since the last reading holds
// or lets go of its input; a pad gone lets go of all it held. Pads that come later are read from
// their first reading on.
void PollWebGamepads();
