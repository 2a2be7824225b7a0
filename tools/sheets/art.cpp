/*
 * Parses text grids into blocks of palette entries and paints them onto sheets. LoadArtFile goes
 * line by line, either inside a block or between blocks, and turns characters into entries through
 * a legend that the file can change on its way. FindBlock then picks a block by name, and
 * PaintBlock copies its cells to a sheet, so blocks painted later cover earlier ones except where
 * a cell is ART_KEEP.
 */
#include "art.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// The table holds int so that -1, a character outside the legend, stays distinct from ART_KEEP,
// which is 255.
static std::array<int, 256> DefaultLegend() {
    std::array<int, 256> legend;
    legend.fill(-1);
    // A character's position is its entry: 'w' stands at index 3 and paints entry 3.
    const char* chars = ".slwprdbvgmhxyz#";
    for (int i = 0; i < 16; ++i)
        legend[static_cast<unsigned char>(chars[i])] = i;
    legend['_'] = ART_KEEP;
    return legend;
}

bool LoadArtFile(const std::string& path, ArtFile& art) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_sheets: cannot read %s\n", path.c_str());
        return false;
    }
    art.path = path;
    art.blocks.clear();
    std::array<int, 256> legend = DefaultLegend();
    std::string line;
    int lineNumber = 0;
    // Points into art.blocks. It stays valid because no block is added while one is open; a
    // push_back could move the vector's elements.
    ArtBlock* open = nullptr;
    auto fail = [&](const char* why) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), lineNumber, why);
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Inside a block every line except "end" is a row, so '#' and blank lines are not skipped
        // here.
        if (open) {
            if (line == "end") {
                if (open->height == 0) return fail("empty block");
                open = nullptr;
                continue;
            }
            // The first row sets the width that all later rows must match.
            if (open->height == 0) open->width = static_cast<int>(line.size());
            if (static_cast<int>(line.size()) != open->width)
                return fail("row width differs from the first row");
            for (char c : line) {
                int v = legend[static_cast<unsigned char>(c)];
                if (v < 0) return fail("character not in the legend");
                open->cells.push_back(static_cast<uint8_t>(v));
            }
            ++open->height;
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "legend") {
            std::string c;
            int entry = -1;
            words >> c >> entry;
            if (c.size() != 1 || entry < 0 || entry > 15) return fail("bad legend line");
            // Applies only to rows further down; cells already read keep their entries.
            legend[static_cast<unsigned char>(c[0])] = entry;
        } else if (keyword == "block") {
            ArtBlock block;
            words >> block.name;
            if (block.name.empty()) return fail("block without a name");
            // Both coordinates must be present; if either is missing, the block goes to 0, 0.
            if (!(words >> block.x >> block.y)) block.x = block.y = 0;
            art.blocks.push_back(block);
            open = &art.blocks.back();
        } else {
            return fail("unknown line");
        }
    }
    if (open) return fail("block not closed with end");
    return true;
}

// The reference points into art, so art must outlive it and its blocks must not change meanwhile.
const ArtBlock& FindBlock(const ArtFile& art, const std::string& name) {
    for (const ArtBlock& block : art.blocks)
        if (block.name == name) return block;
    std::fprintf(stderr, "make_sheets: %s has no block %s\n", art.path.c_str(), name.c_str());
    std::exit(1);
}

// Outside the grid the answer is the same as for a see-through cell, so callers need no bounds
// test.
uint8_t BlockCell(const ArtBlock& block, int x, int y) {
    if (x < 0 || y < 0 || x >= block.width || y >= block.height) return ART_KEEP;
    return block.cells[static_cast<size_t>(y * block.width + x)];
}

void PaintBlock(Sheet& sheet, const ArtBlock& block, int x, int y) {
    for (int row = 0; row < block.height; ++row)
        for (int col = 0; col < block.width; ++col) {
            uint8_t v = BlockCell(block, col, row);
            if (v != ART_KEEP) SetPixel(sheet, x + col, y + row, v);
        }
}

void PaintBlock(Sheet& sheet, const ArtBlock& block) {
    PaintBlock(sheet, block, block.x, block.y);
}
