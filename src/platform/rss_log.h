// For the long soak runs: with MORVELIN_RSS_LOG naming a file, a headless run adds the lines
// "frame N VmRSS K kB" after frame 1000 and after its last frame, the resident memory of the
// process then, so that a run can show it holds no more at its end than early on.
#pragma once

constexpr int RSS_LOG_EARLY_FRAME = 1000;

// After frame `frame` of a run of `lastFrame` frames was shown.
void LogResidentMemory(int frame, int lastFrame);
