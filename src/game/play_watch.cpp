// The one hook of play's watcher: a pointer set before the game runs, never by the game.
#include "game/play_watch.h"

namespace {

PlayWatcher Watcher = nullptr;

} // namespace

void SetPlayWatcher(PlayWatcher watcher) {
    Watcher = watcher;
}

void WatchPlay(PlayMoment moment, const MatchState& match) {
    if (Watcher) Watcher(moment, match);
}
