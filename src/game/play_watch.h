// A watcher of play, for a report of the run: told of every game's start and of every frame of
// play and of the result tables, with the match as it stands then, read-only. The game does
// nothing more for it than these calls; without a watcher they return at once.
#pragma once

#include "game/match.h"

enum class PlayMoment {
    GameStarts,  // StartGame has reset the lanes, before the game's first frame
    PlayFrame,   // a frame of play, drawn and judged, before its flip
    ResultFrame, // a frame of a result table, before its flip
};

using PlayWatcher = void (*)(PlayMoment moment, const MatchState& match);

// Set before the game runs; null (the default) watches nothing.
void SetPlayWatcher(PlayWatcher watcher);
// The game's calls.
void WatchPlay(PlayMoment moment, const MatchState& match);
