// SDL's names of keys and gamepad buttons, with names of our own for the few keys whose SDL names
// would not read back in a settings file.
#include "settings/settings_names.h"

#include "platform/player_settings.h"
#include "settings/settings_file.h"

#include <SDL.h>

#include <strings.h>

// The defaults name SDL's keys and buttons by number.
static_assert(SCANCODE_1 == SDL_SCANCODE_1 && SCANCODE_2 == SDL_SCANCODE_2 && SCANCODE_3 == SDL_SCANCODE_3);
static_assert(SCANCODE_KP_1 == SDL_SCANCODE_KP_1 && SCANCODE_KP_2 == SDL_SCANCODE_KP_2 &&
              SCANCODE_KP_3 == SDL_SCANCODE_KP_3 && SCANCODE_KP_ENTER == SDL_SCANCODE_KP_ENTER);
static_assert(SCANCODE_SPACE == SDL_SCANCODE_SPACE && SCANCODE_ESCAPE == SDL_SCANCODE_ESCAPE &&
              SCANCODE_RETURN == SDL_SCANCODE_RETURN && SCANCODE_F12 == SDL_SCANCODE_F12);
static_assert(PAD_BUTTON_A == SDL_CONTROLLER_BUTTON_A && PAD_BUTTON_B == SDL_CONTROLLER_BUTTON_B &&
              PAD_BUTTON_X == SDL_CONTROLLER_BUTTON_X && PAD_BUTTON_BACK == SDL_CONTROLLER_BUTTON_BACK &&
              PAD_BUTTON_START == SDL_CONTROLLER_BUTTON_START);
static_assert(PAD_BUTTON_DPAD_DOWN == SDL_CONTROLLER_BUTTON_DPAD_DOWN &&
              PAD_BUTTON_DPAD_LEFT == SDL_CONTROLLER_BUTTON_DPAD_LEFT &&
              PAD_BUTTON_DPAD_RIGHT == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);

namespace {

// SDL names three keys by the characters that separate list items and start comments here, and
// gives the second Return the first one's name: each gets a name of its own that reads back.
struct KeyAlias {
    const char* name;
    SDL_Scancode scancode;
};
constexpr KeyAlias KeyAliases[] = {{"Comma", SDL_SCANCODE_COMMA},
                                   {"Semicolon", SDL_SCANCODE_SEMICOLON},
                                   {"Keypad Comma", SDL_SCANCODE_KP_COMMA},
                                   {"Return2", SDL_SCANCODE_RETURN2}};

} // namespace

std::string ScancodeName(int scancode) {
    for (const KeyAlias& alias : KeyAliases)
        if (alias.scancode == scancode) return alias.name;
    return SDL_GetScancodeName(SDL_Scancode(scancode));
}

int ScancodeOfName(const std::string& name) {
    for (const KeyAlias& alias : KeyAliases)
        if (strcasecmp(name.c_str(), alias.name) == 0) return alias.scancode;
    SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
    // Names of keys by what they type, where that differs from the scancode's name.
    if (scancode == SDL_SCANCODE_UNKNOWN) {
        SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key != SDLK_UNKNOWN) scancode = SDL_GetScancodeFromKey(key);
    }
    return scancode;
}

std::string GamepadButtonName(int button) {
    const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    return name ? name : "";
}

int GamepadButtonOfName(const std::string& name) {
    SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    return button == SDL_CONTROLLER_BUTTON_INVALID ? -1 : int(button);
}
