// The best match total, kept from run to run in the 8-byte file "MorBest.dat".
#pragma once

#include "formats/best_record.h"

extern BestScore BestRecord;

void ReadBestFile();
void WriteBestFile();
