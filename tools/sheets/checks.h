// The checks every generated sheet must pass before it is written.
#pragma once

#include "sheet.h"

#include <string>
#include <vector>

// Each returns the number of failed checks and prints every failure.
int CheckSheets(const std::vector<Sheet>& sheets);
// Reads the written bitmaps back and compares header fields and pixels.
int CheckWrittenFiles(const std::vector<Sheet>& sheets, const std::string& dir);
