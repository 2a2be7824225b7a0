// The settings file: lines good and bad against what is in force afterwards and what is said.
#include "settings/settings_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The line `setting = ...` of `section` in the printed settings.
std::string InForce(const Settings& settings, const std::string& section, const std::string& setting) {
    std::string text = SettingsFileText(settings);
    size_t at = text.find("[" + section + "]\n");
    if (at == std::string::npos) return "no section";
    size_t end = text.find("\n[", at + 1);
    std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t line = part.find("\n" + setting + " = ");
    if (line == std::string::npos) return "no setting";
    size_t stop = part.find('\n', line + 1);
    return part.substr(line + 1, stop - line - 1);
}

struct Case {
    const char* text;    // the file
    const char* section; // where the setting is printed
    const char* inForce; // its line afterwards
    const char* said;    // what stderr gets, "" for nothing
};

const Case Cases[] = {
    // The defaults: the original's keys plus the top-row digits, the original's pace.
    {"", "keys", "left_lane = Keypad 1, 1", ""},
    {"", "keys", "fullscreen = Alt+Return, Alt+Keypad Enter", ""},
    {"", "keys", "keypad_needs_numlock = yes", ""},
    {"", "gamepad", "middle_lane = a, dpdown", ""},
    {"", "display", "vsync = yes", ""},
    {"", "display", "language = ja", ""},
    // Good lines.
    {"[keys]\nleft_lane = J, Left\n", "keys", "left_lane = J, Left", ""},
    {"[keys]\nleft_lane = keypad 1 ,a\n", "keys", "left_lane = Keypad 1, A", ""},
    {"[keys]\nconfirm = Return, Comma\n", "keys", "confirm = Return, Comma", ""},
    {"[keys]\nscreenshot = ctrl+alt+P\n", "keys", "screenshot = Ctrl+Alt+P", ""},
    {"[keys]\nscreenshot =\n", "keys", "screenshot = ", ""},
    {"[keys]\nkeypad_needs_numlock = no\n", "keys", "keypad_needs_numlock = no", ""},
    {"[KEYS]\nQuit = Q ; inline comment\n", "keys", "quit = Q", ""},
    {"\xEF\xBB\xBF[gamepad]\nconfirm = start, y\n", "gamepad", "confirm = start, y", ""},
    {"[sound]\nmusic_volume = 50\n", "sound", "music_volume = 50", ""},
    {"[sound]\neffects_volume = 0\n", "sound", "effects_volume = 0", ""},
    {"# comment\n[display]\nfullscreen = no\r\nscale = 16\n", "display", "scale = 16", ""},
    {"[display]\nrenderer = OpenGLES2\n", "display", "renderer = opengles2", ""},
    {"[display]\nlanguage = en\n", "display", "language = en", ""},
    {"[display]\nvsync = off\n", "display", "vsync = no", ""},
    // A key moved off one input onto another: no clash once both are read.
    {"[keys]\nconfirm = 1\nleft_lane = Keypad 1\n", "keys", "confirm = 1", ""},
    // Bad lines: said once, with the file and line, and the setting keeps its default.
    {"[keys]\n\nleft_lane = Keypad 1, Kaypad 2\n", "keys", "left_lane = Keypad 1, 1",
     "test.ini:3: \"Kaypad 2\" is no key name"},
    {"[keys]\nleft_lane = Alt+\n", "keys", "left_lane = Keypad 1, 1", "test.ini:2:"},
    {"[keys]\nkeypad_needs_numlock = maybe\n", "keys", "keypad_needs_numlock = yes", "test.ini:2: [keys]"},
    {"[keys]\nlft_lane = A\n", "keys", "left_lane = Keypad 1, 1",
     "test.ini:2: unknown setting lft_lane in [keys]"},
    {"[keys]\nscreenshot = F12\nscreenshot = F11\n", "keys", "screenshot = F12",
     "test.ini:3: screenshot is set again"},
    {"[sound]\nmusic_volume = 101\n", "sound", "music_volume = 100",
     "test.ini:2: [sound] music_volume = 101"},
    {"[sound]\nmusic_volume = -5\n", "sound", "music_volume = 100", "test.ini:2:"},
    {"[sound]\nmusic_volume = 5O\n", "sound", "music_volume = 100", "test.ini:2:"},
    {"[display]\nscale = 0\n", "display", "scale = 3",
     "test.ini:2: [display] scale = 0: a whole number from 1 to 16"},
    {"[display]\nscale = 17\n", "display", "scale = 3", "test.ini:2:"},
    {"[display]\nrenderer = vulkan\n", "display", "renderer = auto", "test.ini:2:"},
    {"[display]\nlanguage = fr\n", "display", "language = ja",
     "test.ini:2: [display] language = fr: ja or en"},
    {"[gamepad]\nquit = select\n", "gamepad", "quit = back", "test.ini:2: \"select\" is no gamepad button"},
    {"[gamepad]\nturbo = a\n", "gamepad", "quit = back", "test.ini:2: unknown setting turbo in [gamepad]"},
    {"[gamepad]\nfullscreen = guide\n", "gamepad", "quit = back", "test.ini:2: unknown setting fullscreen"},
    {"[video]\nscale = 2\nvsync = no\n", "display", "scale = 3", "test.ini:2: unknown section [video]"},
    {"scale = 2\n", "display", "scale = 3", "test.ini:1: scale comes before any [section]"},
    {"[display]\nthis line is no setting\nscale = 2\n", "display", "scale = 2", "test.ini:2: not a setting"},
    {"[display\n", "display", "scale = 3", "test.ini:1: not a setting"},
    // A key on two inputs: the one read last keeps its default.
    {"[keys]\nleft_lane = Space\n", "keys", "left_lane = Keypad 1, 1",
     "test.ini:2: [keys] left_lane: Space is confirm already; left_lane keeps its default"},
    {"[keys]\nconfirm = Return\nquit = Return, Escape\n", "keys", "quit = Escape",
     "test.ini:3: [keys] quit: Return is confirm already"},
    {"[keys]\nquit = Return, Escape\nconfirm = Return\n", "keys", "confirm = Space",
     "test.ini:3: [keys] confirm: Return is quit already"},
    {"[gamepad]\nright_lane = a\n", "gamepad", "right_lane = b, dpright",
     "test.ini:2: [gamepad] right_lane: a is middle_lane already"},
    // A chord is a key of its own: Return and Alt+Return may go to two inputs.
    {"[keys]\nconfirm = Return\n", "keys", "confirm = Return", ""},
};

