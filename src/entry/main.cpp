// The entry: --help, --version and --data-home are taken here, before anything starts; the
// rest of the command line goes to the platform options, then the game runs.
#include "entry/command_line.h"
#include "entry/entry.h"
#include "platform/data_dirs.h"
#include "platform/platform.h"
#include "platform/warn.h"

#include <cstdio>
#include <cstring>

#ifndef MORVELIN_VERSION
#define MORVELIN_VERSION "unknown"
#endif

namespace {

// Exit status when --data-home finds no directory to run in (1 is "no display", 2 bad arguments).
constexpr int EXIT_NO_DATA_HOME = 4;

void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: morvelin [--data-home] [--window[=N]]\n"
                     "       morvelin [--data-home] --headless [--frames N] [--input FILE] "
                     "[--capture LIST --out DIR] [--audio FILE]\n"
                     "       morvelin --version | --help\n");
}

bool HasArgument(int argc, char** argv, const char* a, const char* b) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], a) == 0 || (b && std::strcmp(argv[i], b) == 0)) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (HasArgument(argc, argv, "--help", "-h")) {
        PrintUsage(stdout);
        return 0;
    }
    if (HasArgument(argc, argv, "--version", nullptr)) {
        std::printf("morvelin %s\n", MORVELIN_VERSION);
        return 0;
    }
    // Entered first, so that every relative path of the command line counts from there.
    if (HasArgument(argc, argv, "--data-home", nullptr)) {
        std::string path, error;
        DataHomeResult result = EnterDataHome(&path, &error);
        if (result == DATA_HOME_UNKNOWN) {
            Warn("--data-home needs HOME or XDG_DATA_HOME set to an absolute directory");
            return EXIT_NO_DATA_HOME;
        }
        if (result == DATA_HOME_FAILED) {
            Warn("%s", error.c_str());
            return EXIT_NO_DATA_HOME;
        }
    }
    std::string error;
    if (!ParseCommandLine(argc, argv, &Platform(), &error)) {
        Warn("%s", error.c_str());
        PrintUsage(stderr);
        return 2;
    }
    int status = WinMain();
    if (Platform().headless) std::printf("frames %d\n", HeadlessFramesShown());
    return status;
}
