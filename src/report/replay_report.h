// The report of a replay, for a program that verifies replays and must not read pictures: what
// the journal judged (the status, the failure and where), the record as the run ended, the pace
// of play by the recorded clock, and every match played with the darts that counted. It watches
// play through the game's watcher, read-only, and writes JSON once the run is over. docs/replays.md
// ("Reports") tells each field.
#pragma once

#include <string>

// Before the game runs, once the replay has started: watches play from the first frame on. Its
// records are reserved here; the frames of play only note into them.
void StartReplayReport();

// The report of the run, whose exit status is `status`, as JSON text ending in a line feed.
// `gameVersion` is this program's. A replay refused before its run (status 2) has no frames,
// matches or pace.
std::string ReplayReportText(int status, const char* gameVersion);

// Writes ReplayReportText to `path`: "-" is standard output; a regular file (or none yet) is
// replaced whole, through a fresh file renamed over it; anything else (a pipe, a device) is
// written as it is. False when it cannot be written, said on standard error.
bool WriteReplayReport(const std::string& path, int status, const char* gameVersion);
