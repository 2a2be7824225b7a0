// Draws the desktop icons from the game's own sheets: the creature hanging still, eyes open, in
// front of the night sky and the moon of the background, on a square with rounded corners, so
// that it reads on light and dark desktops alike. Everything is in the play palette and every
// size is the pixel art at a whole factor, never blurred: 32, 48 and 64 draw the sheets one to
// one (the smaller ones show the creature's head), 128 and 256 repeat each pixel of the 64 one,
// and 16 keeps the most frequent colour of each 2 x 2 block of the 32 one.
#include "entry/backend_choice.h"
#include "graphics/display.h"
#include "platform/png/png_writer.h"
#include "platform/run_options.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The creature, still with its eyes open, in the creature sheet.
constexpr int FRAME_LEFT = 0, FRAME_TOP = 128, FRAME_WIDTH = 32, FRAME_HEIGHT = 64;

// One drawn size: where the creature sits and which piece of the background is behind it.
struct IconLayout {
    int size;
    int corner;       // radius of the rounded corners
    int skyLeft;      // the piece of the background: the sky with the moon at its upper right
    int creatureLeft; // where the creature's leftmost pixel goes
    int creatureTop;  // where its top goes; below the icon is cut off
};

constexpr IconLayout Drawn[] = {
    {32, 5, 272, 2, 3},
    {32, 5, 272, 3, 3}, // halved for 16: one pixel over, both eyes fall in blocks they win
    {48, 8, 256, 3, 3},
    {64, 10, 240, 12, 8},
};

// A picture in palette indices, -1 outside the rounded square (transparent).
struct IndexImage {
    int size = 0;
    std::vector<int> pixels; // -1 transparent
};

bool InsideRoundedSquare(int size, int corner, int x, int y) {
    int cx = x < corner ? corner : (x >= size - corner ? size - corner - 1 : x);
    int cy = y < corner ? corner : (y >= size - corner ? size - corner - 1 : y);
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= corner * corner;
}

struct Box {
    int left, top, width, height;
};

// The creature's bounding box inside its frame.
Box CreatureBox(const Surface* creature) {
    int left = FRAME_WIDTH, top = FRAME_HEIGHT, right = -1, bottom = -1;
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x)
            if (creature->pixels[(FRAME_TOP + y) * creature->width + FRAME_LEFT + x] != 0) {
                left = x < left ? x : left;
                right = x > right ? x : right;
                top = y < top ? y : top;
                bottom = y > bottom ? y : bottom;
            }
    return Box{left, top, right - left + 1, bottom - top + 1};
}

IndexImage Draw(const IconLayout& layout, const Surface* creature, const Surface* back, Box box) {
    IndexImage image;
    image.size = layout.size;
    image.pixels.assign(layout.size * layout.size, -1);
    for (int y = 0; y < layout.size; ++y)
        for (int x = 0; x < layout.size; ++x) {
            if (!InsideRoundedSquare(layout.size, layout.corner, x, y)) continue;
            int index = back->pixels[y * back->width + layout.skyLeft + x];
            int cx = x - layout.creatureLeft, cy = y - layout.creatureTop;
            if (cx >= 0 && cx < box.width && cy >= 0 && cy < box.height) {
                int c =
                    creature
                        ->pixels[(FRAME_TOP + box.top + cy) * creature->width + FRAME_LEFT + box.left + cx];
                if (c != 0) index = c;
            }
            image.pixels[y * layout.size + x] = index;
        }
    return image;
}

IndexImage Enlarge(const IndexImage& from, int factor) {
    IndexImage image;
    image.size = from.size * factor;
    image.pixels.resize(image.size * image.size);
    for (int y = 0; y < image.size; ++y)
        for (int x = 0; x < image.size; ++x)
            image.pixels[y * image.size + x] = from.pixels[(y / factor) * from.size + x / factor];
    return image;
}

int Brightness(int index) {
    if (index < 0) return 1 << 20;
    const auto& entry = Display().PaletteEntries[index];
    return entry.red * 3 + entry.green * 6 + entry.blue;
}

// Each 2 x 2 block becomes its most frequent colour, the darker of equals, so that the outline
// and the eyes, one pixel wide in the sheets, mostly survive the halving.
IndexImage Halve(const IndexImage& from) {
    IndexImage image;
    image.size = from.size / 2;
    image.pixels.resize(image.size * image.size);
    for (int y = 0; y < image.size; ++y)
        for (int x = 0; x < image.size; ++x) {
            int block[4];
            for (int i = 0; i < 4; ++i)
                block[i] = from.pixels[(2 * y + i / 2) * from.size + 2 * x + i % 2];
            int best = block[0], bestCount = 0;
            for (int i = 0; i < 4; ++i) {
                int count = 0;
                for (int j = 0; j < 4; ++j)
                    count += block[j] == block[i];
                if (count > bestCount || (count == bestCount && Brightness(block[i]) < Brightness(best))) {
                    best = block[i];
                    bestCount = count;
                }
            }
            image.pixels[y * image.size + x] = best;
        }
    return image;
}

bool Write(const std::string& path, const IndexImage& image) {
    std::vector<uint8_t> rgba(image.size * image.size * 4, 0);
    for (int i = 0; i < image.size * image.size; ++i) {
        if (image.pixels[i] < 0) continue;
        const auto& entry = Display().PaletteEntries[image.pixels[i]];
        rgba[i * 4 + 0] = entry.red;
        rgba[i * 4 + 1] = entry.green;
        rgba[i * 4 + 2] = entry.blue;
        rgba[i * 4 + 3] = 255;
    }
    return WritePngRgba(path.c_str(), rgba.data(), image.size, image.size);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon DIR (writes DIR/morvelin-SIZE.png for each size)\n");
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
    Box box = CreatureBox(creature);
    if (box.width <= 0) return 1;
    std::vector<IndexImage> icons;
    for (const IconLayout& layout : Drawn)
        icons.push_back(Draw(layout, creature, back, box));
    icons[1] = Halve(icons[1]);
    icons.push_back(Enlarge(icons[3], 2));
    icons.push_back(Enlarge(icons[3], 4));
    bool written = true;
    for (const IndexImage& icon : icons) {
        std::string path = std::string(argv[1]) + "/morvelin-" + std::to_string(icon.size) + ".png";
        if (!Write(path, icon)) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            written = false;
        }
    }
    ReleaseDisplay();
    return written ? 0 : 1;
}
