// The game's WAVE layout (formats/wave_format.h) as the sound generator uses it, and whole files.
#pragma once

#include "formats/wave_format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace sounds
