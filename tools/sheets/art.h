// Art sources: text grids, one character per palette entry.
//
//   # comment
//   legend c 5        character c paints entry 5 (defaults below)
//   block NAME X Y    a grid placed at X, Y (X and Y may be left out)
//   ...rows...
//   end
//
// Default legend: . 0  s 1 (shade)  l 2 (light shade)  w 3 (white)
// p 4 (pink)  r 5 (red)  d 6 (dark red)  b 7 (blue)  v 8 (violet)
// g 9  m 10  h 11 (lettering)  x 12  y 13  z 14 (background)  # 15 (black)
// _ leaves the pixel under the grid as it is.
#pragma once

#include "sheet.h"

#include <string>
#include <vector>

constexpr uint8_t ART_KEEP = 255;

struct ArtBlock {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells; // palette entries or ART_KEEP
};

struct ArtFile {
    std::string path;
    std::vector<ArtBlock> blocks;
};

// Reads a file; on failure prints why and returns false.
bool LoadArtFile(const std::string& path, ArtFile& art);
// The block of that name; prints and aborts the run when it is missing.
const ArtBlock& FindBlock(const ArtFile& art, const std::string& name);
uint8_t BlockCell(const ArtBlock& block, int x, int y);
// Paints a block at (x, y), or at its own position.
void PaintBlock(Sheet& sheet, const ArtBlock& block, int x, int y);
void PaintBlock(Sheet& sheet, const ArtBlock& block);
