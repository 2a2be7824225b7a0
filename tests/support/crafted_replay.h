// Replays made by hand, for the tests that play what no recording would hold: the records
// written and compressed as the game does, around the first frame of a real run.
#pragma once

#include "replay/replay_tokens.h"

#include <cstdint>
#include <initializer_list>
#include <string>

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
