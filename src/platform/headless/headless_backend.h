// The headless back-end: a virtual clock that moves 1 ms per turn of the frame wait and nowhere
// else, scripted input queued after the flip of its frame, a screen in memory whose chosen
// frames become PNG files, and sound mixed offline into an optional WAV file. It serves tests,
// tools, recordings and replays, and needs no display, no sound card and no SDL.
#pragma once

#include <cstdint>

struct PlatformBackend;

// Puts the headless back-end in force.
void UseHeadlessBackend();
// Its table, for a back-end that builds on it (the page's headless run).
const PlatformBackend& HeadlessBackendTable();

// The virtual clock: read, or set or moved by hand (tests, and a replay following its recorded
// clock).
uint32_t HeadlessTicks();
void HeadlessSetTicks(uint32_t ms);
void HeadlessAdvanceTicks(uint32_t ms);

// Frames shown so far (flips of the frame loop).
int HeadlessFramesShown();
// From the screen's opening to its close: a run whose frames bound the sound it mixes.
bool HeadlessScreenOpen();
// True once a captured frame or the sound file could not be written (said on stderr).
bool HeadlessOutputFailed();
void NoteHeadlessOutputFailed();
