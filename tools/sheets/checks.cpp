/*
 * Tests the sheets against the sizes, colours and rectangles the game relies on, and prints what
 * fails. CheckSheets works on the pictures in memory: format first, then colours, then the
 * contents and layout of the rectangles. CheckWrittenFiles reads the saved bitmaps back and
 * compares them with the same sheets, so it can run only after they are written. Both return a
 * number of failures, 0 meaning success; many checks stop at their first bad pixel, so the number
 * does not tell how many pixels are wrong.
 */
#include "checks.h"

#include "formats/byte_order.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

// Returns 1 so that a caller can add it to its count or return it directly.
static int Fail(const Sheet& sheet, const char* what) {
    std::fprintf(stderr, "check failed: %s: %s\n", sheet.name.c_str(), what);
    return 1;
}

// Matches the whole name, so "MSG" does not find "MSG.en". The pointer leads into the vector, and
// is null for a missing sheet; later checks skip a null because CheckSheets has already reported
// it.
static const Sheet* Find(const std::vector<Sheet>& sheets, const char* name) {
    for (const Sheet& s : sheets)
        if (s.name == name) return &s;
    return nullptr;
}

struct Expected {
    const char* name;
    int width, height, bits, colours;
};

// Stored sizes of the nine bitmaps and of the English instruction lines.
static const Expected ExpectedSheets[] = {{"MORVELIN", 96, 196, 4, 16}, {"CHAIN", 32, 64, 4, 16},
                                          {"DART", 64, 64, 4, 16},      {"BLOOD", 8, 4, 4, 16},
                                          {"FIGURE", 160, 96, 4, 16},   {"TITLE", 200, 80, 4, 16},
                                          {"MSG", 240, 32, 1, 2},       {"BACK", 320, 240, 4, 16},
                                          {"RANK", 64, 160, 4, 16},     {"MSG.en", 240, 32, 1, 2}};

// A sheet lettered for another language ("MSG.en") is checked as the original's ("MSG").
static std::string Kind(const Sheet& sheet) {
    // "MSG.en" is cut at position 3 to "MSG". Without a dot, find returns npos and the whole name
    // stays.
    return sheet.name.substr(0, sheet.name.find('.'));
}

// The faults of one sheet add up here, except for the pixel scan, which ends at the first bad
// pixel. A result of 0 is what allows the colour checks to run.
static int CheckFormat(const Sheet& sheet, const Expected& e) {
    int failures = 0;
    if (sheet.width != e.width || sheet.height != e.height) failures += Fail(sheet, "wrong size");
    if (sheet.bitCount != e.bits) failures += Fail(sheet, "wrong bit depth");
    if (sheet.colourCount != e.colours) failures += Fail(sheet, "wrong colour count");
    if (sheet.pixels.size() != static_cast<size_t>(e.width * e.height))
        failures += Fail(sheet, "pixel buffer does not match the size");
    // LoadedEntry uses a pixel as an index into the colour table without testing it, so this range
    // must hold first.
    for (uint8_t p : sheet.pixels)
        if (p >= sheet.colourCount) return failures + Fail(sheet, "pixel beyond the colour table");
    return failures;
}

// Takes a name shortened by Kind. "FIGURE", "TITLE" and "BACK" have no case of their own and reach
// the last line, as would a new sheet.
static ColourTable ExpectedTable(const std::string& name) {
    if (name == "MORVELIN") return MorvelinColours;
    if (name == "RANK") return RankColours;
    if (name == "CHAIN" || name == "DART" || name == "BLOOD") return BackColoursGreyBlack();
    if (name == "MSG") {
        ColourTable t{};
        t[1] = {128, 255, 0};
        return t;
    }
    return BackColours;
}

static int CheckTable(const Sheet& sheet) {
    ColourTable want = ExpectedTable(Kind(sheet));
    // Only the entries in use are compared: two for the instruction lines, sixteen for the others.
    for (int i = 0; i < sheet.colourCount; ++i)
        if (!(sheet.colours[static_cast<size_t>(i)] == want[static_cast<size_t>(i)]))
            return Fail(sheet, "colour table differs from its palette layout");
    return 0;
}

// The entry a sheet pixel becomes when the game loads the sheet under
// "BACK"; -1 when two measures of nearness disagree.
static int LoadedEntry(const Sheet& sheet, uint8_t pixel) {
    // The pixel is turned into a colour by the sheet's own table and looked up again in
    // BackColours. Demanding the same answer from both measures keeps out colours whose result
    // would hinge on the measure used.
    Rgb c = sheet.colours[pixel];
    int a = NearestEntry(BackColours, c);
    int b = NearestEntryWeighted(BackColours, c);
    return a == b ? a : -1;
}

