// The WAVE resource layout the game's sound loader reads at fixed offsets:
// an 18-byte "fmt " chunk and a 4-byte "fact" chunk, so the data size always
// sits at byte 54 and the samples start at byte 58.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

constexpr int WAVE_DATA_SIZE_OFFSET = 54;
constexpr int WAVE_SAMPLES_OFFSET = 58;

std::vector<uint8_t> EncodeWave(const std::vector<uint8_t>& samples);

// Empty when the bytes hold the layout with a sample count in
// [minCount, maxCount]; otherwise what is wrong with them.
std::string CheckWave(const std::vector<uint8_t>& bytes, uint32_t minCount, uint32_t maxCount);

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace sounds
