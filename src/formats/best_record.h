// The 8 bytes of "MorBest.dat": the mark "Mor", one byte kept as it was read, and the best match
// total, a signed 32-bit number stored low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int BEST_RECORD_BYTES = 8;

struct BestScore {
    uint8_t magic[3]; // "Mor"
    uint8_t reserved; // written back as it was read
    int32_t bestTotal;
};

void EncodeBestRecord(const BestScore& record, uint8_t bytes[BEST_RECORD_BYTES]);
void DecodeBestRecord(const uint8_t bytes[BEST_RECORD_BYTES], BestScore* record);
// True when the record carries the mark "Mor".
bool BestRecordMarked(const BestScore& record);
// The best total a file of these `size` bytes gives a game that starts: its bytes over a record
// of zeros; 0 without the mark.
int32_t BestTotalOfBytes(const uint8_t* bytes, size_t size);
