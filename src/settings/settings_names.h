// The names the settings file gives keys and gamepad buttons: SDL's own natively
// (settings_names.cpp); the page, which has no SDL, knows those of the defaults
// (web/stand_ins/settings_page.cpp).
#pragma once

#include <string>

// A key's name as the file writes it ("Keypad 1", "Comma"); one that reads back to the key.
std::string ScancodeName(int scancode); // SDL_Scancode
// The key a name gives, by the file's names, SDL's names or what the key types; 0 for none.
int ScancodeOfName(const std::string& name);
// A gamepad button's name ("a", "dpleft"); "" for no button.
std::string GamepadButtonName(int button); // SDL_GameControllerButton
