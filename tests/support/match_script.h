// A whole scripted match that raises the best from nothing, for the replay tests and the match
// benchmark: catches at GO, catches on the way down, then a catch, a wound and a drop, the three
// result tables and into the next match. Its keys fall on the frames the game's own random
// numbers give on the headless clock.
#pragma once

#include <string>

struct ScriptedMatch {
    std::string script;  // the input script
    int last = 0;        // the frame after which the run closes
    int catchFrame = 0;  // lane 0 of the first game is caught here
    int resultFrame = 0; // the first frame of the last result table
};

// Leaves the random numbers and the headless clock as the script's last countdowns drew them.
ScriptedMatch WholeMatchScript();
// A whole match whose every lane is caught `frames` frames after its GO (13 ms each), for the
// score board: a player's reactions rather than the game's own timing. Ends in the next match.
ScriptedMatch ReactedMatchScript(int frames);
