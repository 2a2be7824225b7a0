// The best match total, kept from run to run in the 8-byte file "MorBest.dat".
#pragma once

#include "formats/best_record.h"

// The record, owned by this module: read at start, raised by the result table, written at close.
BestScore& BestRecord();

void ReadBestFile();
void WriteBestFile();
