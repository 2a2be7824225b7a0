// Taking the readings of a replay back in their order, from the streams the reader joined.
#pragma once

#include "replay/replay_reader.h"

#include <cstddef>
#include <cstdint>

// Takes the readings of a replay back in their order. Each Next returns false when the replay
// holds no more of its kind.
struct ReplayCursor {
    const ReplayData* data = nullptr;
    size_t at[STREAM_COUNT] = {};
    uint32_t clock = 0;
    uint32_t clockRun = 0;
    int seconds = 0;
    uint32_t secondsRun = 0;
    uint32_t emptyPumps = 0;
    uint32_t digest = 0;
    uint32_t digestRun = 0;
};
void ReplayCursorStart(ReplayCursor* cursor, const ReplayData* data);
bool ReplayNextClock(ReplayCursor* cursor, uint32_t* value);
bool ReplayNextSeconds(ReplayCursor* cursor, int* value);
// The number of messages the next pump delivered; take them with ReplayNextMessage.
bool ReplayNextPump(ReplayCursor* cursor, int* messageCount);
bool ReplayNextMessage(ReplayCursor* cursor, uint32_t* message, uint32_t* param);
bool ReplayNextFrame(ReplayCursor* cursor, uint32_t* digest);