// What one rectangle may contain, judged by the entries its pixels load as. keepIndex is stricter:
// it also refuses a pixel that lands on an allowed entry other than its own.
struct Region {
    Rect rect;
    std::set<int> loaded; // entries the pixels may become
    bool keepIndex;       // each pixel must become its own index
};

// Reports only the first bad pixel, so a region adds at most one failure.
static int CheckRegion(const Sheet& sheet, const Region& region, const char* what) {
    for (int y = region.rect.top; y < region.rect.bottom; ++y)
        for (int x = region.rect.left; x < region.rect.right; ++x) {
            uint8_t p = GetPixel(sheet, x, y);
            int loaded = LoadedEntry(sheet, p);
            if (loaded < 0 || !region.loaded.count(loaded) || (region.keepIndex && loaded != p)) {
                std::fprintf(stderr, "check failed: %s: %s: pixel (%d, %d) = %d loads as %d\n",
                             sheet.name.c_str(), what, x, y, p, loaded);
                return 1;
            }
        }
    return 0;
}

static int CheckColours(const Sheet& sheet) {
    const std::set<int> creature = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15};
    const Rect whole = {0, 0, sheet.width, sheet.height};
    const std::string n = Kind(sheet);
    if (n == "MORVELIN") {
        int failures = 0;
        // These leave out the label area to the right of the wounded frame, which follows another
        // rule, and the unused strips, which CheckOnlyInside covers.
        const Rect frames[] = {{0, 0, 96, 64}, {0, 64, 32, 128}, {0, 128, 96, 192}};
        for (const Rect& r : frames)
            failures += CheckRegion(sheet, {r, creature, true}, "creature frames");
        // The labels are lettered in 9, 10 and 11 of the "MORVELIN" column,
        // which load as pink and white.
        failures += CheckRegion(sheet, {{32, 64, 96, 112}, {0, 3, 4}, false}, "game labels");
        // The region check sees only where a pixel loads, and entries 3 and 4 themselves would
        // pass it. This loop therefore looks at the stored index as well.
        for (int y = 64; y < 112; ++y)
            for (int x = 32; x < 96; ++x) {
                uint8_t p = GetPixel(sheet, x, y);
                if (p != 0 && p != 9 && p != 10 && p != 11)
                    return failures + Fail(sheet, "game labels not in entries 9-11");
            }
        return failures;
    }
    if (n == "CHAIN") return CheckRegion(sheet, {whole, {0, 1, 2, 3, 15}, true}, "colours");
    if (n == "DART") return CheckRegion(sheet, {whole, {0, 1, 2, 3, 7, 8, 15}, true}, "colours");
    if (n == "BLOOD") return CheckRegion(sheet, {whole, {5, 6, 15}, true}, "colours");
    if (n == "FIGURE") return CheckRegion(sheet, {whole, {0, 9, 10, 11}, true}, "colours");
    if (n == "TITLE") return CheckRegion(sheet, {whole, creature, true}, "colours");
    if (n == "MSG") {
        // keepIndex is off because the index does change: 1 is stored and 11 is loaded.
        int failures = CheckRegion(sheet, {whole, {0, 11}, false}, "colours");
        // The region check would also accept lettering that loads as 0 and so disappears into the
        // ground. Testing entry 1 itself rules that out.
        if (LoadedEntry(sheet, 1) != 11) failures += Fail(sheet, "lettering does not load as entry 11");
        return failures;
    }
    if (n == "BACK") return CheckRegion(sheet, {whole, {2, 3, 12, 13, 14}, true}, "colours");
    if (n == "RANK") {
        int failures = CheckRegion(sheet, {whole, {0, 1, 2, 3, 4, 5, 15}, true}, "colours");
        // Looks at the table entries themselves, so a wrong colour is found even if no face
        // happens to use it.
        if (LoadedEntry(sheet, 1) != 1 || LoadedEntry(sheet, 2) != 2 || LoadedEntry(sheet, 15) != 15)
            failures += Fail(sheet, "shading or near-black would load elsewhere");
        return failures;
    }
    // A new sheet needs a branch above as well as a row in ExpectedSheets, or it ends here.
    return Fail(sheet, "unknown sheet");
}

// The sheet is given by its full name, so each language has its own rows in the table.
struct NamedRect {
    const char* sheet;
    const char* what;
    Rect rect;
};

