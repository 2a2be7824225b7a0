/*
 * Turns a test's setup into the options of RunChild and runs the game with them, without a time
 * limit. It also writes random input scripts, which the same seed repeats within one build.
 */
#include "support/game_child.h"

#include "support/run_game_process.h"

#include <algorithm>
#include <random>
#include <sstream>

GameChild RunGameChild(const std::string& dir, const std::vector<std::string>& args,
                       const GameChildSetup& setup) {
    ChildOptions options;
    options.dir = dir;
    options.prepare = setup.prepare;
    for (const auto& [name, value] : setup.environment)
        options.environment.push_back(name + "=" + value);
    return RunChild(MORVELIN_EXE, args, options);
}

std::string RandomTapScript(unsigned seed, int frames, int taps) {
    // The upper end of `key` below must match the last index here.
    static const char* const Keys[] = {"space", "kp1", "kp2", "kp3"};
    std::mt19937 random(seed);
    // `frames` must be at least 2, or the range is invalid.
    std::uniform_int_distribution<int> frame(2, frames);
    std::uniform_int_distribution<int> key(0, 3);
    std::vector<std::pair<int, int>> events;
    for (int i = 0; i < taps; ++i)
        events.emplace_back(frame(random), key(random));
    std::sort(events.begin(), events.end());
    std::ostringstream text;
    text << "# " << taps << " random taps, seed " << seed << "\n";
    for (const auto& [at, k] : events)
        text << at << " tap " << Keys[k] << "\n";
    return text.str();
}
