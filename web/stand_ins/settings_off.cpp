// The page has no settings file and no SDL: the settings stay the defaults, whose keys the page
// does not read (it takes its own keys).
#include "settings/settings_file.h"

std::string DefaultSettingsPath() {
    return "";
}

void ReadSettingsText(const std::string&, const std::string&, Settings*, std::vector<std::string>*) {}

bool ReadSettingsFile(const std::string&, Settings*, std::vector<std::string>*) {
    return false;
}

std::string SettingsFileText(const Settings&) {
    return "";
}

std::string KeyChordName(const KeyChord&) {
    return "";
}

bool ParseKeyChord(const std::string&, KeyChord*) {
    return false;
}

int GamepadButtonOfName(const std::string&) {
    return -1;
}
