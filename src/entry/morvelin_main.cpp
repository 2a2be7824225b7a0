// The entry: --help, --version and --data-home are taken here, before anything starts; the
// rest of the command line goes to the platform options, the player's settings under them, then
// the journal (a recording or a replay) starts and the game runs; headless runs and replays end
// by saying how many frames they showed, or a replay by its report (--report).
#include "entry/morvelin_main.h"

#include "entry/command_line.h"
#include "entry/entry.h"
#include "entry/web_page.h"
#include "journal/journal.h"
#include "platform/data_dirs.h"
#include "platform/headless/headless_backend.h"
#include "platform/player_settings.h"
#include "platform/run_options.h"
#include "platform/warn.h"
#include "report/replay_report.h"
#include "settings/settings_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef MORVELIN_VERSION
#define MORVELIN_VERSION "unknown"
#endif

namespace {

// The exit statuses besides 0 and the 1 of no display; a replay's 2, 3 and 4 are the journal's.
constexpr int STATUS_BAD_ARGUMENTS = 2;
constexpr int STATUS_OUTPUT_FAILED = 5; // a frame, the sound, the recording or standard output failed
constexpr int STATUS_NO_DATA_HOME = 6;  // --data-home finds no directory to run in
static_assert(STATUS_BAD_ARGUMENTS == REPLAY_UNREADABLE && STATUS_OUTPUT_FAILED > REPLAY_CUT_SHORT);

// The player's settings file under the command line. Headless runs read none unless one is named,
// so that scripted runs, tests and recordings never depend on the player's own file. A language
// no file names follows the player's locale in a window (and so in what --print-config prints,
// which then pins it); headless it stays the original's katakana, whatever the machine's locale.
Settings ReadSettings(const PlatformOptions& options) {
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    if (!options.configPath.empty()) {
        // A file named on the command line is meant to be there.
        if (!ReadSettingsFile(options.configPath, &settings, &problems))
            problems.push_back(options.configPath + ": no such file; the defaults are in force");
    } else if (!options.headless) {
        std::string path = DefaultSettingsPath();
        if (!path.empty()) ReadSettingsFile(path, &settings, &problems);
    }
    for (const std::string& problem : problems)
        Warn("%s", problem.c_str());
    // A window speaks the player's language; the page puts the browser's language in LANG.
    if (!settings.languageNamed && !options.headless) settings.language = LocaleLanguageOfEnvironment();
    return settings;
}

// What was printed on standard output reached it: otherwise it says so, and the run is no success.
int StandardOutputStatus() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    Warn("cannot write to standard output: %s", std::strerror(errno));
    return STATUS_OUTPUT_FAILED;
}

// A replay's report, once its status is known: one that cannot be written is no success.
int Reported(const PlatformOptions& options, int status) {
    if (options.reportPath.empty()) return status;
    return WriteReplayReport(options.reportPath, status, MORVELIN_VERSION) ? status : STATUS_OUTPUT_FAILED;
}

} // namespace

int MorvelinMain(int argc, char** argv) {
    // A reader that goes away (standard output, a --record pipe) fails the write that follows,
    // which says so: it never ends the game before the best is saved.
    std::signal(SIGPIPE, SIG_IGN);
    if (AsksForHelp(argc, argv)) {
        std::fputs(UsageLines(), stdout);
        std::fputs(HelpText(), stdout);
        return StandardOutputStatus();
    }
    if (HasOption(argc, argv, "--version")) {
        std::printf("morvelin %s\n", MORVELIN_VERSION);
        return StandardOutputStatus();
    }
    // Entered first, so that every relative path of the command line counts from there.
    if (HasOption(argc, argv, "--data-home")) {
        std::string path, error;
        DataHomeResult result = EnterDataHome(&path, &error);
        if (result == DATA_HOME_UNKNOWN) {
            Warn("--data-home needs HOME or XDG_DATA_HOME set to an absolute directory");
            return STATUS_NO_DATA_HOME;
        }
        if (result == DATA_HOME_FAILED) {
            Warn("%s", error.c_str());
            return STATUS_NO_DATA_HOME;
        }
    }
    std::string error;
    PlatformOptions& options = Platform();
    if (!ParseCommandLine(argc, argv, &options, &error)) {
        Warn("%s", error.c_str());
        std::fputs(UsageLines(), stderr);
        std::fputs("Try 'morvelin --help' for more information.\n", stderr);
        return STATUS_BAD_ARGUMENTS;
    }
    if (!LoadInputScript(&options, &error) || !PrepareOutputs(options, &error)) {
        Warn("%s", error.c_str());
        return STATUS_BAD_ARGUMENTS;
    }
    Settings settings = ReadSettings(options);
    if (options.printConfig) {
        std::fputs(SettingsFileText(settings).c_str(), stdout);
        return StandardOutputStatus();
    }
    // The command line wins over the file.
    if (options.window) {
        settings.fullscreen = false;
        if (options.windowScale > 0) settings.scale = options.windowScale;
    }
    if (options.fullscreen) settings.fullscreen = true;
    options.windowScale = settings.fullscreen ? 0 : settings.scale;
    options.renderer = RendererName(settings.renderer);
    SetKeepBestReplay(settings.keepBestReplay);
    bool replaying = !options.replayPath.empty();
    if (replaying) {
        if (!StartReplay(options.replayPath.c_str(), &error)) {
            Warn("%s", error.c_str());
            return Reported(options, REPLAY_UNREADABLE);
        }
        if (!options.reportPath.empty()) StartReplayReport();
    } else if (!options.recordPath.empty()) {
        if (!StartRecording(options.recordPath.c_str(), &error)) {
            Warn("%s", error.c_str());
            return STATUS_BAD_ARGUMENTS;
        }
    } else if (KeepBestReplay() && !StartRecording(nullptr, &error)) {
        // Only the best match's replay is lost.
        Warn("%s", error.c_str());
    }
    // After the journal has started: a replay keeps the language it was recorded with.
    UseSettings(settings, JournalLanguage(LanguageCode(settings.language)));
#ifdef __EMSCRIPTEN__
    StartPageSaves();
#endif
    int status = WinMain();
    // The report on standard output takes the place of the closing lines.
    bool sayRecord = options.reportPath != "-";
    if (replaying && sayRecord)
        std::printf("frames %u\n", JournalFrames());
    else if (!replaying && options.headless)
        std::printf("frames %d\n", HeadlessFramesShown());
    int replayStatus = FinishJournal(sayRecord);
    if (status == 0) status = replayStatus;
    // A run whose frames, sound or recording could not all be written is no success, though it
    // played out.
    if (status == 0 && (HeadlessOutputFailed() || JournalRecordingFailed())) status = STATUS_OUTPUT_FAILED;
    // What the run printed (its frames, a replay's record) reached standard output, or it says so.
    if (replaying || options.headless) {
        int printed = StandardOutputStatus();
        if (status == 0) status = printed;
    }
    return replaying ? Reported(options, status) : status;
}
