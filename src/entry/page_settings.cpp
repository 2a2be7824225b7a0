// The settings the page changes (the browser build only): a change is read as a line of the
// settings file over the settings in force, with the native code's names and ranges, and the
// whole file is written back as the native game prints it, into the page's settings file. The
// volumes take effect at once; the language with the next start, as natively.
#ifdef __EMSCRIPTEN__

#include "platform/player_settings.h"
#include "platform/saved_file.h"
#include "platform/warn.h"
#include "settings/settings_file.h"

#include <emscripten.h>

#include <string>
#include <sys/stat.h>
#include <vector>

// What the page shows of the settings in force: "language" ("ja", "en"), "effects_volume" and
// "music_volume" (0 to 100); "" for any other name.
extern "C" EMSCRIPTEN_KEEPALIVE const char* morvelin_web_setting(const char* name) {
    static std::string value;
    const Settings& s = PlayerSettings();
    std::string asked = name;
    value = asked == "language"         ? LanguageCode(s.language)
            : asked == "effects_volume" ? std::to_string(s.effectsVolume)
            : asked == "music_volume"   ? std::to_string(s.musicVolume)
                                        : "";
    return value.c_str();
}

// Sets NAME in [SECTION] to VALUE, as a settings file would: 1 when it was taken and the file
// written, 0 when the value cannot be used (said on standard error; nothing changes) or the file
// could not be written (said too; the change holds until the page closes).
extern "C" EMSCRIPTEN_KEEPALIVE int morvelin_web_change_setting(const char* section, const char* name,
                                                                const char* value) {
    std::string path = DefaultSettingsPath();
    Settings changed = PlayerSettings();
    std::vector<std::string> problems;
    ReadSettingsText(std::string("[") + section + "]\n" + name + " = " + value + "\n", "the page", &changed,
                     &problems);
    for (const std::string& problem : problems)
        Warn("%s", problem.c_str());
    if (!problems.empty() || path.empty()) return 0;
    // The language in force stays until the next start: the instruction sheet is loaded.
    InstructionLanguage shown = PlayerSettings().language;
    UseSettings(changed, LanguageCode(shown));
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
    // The native file's first line says the game never writes it; the page's file is the page's.
    std::string text = SettingsFileText(changed);
    text = "# Morvelin's settings, read when the game starts; the page's Settings panel writes this file." +
           text.substr(text.find('\n'));
    // Not synced here: the page calls this while the game sleeps, and a sync would wait (an
    // asyncified fsync) outside the game's own stack. The page flushes the files after it.
    return StoreSavedFile(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), false)
               ? 1
               : 0;
}

#endif
