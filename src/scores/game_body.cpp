// The game's own program body on the replay: MorvelinMain, as the game's main() calls it, with the
// command line of a headless replay that reports in JSON on standard output.
#include "scores/game_body.h"

#include "entry/morvelin_main.h"

#include <cstdio>
#include <string>
#include <vector>

bool PrepareGameBody() {
    return true;
}

int RunGameBody(const char* path) {
    std::vector<std::string> words = {"morvelin", "--headless", "--replay", path, "--report", "-"};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int status = MorvelinMain(int(words.size()), argv.data());
    std::fflush(stdout);
    return status;
}