TEST(SettingsFile, LinesGoodAndBad) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.text);
        Settings settings = DefaultSettings();
        std::vector<std::string> problems;
        ReadSettingsText(c.text, "test.ini", &settings, &problems);
        EXPECT_EQ(InForce(settings, c.section,
                          std::string(c.inForce).substr(0, std::string(c.inForce).find(" = "))),
                  c.inForce);
        if (c.said[0] == '\0') {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "nothing said" : problems.back());
            EXPECT_EQ(problems[0].find(c.said), 0u) << problems[0];
        }
    }
}

TEST(SettingsFile, OneBadSettingCostsOnlyItself) {
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText("[sound]\nmusic_volume = loud\neffects_volume = 40\n[display]\nscale = 5\n", "f",
                     &settings, &problems);
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_EQ(settings.musicVolume, 100);
    EXPECT_EQ(settings.effectsVolume, 40);
    EXPECT_EQ(settings.scale, 5);
}

TEST(SettingsFile, AnOverlongLineIsSaidAndSkipped) {
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText("[keys]\nleft_lane = " + std::string(300, 'A') + "\n[display]\nscale = 4\n", "f",
                     &settings, &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].find("f:2: the line is too long"), 0u) << problems[0];
    EXPECT_EQ(settings.scale, 4);
    EXPECT_EQ(settings.keys[INPUT_LEFT_LANE].count, 2);
}

// What --print-config writes reads back to the same settings, without a word.
TEST(SettingsFile, PrintedSettingsReadBackTheSame) {
    Settings changed = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText("[keys]\nleft_lane = Semicolon, Alt+Comma, Keypad +\nright_lane =\n"
                     "[gamepad]\nquit = guide, leftshoulder\n[sound]\nmusic_volume = 7\n"
                     "[display]\nfullscreen = no\nrenderer = software\nlanguage = en\nvsync = no\n",
                     "f", &changed, &problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    for (const Settings& original : {DefaultSettings(), changed}) {
        std::string printed = SettingsFileText(original);
        Settings again = DefaultSettings();
        ReadSettingsText(printed, "printed", &again, &problems);
        EXPECT_TRUE(problems.empty()) << problems.front();
        EXPECT_EQ(SettingsFileText(again), printed);
    }
    EXPECT_EQ(changed.keys[INPUT_LEFT_LANE].keys[0].scancode, SDL_SCANCODE_SEMICOLON);
    EXPECT_EQ(changed.keys[INPUT_LEFT_LANE].keys[1].scancode, SDL_SCANCODE_COMMA);
    EXPECT_EQ(changed.keys[INPUT_LEFT_LANE].keys[1].modifiers, KEY_MOD_ALT);
    EXPECT_EQ(changed.keys[INPUT_LEFT_LANE].keys[2].scancode, SDL_SCANCODE_KP_PLUS);
    EXPECT_EQ(changed.keys[INPUT_RIGHT_LANE].count, 0);
    EXPECT_EQ(changed.language, LANGUAGE_EN);
}

TEST(SettingsFile, MissingFileMeansTheDefaultsSilently) {
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsFile("/nonexistent/morvelin.ini", &settings, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(SettingsFileText(settings), SettingsFileText(DefaultSettings()));
    // A folder where the file should be is no missing file.
    ReadSettingsFile("/tmp", &settings, &problems);
    EXPECT_EQ(problems.size(), 1u);
}

TEST(SettingsFile, FoundUnderTheConfigHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    std::string keep = savedConfig ? savedConfig : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/cfg/morvelin/morvelin.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/home/player/.config/morvelin/morvelin.ini");
    // A relative XDG_CONFIG_HOME is to be ignored.
    setenv("XDG_CONFIG_HOME", "cfg", 1);
    EXPECT_EQ(DefaultSettingsPath(), "/home/player/.config/morvelin/morvelin.ini");
    if (savedConfig)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
