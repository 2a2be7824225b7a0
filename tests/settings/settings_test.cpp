// The settings file: lines good and bad against what is in force afterwards and what is said.
#include "settings/settings_file.h"
#include "support/run_game_process.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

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
    // Old Mac line ends: each lone CR ends a line, as LF and CR LF do, and the lines count so.
    {"[display]\rscale = 5\r", "display", "scale = 5", ""},
    {"[display]\rfullscreen = no\rscale = 5", "display", "fullscreen = no", ""},
    {"[display]\r\rscale = 0\r\n", "display", "scale = 3", "test.ini:3: [display] scale = 0"},
    {"[display]\r\n\r\nscale = 0\n", "display", "scale = 3", "test.ini:3: [display] scale = 0"},
    {"[display]\n\r\n\rscale = 0\r", "display", "scale = 3", "test.ini:4: [display] scale = 0"},
    // ESC and SPACE always keep a key: without one the game could not be left, or no match
    // started. An empty list is said and refused; the pad's lists may be empty.
    {"[keys]\nquit =\n", "keys", "quit = Escape", "test.ini:2: [keys] quit is empty: it needs a key"},
    {"[keys]\nquit = ;\n", "keys", "quit = Escape", "test.ini:2: [keys] quit is empty"},
    {"[keys]\nquit = ; none\n", "keys", "quit = Escape", "test.ini:2: [keys] quit is empty"},
    {"[keys]\nconfirm =  \n", "keys", "confirm = Space", "test.ini:2: [keys] confirm is empty"},
    {"[keys]\nquit = Q\n", "keys", "quit = Q", ""},
    {"[gamepad]\nquit =\n", "gamepad", "quit = ", ""},
    {"[gamepad]\nconfirm =\n", "gamepad", "confirm = ", ""},
    // The names of the keys whose SDL names could not be written back.
    {"[keys]\nscreenshot = Keypad Comma, Shift+keypad comma\n", "keys",
     "screenshot = Keypad Comma, Shift+Keypad Comma", ""},
    {"[keys]\nscreenshot = Return2\n", "keys", "screenshot = Return2", ""},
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

// The reader tells whether the file named the language, so that the entry lets the locale choose
// only when it did not; a value that cannot be used names nothing.
TEST(SettingsFile, TellsWhetherTheFileNamedTheLanguage) {
    const struct {
        const char* text;
        bool named;
        InstructionLanguage language;
    } Files[] = {
        {"", false, LANGUAGE_JA},
        {"[sound]\nmusic_volume = 5\n", false, LANGUAGE_JA},
        {"[display]\nlanguage = en\n", true, LANGUAGE_EN},
        {"[display]\nlanguage = ja\n", true, LANGUAGE_JA},
        {"[display]\nlanguage = EN\n", true, LANGUAGE_EN},
        {"[display]\nlanguage = fr\n", false, LANGUAGE_JA},
        {"[display]\nlanguage =\n", false, LANGUAGE_JA},
        {"[sound]\nlanguage = en\n", false, LANGUAGE_JA}, // unknown in [sound]
    };
    EXPECT_FALSE(DefaultSettings().languageNamed);
    for (const auto& f : Files) {
        SCOPED_TRACE(f.text);
        Settings settings = DefaultSettings();
        std::vector<std::string> problems;
        ReadSettingsText(f.text, "test.ini", &settings, &problems);
        EXPECT_EQ(settings.languageNamed, f.named);
        EXPECT_EQ(settings.language, f.language);
        // Printed, the file always names the language in force.
        Settings again = DefaultSettings();
        again.language = settings.language == LANGUAGE_JA ? LANGUAGE_EN : LANGUAGE_JA;
        ReadSettingsText(SettingsFileText(settings), "printed", &again, &problems);
        EXPECT_TRUE(again.languageNamed);
        EXPECT_EQ(again.language, settings.language);
    }
}

