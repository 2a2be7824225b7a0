// "MSG": the instruction lines, lettered with GNU Unifont's 8 x 16 glyphs
// (half-width katakana and ASCII) read from the installed font file; and
// "MSG.en", the same lines in English, in the same rectangles and colours.
#include "builders.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

struct MsgLine {
    const char* text; // UTF-8
    Rect rect;
};

// Each rectangle holds its line exactly, 8 pixels a character.
static const MsgLine MsgLines[] = {
    {"SPACE ｷｰｦ ｵｼﾃｸﾀﾞｻｲ", {0, 0, 144, 16}},
    {"EXIT = ｢ESC｣", {144, 0, 240, 16}},
    {"ｹﾞｰﾑﾊ ﾃﾝｷｰﾉ 1･2･3 ｷｰﾃﾞ ｱｿﾋﾞﾏｽ", {0, 16, 236, 32}},
};

// The same lines in English, as long as the original's where they fill their place.
static const MsgLine EnglishLines[] = {
    {"PUSH THE SPACE KEY", {0, 0, 144, 16}},
    {"EXIT = [ESC]", {144, 0, 240, 16}},
    {"PLAY WITH THE KEYPAD 1･2･3", {0, 16, 236, 32}},
};

// Turns UTF-8 into code points, so that the size of the result is the number of characters. The
// lead byte gives the first bits and the number of bytes to follow, each adding six bits: EF BD B7
// starts as F, becomes 3FD and ends as FF77.
static std::vector<uint32_t> DecodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = c;
        size_t extra = 0;
        if (c >= 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            extra = 1;
        }
        // The second condition keeps a sequence cut off at the end of the text from being read
        // past it.
        for (size_t k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

// Glyph rows of the code points wanted, from lines "XXXX:hexrows".
static bool ReadUnifont(const std::string& path, std::map<uint32_t, std::string>& glyphs) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_sheets: cannot read %s (Debian package unifont)\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        uint32_t code = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        // Only code points already in the map are filled in. One that the font lacks keeps its
        // empty string, which Letter rejects by its length.
        auto it = glyphs.find(code);
        if (it != glyphs.end()) it->second = line.substr(colon + 1);
    }
    return true;
}

// Collects the characters of all three lines, fetches their glyphs in one pass over the font, then
// draws. On false the sheet may already be partly lettered.
static bool Letter(const ArtSources& art, const char* name, const MsgLine (&lines)[3], Sheet& sheet) {
    ColourTable colours{};
    colours[1] = {128, 255, 0};
    sheet = MakeSheet(name, 240, 32, colours);
    // The sheet is stored with one bit a pixel, so it has just two entries: 0 for the ground and 1
    // for the lettering.
    sheet.bitCount = 1;
    sheet.colourCount = 2;
    std::map<uint32_t, std::string> glyphs;
    for (const MsgLine& line : lines)
        for (uint32_t code : DecodeUtf8(line.text))
            glyphs[code] = "";
    if (!ReadUnifont(art.unifontPath, glyphs)) return false;
    for (const MsgLine& line : lines) {
        std::vector<uint32_t> codes = DecodeUtf8(line.text);
        const int width = 8 * static_cast<int>(codes.size());
        const int boxWidth = line.rect.right - line.rect.left;
        if (width > boxWidth) {
            std::fprintf(stderr, "make_sheets: \"%s\" is wider than its place\n", line.text);
            return false;
        }
        // A shorter line is centred: the 26 characters of the English keypad line take 208 of 236
        // pixels, so it starts at 14.
        int x = line.rect.left + (boxWidth - width) / 2;
        for (uint32_t code : codes) {
            const std::string& hex = glyphs[code];
            // 16 rows of 8 pixels make 32 hex digits; a missing glyph has none, and a
            // 16-pixel-wide one has 64.
            if (hex.size() != 32) {
                std::fprintf(stderr, "make_sheets: U+%04X is not an 8 x 16 glyph\n", code);
                return false;
            }
            for (int row = 0; row < 16; ++row) {
                // Two digits make a row, with the highest bit leftmost: 81 paints columns 0 and 7.
                int bits = std::stoi(hex.substr(static_cast<size_t>(2 * row), 2), nullptr, 16);
                for (int col = 0; col < 8; ++col)
                    if (bits & (0x80 >> col)) SetPixel(sheet, x + col, line.rect.top + row, 1);
            }
            x += 8;
        }
    }
    return true;
}

bool BuildMsg(const ArtSources& art, Sheet& sheet) {
    return Letter(art, "MSG", MsgLines, sheet);
}

// CheckSheets cuts the name at its dot and so holds this sheet to the colours of "MSG".
bool BuildMsgEnglish(const ArtSources& art, Sheet& sheet) {
    return Letter(art, "MSG.en", EnglishLines, sheet);
}