// Every rectangle the game cuts a picture from.
static const NamedRect PictureRects[] = {
    {"MORVELIN", "hanging, swung left", {0, 0, 32, 64}},
    {"MORVELIN", "hanging, middle", {32, 0, 64, 64}},
    {"MORVELIN", "hanging, swung right", {64, 0, 96, 64}},
    {"MORVELIN", "wounded", {0, 64, 32, 128}},
    {"MORVELIN", "still, eyes open", {0, 128, 32, 192}},
    {"MORVELIN", "still, eyes half shut", {32, 128, 64, 192}},
    {"MORVELIN", "still, eyes shut", {64, 128, 96, 192}},
    {"MORVELIN", "1ST.GAME", {32, 64, 96, 80}},
    {"MORVELIN", "2ND.GAME", {32, 80, 96, 96}},
    {"MORVELIN", "3RD.GAME", {32, 96, 96, 112}},
    {"CHAIN", "chain", {0, 0, 32, 64}},
    {"DART", "dart", {0, 0, 32, 32}},
    {"BLOOD", "dot", {0, 0, 1, 1}},
    {"BLOOD", "small blot", {2, 0, 4, 2}},
    {"BLOOD", "blot", {5, 0, 8, 3}},
    {"FIGURE", "POINT.", {0, 32, 96, 64}},
    {"FIGURE", "NO!!", {96, 32, 160, 64}},
    {"FIGURE", "BEST:", {80, 64, 128, 80}},
    {"FIGURE", "----", {128, 64, 160, 80}},
    {"FIGURE", "1:", {0, 80, 16, 96}},
    {"FIGURE", "2:", {16, 80, 32, 96}},
    {"FIGURE", "3:", {32, 80, 48, 96}},
    {"FIGURE", "TOTAL:", {48, 80, 96, 96}},
    {"TITLE", "title", {0, 0, 200, 80}},
    {"MSG", "press SPACE", {0, 0, 144, 16}},
    {"MSG", "EXIT = ESC", {144, 0, 240, 16}},
    {"MSG", "keypad 1, 2, 3", {0, 16, 236, 32}},
    {"MSG.en", "press SPACE", {0, 0, 144, 16}},
    {"MSG.en", "EXIT = ESC", {144, 0, 240, 16}},
    {"MSG.en", "keypad 1, 2, 3", {0, 16, 236, 32}},
    {"BACK", "background", {0, 0, 320, 240}},
};

// Asks only whether each rectangle has something in it, not whether it is the right picture.
// Digits and faces lie on a regular grid, so their rectangles are computed instead of listed.
static int CheckPictures(const std::vector<Sheet>& sheets) {
    int failures = 0;
    auto need = [&](const Sheet& sheet, const char* what, Rect r) {
        if (!RectHasPixels(sheet, r)) {
            std::fprintf(stderr, "check failed: %s: %s is empty\n", sheet.name.c_str(), what);
            ++failures;
        }
    };
    for (const NamedRect& n : PictureRects)
        if (const Sheet* s = Find(sheets, n.sheet)) need(*s, n.what, n.rect);
    if (const Sheet* s = Find(sheets, "FIGURE"))
        for (int d = 0; d < 10; ++d) {
            // Digit 3, for example, is looked for in columns 48 to 63 when large and 24 to 31 when
            // small.
            need(*s, "large digit", {16 * d, 0, 16 * d + 16, 32});
            need(*s, "small digit", {8 * d, 64, 8 * d + 8, 80});
        }
    if (const Sheet* s = Find(sheets, "RANK"))
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 2; ++col)
                need(*s, "face", {32 * col, 32 * row, 32 * col + 32, 32 * row + 32});
    return failures;
}

// Pixels outside the rectangles the game reads would never be seen; they
// would only show a picture bleeding out of its frame.
static int CheckOnlyInside(const Sheet& sheet, const std::vector<Rect>& rects, const char* what) {
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            // Entry 0 counts as empty, so it is allowed anywhere.
            if (GetPixel(sheet, x, y) == 0) continue;
            bool inside = false;
            // Right and bottom edges are exclusive: rectangles that share an edge do not overlap.
            for (const Rect& r : rects)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (!inside) {
                std::fprintf(stderr, "check failed: %s: pixel (%d, %d) outside %s\n", sheet.name.c_str(), x,
                             y, what);
                return 1;
            }
        }
    return 0;
}

// The row is counted from the top of the rectangle, so results from different places can be
// compared. An empty rectangle gives -1.
static int TopRow(const Sheet& sheet, Rect r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(sheet, x, y) != 0) return y - r.top;
    return -1;
}

