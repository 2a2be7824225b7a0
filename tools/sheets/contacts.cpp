/*
 * Turns finished sheets into PNGs to look at: first each sheet under three palettes, then whole
 * screens composed from the same sheets. LoadAsGame reduces a sheet to BackColours indices, Blit
 * and DrawNumber copy such indices into a 320x240 Screen, and WriteScaled enlarges them and looks
 * up the colours before WritePng encodes the result. Real colours enter only in WriteScaled, so
 * the same indices can be shown under another palette. The composed screens need all nine named
 * sheets, the per-sheet pictures do not.
 */
#include "contacts.h"

#include <png.h>

#include <cstdio>
#include <cstring>

// A sheet as the game holds it after loading: indices of the "BACK" layout.
struct Loaded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;
};

static Loaded LoadAsGame(const Sheet& sheet) {
    Loaded loaded;
    loaded.width = sheet.width;
    loaded.height = sheet.height;
    // Matching goes by colour, so a pixel's number may change. A {3, 3, 3} pixel lies 27 from
    // entry 0 but 9 from entry 15, {3, 0, 3}, so it becomes 15 and Blit still draws it.
    for (uint8_t p : sheet.pixels)
        loaded.index.push_back(static_cast<uint8_t>(NearestEntry(BackColours, sheet.colours[p])));
    return loaded;
}

static bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows are packed without padding, so rgb must hold
    // width * height * 3 bytes.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_sheets: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

// Index 0 shows as a grey checker, so that near-black stays visible.
static bool WriteScaled(const std::string& path, const Loaded& picture, const ColourTable& palette, int scale,
                        bool checker) {
    const int w = picture.width * scale;
    const int h = picture.height * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division repeats each source pixel scale times in both directions: at scale
            // 4, output columns 0 to 3 all read source column 0.
            uint8_t i = picture.index[static_cast<size_t>((y / scale) * picture.width + x / scale)];
            Rgb c = palette[i];
            if (i == 0 && checker) {
                // The squares are 8 output pixels wide, whatever the scale; at scale 4 one covers
                // 2x2 sheet pixels.
                uint8_t v = (((x / 8) + (y / 8)) % 2) ? 44 : 60;
                c = {v, v, v};
            }
            uint8_t* out = &rgb[static_cast<size_t>((y * w + x) * 3)];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    return WritePng(path, w, h, rgb);
}

struct Screen {
    Loaded picture;
};

static Screen MakeScreen() {
    Screen screen;
    screen.picture.width = 320;
    screen.picture.height = 240;
    // Index 0 is what Blit skips, so a new screen is empty until something is drawn. The size must
    // match the 320 and 240 in Blit.
    screen.picture.index.assign(320 * 240, 0);
    return screen;
}

// The game's colour-keyed copy: index 0 of the source is not drawn.
static void Blit(Screen& screen, const Loaded& sheet, Rect src, int x, int y) {
    for (int sy = src.top; sy < src.bottom; ++sy)
        for (int sx = src.left; sx < src.right; ++sx) {
            int dx = x + sx - src.left;
            int dy = y + sy - src.top;
            // Only the destination is clipped. src has to lie inside the sheet, as an sx past its
            // width would read from the next row.
            if (dx < 0 || dy < 0 || dx >= 320 || dy >= 240) continue;
            uint8_t v = sheet.index[static_cast<size_t>(sy * sheet.width + sx)];
            if (v != 0) screen.picture.index[static_cast<size_t>(dy * 320 + dx)] = v;
        }
}

