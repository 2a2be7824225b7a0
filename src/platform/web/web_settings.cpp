// The page has no settings file and no SDL: the settings stay the defaults, whose keys the page
// does not read (it takes its own keys), and there is no gamepad, virtual or real.
#include "platform/gamepad.h"
#include "platform/settings.h"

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

bool StartGamepads() {
    return false;
}
void StopGamepads() {}
int OpenGamepadCount() {
    return 0;
}
bool AttachVirtualGamepad() {
    return false;
}
void SetVirtualGamepadButton(int, bool) {}
void DetachVirtualGamepad() {}
