// The best match total, kept from run to run in the 8-byte file "MorBest.dat".
#pragma once

#include "formats/best_record.h"

#include <cstddef>
#include <cstdint>

// The record, owned by this module: read at start, raised by the result table, written at close.
BestScore& BestRecord();

// Start-up: the record from "MorBest.dat". A missing file, or anything there that is not a
// regular file (read without waiting), gives a best of 0.
void ReadBestFile();
// Close: the record into "MorBest.dat"; a save that fails says so on standard error.
void WriteBestFile();

// The record as a file of these `size` bytes gives it: the bytes present replace the first bytes
// of the record as it stands, and without the "Mor" mark the best is 0.
void TakeBestBytes(const uint8_t* bytes, size_t size);
// Marks the record "Mor" and puts its 8 bytes, as the file holds them, into `out`.
void MakeBestBytes(uint8_t out[BEST_RECORD_BYTES]);
// The 8 bytes of the record as it stands, unmarked, for the replay's record of a match.
void BestRecordBytes(uint8_t out[BEST_RECORD_BYTES]);