static int CheckLayouts(const std::vector<Sheet>& sheets) {
    int failures = 0;
    if (const Sheet* s = Find(sheets, "MORVELIN")) {
        failures +=
            CheckOnlyInside(*s, {{0, 0, 96, 64}, {0, 64, 32, 128}, {32, 64, 96, 112}, {0, 128, 96, 192}},
                            "the frames and labels (rows 192-195 stay empty)");
        // Each frame hangs from the hook: its paws touch the top row, centred.
        const int frameLeft[7] = {0, 32, 64, 0, 0, 32, 64};
        const int frameTop[7] = {0, 0, 0, 64, 128, 128, 128};
        // The patch is one row high and covers columns 13 to 18, the middle six of a frame 32
        // wide.
        for (int f = 0; f < 7; ++f)
            if (!RectHasPixels(*s, {frameLeft[f] + 13, frameTop[f], frameLeft[f] + 19, frameTop[f] + 1}))
                failures += Fail(*s, "a frame does not grip the hook at its top centre");
    }
    if (const Sheet* s = Find(sheets, "CHAIN")) {
        // The hook is sought in the last three rows and the ring in the first two, both within
        // columns 12 to 19.
        if (!RectHasPixels(*s, {12, 61, 20, 64})) failures += Fail(*s, "no hook at the bottom centre");
        if (!RectHasPixels(*s, {12, 0, 20, 2})) failures += Fail(*s, "no ring at the top");
    }
    if (const Sheet* s = Find(sheets, "DART")) {
        failures += CheckOnlyInside(*s, {{0, 0, 32, 32}}, "the top-left quarter");
        if (!RectHasPixels(*s, {29, 29, 32, 32}))
            failures += Fail(*s, "the point is not in the lower right corner");
        if (!RectHasPixels(*s, {0, 0, 6, 6})) failures += Fail(*s, "the flights are not at the upper left");
    }
    if (const Sheet* s = Find(sheets, "BLOOD")) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // The expected picture is worked out for each pixel: a single 5 at the corner, a 2
                // x 2 square of 5, and a 3 x 3 blot of 5 whose four corners are 6. The ground is
                // 15, not 0.
                uint8_t want = 15;
                if ((x == 0 && y == 0) || (x >= 2 && x < 4 && y < 2)) want = 5;
                if (x >= 5 && y < 3) want = ((x == 5 || x == 7) && (y == 0 || y == 2)) ? 6 : 5;
                if (GetPixel(*s, x, y) != want) {
                    failures += Fail(*s, "particles differ from dot, blot and blot");
                    // Ends the outer loop too, so a wrong sheet counts as one failure.
                    y = 4;
                    break;
                }
            }
    }
    if (const Sheet* s = Find(sheets, "FIGURE")) {
        // Together these cover the sheet except for the part right of "TOTAL:", columns 96 to 159
        // of the last 16 rows, which must stay empty.
        std::vector<Rect> used = {{0, 0, 160, 32},   {0, 32, 96, 64},    {96, 32, 160, 64}, {0, 64, 80, 80},
                                  {80, 64, 128, 80}, {128, 64, 160, 80}, {0, 80, 48, 96},   {48, 80, 96, 96}};
        failures += CheckOnlyInside(*s, used, "its digits and labels");
    }
    for (const char* name : {"MSG", "MSG.en"})
        if (const Sheet* s = Find(sheets, name))
            failures += CheckOnlyInside(*s, {{0, 0, 144, 16}, {144, 0, 240, 16}, {0, 16, 236, 32}},
                                        "its three lines");
    // The background has to cover everything, so a single pixel of entry 0 fails it.
    if (const Sheet* s = Find(sheets, "BACK"))
        for (uint8_t p : s->pixels)
            if (p == 0) {
                failures += Fail(*s, "a transparent pixel in the background");
                break;
            }
    if (const Sheet* s = Find(sheets, "RANK"))
        for (int row = 0; row < 5; ++row) {
            int left = TopRow(*s, {0, 32 * row, 32, 32 * row + 32});
            int right = TopRow(*s, {32, 32 * row, 64, 32 * row + 32});
            // If the left face starts at row 3, the right one must start at row 2. Requiring at
            // least 1 on the left rejects an empty left face, and also a left face at row 0 beside
            // an empty right one, where -1 would pass as one pixel higher.
            if (left < 1 || right != left - 1)
                failures += Fail(*s, "the right face does not bob one pixel higher");
        }
    return failures;
}

