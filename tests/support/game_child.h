// Runs the real game executable as a child under conditions a test sets up in the child just
// before the game starts (limits, another user, a mount of its own, variables), and reports how
// it ended, what it printed, how long it took and how much memory it held at most.
#pragma once

#include "support/child_process.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using GameChild = ChildRun;

struct GameChildSetup {
    // Runs in the child after the fork, in `dir`; false ends the child with status 126.
    std::function<bool()> prepare;
    std::vector<std::pair<std::string, std::string>> environment;
};

GameChild RunGameChild(const std::string& dir, const std::vector<std::string>& args,
                       const GameChildSetup& setup = {});
// A seeded script of taps of SPACE and the three keypad keys at random frames, as a player who
// mashes keys at random: `taps` taps spread over `frames` frames, none before frame 2.
std::string RandomTapScript(unsigned seed, int frames, int taps);
