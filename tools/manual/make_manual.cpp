// Turns the one description of the command line (docs/command-line.txt) into the man page
// morvelin(6) and into the "Command line" section of README.md, so that the two never tell
// different stories. Built with the game: the package needs the man page.
//
//   make_manual man SOURCE VERSION DATE OUT.6     writes the man page
//   make_manual readme SOURCE README.md           rewrites the README's section
//   make_manual check-readme SOURCE README.md     status 1 when the README's section differs
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const ReadmeBegin = "<!-- made from docs/command-line.txt by tools/manual: edit it there -->";
const char* const ReadmeEnd = "<!-- end of the part made from docs/command-line.txt -->";

enum LineKind { TEXT, ROW, VERBATIM, BLANK };

struct Line {
    LineKind kind;
    std::string text; // a row: the cells joined by " | "
};

struct Section {
    std::string title;
    bool manOnly = false;
    std::vector<Line> lines;
};

bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

std::vector<Section> Parse(const std::string& source) {
    std::vector<Section> sections;
    std::stringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("## ", 0) == 0) {
            Section section;
            section.title = line.substr(3);
            size_t mark = section.title.find(" [man]");
            if (mark != std::string::npos) {
                section.manOnly = true;
                section.title.erase(mark);
            }
            sections.push_back(section);
        } else if (line.rfind("#", 0) == 0 || sections.empty()) {
            continue; // a comment
        } else if (line.empty()) {
            sections.back().lines.push_back({BLANK, ""});
        } else if (line.rfind("    ", 0) == 0) {
            sections.back().lines.push_back({VERBATIM, line.substr(4)});
        } else if (line.find(" | ") != std::string::npos) {
            sections.back().lines.push_back({ROW, line});
        } else {
            sections.back().lines.push_back({TEXT, line});
        }
    }
    return sections;
}

std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t bar; (bar = row.find(" | ", start)) != std::string::npos; start = bar + 3)
        cells.push_back(row.substr(start, bar - start));
    cells.push_back(row.substr(start));
    return cells;
}

// Text for troff: `code` in bold with real minus signs, a spaced dash as the name's dash.
std::string Troff(const std::string& text, bool allCode = false) {
    std::string out;
    bool code = allCode;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '`' && !allCode) {
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-' &&
                   (code || (i > 0 && text[i - 1] == ' ' && i + 1 < text.size() && text[i + 1] == ' '))) {
            out += "\\-";
        } else if (text.compare(i, 3, "\xE2\x80\x94") == 0) { // an em dash
            out += "\\(em";
            i += 2;
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string ManPage(const std::vector<Section>& sections, const std::string& version,
                    const std::string& date) {
    std::string out = ".\\\" Made from docs/command-line.txt by tools/manual/make_manual.\n";
    out += ".TH MORVELIN 6 \"" + date + "\" \"morvelin " + version + "\" \"Games\"\n";
    for (const Section& section : sections) {
        out += ".SH " + Upper(section.title) + "\n";
        bool paragraph = false, table = false, verbatim = false;
        for (const Line& line : section.lines) {
            if (line.kind != VERBATIM && verbatim) {
                out += ".fi\n";
                verbatim = false;
            }
            if (line.kind == BLANK) {
                paragraph = table = false;
            } else if (line.kind == VERBATIM) {
                if (!verbatim) out += ".nf\n";
                verbatim = true;
                out += Troff(line.text, true) + "\n";
            } else if (line.kind == ROW) {
                std::vector<std::string> cells = Cells(line.text);
                if (table)
                    out += ".TP\n" + Troff(cells[0]) + "\n" + Troff(cells.size() > 1 ? cells[1] : "") + "\n";
                table = true; // the first row is the head, which a man page does without
            } else {
                if (!paragraph && section.title != "NAME") out += ".PP\n";
                paragraph = true;
                out += Troff(line.text) + "\n";
            }
        }
        if (verbatim) out += ".fi\n";
    }
    return out;
}

std::string ReadmePart(const std::vector<Section>& sections) {
    std::string out = std::string(ReadmeBegin) + "\n";
    for (const Section& section : sections) {
        if (section.manOnly) continue;
        if (section.title != "Synopsis") out += "\n### " + section.title + "\n";
        LineKind last = BLANK; // what the previous line was; a blank one ends a paragraph or table
        for (const Line& line : section.lines) {
            if (line.kind == VERBATIM) {
                if (last != VERBATIM) out += "\n";
                out += "    " + line.text + "\n";
            } else if (line.kind == ROW) {
                std::vector<std::string> cells = Cells(line.text);
                if (last != ROW) out += "\n";
                out += "|";
                for (const std::string& cell : cells)
                    out += " " + cell + " |";
                out += "\n";
                if (last != ROW) {
                    out += "|";
                    for (size_t i = 0; i < cells.size(); ++i)
                        out += "---|";
                    out += "\n";
                }
            } else if (line.kind == TEXT) {
                if (last != TEXT) out += "\n";
                out += line.text + "\n";
            }
            last = line.kind;
        }
    }
    return out + "\n" + ReadmeEnd;
}

// The README with its section replaced; false when its markers are missing.
bool ReplaceReadmePart(const std::string& readme, const std::string& part, std::string* out) {
    size_t begin = readme.find(ReadmeBegin);
    size_t end = readme.find(ReadmeEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return false;
    *out = readme.substr(0, begin) + part + readme.substr(end + std::string(ReadmeEnd).size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "", source;
    bool man = mode == "man" && argc == 6;
    bool readme = (mode == "readme" || mode == "check-readme") && argc == 4;
    if (!man && !readme) {
        std::fprintf(stderr, "usage: make_manual man SOURCE VERSION DATE OUT.6\n"
                             "       make_manual readme|check-readme SOURCE README.md\n");
        return 2;
    }
    if (!ReadText(argv[2], &source)) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", argv[2]);
        return 2;
    }
    std::vector<Section> sections = Parse(source);
    if (man) {
        std::ofstream out(argv[5], std::ios::binary);
        out << ManPage(sections, argv[3], argv[4]);
        out.close();
        if (!out) {
            std::fprintf(stderr, "make_manual: cannot write %s\n", argv[5]);
            return 1;
        }
        return 0;
    }
    std::string text, replaced;
    if (!ReadText(argv[3], &text) || !ReplaceReadmePart(text, ReadmePart(sections), &replaced)) {
        std::fprintf(stderr, "make_manual: %s has no part made from the command line's description\n",
                     argv[3]);
        return 2;
    }
    if (mode == "check-readme") {
        if (replaced == text) return 0;
        std::fprintf(stderr, "make_manual: %s differs from %s; run make_manual readme\n", argv[3], argv[2]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << replaced;
    out.close();
    return out ? 0 : 1;
}