// Finds each digit by repeated subtraction and right-aligns the number in six cells: skipped
// leading zeros still take up their cell. Small 1234 at x 160 puts its 1 at 176 and ends at 208.
// The value must lie between 0 and 999999, because a larger one gives a first digit above 9,
// outside the digit strip.
static void DrawNumber(Screen& screen, const Loaded& figure, int value, int x, int y, bool large) {
    static const int PlaceValues[6] = {100000, 10000, 1000, 100, 10, 1};
    bool started = false;
    for (int i = 0; i < 6; ++i) {
        int d = 0;
        while (value >= PlaceValues[i]) {
            ++d;
            value -= PlaceValues[i];
            started = true;
        }
        // Once a digit has appeared, later zeros are drawn too. The last cell is drawn regardless,
        // so 0 shows as a single 0.
        if (started || i == 5) {
            if (large)
                Blit(screen, figure, {16 * d, 0, 16 * d + 16, 32}, x + 16 * i, y);
            else
                Blit(screen, figure, {8 * d, 64, 8 * d + 8, 80}, x + 8 * i, y);
        }
    }
}

// The result points into the vector, so it holds only while the vector is unchanged. Null means no
// sheet has that name.
static const Sheet* Find(const std::vector<Sheet>& sheets, const char* name) {
    for (const Sheet& s : sheets)
        if (s.name == name) return &s;
    return nullptr;
}

