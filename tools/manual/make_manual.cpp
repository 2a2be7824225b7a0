// Turns the one description of the command line (docs/command-line.txt) into the man page
// morvelin(6) and into the "Command line" section of README.md, so that the two never tell
// different stories. Built with the game: the package needs the man page.
//
//   make_manual man SOURCE VERSION DATE OUT.6     writes the man page
//   make_manual readme SOURCE README.md           rewrites the README's section
//   make_manual check-readme SOURCE README.md     status 1 when the README's section differs
#include <cctype>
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

// Text for troff: `code` in bold with real minus signs, a spaced dash as the name's dash. With
// `values`, the words in capitals inside code (FILE, N) are in italics, as a man page shows the
// values an option takes.
std::string Troff(const std::string& text, bool allCode = false, bool values = false) {
    std::string out;
    bool code = allCode;
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '`' && !allCode) {
            if (!code) {
                // A path or an option is never hyphenated: \% at the start of its word.
                size_t word = out.rfind(' ');
                word = word == std::string::npos ? 0 : word + 1;
                if (out.compare(word, 2, "\\%") != 0) out.insert(word, "\\%");
            }
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (values && code && upper(c) && (i == 0 || !word(text[i - 1]))) {
            size_t end = i;
            while (end < text.size() && upper(text[end]))
                ++end;
            if (end < text.size() && word(text[end])) { // a name in capitals, no value
                for (; i < end; ++i)
                    out += text[i];
                --i;
                continue;
            }
            out += "\\fI" + text.substr(i, end - i) + (allCode ? "\\fB" : "\\fB");
            i = end - 1;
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
    return out;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// One input line of troff: a control character at its start is taken as text.
std::string TextLine(const std::string& line) {
    if (!line.empty() && (line[0] == '.' || line[0] == '\'')) return "\\&" + line + "\n";
    return line + "\n";
}

// Text as troff's input lines: each sentence on lines of its own (so that troff spaces the
// sentences as it should), wrapped at 80 bytes between words.
std::string Filled(const std::string& text) {
    std::vector<std::string> sentences(1);
    bool code = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '`') code = !code;
        sentences.back() += c;
        bool ends = !code && (c == '.' || c == '?' || c == '!' || (c == ')' && i > 0 && text[i - 1] == '.'));
        if (ends && i + 2 < text.size() && text[i + 1] == ' ' &&
            ((text[i + 2] >= 'A' && text[i + 2] <= 'Z') || (text[i + 2] >= '0' && text[i + 2] <= '9') ||
             text[i + 2] == '`')) {
            sentences.emplace_back();
            ++i; // the space between
        }
    }
    std::string out;
    for (const std::string& sentence : sentences) {
        std::string troff = Troff(sentence), line;
        std::stringstream words(troff);
        for (std::string word; words >> word;) {
            if (!line.empty() && line.size() + 1 + word.size() > 80) {
                out += TextLine(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        if (!line.empty()) out += TextLine(line);
    }
    return out;
}

// One usage line as a man page's synopsis: the command, then each of its parts, which troff
// wraps under a hanging indent; a part never breaks inside, except after a bar between choices.
std::string Synopsis(const std::string& usage) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string part;
    for (char c : usage) {
        if (c == ' ' && depth == 0) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            continue;
        }
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        part += c;
    }
    if (!part.empty()) parts.push_back(part);
    if (parts.empty()) return "";
    // A value goes with its option.
    std::vector<std::string> joined;
    for (const std::string& p : parts) {
        bool value =
            !joined.empty() && p.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        if (value)
            joined.back() += " " + p;
        else
            joined.push_back(p);
    }
    std::string out = ".SY " + joined[0] + "\n";
    for (size_t i = 1; i < joined.size(); ++i) {
        const std::string& p = joined[i];
        // A plain [--option] or [--option VALUE] is groff's .OP.
        size_t space = p.find(' ');
        bool simple = p.size() > 3 && p.front() == '[' && p.back() == ']' && p[1] == '-' &&
                      p.find_first_of("[]|", 1) == p.size() - 1 &&
                      (space == std::string::npos || p.find(' ', space + 1) == std::string::npos);
        if (simple) {
            std::string inner = p.substr(1, p.size() - 2);
            std::string option = inner.substr(0, inner.find(' '));
            out += ".OP ";
            for (char c : option)
                out += c == '-' ? std::string("\\-") : std::string(1, c);
            if (space != std::string::npos) out += " " + inner.substr(inner.find(' ') + 1);
            out += "\n";
            continue;
        }
        // Options in bold, values in italics, the brackets and bars in roman; the spaces hold
        // the part together, but for those after a bar and before an inner bracket.
        std::string line, previous;
        std::stringstream words(p);
        for (std::string word; words >> word; previous = word) {
            if (!line.empty()) line += previous == "|" || word[0] == '[' ? "\n" : "\\ ";
            std::string marked;
            bool option = false;
            for (size_t k = 0; k < word.size(); ++k) {
                char c = word[k];
                bool starts = c == '-' && (k == 0 || word[k - 1] == '[');
                if (starts && !option) marked += "`", option = true;
                if (option && (c == '[' || c == ']' || c == '=')) marked += "`", option = false;
                marked += c;
            }
            if (option) marked += "`";
            std::string text = Troff(marked, false, false);
            // The values, in italics.
            std::string withValues;
            for (size_t k = 0; k < text.size(); ++k) {
                if (text[k] >= 'A' && text[k] <= 'Z' &&
                    (k == 0 ||
                     !(std::isalnum(static_cast<unsigned char>(text[k - 1])) || text[k - 1] == '\\'))) {
                    size_t end = k;
                    while (end < text.size() && text[end] >= 'A' && text[end] <= 'Z')
                        ++end;
                    withValues += "\\fI" + text.substr(k, end - k) + "\\fR";
                    k = end - 1;
                } else {
                    withValues += text[k];
                }
            }
            line += withValues;
        }
        std::stringstream lines(line);
        for (std::string piece; std::getline(lines, piece);)
            out += TextLine(piece);
    }
    return out + ".YS\n";
}

std::string ManPage(const std::vector<Section>& sections, const std::string& version,
                    const std::string& date) {
    std::string out = ".\\\" Made from docs/command-line.txt by tools/manual/make_manual.\n";
    out += ".TH MORVELIN 6 \"" + date + "\" \"morvelin " + version + "\" \"Games\"\n";
    for (const Section& section : sections) {
        out += ".SH " + Upper(section.title) + "\n";
        bool synopsis = section.title == "Synopsis", options = section.title == "Options";
        bool started = false; // anything shown yet: a paragraph right after .SH needs no .PP
        bool table = false, verbatim = false;
        std::string paragraph;
        auto endParagraph = [&] {
            if (paragraph.empty()) return;
            if (started && section.title != "NAME") out += ".PP\n";
            out += Filled(paragraph);
            paragraph.clear();
            started = true;
        };
        for (const Line& line : section.lines) {
            if (line.kind != TEXT) endParagraph();
            if (line.kind != VERBATIM && verbatim) {
                out += ".fi\n.RE\n";
                verbatim = false;
            }
            if (line.kind == BLANK) {
                table = false;
            } else if (line.kind == VERBATIM && synopsis) {
                out += Synopsis(line.text);
                started = true;
            } else if (line.kind == VERBATIM) {
                if (!verbatim) out += ".PP\n.RS 4\n.nf\n";
                verbatim = true;
                out += TextLine(Troff(line.text, true));
            } else if (line.kind == ROW) {
                std::vector<std::string> cells = Cells(line.text);
                if (table) {
                    out += ".TP\n" + TextLine(Troff(cells[0], false, options));
                    out += Filled(cells.size() > 1 ? cells[1] : "");
                    started = true;
                }
                table = true; // the first row is the head, which a man page does without
            } else {
                paragraph += (paragraph.empty() ? "" : " ") + line.text;
            }
        }
        endParagraph();
        if (verbatim) out += ".fi\n.RE\n";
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