// The locale's language: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
TEST(SettingsFile, TheLocalesLanguageIsTheFirstVariableSetAndNotEmpty) {
    const struct {
        const char *lcAll, *lcMessages, *lang;
        InstructionLanguage language;
    } Locales[] = {
        {nullptr, nullptr, nullptr, LANGUAGE_EN},
        {"", "", "", LANGUAGE_EN},
        {nullptr, nullptr, "ja_JP.UTF-8", LANGUAGE_JA},
        {nullptr, nullptr, "ja", LANGUAGE_JA},
        {nullptr, nullptr, "en_US.UTF-8", LANGUAGE_EN},
        {nullptr, nullptr, "C", LANGUAGE_EN},
        {nullptr, nullptr, "POSIX", LANGUAGE_EN},
        {nullptr, nullptr, "j", LANGUAGE_EN},
        {nullptr, nullptr, "jv_ID", LANGUAGE_EN},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", LANGUAGE_JA},
        {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", LANGUAGE_EN},
        {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", LANGUAGE_JA},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", LANGUAGE_EN},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", LANGUAGE_JA},
        {"", "", "ja_JP.eucJP", LANGUAGE_JA},
        {"", nullptr, "", LANGUAGE_EN},
    };
    for (const auto& l : Locales) {
        SCOPED_TRACE(std::string(l.lcAll ? l.lcAll : "(unset)") + " " +
                     (l.lcMessages ? l.lcMessages : "(unset)") + " " + (l.lang ? l.lang : "(unset)"));
        EXPECT_EQ(LocaleLanguage(l.lcAll, l.lcMessages, l.lang), l.language);
    }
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

// Every key SDL names, alone and with a modifier, is printed as a name that reads back to it.
TEST(SettingsFile, EveryKeySdlNamesReadsBackAsItself) {
    const Settings defaults = DefaultSettings();
    int named = 0;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (SDL_GetScancodeName(SDL_Scancode(scancode))[0] == '\0') continue;
        ++named;
        // On the input that has it by default, or else the screenshot's.
        int input = INPUT_SCREENSHOT;
        for (int i = 0; i < INPUT_COUNT; ++i)
            for (int k = 0; k < defaults.keys[i].count; ++k)
                if (defaults.keys[i].keys[k].scancode == scancode) input = i;
        Settings settings = defaults;
        settings.keys[input] = KeyList{2, {{scancode, 0}, {scancode, KEY_MOD_SHIFT}}};
        std::string printed = SettingsFileText(settings);
        SCOPED_TRACE(scancode);
        SCOPED_TRACE(KeyChordName({scancode, 0}));
        Settings again = defaults;
        std::vector<std::string> problems;
        ReadSettingsText(printed, "printed", &again, &problems);
        EXPECT_TRUE(problems.empty()) << problems.front();
        ASSERT_EQ(again.keys[input].count, 2);
        EXPECT_EQ(again.keys[input].keys[0].scancode, scancode);
        EXPECT_EQ(again.keys[input].keys[0].modifiers, 0);
        EXPECT_EQ(again.keys[input].keys[1].scancode, scancode);
        EXPECT_EQ(again.keys[input].keys[1].modifiers, KEY_MOD_SHIFT);
        EXPECT_EQ(SettingsFileText(again), printed);
    }
    EXPECT_GT(named, 200);
}

// A file of many settings: each name is looked up once, the first hundred problems are listed and
// one more line counts the rest; a setting after them all still counts.
TEST(SettingsFile, AHundredProblemsAreListedAndTheRestCounted) {
    struct Count {
        int unknown;      // unknown names in the file
        size_t listed;    // lines said
        const char* last; // the last of them, from its start
    };
    const Count Counts[] = {
        {0, 0, ""},
        {100, 100, "test.ini:101: unknown setting x99 in [display]"},
        {101, 101, "test.ini: 1 more problem, not listed"},
        {100000, 101, "test.ini: 99900 more problems, not listed"},
    };
    for (const Count& c : Counts) {
        SCOPED_TRACE(c.unknown);
        std::string text = "[display]\n";
        for (int i = 0; i < c.unknown; ++i)
            text += "x" + std::to_string(i) + " = 1\n";
        text += "scale = 5\n";
        Settings settings = DefaultSettings();
        std::vector<std::string> problems;
        ReadSettingsText(text, "test.ini", &settings, &problems);
        EXPECT_EQ(settings.scale, 5);
        ASSERT_EQ(problems.size(), c.listed);
        if (c.listed == 0) continue;
        EXPECT_EQ(problems[0], "test.ini:2: unknown setting x0 in [display]");
        EXPECT_EQ(problems.back().find(c.last), 0u) << problems.back();
    }
    // A name given again far down is still found.
    std::string text = "[display]\nscale = 5\n";
    for (int i = 0; i < 50000; ++i)
        text += "[display]\n";
    text += "Scale = 6\n";
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(text, "test.ini", &settings, &problems);
    EXPECT_EQ(settings.scale, 5);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "test.ini:50003: Scale is set again (first on line 2); this line is ignored");
}

