// Reads a score: settings, three instruments, patterns of steps, and the four tracks as
// sequences of patterns. Every mistake is reported with its line so the composer can fix it.
#include "score.h"

#include "formats/sound_slots.h"

#include "formula.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace sqm {

namespace {

// Compiles the text of a score into an SqmImage in two stages. CompileScore hands each line to
// ReadLine, which opens a block through StartBlock or feeds the one already open, and the Reader
// collects settings, instruments and still unresolved pattern and track words in its Draft. After
// the last line Finish checks that the required parts are there, and ExpandTrack and StepWord turn
// the tracks into one 32-bit word per step. A track may therefore name a pattern defined below it,
// while its instrument must come first. The first failure ends the work and supplies the caller's
// error.
constexpr int DRUM_TRACK = 3;
// Limits the length of a track, the 'length' setting and a repeat count alike, so a short line
// such as "a*999999999" cannot ask for endless memory.
constexpr int32_t MAX_STEPS = 1 << 20;

// Steps and track items are not checked until the whole score is read, so each word carries the
// line to name in an error.
struct Word {
    std::string text;
    int line;
};

struct Pattern {
    std::vector<Word> steps;
    int line;
};

struct InstrumentDraft {
    std::string name;
    InstrumentRecord record;
    // Set by `once` in InstrumentLine and read in Finish, whose Fields array must keep the same
    // order.
    bool seen[5]; // octave, samples, volume, wave, envelope
    int line;
};

// `given` is kept apart from the value because 0 is a valid setting and cannot stand for a missing
// one.
struct Setting {
    int64_t value;
    bool given;
};

struct Draft {
    Setting stepMs, loopStart, endStep, length, drumVolume;
    InstrumentDraft instruments[3];
    int instrumentCount;
    std::map<std::string, Pattern> patterns;
    std::vector<Word> tracks[MUSIC_TRACK_COUNT];
    bool trackGiven[MUSIC_TRACK_COUNT];
};

// BLOCK_VALUES is a list of numbers inside an instrument, which counts as open around it: when the
// list is complete, CloseValues goes back to BLOCK_INSTRUMENT.
enum Block { BLOCK_NONE, BLOCK_INSTRUMENT, BLOCK_PATTERN, BLOCK_TRACK, BLOCK_VALUES };

struct Reader {
    Draft draft{};
    Block block = BLOCK_NONE;
    // This pointer, `pattern` and `values` point into this Reader's own draft, so a copied Reader
    // would still write into the first one. The functions below take it by reference.
    InstrumentDraft* instrument = nullptr;
    Pattern* pattern = nullptr;
    int track = -1;
    int8_t* values = nullptr; // the table being filled by "values"
    int valueCount = 0, valueWanted = 0;
    int valueLine = 0;
    std::string error;

