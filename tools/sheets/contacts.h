// Pictures to judge the sheets by: every sheet under the three palettes, and
// mock-ups of the title, play and result screens as the game composes them.
#pragma once

#include "sheet.h"

#include <string>
#include <vector>

// Writes docs PNGs into dir; returns false when a file cannot be written.
bool WriteContactSheets(const std::vector<Sheet>& sheets, const std::string& dir);
