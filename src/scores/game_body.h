// The game's own program body, as the verifying child runs it on a replay: headless, its report
// in JSON on standard output, its exit status the game's.
#pragma once

// What needs the calls the child refuses itself, done before it closes itself in; false when it
// cannot be done.
bool PrepareGameBody();
// Plays the replay at `path`; returns the game's exit status.
int RunGameBody(const char* path);
