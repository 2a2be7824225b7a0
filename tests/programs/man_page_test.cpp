// The man page as built, read as a player and a packager read it: the sections a game's page has,
// every key of the settings file, none of the developers' things, and clean under the two
// checkers a packager runs (mandoc's lint and man-db's warnings), where they are installed.
#include "settings/settings_file.h"
#include "support/child_process.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

std::string ManPagePath() {
    return (std::filesystem::path(MORVELIN_EXE).parent_path() / "morvelin.6").string();
}

// The full path of a program on the PATH, "" when there is none.
std::string Program(const std::string& name) {
    ChildRun found = RunChild("/bin/sh", {"-c", "command -v " + name});
    std::string path = found.out.substr(0, found.out.find('\n'));
    return found.exitStatus == 0 && !path.empty() && path[0] == '/' ? path : "";
}

TEST(ManPage, HasThePlayersSectionsAndNoneOfTheDevelopersThings) {
    std::string page = ReadFile(ManPagePath());
    ASSERT_FALSE(page.empty()) << ManPagePath() << " was not built";
    size_t at = 0;
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "SETTINGS", "FILES",
                                "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"}) {
        size_t found = page.find(std::string("\n.SH ") + section + "\n", at);
        EXPECT_NE(found, std::string::npos) << section << " missing or out of order";
        if (found != std::string::npos) at = found;
    }
    for (const char* developers :
         {"MORVELIN_FRAME_LOG", "MORVELIN_RSS_LOG", "MORVELIN_RENDERER", "10,000", "FRAME down", "kp1"})
        EXPECT_EQ(page.find(developers), std::string::npos) << developers << " belongs in docs/testing.md";
    for (const char* shown : {"Alt+Enter", "F12", "gamepad", "~/.config/morvelin/morvelin.ini",
                              "~/.local/share/morvelin", "MorBest.dat", "LC_MESSAGES", ".SY morvelin"})
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    // Every key of the settings file, as --print-config prints them, is told.
    std::stringstream printed(SettingsFileText(DefaultSettings()));
    for (std::string line; std::getline(printed, line);) {
        size_t equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        EXPECT_NE(page.find("\\fB" + key + "\\fR"), std::string::npos) << "the setting " << key;
    }
    // No input line wider than a terminal, as man pages are written.
    std::stringstream lines(page);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
    }
}

TEST(ManPage, MandocsLintIsClean) {
    std::string mandoc = Program("mandoc");
    if (mandoc.empty()) GTEST_SKIP() << "mandoc is not installed (package mandoc)";
    ChildRun lint = RunChild(mandoc, {"-T", "lint", "-W", "all", ManPagePath()});
    EXPECT_EQ(lint.exitStatus, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "");
}

TEST(ManPage, ManDbShowsItWithoutWarnings) {
    std::string man = Program("man");
    if (man.empty() || Program("groff").empty()) GTEST_SKIP() << "man-db and groff are not installed";
    ChildOptions options;
    options.environment = {"MANWIDTH=80", "MAN_KEEP_FORMATTING=", "LC_ALL=C.UTF-8"};
    ChildRun shown = RunChild(man, {"--warnings", "-l", ManPagePath()}, options);
    EXPECT_EQ(shown.exitStatus, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("EXIT STATUS"), std::string::npos);
}

} // namespace
