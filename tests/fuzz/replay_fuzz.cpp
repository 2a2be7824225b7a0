// Any bytes as a replay file: the reader refuses them with a message or takes them, and what it
// takes can be walked to its end: as many frames as it says, every pump's messages there, and
// no run of clock readings that would keep a frame waiting. It needs the replay file's layer alone.
#include "fuzz/fuzz_check.h"

#include "replay/replay_cursor.h"

#include <string>

int ReplayFuzzOne(const uint8_t* data, size_t size) {
    ReplayData replay;
    std::string error;
    ReplayLoad load = ReadReplay(data, size, &replay, &error);
    if (load == ReplayLoad::Damaged) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(load == ReplayLoad::CutShort || replay.hasEnd);
    ReplayCursor cursor;
    ReplayCursorStart(&cursor, &replay);
    uint32_t frames = 0, digest = 0, value = 0;
    while (ReplayNextFrame(&cursor, &digest))
        ++frames;
    FUZZ_CHECK(frames == replay.frames);
    int count = 0;
    uint32_t message, param;
    // Walk at most a bounded number of pumps and readings: a run of them can be billions long.
    for (int pumps = 0; pumps < 100000 && ReplayNextPump(&cursor, &count); ++pumps)
        for (int i = 0; i < count; ++i)
            FUZZ_CHECK(ReplayNextMessage(&cursor, &message, &param));
    // No run of equal clock readings longer than a frame wait has: the frame wait would turn on it.
    for (int i = 0; i < 100000 && ReplayNextClock(&cursor, &value); ++i)
        FUZZ_CHECK(cursor.clockRun < REPLAY_FRAME_READINGS_MAX);
    for (int i = 0; i < 100000 && ReplayNextSeconds(&cursor, &count); ++i)
        FUZZ_CHECK(count >= 0 && count < 60);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ReplayFuzzOne(data, size);
}
#endif
