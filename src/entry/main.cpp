// main(): --help, the command line read into the options, the journal (a recording or a replay),
// then the game; headless runs and replays end by saying how many frames they showed.
#include "entry/command_line.h"
#include "entry/entry.h"
#include "platform/journal.h"
#include "platform/platform.h"
#include "platform/warn.h"

#include <cstdio>

namespace {

// The exit statuses besides 0 and the 1 of no display.
constexpr int STATUS_BAD_ARGUMENTS = 2;
constexpr int STATUS_OUTPUT_FAILED = 3;

void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: morvelin [--window[=N]] [--record FILE]\n"
                     "       morvelin --headless [--frames N] [--input FILE] [--capture LIST --out DIR] "
                     "[--audio FILE] [--record FILE]\n"
                     "       morvelin [--window[=N] | --headless [--capture LIST --out DIR] [--audio FILE]] "
                     "--replay FILE\n");
}

} // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        PrintUsage(stdout);
        return 0;
    }
    std::string error;
    if (!ParseCommandLine(argc, argv, &Platform(), &error)) {
        Warn("%s", error.c_str());
        PrintUsage(stderr);
        return STATUS_BAD_ARGUMENTS;
    }
    if (!LoadInputScript(&Platform(), &error) || !PrepareOutputs(Platform(), &error)) {
        Warn("%s", error.c_str());
        return STATUS_BAD_ARGUMENTS;
    }
    const PlatformOptions& options = Platform();
    bool replaying = !options.replayPath.empty();
    if (replaying) {
        if (!StartReplay(options.replayPath.c_str(), &error)) {
            Warn("%s", error.c_str());
            return REPLAY_UNREADABLE;
        }
    } else if (!options.recordPath.empty()) {
        if (!StartRecording(options.recordPath.c_str(), &error)) {
            Warn("%s", error.c_str());
            return STATUS_BAD_ARGUMENTS;
        }
    } else if (KeepBestReplay() && !StartRecording(nullptr, &error)) {
        // Only the best match's replay is lost.
        Warn("%s", error.c_str());
    }
    int status = WinMain();
    if (replaying)
        std::printf("frames %u\n", JournalFrames());
    else if (options.headless)
        std::printf("frames %d\n", HeadlessFramesShown());
    int replayStatus = FinishJournal();
    if (status == 0) status = replayStatus;
    // A run whose frames or sound could not all be written is no success, though it played out.
    if (status == 0 && HeadlessOutputFailed()) status = STATUS_OUTPUT_FAILED;
    return status;
}
