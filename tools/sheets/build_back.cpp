// "BACK": the night landscape behind the play and result screens. It is
// painted only with the entries 2, 3, 12, 13 and 14, so that the palettes
// "BACK", "MORVELIN" and "RANK" turn it into a night, a sunset and a green
// evening. The bands where numbers and labels sit are kept plain.
#include "builders.h"

#include <cmath>

constexpr uint8_t SKY_DARK = 12;
constexpr uint8_t SKY_MIDDLE = 13;
constexpr uint8_t SKY_LIGHT = 14;
constexpr uint8_t HILL_FAR = 13;
constexpr uint8_t HILL_NEAR = 12;

static const int Bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Places where the game draws lettering or faces; stars stay out of them.
static const Rect TextPlaces[] = {
    {36, 20, 252, 60},   // game label, game score and POINT.
    {116, 4, 212, 28},   // BEST: and the best total
    {140, 28, 180, 68},  // rank face
    {100, 60, 212, 156}, // result table
    {84, 156, 236, 220}, // instructions
};

static bool InTextPlace(int x, int y) {
    for (const Rect& r : TextPlaces)
        if (x >= r.left - 2 && x < r.right + 2 && y >= r.top - 2 && y < r.bottom + 2) return true;
    return false;
}

// Two flat bands of sky joined by short ordered-dither steps.
static uint8_t SkyAt(int x, int y) {
    struct Step {
        int from, to;
        uint8_t upper, lower;
    };
    static const Step Steps[] = {{60, 76, SKY_DARK, SKY_MIDDLE}, {118, 134, SKY_MIDDLE, SKY_LIGHT}};
    if (y < Steps[0].from) return SKY_DARK;
    for (const Step& s : Steps) {
        if (y >= s.from && y < s.to) {
            int level = (y - s.from) * 16 / (s.to - s.from);
            return Bayer4[y % 4][x % 4] < level ? s.lower : s.upper;
        }
        if (y >= s.to && &s == &Steps[0] && y < Steps[1].from) return SKY_MIDDLE;
    }
    return SKY_LIGHT;
}

static int FarRidge(int x) {
    double t = x;
    return static_cast<int>(std::lround(150 + 5 * std::sin(t / 41 + 0.6) + 3 * std::sin(t / 19 + 2.1)));
}

static int NearRidge(int x) {
    double t = x;
    return static_cast<int>(std::lround(181 + 7 * std::sin(t / 57 + 2.4) + 2.5 * std::sin(t / 23 + 0.3)));
}

// A small fixed sequence, so the stars land in the same places every run.
static uint32_t NextStar(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
}

Sheet BuildBack(const ArtSources& art) {
    Sheet sheet = MakeSheet("BACK", 320, 240, BackColours);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            SetPixel(sheet, x, y, SkyAt(x, y));

    uint32_t seed = 1997;
    for (int n = 0; n < 400; ++n) {
        int x = static_cast<int>(NextStar(seed) % 320);
        int y = static_cast<int>(NextStar(seed) % 130);
        bool big = NextStar(seed) % 6 == 0;
        // Fewer stars toward the horizon.
        if (static_cast<int>(NextStar(seed) % 130) < y) continue;
        if (InTextPlace(x, y) || (x > 272 && y < 46) || GetPixel(sheet, x, y) != SKY_DARK) continue;
        if (big)
            PaintBlock(sheet, FindBlock(art.back, "star_big"), x - 1, y - 1);
        else
            PaintBlock(sheet, FindBlock(art.back, "star_small"), x, y);
    }
    PaintBlock(sheet, FindBlock(art.back, "moon"), 282, 10);
    PaintBlock(sheet, FindBlock(art.back, "cloud"), 270, 27);

    for (int x = 0; x < 320; ++x) {
        for (int y = FarRidge(x); y < 240; ++y)
            SetPixel(sheet, x, y, HILL_FAR);
    }
    const ArtBlock& cottage = FindBlock(art.back, "cottage");
    PaintBlock(sheet, cottage, 222, FarRidge(228) - cottage.height + 2);
    const ArtBlock& round = FindBlock(art.back, "tree_round");
    const ArtBlock& pine = FindBlock(art.back, "tree_pine");
    struct Tree {
        const ArtBlock* block;
        int x;
        int sink;
    };
    const Tree trees[] = {{&pine, -3, 2},  {&round, 6, 4},   {&pine, 17, 3},  {&round, 60, 5}, {&pine, 70, 4},
                          {&pine, 236, 3}, {&round, 286, 4}, {&pine, 298, 2}, {&round, 309, 5}};
    for (const Tree& t : trees) {
        int base = NearRidge(t.x + t.block->width / 2);
        PaintBlock(sheet, *t.block, t.x, base - t.block->height + t.sink);
    }
    for (int x = 0; x < 320; ++x)
        for (int y = NearRidge(x); y < 240; ++y)
            SetPixel(sheet, x, y, HILL_NEAR);
    // Tufts and flowers on the slope, left and right of the lettering and
    // above the points row.
    const ArtBlock& tuft = FindBlock(art.back, "tuft");
    const ArtBlock& flower = FindBlock(art.back, "flower");
    uint32_t meadow = 4242;
    for (int n = 0; n < 120; ++n) {
        int x = static_cast<int>(NextStar(meadow) % 316);
        int y = static_cast<int>(NextStar(meadow) % 30) + 176;
        bool bloom = NextStar(meadow) % 4 == 0;
        if (y < NearRidge(x) + 4 || y > 204 || InTextPlace(x, y) || InTextPlace(x + 4, y)) continue;
        PaintBlock(sheet, bloom ? flower : tuft, x, y);
    }
    return sheet;
}
