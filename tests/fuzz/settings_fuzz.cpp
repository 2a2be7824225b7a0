// Any bytes as the player's settings file: the read never fails, every setting in force is one
// the game can use (volumes 0-100, a scale of 1-16, no key or button on two inputs, a key for quit
// and for confirm), each problem is said as "FILE:LINE: ..." with a line of the file (LF, CR LF
// and a lone CR end one), at most a hundred of them and then one line counting the rest, and
// what --print-config would print reads back to the same settings without a word.
#include "fuzz/fuzz_common.h"

#include "settings/settings_file.h"

#include <string>
#include <vector>

namespace settings_fuzz {

bool Same(const KeyChord& a, const KeyChord& b) {
    return a.scancode == b.scancode && a.modifiers == b.modifiers;
}

void CheckUsable(const Settings& s) {
    FUZZ_CHECK(s.effectsVolume >= 0 && s.effectsVolume <= 100);
    FUZZ_CHECK(s.musicVolume >= 0 && s.musicVolume <= 100);
    FUZZ_CHECK(s.scale >= 1 && s.scale <= 16);
    FUZZ_CHECK(s.display >= 0);
    FUZZ_CHECK(s.renderer >= RENDERER_AUTO && s.renderer <= RENDERER_OPENGLES2);
    FUZZ_CHECK(s.language == LANGUAGE_JA || s.language == LANGUAGE_EN);
    FUZZ_CHECK(s.keys[INPUT_QUIT].count > 0 && s.keys[INPUT_CONFIRM].count > 0);
    for (int a = 0; a < INPUT_COUNT; ++a) {
        FUZZ_CHECK(s.keys[a].count >= 0 && s.keys[a].count <= MAX_BINDINGS);
        for (int b = a + 1; b < INPUT_COUNT; ++b)
            for (int i = 0; i < s.keys[a].count; ++i)
                for (int j = 0; j < s.keys[b].count; ++j)
                    FUZZ_CHECK(!Same(s.keys[a].keys[i], s.keys[b].keys[j]));
    }
    for (int a = 0; a < PAD_INPUT_COUNT; ++a) {
        FUZZ_CHECK(s.pad[a].count >= 0 && s.pad[a].count <= MAX_BINDINGS);
        for (int b = a + 1; b < PAD_INPUT_COUNT; ++b)
            for (int i = 0; i < s.pad[a].count; ++i)
                for (int j = 0; j < s.pad[b].count; ++j)
                    FUZZ_CHECK(s.pad[a].buttons[i] != s.pad[b].buttons[j]);
    }
}

// The lines of `text` as the reader counts them.
int Lines(const std::string& text) {
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
    return lines;
}

} // namespace settings_fuzz

int SettingsFuzzOne(const uint8_t* data, size_t size) {
    using namespace settings_fuzz;
    std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = Lines(text);
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(text, "fuzz.ini", &settings, &problems);
    CheckUsable(settings);
    FUZZ_CHECK(problems.size() <= 101);
    for (size_t i = 0; i < problems.size(); ++i) {
        const std::string& problem = problems[i];
        if (i == 100) {
            FUZZ_CHECK(problem.rfind("fuzz.ini: ", 0) == 0 &&
                       problem.find(" more problem") != std::string::npos);
            continue;
        }
        FUZZ_CHECK(problem.rfind("fuzz.ini:", 0) == 0);
        int line = std::atoi(problem.c_str() + 9);
        FUZZ_CHECK(line >= 1 && line <= lines);
    }
    std::string printed = SettingsFileText(settings);
    Settings again = DefaultSettings();
    problems.clear();
    ReadSettingsText(printed, "printed", &again, &problems);
    FUZZ_CHECK(problems.empty());
    FUZZ_CHECK(SettingsFileText(again) == printed);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return SettingsFuzzOne(data, size);
}
#endif
