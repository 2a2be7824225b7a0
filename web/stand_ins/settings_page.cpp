// The page has neither SDL nor libinih: it names the keys of the defaults and the gamepad buttons
// by SDL's names from a table of its own, and splits the lines of the settings file it writes
// itself, as libinih's defaults would (comments by ";" or "#", [section], NAME = VALUE or NAME :
// VALUE, a ";" after a space ending the value, a line starting with a space going on with the
// setting before it). Everything else of the settings file is the native code.
#include "platform/player_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_lines.h"
#include "settings/settings_names.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

struct Name {
    int number;
    const char* name;
};

// The keys the page's defaults hold (it takes its own keys by the keyboard's codes).
constexpr Name KeyNames[] = {
    {SCANCODE_1, "1"},           {SCANCODE_2, "2"},
    {SCANCODE_3, "3"},           {SCANCODE_RETURN, "Return"},
    {SCANCODE_ESCAPE, "Escape"}, {SCANCODE_SPACE, "Space"},
    {SCANCODE_F12, "F12"},       {SCANCODE_KP_ENTER, "Keypad Enter"},
    {SCANCODE_KP_1, "Keypad 1"}, {SCANCODE_KP_2, "Keypad 2"},
    {SCANCODE_KP_3, "Keypad 3"},
};

// SDL_GameControllerButton's names, by number.
constexpr const char* ButtonNames[] = {"a",
                                       "b",
                                       "x",
                                       "y",
                                       "back",
                                       "guide",
                                       "start",
                                       "leftstick",
                                       "rightstick",
                                       "leftshoulder",
                                       "rightshoulder",
                                       "dpup",
                                       "dpdown",
                                       "dpleft",
                                       "dpright"};
constexpr int BUTTON_COUNT = sizeof ButtonNames / sizeof ButtonNames[0];

char* Strip(char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        *--end = '\0';
    return text;
}

// Cuts the line at a ";" that follows a space or a tab.
void CutComment(char* text) {
    for (char* at = text; *at; ++at)
        if (*at == ';' && at > text && (at[-1] == ' ' || at[-1] == '\t')) {
            *at = '\0';
            return;
        }
}

} // namespace

std::string ScancodeName(int scancode) {
    for (const Name& key : KeyNames)
        if (key.number == scancode) return key.name;
    return "";
}

int ScancodeOfName(const std::string& name) {
    for (const Name& key : KeyNames)
        if (strcasecmp(name.c_str(), key.name) == 0) return key.number;
    return 0;
}

std::string GamepadButtonName(int button) {
    return button >= 0 && button < BUTTON_COUNT ? ButtonNames[button] : "";
}

int GamepadButtonOfName(const std::string& name) {
    for (int button = 0; button < BUTTON_COUNT; ++button)
        if (strcasecmp(name.c_str(), ButtonNames[button]) == 0) return button;
    return -1;
}

int ParseSettingsLines(SettingsLineReader reader, void* stream, SettingsHandler handler, void* user) {
    char line[200];
    std::string section, previous;
    int number = 0, firstBad = 0;
    while (reader(line, sizeof line, stream)) {
        ++number;
        char* text = line;
        if (number == 1 && std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
        bool indented = *text == ' ' || *text == '\t';
        text = Strip(text);
        if (*text == ';' || *text == '#') continue;
        if (indented && *text && !previous.empty()) {
            CutComment(text);
            if (!handler(user, section.c_str(), previous.c_str(), Strip(text)) && !firstBad)
                firstBad = number;
            continue;
        }
        if (!*text) continue;
        if (*text == '[') {
            char* end = std::strchr(text, ']');
            if (!end) {
                if (!firstBad) firstBad = number;
                continue;
            }
            *end = '\0';
            section = Strip(text + 1);
            previous.clear();
            continue;
        }
        char* equals = std::strpbrk(text, "=:");
        if (!equals) {
            if (!firstBad) firstBad = number;
            continue;
        }
        *equals = '\0';
        char* value = equals + 1;
        CutComment(value);
        previous = Strip(text);
        if (!handler(user, section.c_str(), previous.c_str(), Strip(value)) && !firstBad) firstBad = number;
    }
    return firstBad;
}
