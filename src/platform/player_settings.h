// The player's settings: which keys and gamepad buttons stand for the game's inputs, the volume
// of the effects and of the music, how the window shows, and the language of the instruction
// lines. They are this version's conveniences around the game, which still sees only its own
// input words; every default is the original's way (plus ways in that the original lacked).
// This is the record in force, which the back-ends read; the settings file is read into it once
// at start (settings/) and never written by the game.
#pragma once

#include <cstdint>

// The inputs a key can be bound to: the game's own five, then the two conveniences.
enum SettingsInput : int {
    INPUT_LEFT_LANE,   // the game's keypad 1
    INPUT_MIDDLE_LANE, // keypad 2
    INPUT_RIGHT_LANE,  // keypad 3
    INPUT_CONFIRM,     // SPACE: start, close a settled game, next table
    INPUT_QUIT,        // ESC
    INPUT_FULLSCREEN,  // between full screen and a window
    INPUT_SCREENSHOT,  // the picture as a PNG file
    INPUT_COUNT
};
// Gamepad buttons stand only for the game's own inputs.
constexpr int PAD_INPUT_COUNT = INPUT_QUIT + 1;
constexpr int MAX_BINDINGS = 8;

// Keys are SDL's scancodes (the USB usage ids) and buttons SDL's game controller buttons; the
// defaults name these by number, so that the record is the same with and without SDL.
constexpr int SCANCODE_1 = 30;
constexpr int SCANCODE_2 = 31;
constexpr int SCANCODE_3 = 32;
constexpr int SCANCODE_RETURN = 40;
constexpr int SCANCODE_ESCAPE = 41;
constexpr int SCANCODE_SPACE = 44;
constexpr int SCANCODE_F12 = 69;
constexpr int SCANCODE_KP_ENTER = 88;
constexpr int SCANCODE_KP_1 = 89;
constexpr int SCANCODE_KP_2 = 90;
constexpr int SCANCODE_KP_3 = 91;
constexpr int PAD_BUTTON_A = 0;
constexpr int PAD_BUTTON_B = 1;
constexpr int PAD_BUTTON_X = 2;
constexpr int PAD_BUTTON_BACK = 4;
constexpr int PAD_BUTTON_START = 6;
constexpr int PAD_BUTTON_DPAD_DOWN = 12;
constexpr int PAD_BUTTON_DPAD_LEFT = 13;
constexpr int PAD_BUTTON_DPAD_RIGHT = 14;

// Modifiers a key binding may ask for (either side's key).
constexpr int KEY_MOD_SHIFT = 1;
constexpr int KEY_MOD_CTRL = 2;
constexpr int KEY_MOD_ALT = 4;

struct KeyChord {
    int scancode;  // SDL_Scancode
    int modifiers; // KEY_MOD_*: all must be held; none: any modifiers
};

struct KeyList {
    int count;
    KeyChord keys[MAX_BINDINGS];
};

struct ButtonList {
    int count;
    int buttons[MAX_BINDINGS]; // SDL_GameControllerButton
};

enum RendererChoice : int { RENDERER_AUTO, RENDERER_SOFTWARE, RENDERER_OPENGL, RENDERER_OPENGLES2 };
// The language of the instruction lines: the original's katakana, or English lettering.
enum InstructionLanguage : int { LANGUAGE_JA, LANGUAGE_EN };

struct Settings {
    KeyList keys[INPUT_COUNT];
    bool keypadNeedsNumLock; // the keypad's keys count only with Num Lock on, as in the original
    ButtonList pad[PAD_INPUT_COUNT];
    int effectsVolume; // 0-100: a final gain on the effect slots
    int musicVolume;   // 0-100: a final gain on the voice and drum slots
    bool fullscreen;
    int scale;   // 1-16: the window's whole factor
    int display; // the monitor the full screen uses, from 0
    bool vsync;  // the presents wait for the vertical blank
    RendererChoice renderer;
    InstructionLanguage language;
    bool languageNamed;  // a settings file named the language; otherwise a window follows the locale
    bool keepBestReplay; // a match that raises the best leaves its replay beside the best score
};

Settings DefaultSettings();
// The language a player's locale asks for: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty, as POSIX orders them, starting with "ja" is the katakana; any other is English.
InstructionLanguage LocaleLanguage(const char* lcAll, const char* lcMessages, const char* lang);
// The same, from the variables of this process.
InstructionLanguage LocaleLanguageOfEnvironment();
// The settings in force; set once by the entry before anything starts.
Settings& PlayerSettings();
// Puts the settings in force: the volume groups of the sound device and the instruction sheet's
// language take them at once, the back-ends read the rest as they open. `languageCode` is the
// language to show ("ja", "en"): the settings' own, or a replay's.
void UseSettings(const Settings& settings, const char* languageCode);

// Names as the file writes them.
const char* SettingsInputName(int input);
const char* LanguageCode(InstructionLanguage language); // "ja", "en"
const char* RendererName(RendererChoice renderer);      // "auto", "software", "opengl", "opengles2"
