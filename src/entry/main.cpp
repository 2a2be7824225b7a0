// main(): --help, the command line read into the options, then the game; headless runs end by
// saying how many frames they showed.
#include "entry/command_line.h"
#include "entry/entry.h"
#include "platform/platform.h"
#include "platform/warn.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(FILE* to) {
    std::fprintf(to, "usage: morvelin [--window[=N]]\n"
                     "       morvelin --headless [--frames N] [--input FILE] [--capture LIST --out DIR] "
                     "[--audio FILE]\n");
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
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
