// The settings file: where it lies, read over the settings, printed back as a commented
// file, and the names it gives keys and gamepad buttons (SDL's own). It is read once at start and
// never written by the game.
#pragma once

#include "platform/player_settings.h"

#include <string>
#include <vector>

#include <cstddef>

// The most of a settings file that is read: a whole file is about 2 KiB.
constexpr size_t SETTINGS_FILE_MAX_BYTES = size_t(1) << 20;

// $XDG_CONFIG_HOME/morvelin/morvelin.ini, or $HOME/.config/morvelin/morvelin.ini; a variable that
// is no absolute path is ignored, and "" means neither tells where.
std::string DefaultSettingsPath();

// Reads settings text over `settings` (the defaults, usually); a line ends at LF, CR LF or a lone
// CR. Every setting that cannot be used keeps what it had, and adds one line "NAME:LINE: what is
// wrong" to `problems`; `name` is the file's name for those lines. After the first hundred, one
// last line "NAME: N more problems..." counts the rest. An empty list for quit or confirm is such
// a setting: ESC and SPACE always have a key. A language the file gives and that can be used sets
// `languageNamed`.
void ReadSettingsText(const std::string& text, const std::string& name, Settings* settings,
                      std::vector<std::string>* problems);
// Reads the file at `path`, without blocking. A file that is not there leaves the settings alone,
// says nothing and returns false; one that exists but is no regular file or cannot be read is one
// problem. Beyond SETTINGS_FILE_MAX_BYTES the rest is ignored, and that is one problem too.
bool ReadSettingsFile(const std::string& path, Settings* settings, std::vector<std::string>* problems);
// The settings as a commented settings file that reads back to the same settings; it names the
// language always, so that a printed file pins the one in force.
std::string SettingsFileText(const Settings& settings);

// A key as the file names it ("Keypad 1", "Alt+Return"): SDL's name of the scancode.
std::string KeyChordName(const KeyChord& chord);
// False for a name that is no key.
bool ParseKeyChord(const std::string& text, KeyChord* out);
// A gamepad button by SDL's name ("a", "dpleft", "start"); -1 for a name that is no button.
int GamepadButtonOfName(const std::string& name);