    // Keeps the first message, in the form "12: message", and returns false so that a caller can
    // fail and return in one statement.
    bool Fail(int line, const std::string& message) {
        if (error.empty()) error = std::to_string(line) + ": " + message;
        return false;
    }
};

bool ParseInteger(const std::string& text, int64_t* out) {
    // Any number of 18 digits fits in an int64_t, so strtoll below cannot overflow. A sign counts
    // as one of the 18 characters.
    if (text.empty() || text.size() > 18) return false;
    size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A sign alone is no number; without this test "-" would be read as 0.
    if (start == text.size()) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    *out = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The limits are inclusive and compared in 64 bits, so that Finish can narrow the kept values to
// int32_t without loss. The setting changes only after all checks have passed.
bool SetNumber(Reader& r, Setting* setting, const std::vector<std::string>& words, int line, int64_t lo,
               int64_t hi) {
    int64_t value = 0;
    if (words.size() != 2 || !ParseInteger(words[1], &value))
        return r.Fail(line, "'" + words[0] + "' needs one whole number");
    if (value < lo || value > hi)
        return r.Fail(line, words[0] + " " + words[1] + " lies outside " + std::to_string(lo) + " to " +
                                std::to_string(hi));
    if (setting->given) return r.Fail(line, "'" + words[0] + "' is given twice");
    *setting = Setting{value, true};
    return true;
}

// The rest of the line after "wave =" or "envelope =", filled entry by entry.
bool FillByFormula(Reader& r, const std::string& formula, int8_t* table, int size, int line) {
    // The position x stops one step short of 1: a table of four would get 0, 0.25, 0.5 and 0.75. A
    // wave that repeats thus does not hold its starting point twice.
    for (int i = 0; i < size; ++i) {
        double value = 0.0;
        std::string message;
        if (!EvaluateFormula(formula, FormulaInput{static_cast<double>(i) / size, static_cast<double>(i)},
                             &value, &message))
            return r.Fail(line, message);
        // Halves round away from zero, 2.5 to 3 and -2.5 to -3. The limits must come before the
        // cast, since a double outside int8_t makes it undefined; 130.2 becomes 130 and then 127.
        double rounded = std::round(value);
        table[i] = static_cast<int8_t>(rounded < -128.0 ? -128.0 : rounded > 127.0 ? 127.0 : rounded);
    }
    return true;
}

// Appends to the open table from word `first` on. The count lives in the Reader, so a list can run
// over several lines.
bool TakeValues(Reader& r, const std::vector<std::string>& words, size_t first, int line) {
    for (size_t w = first; w < words.size(); ++w) {
        int64_t value = 0;
        if (!ParseInteger(words[w], &value)) return r.Fail(line, "'" + words[w] + "' is not a whole number");
        if (value < -128 || value > 127) return r.Fail(line, words[w] + " lies outside -128 to 127");
        // Tested before the store, so a surplus value never lands behind the table.
        if (r.valueCount == r.valueWanted)
            return r.Fail(line, "more than " + std::to_string(r.valueWanted) + " values");
        r.values[r.valueCount++] = static_cast<int8_t>(value);
    }
    return true;
}

// Ends a list of values if one is open and does nothing otherwise. A list that is too short is
// reported at the line where it began, as the line that ended it may be far below.
bool CloseValues(Reader& r) {
    if (r.block == BLOCK_VALUES && r.valueCount != r.valueWanted)
        return r.Fail(r.valueLine, std::to_string(r.valueCount) + " values where " +
                                       std::to_string(r.valueWanted) + " are needed");
    if (r.block == BLOCK_VALUES) r.block = BLOCK_INSTRUMENT;
    return true;
}

bool InstrumentLine(Reader& r, const std::vector<std::string>& words, const std::string& line, int number) {
    InstrumentDraft& in = *r.instrument;
    const std::string& key = words[0];
    int64_t value = 0;
    // Marks a field as seen, or fails if it already was. The three numbers are stored before this
    // check, so a repeated one overwrites the draft, but the failure ends the work before Finish
    // copies any record into the image.
    auto once = [&](int field) {
        if (in.seen[field]) return r.Fail(number, "'" + key + "' is given twice for " + in.name);
        in.seen[field] = true;
        return true;
    };
    if (key == "octave" || key == "samples" || key == "volume") {
        if (words.size() != 2 || !ParseInteger(words[1], &value))
            return r.Fail(number, "'" + key + "' needs one whole number");
        if (key == "octave") {
            if (value < 0 || value > 255) return r.Fail(number, "octave lies outside 0 to 255");
            in.record.octave = static_cast<uint8_t>(value);
            return once(0);
        }
        if (key == "samples") {
            if (value < 0 || value > 0xFFFFFFFFll)
                return r.Fail(number, "samples lies outside 0 to 4294967295");
            in.record.sampleLength = static_cast<uint32_t>(value);
            return once(1);
        }
        if (value < INT32_MIN || value > INT32_MAX) return r.Fail(number, "volume does not fit in 32 bits");
        in.record.volume = static_cast<int32_t>(value);
        return once(2);
    }
    if (key == "wave" || key == "envelope") {
        bool wave = key == "wave";
        int8_t* table = wave ? in.record.wave : in.record.envelope;
        int size = wave ? MUSIC_WAVE_SIZE : MUSIC_ENVELOPE_SIZE;
        if (!once(wave ? 3 : 4)) return false;
        if (words.size() >= 2 && words[1] == "values") {
            r.block = BLOCK_VALUES;
            r.values = table;
            r.valueCount = 0;
            r.valueWanted = size;
            r.valueLine = number;
            return TakeValues(r, words, 2, number);
        }
        // The formula is cut from the whole line and not from the words, which keeps it in one
        // piece with its spaces. "wave = x" and "wave =x" both work; "wave=x" is a single word and
        // matches no key.
        size_t equals = line.find('=');
        if (words.size() < 2 || words[1][0] != '=' || equals == std::string::npos)
            return r.Fail(number, "'" + key + "' needs '= formula' or 'values ...'");
        return FillByFormula(r, line.substr(equals + 1), table, size, number);
    }
    return r.Fail(number, "'" + key + "' is not part of an instrument");
}

bool StartBlock(Reader& r, const std::vector<std::string>& words, int number) {
    const std::string& key = words[0];
    Draft& d = r.draft;
    // The settings leave r.block as it is, so the lines after a 'step' still belong to the
    // instrument, pattern or track opened before it.
    if (key == "step") return SetNumber(r, &d.stepMs, words, number, INT32_MIN, INT32_MAX);
    if (key == "loop") return SetNumber(r, &d.loopStart, words, number, INT32_MIN, INT32_MAX);
    if (key == "end") return SetNumber(r, &d.endStep, words, number, INT32_MIN, INT32_MAX);
    if (key == "length") return SetNumber(r, &d.length, words, number, 0, MAX_STEPS);
    if (key == "drumvolume") return SetNumber(r, &d.drumVolume, words, number, INT32_MIN, INT32_MAX);
    if (key == "instrument") {
        if (words.size() != 2) return r.Fail(number, "'instrument' needs a name");
        if (d.instrumentCount == 3) return r.Fail(number, "there are three instruments, no more");
        for (int i = 0; i < d.instrumentCount; ++i)
            if (d.instruments[i].name == words[1]) return r.Fail(number, "instrument " + words[1] + " twice");
        // The search under 'track' goes through the instruments after matching 'drums', so an
        // instrument of that name would take the drum track's place.
        if (words[1] == "drums") return r.Fail(number, "'drums' names the drum track");
        // The order in the score decides the track: the first instrument gets index 0, the third
        // index 2, and DRUM_TRACK follows.
        r.instrument = &d.instruments[d.instrumentCount++];
        r.instrument->name = words[1];
        r.instrument->line = number;
        r.block = BLOCK_INSTRUMENT;
        return true;
    }
    if (key == "pattern") {
        if (words.size() != 2) return r.Fail(number, "'pattern' needs a name");
        // 'rest' counts as taken because ExpandTrack handles that name without a lookup, so such a
        // pattern could never be played. The test must come before patterns[...] below, which
        // creates the entry.
        if (d.patterns.count(words[1]) || words[1] == "rest")
            return r.Fail(number, "pattern " + words[1] + " twice");
        r.pattern = &d.patterns[words[1]];
        r.pattern->line = number;
        r.block = BLOCK_PATTERN;
        // Steps may start on the keyword's own line; ReadLine adds those of the following lines.
        for (size_t w = 2; w < words.size(); ++w)
            r.pattern->steps.push_back(Word{words[w], number});
        return true;
    }
    if (key == "track") {
        if (words.size() < 2) return r.Fail(number, "'track' needs the name of an instrument or 'drums'");
        int t = -1;
        if (words[1] == "drums") t = DRUM_TRACK;
        for (int i = 0; i < d.instrumentCount; ++i)
            if (d.instruments[i].name == words[1]) t = i;
        if (t < 0) return r.Fail(number, "no instrument " + words[1] + " before this track");
        if (d.trackGiven[t]) return r.Fail(number, "track " + words[1] + " twice");
        d.trackGiven[t] = true;
        r.track = t;
        r.block = BLOCK_TRACK;
        for (size_t w = 2; w < words.size(); ++w)
            d.tracks[t].push_back(Word{words[w], number});
        return true;
    }
    return r.Fail(number, "'" + key + "' is not a keyword of a score");
}

// A comment starts with '#' at the start of a line or after a space; a sharp (F#4) is no comment.
std::string StripComment(const std::string& raw) {
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1]))))
            return raw.substr(0, i);
    return raw;
}