bool WriteContactSheets(const std::vector<Sheet>& sheets, const std::string& dir) {
    struct Named {
        const char* name;
        const ColourTable* palette;
    };
    const Named palettes[3] = {
        {"BACK", &BackColours}, {"MORVELIN", &MorvelinColours}, {"RANK", &RankColours}};
    // In each update the write stands left of the &&, so one failure is remembered without
    // skipping the remaining pictures.
    bool ok = true;
    for (const Sheet& sheet : sheets)
        for (const Named& p : palettes)
            ok = WriteScaled(dir + "/" + sheet.name + "_" + p.name + ".png", LoadAsGame(sheet), *p.palette, 4,
                             true) &&
                 ok;

    // The order fixes the slot numbers used below: slot[4] is FIGURE, slot[6] is MSG, slot[7] is
    // BACK.
    const Sheet* names[9] = {Find(sheets, "MORVELIN"), Find(sheets, "CHAIN"),  Find(sheets, "DART"),
                             Find(sheets, "BLOOD"),    Find(sheets, "FIGURE"), Find(sheets, "TITLE"),
                             Find(sheets, "MSG"),      Find(sheets, "BACK"),   Find(sheets, "RANK")};
    // Without all nine sheets the screens are skipped, and the result then speaks only for the
    // pictures already written.
    for (const Sheet* s : names)
        if (!s) return ok;
    Loaded slot[9];
    for (int i = 0; i < 9; ++i)
        slot[i] = LoadAsGame(*names[i]);
    const Rect full = {0, 0, 320, 240};
    const Rect dart = {0, 0, 32, 32};
    const Rect chain = {0, 0, 32, 64};

    // Title screen: no background.
    {
        Screen s = MakeScreen();
        Blit(s, slot[5], {0, 0, 200, 80}, 66, 40);
        Blit(s, slot[2], dart, 42, 16);
        Blit(s, slot[2], dart, 228, 16);
        Blit(s, slot[2], dart, 42, 80);
        Blit(s, slot[6], {0, 16, 236, 32}, 42, 180);
        Blit(s, slot[6], {0, 0, 144, 16}, 88, 200);
        Blit(s, slot[4], {80, 64, 128, 80}, 120, 120);
        DrawNumber(s, slot[4], 1234, 160, 120, false);
        ok = WriteScaled(dir + "/mock_title.png", s.picture, BackColours, 3, false) && ok;
    }
    // Play screen while the three creatures wait.
    {
        Screen s = MakeScreen();
        Blit(s, slot[7], full, 0, 0);
        for (int i = 0; i < 3; ++i) {
            // Columns are 107 wide, and 37 centres a 32-pixel creature in one, giving x = 37, 144
            // and 251. The 64-pixel chain at y 36 ends at 100, where the creature starts.
            int x = 37 + 107 * i;
            Blit(s, slot[0], {32 * i, 0, 32 * i + 32, 64}, x, 100);
            Blit(s, slot[1], chain, x, 36);
            DrawNumber(s, slot[4], 200, 107 * i, 208, true);
        }
        Blit(s, slot[0], {32, 64, 96, 80}, 128, 8);
        ok = WriteScaled(dir + "/mock_play.png", s.picture, BackColours, 3, false) && ok;
    }
    // Play screen at the end of a game: a catch, a foul, a drop.
    {
        Screen s = MakeScreen();
        Blit(s, slot[7], full, 0, 0);
        int x0 = 37, y0 = 131;
        Blit(s, slot[0], {0, 128, 32, 192}, x0, y0);
        Blit(s, slot[1], chain, x0, y0 - 64);
        int x1 = 144, y1 = 100;
        Blit(s, slot[0], {0, 64, 32, 128}, x1, y1);
        Blit(s, slot[1], chain, x1, y1 - 64);
        // A few blood particles under the darts.
        const int drops[][3] = {{4, -2, 2},  {-6, 6, 0},  {9, 14, 2}, {-2, 25, 0},
                                {13, 34, 2}, {-9, 46, 2}, {6, 58, 0}};
        for (const auto& d : drops) {
            Rect r = d[2] == 0 ? Rect{0, 0, 1, 1} : Rect{5, 0, 8, 3};
            Blit(s, slot[3], r, x1 + 12 + d[0], y1 + 4 + d[1]);
        }
        Blit(s, slot[2], dart, x0 - 18, y0 - 86);
        Blit(s, slot[2], dart, x1 - 18, y1 - 26);
        // The score is 300 minus the creature's y: 131 gives 169, the first score in the result
        // tables, and y 100 gives the 200 of the waiting screen.
        DrawNumber(s, slot[4], 300 - y0, 0, 208, true);
        // The extra 32 lines up this 64-pixel picture with the right edge of a six-digit large
        // number, 96 pixels wide, in the same column.
        Blit(s, slot[4], {96, 32, 160, 64}, 107 + 32, 208);
        Blit(s, slot[4], {96, 32, 160, 64}, 214 + 32, 208);
        Blit(s, slot[0], {96 - 64, 80, 96, 96}, 128, 8);
        DrawNumber(s, slot[4], 300 - y0, 40, 24, true);
        Blit(s, slot[4], {0, 32, 96, 64}, 152, 24);
        Blit(s, slot[6], {0, 0, 144, 16}, 88, 160);
        Blit(s, slot[6], {144, 0, 240, 16}, 112, 180);
        ok = WriteScaled(dir + "/mock_play_end.png", s.picture, BackColours, 3, false) && ok;
    }
    // Result tables: after the first game (palette "MORVELIN") and after the
    // third (palette "RANK", with the face).
    for (int third = 0; third < 2; ++third) {
        Screen s = MakeScreen();
        Blit(s, slot[7], full, 0, 0);
        Blit(s, slot[4], {80, 64, 128, 80}, 120, 8);
        DrawNumber(s, slot[4], 1234, 160, 8, false);
        // -1 marks a game without a score and 0 is a real score, so only -1 takes the placeholder
        // branch. The totals come to 169 and 356.
        const int scores[3] = {169, third ? 187 : -1, third ? 0 : -1};
        int total = 0;
        for (int g = 0; g < 3; ++g) {
            Blit(s, slot[4], {16 * g, 80, 16 * g + 16, 96}, 120, 64 + 24 * g);
            if (scores[g] >= 0) {
                DrawNumber(s, slot[4], scores[g], 160, 64 + 24 * g, false);
                total += scores[g];
            } else {
                Blit(s, slot[4], {128, 64, 160, 80}, 176, 64 + 24 * g);
            }
        }
        Blit(s, slot[4], {48, 80, 96, 96}, 104, 136);
        DrawNumber(s, slot[4], total, 160, 136, false);
        if (third) Blit(s, slot[8], {0, 0, 32, 32}, 144, 32);
        Blit(s, slot[6], {0, 0, 144, 16}, 88, 180);
        Blit(s, slot[6], {144, 0, 240, 16}, 112, 200);
        ok = WriteScaled(dir + (third ? "/mock_result_third.png" : "/mock_result_first.png"), s.picture,
                         third ? RankColours : MorvelinColours, 3, false) &&
             ok;
    }
    return ok;
}
