// Small bitmap resources made in memory, laid out as the game's bitmap resources are.
#pragma once

#include "platform/resources.h"

#include <cstdint>
#include <string>
#include <vector>

struct FixtureColor {
    uint8_t red, green, blue;
};

// A bottom-up DIB (info header, colour table, rows) of the given bit depth; `pixels` holds one
// colour index per pixel, top row first. `clrUsed` 0 writes 0 into biClrUsed (the table then has
// 1 << bitCount entries, padded with black).
std::vector<uint8_t> MakeDib(int width, int height, int bitCount, const std::vector<FixtureColor>& colors,
                             const std::vector<uint8_t>& pixels, uint32_t clrUsed);

// Owns resource records for SetResourceTable.
struct FixtureResources {
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> blobs;
    std::vector<EmbeddedResource> table;
    void Add(const std::string& name, int type, std::vector<uint8_t> bytes);
    // Installs the table; call after the last Add.
    void Install();
};