bool ReadLine(Reader& r, const std::string& raw, int number) {
    std::string line = StripComment(raw);
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) return true;
    // Must list the same keywords as StartBlock. One left out here would be taken for a step or a
    // pattern name inside an open pattern or track.
    static const char* const TopLevel[] = {"step",       "loop",       "end",     "length",
                                           "drumvolume", "instrument", "pattern", "track"};
    bool top = false;
    // Only the first word counts, so a pattern named "end" can be used in a track as long as it
    // does not start a line.
    for (const char* key : TopLevel)
        top = top || words[0] == key;
    // A line that starts with a number continues the list. Anything else closes it, and the same
    // line then goes on below as an instrument line or a keyword.
    if (r.block == BLOCK_VALUES) {
        int64_t dummy = 0;
        if (ParseInteger(words[0], &dummy)) return TakeValues(r, words, 0, number);
        if (!CloseValues(r)) return false;
    }
    if (top) return StartBlock(r, words, number);
    switch (r.block) {
    case BLOCK_INSTRUMENT:
        return InstrumentLine(r, words, line, number);
    case BLOCK_PATTERN:
        for (const std::string& w : words)
            r.pattern->steps.push_back(Word{w, number});
        return true;
    case BLOCK_TRACK:
        for (const std::string& w : words)
            r.draft.tracks[r.track].push_back(Word{w, number});
        return true;
    default:
        return r.Fail(number, "'" + words[0] + "' is not a keyword of a score");
    }
}

