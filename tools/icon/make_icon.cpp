// Draws the desktop icon from the game's own sheets: the creature hanging still, eyes open, in
// front of the night sky and the moon of the background, on a square with rounded corners, so
// that it reads on light and dark desktops alike. Everything is in the play palette.
#include "graphics/display.h"
#include "platform/platform.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int SIZE = 64;
constexpr int CORNER = 10; // radius of the rounded corners

// The piece of the background behind the creature: the sky with the moon at its upper right.
constexpr int SKY_LEFT = 240, SKY_TOP = 0;

// The creature, still with its eyes open, in the creature sheet.
constexpr int FRAME_LEFT = 0, FRAME_TOP = 128, FRAME_WIDTH = 32, FRAME_HEIGHT = 64;

bool InsideRoundedSquare(int x, int y) {
    int cx = x < CORNER ? CORNER : (x >= SIZE - CORNER ? SIZE - CORNER - 1 : x);
    int cy = y < CORNER ? CORNER : (y >= SIZE - CORNER ? SIZE - CORNER - 1 : y);
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= CORNER * CORNER;
}

void Put(std::vector<uint8_t>& rgba, int x, int y, uint8_t index) {
    uint8_t* out = &rgba[(y * SIZE + x) * 4];
    out[0] = Display().PaletteEntries[index].red;
    out[1] = Display().PaletteEntries[index].green;
    out[2] = Display().PaletteEntries[index].blue;
    out[3] = 255;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUT.png\n");
        return 2;
    }
    ChooseBackend(true);
    if (!InitDisplay(0, 320, 240) || !SetPaletteFromBitmap("BACK") ||
        !LoadBitmapSurface("MORVELIN", 128, 192, 0) || !LoadBitmapSurface("BACK", 320, 240, 1)) {
        std::fprintf(stderr, "make_icon: the sheets did not load\n");
        return 1;
    }
    const Surface* creature = Display().SurfaceTable[0];
    const Surface* back = Display().SurfaceTable[1];
    int left = FRAME_WIDTH, top = FRAME_HEIGHT, right = -1, bottom = -1;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x)
            if (creature->pixels[(FRAME_TOP + y) * creature->width + FRAME_LEFT + x] != 0) {
                left = x < left ? x : left;
                right = x > right ? x : right;
                top = y < top ? y : top;
                bottom = y > bottom ? y : bottom;
            }
    if (right < 0) return 1;
    int width = right - left + 1, height = bottom - top + 1;
    int scale = (SIZE - 8) / (width > height ? width : height);
    if (scale < 1) scale = 1;
    // A little left of the centre and resting on the bottom edge, leaving the moon in view.
    int offsetX = (SIZE - width * scale) / 2 - 6, offsetY = SIZE - 4 - height * scale;
    if (offsetX < 0) offsetX = 0;
    if (offsetY < 0) offsetY = 0;

    std::vector<uint8_t> rgba(SIZE * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x)
            if (InsideRoundedSquare(x, y))
                Put(rgba, x, y, back->pixels[(SKY_TOP + y) * back->width + SKY_LEFT + x]);
    for (int y = 0; y < height * scale && offsetY + y < SIZE; ++y)
        for (int x = 0; x < width * scale && offsetX + x < SIZE; ++x) {
            uint8_t index =
                creature
                    ->pixels[(FRAME_TOP + top + y / scale) * creature->width + FRAME_LEFT + left + x / scale];
            if (index != 0 && InsideRoundedSquare(offsetX + x, offsetY + y))
                Put(rgba, offsetX + x, offsetY + y, index);
        }
    ReleaseDisplay();
    return WritePngRgba(argv[1], rgba.data(), SIZE, SIZE) ? 0 : 1;
}
