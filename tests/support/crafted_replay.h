// Replays made by hand, for the tests that play what no recording would hold: the records
// written and compressed as the game does, around the first frame of a real run; and recordings
// written again with one thing changed.
#pragma once

#include "replay/replay_tokens.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct ReplayData;

void Varint(std::string* out, uint64_t value);
// A record of the journal: its kind, its length, the payload and its CRC-32.
void Record(std::string* journal, char kind, const std::string& payload);

// A replay of one frame, its readings given: the start record of no best and no music, one
// stretch, the end record; then the stream compressed as the game does, after the first line.
struct Crafted {
    std::string version = "elsewhere";
    std::string language;
    std::string streams[STREAM_COUNT];
    std::string extra; // records between the stretch and the end record
};
std::string Craft(const Crafted& c);

// The first frame of a run in an empty directory, as recorded (--frames 1): its picture and
// its language, so that the replay gets past it into the frame wait that follows.
const ReplayData& FirstFrame();
// The recorded first frame, with these clock readings and pumps that deliver nothing, ever.
Crafted OneFrame(const std::string& clock);
// A clock stream of these tokens, the last repeated `repeatLast` times in all.
std::string Clock(std::initializer_list<uint64_t> tokens, int repeatLast = 1);

// A recording written again through the game's own writer, in one stretch, every reading as it
// was unless an edit below changes it: for the tests that need a replay of a run that differs
// from a recorded one in one known way.
using ReplayPumps = std::vector<std::vector<std::pair<uint32_t, uint32_t>>>; // each pump's messages
struct ReplayEdits {
    std::string version = "";           // "": the recorded one
    uint32_t slowMs = 0;                // each headless frame after the first later by this much
    uint32_t frames = UINT32_MAX;       // the pictures kept: up to this frame
    uint32_t changedFrame = 0;          // this frame's digest altered (0: none)
    const ReplayPumps* pumps = nullptr; // these pumps instead of the recorded ones
    bool whole = true;                  // false: it stops at a flush, as a killed run's file does
};
std::string Rewritten(const ReplayData& data, const ReplayEdits& edits);
// Each pump's messages as recorded.
ReplayPumps PumpsOf(const ReplayData& data);
