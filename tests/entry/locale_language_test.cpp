// The language of the instruction lines as the entry chooses it: a settings file that names one
// wins; otherwise a window follows the player's locale (LC_ALL, LC_MESSAGES, LANG, the first set
// and not empty), and a headless run keeps the original's katakana whatever the machine's locale.
// The window's choice is seen in what --print-config prints, which pins it; the headless one in
// the language its recording keeps. A replay keeps its recorded language under any locale.
#include "replay/replay_reader.h"
#include "settings/settings_file.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

const char* const LocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// How the run is made.
enum Mode {
    WINDOW_PLAYERS_FILE, // --print-config, over the player's own file when there is one
    WINDOW_CONFIG,       // --print-config --config FILE
    HEADLESS_CONFIG,     // --headless --record, with --config FILE when there is one
};

struct Case {
    const char* name;
    const char* lcAll; // null: not set
    const char* lcMessages;
    const char* lang;
    const char* file; // the settings file's text; null: no file
    Mode mode;
    const char* language; // what the run shows
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const char* const NamesEn = "[display]\nlanguage = en\n";
const char* const NamesJa = "[display]\nlanguage = ja\n";
const char* const NamesNone = "[sound]\nmusic_volume = 40\n";
const char* const NamesBadly = "[display]\nlanguage = fr\n"; // said, and so no language named

const Case Cases[] = {
    // A window with no language named: the locale's, in POSIX's order.
    {"window_no_file_lang_ja", nullptr, nullptr, "ja_JP.UTF-8", nullptr, WINDOW_PLAYERS_FILE, "ja"},
    {"window_no_file_lang_en", nullptr, nullptr, "en_GB.UTF-8", nullptr, WINDOW_PLAYERS_FILE, "en"},
    {"window_no_file_lang_c", nullptr, nullptr, "C.UTF-8", nullptr, WINDOW_PLAYERS_FILE, "en"},
    {"window_no_file_no_locale", nullptr, nullptr, nullptr, nullptr, WINDOW_PLAYERS_FILE, "en"},
    {"window_no_file_bare_ja", nullptr, nullptr, "ja", nullptr, WINDOW_PLAYERS_FILE, "ja"},
    {"window_lc_all_over_lang", "ja_JP.UTF-8", nullptr, "en_US.UTF-8", nullptr, WINDOW_PLAYERS_FILE, "ja"},
    {"window_lc_all_en_over_ja", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", nullptr, WINDOW_PLAYERS_FILE,
     "en"},
    {"window_lc_messages_over_lang", nullptr, "ja_JP.UTF-8", "en_US.UTF-8", nullptr, WINDOW_PLAYERS_FILE,
     "ja"},
    {"window_empty_lc_all_skipped", "", "ja_JP.UTF-8", "en_US.UTF-8", nullptr, WINDOW_PLAYERS_FILE, "ja"},
    {"window_empty_ones_skipped_to_lang", "", "", "ja_JP.eucJP", nullptr, WINDOW_PLAYERS_FILE, "ja"},
    {"window_all_empty", "", "", "", nullptr, WINDOW_PLAYERS_FILE, "en"},
    {"window_jv_is_no_ja", nullptr, nullptr, "jv_ID", nullptr, WINDOW_PLAYERS_FILE, "en"},
    // The player's file without a language follows the locale; one that names it wins.
    {"window_file_without_language_ja", nullptr, nullptr, "ja_JP.UTF-8", NamesNone, WINDOW_PLAYERS_FILE,
     "ja"},
    {"window_file_without_language_en", nullptr, nullptr, "en_US.UTF-8", NamesNone, WINDOW_PLAYERS_FILE,
     "en"},
    {"window_file_names_en_locale_ja", "ja_JP.UTF-8", nullptr, nullptr, NamesEn, WINDOW_PLAYERS_FILE, "en"},
    {"window_file_names_ja_locale_en", nullptr, nullptr, "en_US.UTF-8", NamesJa, WINDOW_PLAYERS_FILE, "ja"},
    {"window_file_names_fr_locale_en", nullptr, nullptr, "en_US.UTF-8", NamesBadly, WINDOW_PLAYERS_FILE,
     "en"},
    {"window_file_names_fr_locale_ja", nullptr, nullptr, "ja_JP.UTF-8", NamesBadly, WINDOW_PLAYERS_FILE,
     "ja"},
    // The same through --config.
    {"config_without_language_en", nullptr, nullptr, "en_US.UTF-8", NamesNone, WINDOW_CONFIG, "en"},
    {"config_without_language_ja", nullptr, "ja_JP.UTF-8", nullptr, NamesNone, WINDOW_CONFIG, "ja"},
    {"config_names_ja_locale_en", "en_US.UTF-8", nullptr, nullptr, NamesJa, WINDOW_CONFIG, "ja"},
    {"config_names_en_locale_ja", nullptr, nullptr, "ja_JP.UTF-8", NamesEn, WINDOW_CONFIG, "en"},
    // Headless never asks the locale: the katakana, unless --config names the language.
    {"headless_no_file_locale_en", "en_US.UTF-8", "en_US.UTF-8", "en_US.UTF-8", nullptr, HEADLESS_CONFIG,
     "ja"},
    {"headless_no_file_no_locale", nullptr, nullptr, nullptr, nullptr, HEADLESS_CONFIG, "ja"},
    {"headless_file_without_language", nullptr, nullptr, "en_US.UTF-8", NamesNone, HEADLESS_CONFIG, "ja"},
    {"headless_file_names_en", nullptr, nullptr, "ja_JP.UTF-8", NamesEn, HEADLESS_CONFIG, "en"},
    {"headless_file_names_ja", "en_US.UTF-8", nullptr, nullptr, NamesJa, HEADLESS_CONFIG, "ja"},
};

// The locale and the config home of one run, put back afterwards: the game inherits them.
class LocaleLanguageTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        for (const char* name : LocaleVariables)
            Save(name);
        Save("XDG_CONFIG_HOME");
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        std::filesystem::create_directories(dir + "/config/morvelin");
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved)
            Set(name.c_str(), value ? value->c_str() : nullptr);
        if (!HasFailure()) std::filesystem::remove_all(dir);
    }
    void Save(const char* name) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    std::string dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_P(LocaleLanguageTest, TheLanguageIsTheFilesOrTheLocalesInAWindowOnly) {
    const Case& c = GetParam();
    Set("LC_ALL", c.lcAll);
    Set("LC_MESSAGES", c.lcMessages);
    Set("LANG", c.lang);
    std::vector<std::string> config;
    if (c.file && c.mode == WINDOW_PLAYERS_FILE) WriteFile(dir + "/config/morvelin/morvelin.ini", c.file);
    if (c.file && c.mode != WINDOW_PLAYERS_FILE) {
        WriteFile(dir + "/named.ini", c.file);
        config = {"--config", "named.ini"};
    }
    if (c.mode == HEADLESS_CONFIG) {
        // A headless run leaves the player's file unread even when it names another language.
        WriteFile(dir + "/config/morvelin/morvelin.ini", NamesEn);
        std::vector<std::string> args = {"--headless", "--frames", "3", "--record", "run.replay"};
        args.insert(args.end(), config.begin(), config.end());
        GameRun run = RunGameProcess(dir, args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        ReplayData replay;
        std::string error;
        ASSERT_EQ(ReadReplayFile((dir + "/run.replay").c_str(), &replay, &error), ReplayLoad::Whole) << error;
        EXPECT_EQ(replay.start.language, c.language);
        return;
    }
    std::vector<std::string> args = {"--print-config"};
    args.insert(args.end(), config.begin(), config.end());
    GameRun run = RunGameProcess(dir, args);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\nlanguage = ") + c.language + "\n"), std::string::npos) << run.out;
    // The printed file pins the language in force: read back, it names it, under any locale.
    Settings again = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(run.out, "printed", &again, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(again.languageNamed);
    EXPECT_STREQ(LanguageCode(again.language), c.language);
    if (c.file == NamesNone) {
        EXPECT_EQ(again.musicVolume, 40);
    }
    // Printed again from the printed file, under the other locale, it is the same file.
    WriteFile(dir + "/printed.ini", run.out);
    Set("LC_ALL", std::string(c.language) == "ja" ? "en_US.UTF-8" : "ja_JP.UTF-8");
    GameRun again2 = RunGameProcess(dir, {"--print-config", "--config", "printed.ini"});
    ASSERT_EQ(again2.exitStatus, 0) << again2.err;
    EXPECT_EQ(again2.out, run.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleLanguageTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// A recording keeps its language, and its replay shows it under any locale: the pictures match
// (a replay whose lines changed would diverge).
TEST(LocaleLanguageReplay, AReplayKeepsItsRecordedLanguageUnderAnyLocale) {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    WriteFile(dir + "/en.ini", NamesEn);
    GameRun recorded =
        RunGameProcess(dir, {"--headless", "--frames", "60", "--config", "en.ini", "--record", "en.replay"});
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.err;
    const char* saved = std::getenv("LC_ALL");
    std::string savedValue = saved ? saved : "";
    for (const char* locale : {"ja_JP.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        setenv("LC_ALL", locale, 1);
        GameRun replayed = RunGameProcess(dir, {"--headless", "--replay", "en.replay"});
        EXPECT_EQ(replayed.exitStatus, 0) << replayed.err;
        EXPECT_EQ(replayed.err, "");
    }
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

} // namespace