// "C4", "F#3", "Bb2": the note's number counted in semitones from C0.
bool ParseNote(const std::string& text, int* semitone) {
    // The table is indexed from A, but octaves start at C, so A and B come out highest.
    static const int Letters[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
    // "Bb2" gives 11 - 1 + 24 = 34. A flat or sharp may cross into the next octave: "Cb4" is 48 -
    // 1 = 47, the same as "B3".
    int pitch = Letters[text[0] - 'A'];
    size_t at = 1;
    if (text[at] == '#')
        pitch += 1, ++at;
    else if (text[at] == 'b')
        pitch -= 1, ++at;
    // Exactly one character must be left, a digit, so octaves go from 0 to 9. The length is tested
    // first because "C#" has nothing left to look at.
    if (at + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    *semitone = 12 * (text[at] - '0') + pitch;
    return true;
}

// Pan marks: @1 to @7, or by side and distance, @L3 @L2 @L1 @C @R1 @R2 @R3.
bool ParsePan(const std::string& text, uint32_t* pan) {
    // The place in this array is the pan value, so "C" is 4. Value 0 has no name, as StepWord
    // relies on a mark never being 0.
    static const char* const Names[8] = {"", "L3", "L2", "L1", "C", "R1", "R2", "R3"};
    for (uint32_t p = 1; p <= 7; ++p)
        if (text == std::to_string(p) || text == Names[p]) {
            *pan = p;
            return true;
        }
    return false;
}

// Drum letters: upper case plays a drum at the kit's volume, lower case its 70 % twin.
bool DrumBit(char letter, int* bit) {
    // A letter's place is its bit: 'K' is bit 0, 'h' bit 9, 'c' bit 13. The dots keep bits 6 and 7
    // free and match no letter, so moving an entry changes the drums that compiled scores play.
    static const char Kit[] = "KkBbSs..HhOoCc";
    for (int b = 0; Kit[b] != '\0'; ++b)
        if (Kit[b] == letter && letter != '.') {
            *bit = b;
            return true;
        }
    return false;
}

struct TrackContext {
    int track;
    int lowestSemitone; // the note of voice 0
    int transpose;
};

// Builds the word of one step: voices or drums as single bits from bit 0 up, the pan from bit 24.
// With lowestSemitone 48, "C4+E4+@L1" sets voices 0 and 4 and pan 3, which makes 0x03000011.
bool StepWord(Reader& r, const Word& step, const TrackContext& c, uint32_t* word) {
    *word = 0;
    if (step.text == "." || step.text == "-") return true;
    std::string pieces = step.text;
    size_t start = 0;
    // The comparison includes the end of the text so that a trailing '+' is noticed: "C4+" leaves
    // start at 3, its size, and the empty piece fails. After a normal last piece start is one
    // beyond the size and the loop ends.
    while (start <= pieces.size()) {
        size_t plus = pieces.find('+', start);
        if (plus == std::string::npos) plus = pieces.size();
        std::string piece = pieces.substr(start, plus - start);
        start = plus + 1;
        if (piece.empty()) return r.Fail(step.line, "empty part in step '" + step.text + "'");
        if (piece[0] == '@') {
            uint32_t pan = 0;
            if (!ParsePan(piece.substr(1), &pan))
                return r.Fail(step.line, "unknown pan mark '" + piece + "'");
            // A word without a mark has 0 in its top byte, so anything else there comes from an
            // earlier mark in this step.
            if (*word >> 24) return r.Fail(step.line, "two pan marks in step '" + step.text + "'");
            *word |= pan << 24;
            continue;
        }
        if (c.track == DRUM_TRACK) {
            // Drums can be written together: "Kh" sets bits 0 and 9, the same as "K+h".
            for (char letter : piece) {
                int bit = 0;
                if (!DrumBit(letter, &bit))
                    return r.Fail(step.line, "unknown drum '" + std::string(1, letter) + "'");
                *word |= 1u << bit;
            }
            continue;
        }
        int semitone = 0;
        if (!ParseNote(piece, &semitone)) return r.Fail(step.line, "'" + piece + "' is not a note");
        // The transposition is applied before the range test, so a pattern may fit untransposed
        // and fail with ^12. The test must precede the shift, which is undefined for a negative
        // voice.
        int voice = semitone + c.transpose - c.lowestSemitone;
        if (voice < 0 || voice >= VOICES_PER_TRACK)
            return r.Fail(step.line, "note " + piece + (c.transpose ? " transposed" : "") +
                                         " lies outside the instrument's two octaves");
        *word |= 1u << voice;
    }
    return true;
}

// A track item: a pattern name, then optionally ^N (transpose by N semitones) and *N (repeat).
bool ExpandTrack(Reader& r, int t, std::vector<uint32_t>* words) {
    TrackContext c{t, 0, 0};
    if (t != DRUM_TRACK) {
        // Only the octave modulo 32 counts here, while the record keeps the full value: 3 and 35
        // both give 12 * 4 = 48, so C4 is voice 0.
        int octave = r.draft.instruments[t].record.octave % 32;
        c.lowestSemitone = 12 * (octave + 1);
    }
    for (const Word& item : r.draft.tracks[t]) {
        if (item.text == "|") continue;
        std::string name = item.text;
        int64_t repeat = 1, transpose = 0;
        // The repeat is cut off before the transposition is looked for, so the order is fixed:
        // "a^3*2" works, but "a*2^3" fails because "2^3" is no whole number.
        size_t star = name.find('*');
        if (star != std::string::npos) {
            if (!ParseInteger(name.substr(star + 1), &repeat) || repeat < 1 || repeat > MAX_STEPS)
                return r.Fail(item.line, "bad repeat in '" + item.text + "'");
            name.erase(star);
        }
        size_t caret = name.find('^');
        if (caret != std::string::npos) {
            if (!ParseInteger(name.substr(caret + 1), &transpose) || transpose < -48 || transpose > 48)
                return r.Fail(item.line, "bad transposition in '" + item.text + "'");
            if (t == DRUM_TRACK) return r.Fail(item.line, "drums cannot be transposed");
            name.erase(caret);
        }
        c.transpose = static_cast<int>(transpose);
        // A rest is a pattern of one silent step, so "rest*16" gives sixteen of them.
        std::vector<Word> rest{Word{".", item.line}};
        const std::vector<Word>* steps = &rest;
        if (name != "rest") {
            auto found = r.draft.patterns.find(name);
            if (found == r.draft.patterns.end()) return r.Fail(item.line, "no pattern " + name);
            steps = &found->second.steps;
        }
        // The steps are converted once per item and then copied. They are checked against this
        // track's instrument and transposition, so a pattern can suit one track and fail on
        // another, and one that no track uses is never checked. Errors in a step name its line in
        // the pattern.
        std::vector<uint32_t> once;
        for (const Word& step : *steps) {
            if (step.text == "|") continue;
            uint32_t word = 0;
            if (!StepWord(r, step, c, &word)) return false;
            once.push_back(word);
        }
        for (int64_t n = 0; n < repeat; ++n) {
            // Checked before each copy, so the track stops growing at the limit however large the
            // repeat is.
            if (words->size() + once.size() > static_cast<size_t>(MAX_STEPS))
                return r.Fail(item.line, "the track grows beyond " + std::to_string(MAX_STEPS) + " steps");
            words->insert(words->end(), once.begin(), once.end());
        }
    }
    return true;
}

bool Finish(Reader& r, SqmImage* image) {
    Draft& d = r.draft;
    // The score may end inside a list of values, where no later line has closed it.
    if (!CloseValues(r)) return false;
    if (!d.stepMs.given) return r.Fail(1, "the score needs 'step'");
    if (!d.drumVolume.given) return r.Fail(1, "the score needs 'drumvolume'");
    if (!d.loopStart.given) return r.Fail(1, "the score needs 'loop'");
    if (d.instrumentCount != 3) return r.Fail(1, "the score needs three instruments");
    static const char* const Fields[5] = {"octave", "samples", "volume", "wave", "envelope"};
    for (const InstrumentDraft& in : d.instruments)
        for (int f = 0; f < 5; ++f)
            if (!in.seen[f]) return r.Fail(in.line, "instrument " + in.name + " needs '" + Fields[f] + "'");
    size_t longest = 0;
    for (int t = 0; t < MUSIC_TRACK_COUNT; ++t) {
        // A track the score leaves out has no items and stays empty here; the padding below makes
        // it silent.
        if (!ExpandTrack(r, t, &image->tracks[t])) return false;
        longest = std::max(longest, image->tracks[t].size());
    }
    // Without 'length' the longest track decides. A larger length pads every track with silent
    // steps, and a smaller one is refused rather than cutting steps off.
    int64_t length = d.length.given ? d.length.value : static_cast<int64_t>(longest);
    if (static_cast<size_t>(length) < longest)
        return r.Fail(1, "a track has " + std::to_string(longest) + " steps, more than length " +
                             std::to_string(length));
    for (std::vector<uint32_t>& track : image->tracks)
        track.resize(static_cast<size_t>(length), 0);
    int64_t end = d.endStep.given ? d.endStep.value : length;
    // The loop has to start before both the end and the length: with length 64 and end 48, the
    // last valid start is 47. A score without any steps also fails here, since no start is below 0
    // and valid.
    if (d.loopStart.value < 0 || d.loopStart.value >= std::min(end, length))
        return r.Fail(1, "loop " + std::to_string(d.loopStart.value) +
                             " lies outside the steps played (0 to " +
                             std::to_string(std::min(end, length) - 1) + ")");
    image->header.stepMs = static_cast<int32_t>(d.stepMs.value);
    image->header.loopStart = static_cast<int32_t>(d.loopStart.value);
    image->header.endStep = static_cast<int32_t>(end);
    image->header.length = static_cast<int32_t>(length);
    image->header.drumVolume = static_cast<int32_t>(d.drumVolume.value);
    for (int i = 0; i < 3; ++i)
        image->header.instruments[i] = d.instruments[i].record;
    return true;
}

} // namespace

// The image is cleared first and its tracks are filled while Finish still checks, so after a
// failure it may hold some of them; it is complete only when the result is true. `error` is
// written on failure alone.
bool CompileScore(const std::string& text, SqmImage* image, std::string* error) {
    Reader r;
    *image = SqmImage{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (ok && std::getline(lines, line))
        ok = ReadLine(r, line, ++number);
    if (ok) ok = Finish(r, image);
    if (!ok) *error = r.error;
    return ok;
}

} // namespace sqm