// What lies at the settings path: only a regular file is read, without blocking on a FIFO, and
// at most its first 1 MiB.
TEST(SettingsFile, OnlyARegularFileIsReadAndOnlyItsFirstMebibyte) {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    const size_t limit = SETTINGS_FILE_MAX_BYTES;
    // Comment lines ending in `end` up to `size` bytes, after `head`.
    auto padded = [](std::string head, size_t size, char end) {
        while (head.size() < size) {
            size_t line = std::min<size_t>(size - head.size(), 100);
            head += std::string(line - 1, '#') + end;
        }
        return head;
    };
    ASSERT_EQ(mkfifo((dir + "/fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder.ini");
    WriteFile(dir + "/whole.ini", padded("[display]\nscale = 5\n", limit, '\n'));
    // "scale = 16" cut by the limit after "scale = 1" must not count as scale = 1.
    WriteFile(dir + "/cut.ini", padded("[display]\n", limit - 9, '\n') + "scale = 16\n");
    // Cut before its CR, a last line does not count either; the lines before it do.
    WriteFile(dir + "/mac.ini", padded("[display]\r", limit - 20, '\r') + "scale = 5\rscale = 16\r");
    // A gibibyte that takes no room: its first line set, then nothing but zeros.
    WriteFile(dir + "/huge.ini", "[display]\nscale = 5\n");
    ASSERT_EQ(truncate((dir + "/huge.ini").c_str(), off_t(1) << 30), 0);
    struct Place {
        const char* name;
        bool found;
        int scale;
        const char* said; // after the path, "" for nothing
    };
    const char* const refused = ": cannot be read as a settings file; the defaults are in force";
    const char* const longer = ": longer than 1 MiB (a whole settings file is about 2 KiB)";
    const Place Places[] = {
        {"missing.ini", false, 3, ""}, {"folder.ini", true, 3, refused}, {"fifo.ini", true, 3, refused},
        {"whole.ini", true, 5, ""},    {"cut.ini", true, 3, longer},     {"mac.ini", true, 5, longer},
        {"huge.ini", true, 5, longer},
    };
    for (const Place& p : Places) {
        SCOPED_TRACE(p.name);
        std::string path = dir + "/" + p.name;
        Settings settings = DefaultSettings();
        std::vector<std::string> problems;
        EXPECT_EQ(ReadSettingsFile(path, &settings, &problems), p.found);
        EXPECT_EQ(settings.scale, p.scale);
        if (p.said[0] == '\0') {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u) << problems.back();
            EXPECT_EQ(problems[0].find(path + p.said), 0u) << problems[0];
        }
    }
    std::filesystem::remove_all(dir);
}

// HOME and XDG_CONFIG_HOME count only as absolute paths, as XDG says.
TEST(SettingsFile, ARelativeHomeOrConfigHomeIsIgnored) {
    const char* names[] = {"XDG_CONFIG_HOME", "HOME"};
    std::string kept[2];
    bool had[2];
    for (int i = 0; i < 2; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        kept[i] = value ? value : "";
    }
    struct Where {
        const char* config; // nullptr: unset
        const char* home;
        const char* path;
    };
    const Where Wheres[] = {
        {"/cfg", "/home/player", "/cfg/morvelin/morvelin.ini"},
        {"cfg", "/home/player", "/home/player/.config/morvelin/morvelin.ini"},
        {"", "/home/player", "/home/player/.config/morvelin/morvelin.ini"},
        {nullptr, "/home/player", "/home/player/.config/morvelin/morvelin.ini"},
        {"/cfg", "home/player", "/cfg/morvelin/morvelin.ini"},
        {nullptr, "home/player", ""},
        {nullptr, ".", ""},
        {"cfg", "player", ""},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    for (const Where& w : Wheres) {
        SCOPED_TRACE(std::string(w.config ? w.config : "(unset)") + " " + (w.home ? w.home : "(unset)"));
        const char* values[] = {w.config, w.home};
        for (int i = 0; i < 2; ++i)
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        EXPECT_EQ(DefaultSettingsPath(), w.path);
    }
    for (int i = 0; i < 2; ++i)
        if (had[i])
            setenv(names[i], kept[i].c_str(), 1);
        else
            unsetenv(names[i]);
}

} // namespace