int CheckSheets(const std::vector<Sheet>& sheets) {
    int failures = 0;
    for (const Expected& e : ExpectedSheets) {
        const Sheet* s = Find(sheets, e.name);
        if (!s) {
            std::fprintf(stderr, "check failed: sheet %s missing\n", e.name);
            ++failures;
            continue;
        }
        int format = CheckFormat(*s, e);
        failures += format;
        // These two index the colour table by entry and pixel, so they run only on a sheet whose
        // format passed.
        if (format == 0) failures += CheckTable(*s) + CheckColours(*s);
    }
    // The loop above looks up expected names only; the count is what reveals an extra or doubled
    // sheet.
    if (sheets.size() != std::size(ExpectedSheets)) {
        std::fprintf(stderr, "check failed: %zu sheets, not %zu\n", sheets.size(), std::size(ExpectedSheets));
        ++failures;
    }
    return failures + CheckPictures(sheets) + CheckLayouts(sheets);
}

// Past the end it returns all ones, which matches none of the values CheckFile expects, so a short
// file fails the comparison instead of being read out of bounds.
static uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) return 0xFFFFFFFFu;
    return ReadLe32(&b[at]);
}

static uint32_t Read16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size()) return 0xFFFFu;
    return ReadLe16(&b[at]);
}

// Reads one bitmap back the way a loader would and compares it with the
// picture it came from.
static int CheckFile(const Sheet& sheet, const std::string& path) {
    // A file that cannot be opened leaves the vector empty and is reported below as a bad header.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint32_t colours = static_cast<uint32_t>(sheet.colourCount);
    // Rows are padded to a multiple of four bytes: 240 pixels of one bit need 30 bytes and take
    // 32.
    const uint32_t rowBytes = ((static_cast<uint32_t>(sheet.width * sheet.bitCount) + 31) / 32) * 4;
    // The pixels follow a 14-byte file header, a 40-byte info header and four bytes per colour: at
    // 118 for 16 colours, at 62 for two.
    const uint32_t offset = 14 + 40 + 4 * colours;
    const uint32_t image = rowBytes * static_cast<uint32_t>(sheet.height);
    // The size is tested first because b[0] and b[1] are read directly. The exact total at the end
    // is what lets the loops below index without further tests.
    if (b.size() < offset || b[0] != 'B' || b[1] != 'M' || Read32(b, 2) != b.size() || Read32(b, 6) != 0 ||
        Read32(b, 10) != offset || Read32(b, 14) != 40 ||
        Read32(b, 18) != static_cast<uint32_t>(sheet.width) ||
        Read32(b, 22) != static_cast<uint32_t>(sheet.height) || Read16(b, 26) != 1 ||
        Read16(b, 28) != static_cast<uint32_t>(sheet.bitCount) || Read32(b, 30) != 0 ||
        Read32(b, 34) != image || Read32(b, 38) != 2835 || Read32(b, 42) != 2835 ||
        Read32(b, 46) != colours || Read32(b, 50) != 0 || b.size() != offset + image)
        return Fail(sheet, "file header is not as it should be");
    for (uint32_t i = 0; i < colours; ++i) {
        const Rgb& c = sheet.colours[i];
        // The table starts after the two headers, 14 + 40 bytes in. Each colour is stored as blue,
        // green, red and a zero.
        size_t at = 54 + 4 * i;
        if (b[at] != c.b || b[at + 1] != c.g || b[at + 2] != c.r || b[at + 3] != 0)
            return Fail(sheet, "file colour table differs");
    }
    for (int y = 0; y < sheet.height; ++y) {
        // Rows are stored bottom-up.
        size_t row = offset + rowBytes * static_cast<size_t>(sheet.height - 1 - y);
        for (int x = 0; x < sheet.width; ++x) {
            uint8_t v;
            // Two pixels share a byte, the left one in the high half: x = 5 is the low half of
            // byte 2.
            if (sheet.bitCount == 4) {
                uint8_t byte = b[row + static_cast<size_t>(x / 2)];
                v = (x % 2 == 0) ? byte >> 4 : byte & 15;
            } else {
                // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is bit 5 of
                // byte 1.
                v = (b[row + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
            }
            if (v != GetPixel(sheet, x, y)) return Fail(sheet, "file pixels differ");
        }
    }
    return 0;
}

// dir is joined to the name as it stands, so it must end with a separator unless it is empty. The
// full sheet name is used, giving "MSG.en.bmp" for the English lines.
int CheckWrittenFiles(const std::vector<Sheet>& sheets, const std::string& dir) {
    int failures = 0;
    for (const Sheet& sheet : sheets)
        failures += CheckFile(sheet, dir + sheet.name + ".bmp");
    return failures;
}
