// The sprite sheets as the generator builds them: palette indices plus the
// colour table that goes into the bitmap file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

using ColourTable = std::array<Rgb, 16>;

struct Sheet {
    std::string name; // resource name, also the file name without ".bmp"
    int width = 0;
    int height = 0;
    int bitCount = 4;     // 4, or 1 for the message lines
    int colourCount = 16; // 16, or 2 for the message lines
    ColourTable colours{};
    std::vector<uint8_t> pixels; // indices into colours, row 0 at the top
};

struct Rect {
    int left, top, right, bottom;
};

Sheet MakeSheet(const std::string& name, int width, int height, const ColourTable& colours);
uint8_t GetPixel(const Sheet& sheet, int x, int y);
void SetPixel(Sheet& sheet, int x, int y, uint8_t index);
bool RectHasPixels(const Sheet& sheet, Rect rect);

// The three palette columns of the shared layout.
extern const ColourTable BackColours;
extern const ColourTable MorvelinColours;
extern const ColourTable RankColours;
// "BACK" with entry 15 as (3, 3, 3), the near-black of chain, dart and blood.
ColourTable BackColoursGreyBlack();

// Nearest entry of a 16-colour table; exact match keeps its entry and ties
// go to the lowest index, as the loader converts a sheet.
int NearestEntry(const ColourTable& table, Rgb colour);
// The same with a weighted distance, to see that a mapping does not hinge on
// the measure of nearness.
int NearestEntryWeighted(const ColourTable& table, Rgb colour);

bool WriteBmp(const Sheet& sheet, const std::string& path);
