// Any bytes as the player's settings file: the read never fails, every setting in force is one
// the game can use (volumes 0-100, a scale of 1-16, no key or button on two inputs), each problem
// is said as "FILE:LINE: ..." with a line of the file, and what --print-config would print reads
// back to the same settings without a word.
#include "fuzz/fuzz_common.h"

#include "settings/settings_file.h"

#include <algorithm>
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

} // namespace settings_fuzz

int SettingsFuzzOne(const uint8_t* data, size_t size) {
    using namespace settings_fuzz;
    std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(text, "fuzz.ini", &settings, &problems);
    CheckUsable(settings);
    for (const std::string& problem : problems) {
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
