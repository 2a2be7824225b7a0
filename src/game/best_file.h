// The best match total, kept from run to run in the 8-byte file "MorBest.dat".
#pragma once

#include <cstdint>

struct BestScore {
    uint8_t magic[3]; // "Mor"
    uint8_t reserved; // written back as it was read
    int32_t bestTotal;
};

// The record, owned by this module: read at start, raised by the result table, written at close.
BestScore& BestRecord();

void ReadBestFile();
void WriteBestFile();
