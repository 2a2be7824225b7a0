#include "platform/sdl/key_bindings.h"

#include "platform/input_events.h"

#include <SDL.h>

namespace {

// The player has been told once that the keypad needs Num Lock.
bool NumLockOffTold = false;

// The keys of the original that no setting names; the game tracks them and reads none.
GameKey UnboundGameKey(int scancode) {
    switch (scancode) {
    case SDL_SCANCODE_UP:
        return GameKey::Up;
    case SDL_SCANCODE_A:
        return GameKey::A;
    case SDL_SCANCODE_Z:
        return GameKey::Z;
    default:
        return GameKey::None;
    }
}

bool IsNumLockKey(int scancode) {
    return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) ||
           scancode == SDL_SCANCODE_KP_PERIOD;
}

int ModifierBits(int sdlModifiers) {
    return ((sdlModifiers & KMOD_SHIFT) ? KEY_MOD_SHIFT : 0) |
           ((sdlModifiers & KMOD_CTRL) ? KEY_MOD_CTRL : 0) | ((sdlModifiers & KMOD_ALT) ? KEY_MOD_ALT : 0);
}

int BitCount(int bits) {
    int count = 0;
    for (; bits; bits &= bits - 1)
        ++count;
    return count;
}

} // namespace

int InputOfKey(const Settings& settings, int scancode, int sdlModifiers) {
    if (settings.keypadNeedsNumLock && IsNumLockKey(scancode) && !(sdlModifiers & KMOD_NUM))
        return INPUT_NONE;
    int held = ModifierBits(sdlModifiers);
    int best = INPUT_NONE, bestModifiers = -1;
    for (int input = 0; input < INPUT_COUNT; ++input)
        for (int i = 0; i < settings.keys[input].count; ++i) {
            const KeyChord& chord = settings.keys[input].keys[i];
            if (chord.scancode != scancode || (chord.modifiers & held) != chord.modifiers) continue;
            if (BitCount(chord.modifiers) > bestModifiers) {
                best = input;
                bestModifiers = BitCount(chord.modifiers);
            }
        }
    return best;
}

int TranslateKey(int scancode, int sdlModifiers, bool down, bool repeat) {
    int source = KeySource(scancode);
    if (!down) {
        // Whatever the modifiers now, the key lets go of what it pressed.
        if (HeldInputOf(source) != INPUT_NONE) {
            ReleaseSource(source);
        } else if (GameKey key = UnboundGameKey(scancode);
                   key != GameKey::None &&
                   InputOfKey(PlayerSettings(), scancode, sdlModifiers) == INPUT_NONE) {
            PushInputEvent(InputKind::KeyUp, key);
        }
        return INPUT_NONE;
    }
    int input = InputOfKey(PlayerSettings(), scancode, sdlModifiers);
    // Ignored as the original ignored it; but the player should know why the dart did not fly.
    if (input == INPUT_NONE && !NumLockOffTold && PlayerSettings().keypadNeedsNumLock &&
        IsNumLockKey(scancode) && !(sdlModifiers & KMOD_NUM) &&
        InputOfKey(PlayerSettings(), scancode, sdlModifiers | KMOD_NUM) != INPUT_NONE) {
        NumLockOffTold = true;
        return KEYPAD_WITHOUT_NUM_LOCK;
    }
    if (input == INPUT_FULLSCREEN || input == INPUT_SCREENSHOT) return repeat ? INPUT_NONE : input;
    if (input != INPUT_NONE) {
        PressInput(source, input);
    } else if (GameKey key = UnboundGameKey(scancode); key != GameKey::None) {
        PushInputEvent(InputKind::KeyDown, key);
    }
    return INPUT_NONE;
}

void ResetInputBindings() {
    ResetHeldInputs();
    NumLockOffTold = false;
}
