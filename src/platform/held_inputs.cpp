// The sources holding each of the game's inputs, and the game's key of each input.
#include "platform/held_inputs.h"

#include "platform/input_events.h"

#include <cstdint>

namespace {

struct HeldInputs {
    int8_t inputOf[INPUT_SOURCE_COUNT]; // the input each source holds, INPUT_NONE + 1 stored as 0
    int holders[PAD_INPUT_COUNT];
};

HeldInputs Held;

// The game's own key for each of its inputs.
void SendGameKey(int input, bool down) {
    static const GameKey Keys[PAD_INPUT_COUNT] = {GameKey::Pad1, GameKey::Pad2, GameKey::Pad3, GameKey::Space,
                                                  GameKey::Escape};
    PushInputEvent(down ? InputKind::KeyDown : InputKind::KeyUp, Keys[input]);
}

} // namespace

int KeySource(int scancode) {
    return scancode >= 0 && scancode < 512 ? scancode : 0;
}

int PadSource(int pad, int button) {
    return 512 + (pad % MAX_GAMEPADS) * 32 + (button & 31);
}

int ScreenControlSource(int control) {
    return 512 + MAX_GAMEPADS * 32 + (control % MAX_SCREEN_CONTROLS);
}

int InputOfButton(const Settings& settings, int button) {
    for (int input = 0; input < PAD_INPUT_COUNT; ++input)
        for (int i = 0; i < settings.pad[input].count; ++i)
            if (settings.pad[input].buttons[i] == button) return input;
    return INPUT_NONE;
}

void PressInput(int source, int input) {
    if (source < 0 || source >= INPUT_SOURCE_COUNT || input < 0 || input >= PAD_INPUT_COUNT) return;
    if (Held.inputOf[source] != 0) return; // a repeat of a held key
    Held.inputOf[source] = static_cast<int8_t>(input + 1);
    if (Held.holders[input]++ == 0) SendGameKey(input, true);
}

void ReleaseSource(int source) {
    if (source < 0 || source >= INPUT_SOURCE_COUNT || Held.inputOf[source] == 0) return;
    int input = Held.inputOf[source] - 1;
    Held.inputOf[source] = 0;
    if (--Held.holders[input] == 0) SendGameKey(input, false);
}

int HeldInputOf(int source) {
    return source >= 0 && source < INPUT_SOURCE_COUNT ? Held.inputOf[source] - 1 : INPUT_NONE;
}

void ReleasePad(int pad) {
    for (int button = 0; button < 32; ++button)
        ReleaseSource(PadSource(pad, button));
}

void ResetHeldInputs() {
    Held = HeldInputs{};
}
