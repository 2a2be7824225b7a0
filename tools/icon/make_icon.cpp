// Draws the desktop icon from the creature sheet: the creature hanging still, eyes open, under
// the play palette, scaled by the largest whole factor that fits 64 x 64, on transparency.
#include "graphics/display.h"
#include "platform/platform.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUT.png\n");
        return 2;
    }
    Platform().headless = true;
    if (!InitDisplay(0, 320, 240) || !SetPaletteFromBitmap("BACK") || !LoadBitmapSurface("MORVELIN", 128, 192, 0)) {
        std::fprintf(stderr, "make_icon: the creature sheet did not load\n");
        return 1;
    }
    const Surface* sheet = SurfaceTable[0];
    const int frameLeft = 0, frameTop = 128, frameWidth = 32, frameHeight = 64; // still, eyes open
    int left = frameWidth, top = frameHeight, right = -1, bottom = -1;
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            if (sheet->pixels[(frameTop + y) * sheet->width + frameLeft + x] != 0) {
                left = x < left ? x : left;
                right = x > right ? x : right;
                top = y < top ? y : top;
                bottom = y > bottom ? y : bottom;
            }
    if (right < 0) return 1;
    const int size = 64;
    int width = right - left + 1, height = bottom - top + 1;
    int scale = size / (width > height ? width : height);
    if (scale < 1) scale = 1;
    int offsetX = (size - width * scale) / 2, offsetY = (size - height * scale) / 2;
    std::vector<uint8_t> rgba(size * size * 4, 0);
    for (int y = 0; y < height * scale && offsetY + y < size; ++y)
        for (int x = 0; x < width * scale && offsetX + x < size; ++x) {
            uint8_t index = sheet->pixels[(frameTop + top + y / scale) * sheet->width + frameLeft + left + x / scale];
            if (index == 0) continue;
            uint8_t* out = &rgba[((offsetY + y) * size + offsetX + x) * 4];
            out[0] = PaletteEntries[index].red;
            out[1] = PaletteEntries[index].green;
            out[2] = PaletteEntries[index].blue;
            out[3] = 255;
        }
    ReleaseDisplay();
    return WritePngRgba(argv[1], rgba.data(), size, size) ? 0 : 1;
}
