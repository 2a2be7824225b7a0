// The player's settings in force, their defaults and their names; the settings file is read and
// printed by settings/.
#include "platform/player_settings.h"

#include "platform/resources.h"
#include "platform/sound_device.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Keeps the one settings record in force, builds its defaults and turns inputs, languages and
// renderers into their names. The record starts as DefaultSettings on the first call of
// PlayerSettings; UseSettings then replaces it whole and hands the volumes and the language code
// on to the sound device and the resources. The name tables are indexed by enum value, so their
// order has to follow the enums in the header.
const char* const InputNames[INPUT_COUNT] = {"left_lane", "middle_lane", "right_lane", "confirm",
                                             "quit",      "fullscreen",  "screenshot"};
const char* const RendererNames[] = {"auto", "software", "opengl", "opengles2"};
const char* const LanguageCodes[] = {"ja", "en"};

// `list{}` zeroes the count and the unused slots. The loop does not check the room: at most
// MAX_BINDINGS chords may be passed.
KeyList Keys(std::initializer_list<KeyChord> chords) {
    KeyList list{};
    for (const KeyChord& chord : chords)
        list.keys[list.count++] = chord;
    return list;
}

ButtonList Buttons(std::initializer_list<int> buttons) {
    ButtonList list{};
    for (int button : buttons)
        list.buttons[list.count++] = button;
    return list;
}

} // namespace

Settings DefaultSettings() {
    Settings s{};
    // The original's keys, and the top-row digits for machines without a keypad.
    s.keys[INPUT_LEFT_LANE] = Keys({{SCANCODE_KP_1, 0}, {SCANCODE_1, 0}});
    s.keys[INPUT_MIDDLE_LANE] = Keys({{SCANCODE_KP_2, 0}, {SCANCODE_2, 0}});
    s.keys[INPUT_RIGHT_LANE] = Keys({{SCANCODE_KP_3, 0}, {SCANCODE_3, 0}});
    s.keys[INPUT_CONFIRM] = Keys({{SCANCODE_SPACE, 0}});
    s.keys[INPUT_QUIT] = Keys({{SCANCODE_ESCAPE, 0}});
    // These two ask for Alt; the other defaults have no modifiers and so match whatever is held.
    s.keys[INPUT_FULLSCREEN] = Keys({{SCANCODE_RETURN, KEY_MOD_ALT}, {SCANCODE_KP_ENTER, KEY_MOD_ALT}});
    s.keys[INPUT_SCREENSHOT] = Keys({{SCANCODE_F12, 0}});
    s.keypadNeedsNumLock = true;
    s.pad[INPUT_LEFT_LANE] = Buttons({PAD_BUTTON_X, PAD_BUTTON_DPAD_LEFT});
    s.pad[INPUT_MIDDLE_LANE] = Buttons({PAD_BUTTON_A, PAD_BUTTON_DPAD_DOWN});
    s.pad[INPUT_RIGHT_LANE] = Buttons({PAD_BUTTON_B, PAD_BUTTON_DPAD_RIGHT});
    s.pad[INPUT_CONFIRM] = Buttons({PAD_BUTTON_START});
    s.pad[INPUT_QUIT] = Buttons({PAD_BUTTON_BACK});
    s.effectsVolume = 100;
    s.musicVolume = 100;
    s.fullscreen = true;
    s.scale = 3;
    s.display = 0;
    s.vsync = true;
    s.renderer = RENDERER_AUTO;
    s.language = LANGUAGE_JA;
    s.languageNamed = false;
    s.keepBestReplay = true;
    return s;
}

// The first value that is set and not empty decides alone: LC_ALL "en_US" with LANG "ja_JP" gives
// English. Just two letters are compared, so "ja" and "ja_JP.UTF-8" both match.
InstructionLanguage LocaleLanguage(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && value[0]) return std::strncmp(value, "ja", 2) == 0 ? LANGUAGE_JA : LANGUAGE_EN;
    return LANGUAGE_EN; // no locale at all is POSIX's C, which speaks English
}

InstructionLanguage LocaleLanguageOfEnvironment() {
    return LocaleLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

Settings& PlayerSettings() {
    static Settings settings = DefaultSettings();
    return settings;
}

void UseSettings(const Settings& settings, const char* languageCode) {
    // Assigns through the reference, so references taken earlier see the new values.
    PlayerSettings() = settings;
    SetSoundGroupVolume(SOUND_GROUP_EFFECTS, settings.effectsVolume);
    SetSoundGroupVolume(SOUND_GROUP_MUSIC, settings.musicVolume);
    SetResourceLanguage(languageCode);
}

const char* SettingsInputName(int input) {
    return input >= 0 && input < INPUT_COUNT ? InputNames[input] : "";
}

// A value outside the enum reads as "ja".
const char* LanguageCode(InstructionLanguage language) {
    return LanguageCodes[language == LANGUAGE_EN ? 1 : 0];
}

const char* RendererName(RendererChoice renderer) {
    return renderer >= RENDERER_AUTO && renderer <= RENDERER_OPENGLES2 ? RendererNames[renderer] : "auto";
}
