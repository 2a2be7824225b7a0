// The settings file: read over the defaults, each setting checked on its own so that a bad one
// costs only itself, then the key and button lists checked against each other; and printed back
// as a commented file. The lines are split by settings_lines.h (libinih) and the keys and
// buttons named by settings_names.h (SDL's names), so that the page shares all the rest.
#include "settings/settings_file.h"

#include "settings/settings_lines.h"
#include "settings/settings_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// The problems of one file that are listed; the rest are counted in one line.
constexpr int MAX_PROBLEMS_LISTED = 100;

struct ModifierName {
    const char* name;
    int bit;
};
// The order here is the order KeyChordName prints: a chord read as Alt+Shift+A comes back as
// Shift+Alt+A. Adding an entry extends both the parser and the printer.
constexpr ModifierName ModifierNames[] = {
    {"Shift", KEY_MOD_SHIFT}, {"Ctrl", KEY_MOD_CTRL}, {"Alt", KEY_MOD_ALT}};

// Blanks inside the text stay: " a b " has first 1 and last 3, so three characters, "a b", are
// kept. A text of blanks alone has no first character to count from and gives the empty string.
std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Compares the whole text without regard to case, which is what lets section, setting, modifier
// and choice names be written as "Keys" or "KEYS".
bool Same(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// Cuts at each comma and trims the pieces, keeping empty ones so that the list readers can refuse
// them: "a,,b" gives "a", "" and "b". An empty value gives no items at all.
std::vector<std::string> SplitList(const std::string& value) {
    // No streams: the page would carry their locales for this alone.
    std::vector<std::string> items;
    for (size_t start = 0; start < value.size();) {
        size_t comma = value.find(',', start);
        // The last item has no comma after it; taking the end of the value instead makes start
        // pass the size and ends the loop.
        if (comma == std::string::npos) comma = value.size();
        items.push_back(Trim(value.substr(start, comma - start)));
        start = comma + 1;
    }
    // The loop stops once start reaches the size, so "a," would yield only "a"; the empty item
    // after the final comma is added here.
    if (!value.empty() && value.back() == ',') items.push_back("");
    return items;
}

// The result says whether the word was understood, not which answer it gave; that goes to out,
// which is left alone when the word is unknown.
bool ParseYesNo(const std::string& text, bool* out) {
    for (const char* yes : {"yes", "true", "on", "1"})
        if (Same(text, yes)) return *out = true, true;
    // Assigns false but returns true through the comma operator: "off" is a valid answer.
    for (const char* no : {"no", "false", "off", "0"})
        if (Same(text, no)) return *out = false, true;
    return false;
}

// Takes plain digits only, so a sign, a blank or a decimal point is refused. Both bounds are
// included, and out changes only on success, which is how a bad value leaves the setting as it
// was.
bool ParseInt(const std::string& text, int minimum, int maximum, int* out) {
    // Six digits reach 999999 at most, which fits an int, so atoi below cannot overflow. Leading
    // zeros count towards the six: "000100" is 100, "0000100" is refused.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    int value = std::atoi(text.c_str());
    if (value < minimum || value > maximum) return false;
    *out = value;
    return true;
}

// One of `count` names, as `nameOf` gives them.
template <typename Name> bool ParseChoice(const std::string& text, int count, Name nameOf, int* out) {
    // The index found is the result, so callers that cast it to an enumeration rely on its values
    // running from 0 in step with the names.
    for (int i = 0; i < count; ++i)
        if (Same(text, nameOf(i))) return *out = i, true;
    return false;
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// Modifiers are part of the comparison, so Return and Alt+Return are different chords and may sit
// on two inputs.
bool SameChord(const KeyChord& a, const KeyChord& b) {
    return a.scancode == b.scancode && a.modifiers == b.modifiers;
}

// What a file has set, and where, while it is read.
struct Reading {
    // Belongs to the caller and is written as the lines are read, so settings already taken stay
    // even if later lines are bad.
    Settings* settings;
    // A copy of what the caller passed in, taken before any line is read; CheckKeysApart restores
    // single inputs from it.
    Settings defaults;
    std::string name;
    std::vector<std::string>* problems;
    int line;                                  // the line libinih works on
    int keyLine[INPUT_COUNT];                  // 0: the default
    int padLine[PAD_INPUT_COUNT];              // 0: the default
    // Names are stored in lower case. A setting is entered even when its value turns out bad, so a
    // later line cannot replace it.
    std::unordered_map<std::string, int> seen; // "section.name" of each setting given, and its line
    std::string lastUnknownSection;
    // Goes on counting past MAX_PROBLEMS_LISTED; the excess becomes the number in the closing
    // summary line.
    int said; // problems found, listed or not
    const char* text;
    // Offset of the next unread byte in text; ReadLine alone moves it, up to length.
    size_t at;
    size_t length;
};

void Say(Reading& r, int line, const std::string& what) {
    // The count rises before the test, so problems 1 to 100 are listed and number 101 is only
    // counted.
    if (++r.said <= MAX_PROBLEMS_LISTED)
        r.problems->push_back(r.name + ":" + std::to_string(line) + ": " + what);
}

// Hands libinih one line at a time, so that the line being handled is known. A line ends at LF,
// CR LF or a lone CR (a file saved with the old Mac line ends).
char* ReadLine(char* out, int size, void* stream) {
    // The stream pointer is the Reading that ReadSettingsText passes in, not a FILE; the signature
    // is that of fgets, with null for the end of the text.
    Reading& r = *static_cast<Reading*>(stream);
    if (r.at >= r.length) return nullptr;
    const char* start = r.text + r.at;
    size_t bytes = 0;
    while (r.at + bytes < r.length && start[bytes] != '\n' && start[bytes] != '\r')
        ++bytes;
    size_t next = r.at + bytes;
    // Steps over the line end: in "a=1\r\nb=2" the line has 3 bytes and next goes from 3 to 5,
    // while a lone CR or LF moves it by 1. A last line without a line end leaves next at length.
    if (next < r.length)
        next += start[bytes] == '\r' && next + 1 < r.length && start[bytes + 1] == '\n' ? 2 : 1;
    r.at = next;
    // Raised before anything is said, so that lines count from 1 and Handle, called while this
    // line is parsed, reports the right one.
    ++r.line;
    // Two bytes are needed beyond the text, for the newline and the terminator: a buffer of 200
    // holds a line of 198 characters.
    if (bytes + 2 > size_t(size)) {
        Say(r, r.line,
            "the line is too long (at most " + std::to_string(size - 2) + " characters); it is ignored");
        // An empty line is handed over in place of the long one, so that libinih's own line count
        // stays in step with r.line.
        bytes = 0;
    }
    std::memcpy(out, start, bytes);
    out[bytes] = '\n';
    out[bytes + 1] = '\0';
    return out;
}

// Builds the list aside and writes out only when every item is good, so one unknown key name
// refuses the whole list and the input keeps its keys. The reason has then been said already.
bool ReadKeyList(Reading& r, const std::string& value, KeyList* out) {
    KeyList list{};
    for (const std::string& item : SplitList(value)) {
        // A blank value is an accepted empty list. An empty item in a value with other text, as in
        // "A,,B", falls through and is refused as no key name.
        if (item.empty() && value.find_first_not_of(" \t") == std::string::npos) break; // none at all
        KeyChord chord{};
        if (!ParseKeyChord(item, &chord)) {
            Say(r, r.line, "\"" + item + "\" is no key name of SDL");
            return false;
        }
        bool again = false;
        for (int i = 0; i < list.count; ++i)
            again = again || SameChord(list.keys[i], chord);
        // Repeats are dropped before the limit is tested, so naming a key twice in a full list is
        // no error.
        if (again) continue;
        if (list.count == MAX_BINDINGS) {
            Say(r, r.line, "more than " + std::to_string(MAX_BINDINGS) + " keys");
            return false;
        }
        list.keys[list.count++] = chord;
    }
    *out = list;
    return true;
}

// The same rules as ReadKeyList, for buttons: out is written only when the whole list is good, and
// a blank value gives an empty list.
bool ReadButtonList(Reading& r, const std::string& value, ButtonList* out) {
    ButtonList list{};
    for (const std::string& item : SplitList(value)) {
        if (item.empty() && value.find_first_not_of(" \t") == std::string::npos) break;
        int button = GamepadButtonOfName(item);
        // Only a negative number means an unknown name; button 0 is a valid one, unlike scancode 0
        // in ParseKeyChord.
        if (button < 0) {
            Say(r, r.line,
                "\"" + item + "\" is no gamepad button name of SDL (a, b, x, y, back, start, dpleft...)");
            return false;
        }
        bool again = false;
        for (int i = 0; i < list.count; ++i)
            again = again || list.buttons[i] == button;
        if (again) continue;
        if (list.count == MAX_BINDINGS) {
            Say(r, r.line, "more than " + std::to_string(MAX_BINDINGS) + " buttons");
            return false;
        }
        list.buttons[list.count++] = button;
    }
    *out = list;
    return true;
}

// Looks only at the first `count` inputs. The gamepad section passes PAD_INPUT_COUNT, so an input
// numbered beyond it is an unknown setting there.
int FindInput(const std::string& name, int count) {
    for (int i = 0; i < count; ++i)
        if (Same(name, SettingsInputName(i))) return i;
    return -1;
}

// One setting; false when its name is unknown in its section.
bool Apply(Reading& r, const std::string& section, const std::string& name, const std::string& value) {
    Settings& s = *r.settings;
    // Says that the old value stays, which holds because the parsers write their target only on
    // success.
    auto bad = [&](const std::string& wanted) {
        Say(r, r.line, "[" + section + "] " + name + " = " + value + ": " + wanted + "; it stays as it was");
    };
    if (Same(section, "keys")) {
        // Tested before the inputs, since it is a yes-or-no setting that shares the section with
        // the key lists.
        if (Same(name, "keypad_needs_numlock")) {
            if (!ParseYesNo(value, &s.keypadNeedsNumLock)) bad("yes or no");
            return true;
        }
        int input = FindInput(name, INPUT_COUNT);
        if (input < 0) return false;
        KeyList list{};
        // The name was known and ReadKeyList has said what is wrong, so this counts as handled.
        if (!ReadKeyList(r, value, &list)) return true;
        // ESC and SPACE are the only ways out of the game and into a match; a window in full
        // screen has no close button.
        if (list.count == 0 && (input == INPUT_QUIT || input == INPUT_CONFIRM))
            Say(r, r.line,
                "[keys] " + name + " is empty: it needs a key, or " +
                    (input == INPUT_QUIT ? "the game could not be left" : "no match could start") +
                    "; it stays as it was");
        else
            s.keys[input] = list, r.keyLine[input] = r.line;
        return true;
    }
    if (Same(section, "gamepad")) {
        int input = FindInput(name, PAD_INPUT_COUNT);
        if (input < 0) return false;
        // Can write straight into the settings, since a refused list leaves its target alone. The
        // line number is recorded only for a list that was taken; a refused one still counts as
        // the default.
        if (ReadButtonList(r, value, &s.pad[input])) r.padLine[input] = r.line;
        return true;
    }
    if (Same(section, "sound")) {
        // Picks the target first, so that both volumes share one range check; null marks an
        // unknown name.
        int* volume = Same(name, "effects_volume") ? &s.effectsVolume
                      : Same(name, "music_volume") ? &s.musicVolume
                                                   : nullptr;
        if (!volume) return false;
        if (!ParseInt(value, 0, 100, volume)) bad("a number from 0 to 100");
        return true;
    }
    if (Same(section, "display")) {
        int choice = 0;
        if (Same(name, "fullscreen")) {
            if (!ParseYesNo(value, &s.fullscreen)) bad("yes or no");
        } else if (Same(name, "vsync")) {
            if (!ParseYesNo(value, &s.vsync)) bad("yes or no");
        } else if (Same(name, "scale")) {
            if (!ParseInt(value, 1, 16, &s.scale)) bad("a whole number from 1 to 16");
        } else if (Same(name, "display")) {
            if (!ParseInt(value, 0, 63, &s.display)) bad("a monitor's number, 0 for the first");
        } else if (Same(name, "renderer")) {
            // The count is the last choice plus one, so a renderer added after RENDERER_OPENGLES2
            // is not accepted until this bound moves. RendererName supplies the words, the same
            // ones SettingsFileText prints.
            if (ParseChoice(
                    value, RENDERER_OPENGLES2 + 1, [](int i) { return RendererName(RendererChoice(i)); },
                    &choice))
                s.renderer = static_cast<RendererChoice>(choice);
            else
                bad("auto, software, opengl or opengles2");
        } else if (Same(name, "language")) {
            if (ParseChoice(
                    value, LANGUAGE_EN + 1, [](int i) { return LanguageCode(InstructionLanguage(i)); },
                    &choice))
                s.language = static_cast<InstructionLanguage>(choice), s.languageNamed = true;
            else
                bad("ja or en");
        } else {
            return false;
        }
        return true;
    }
    if (Same(section, "replay")) {
        if (!Same(name, "keep_best")) return false;
        if (!ParseYesNo(value, &s.keepBestReplay)) bad("yes or no");
        return true;
    }
    // Settings that follow one another in the same unknown section give one message, not one each.
    // Only the last such section is remembered, so returning to it after another unknown one is
    // said again.
    if (r.lastUnknownSection != section) {
        r.lastUnknownSection = section;
        Say(r, r.line,
            "unknown section [" + section +
                "] (keys, gamepad, sound, display, replay); its settings are ignored");
    }
    // True although nothing was set: the section's message covers the setting, and false would add
    // an "unknown setting" line for each.
    return true;
}

// Called by libinih for each NAME = VALUE it can split. The duplicate check comes first, then the
// missing section, then Apply, so a line gets the message of the first test it fails.
int Handle(void* user, const char* sectionText, const char* nameText, const char* valueText) {
    Reading& r = *static_cast<Reading*>(user);
    std::string section = sectionText, name = nameText, value = Trim(valueText);
    std::string key = section + "." + name;
    // Sections and names are matched without regard to case, so "Keys.Quit" and "keys.quit" must
    // be one entry or a repeat would slip by. The unsigned char cast keeps tolower defined for
    // bytes above 127.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // emplace leaves an existing entry untouched: `first` is then false and `given` still holds
    // the line of the earlier setting, which is the one that counts.
    auto [given, first] = r.seen.emplace(key, r.line);
    if (!first) {
        Say(r, r.line,
            name + " is set again (first on line " + std::to_string(given->second) +
                "); this line is ignored");
        return 1;
    }
    if (section.empty()) {
        Say(r, r.line, name + " comes before any [section]; it is ignored");
        return 1;
    }
    if (!Apply(r, section, name, value)) Say(r, r.line, "unknown setting " + name + " in [" + section + "]");
    return 1; // every problem is said here; libinih reports only lines it cannot read
}

// A key or button on two inputs: the setting read last goes back to its default, until none is
// left twice (the defaults themselves never share one).
void CheckKeysApart(Reading& r) {
    Settings& s = *r.settings;
    // Starts over after each change, because a restored default may meet a key of a pair already
    // compared. Each pass returns one input set by the file to its default, so there are at most
    // as many changes as inputs.
    for (bool changed = true; changed;) {
        changed = false;
        for (int a = 0; a < INPUT_COUNT && !changed; ++a)
            for (int b = a + 1; b < INPUT_COUNT && !changed; ++b)
                for (int i = 0; i < s.keys[a].count && !changed; ++i)
                    for (int j = 0; j < s.keys[b].count && !changed; ++j) {
                        if (!SameChord(s.keys[a].keys[i], s.keys[b].keys[j])) continue;
                        int back = r.keyLine[b] >= r.keyLine[a] ? b : a;
                        int other = back == b ? a : b;
                        // Said before the list is restored: the text reads the shared key from
                        // input a, which may be the very one replaced below, and the line number
                        // is cleared there too.
                        Say(r, r.keyLine[back],
                            "[keys] " + std::string(SettingsInputName(back)) + ": " +
                                KeyChordName(s.keys[a].keys[i]) + " is " + SettingsInputName(other) +
                                " already; " + SettingsInputName(back) + " keeps its default");
                        s.keys[back] = r.defaults.keys[back];
                        // Marks the input as a default again, so that if its restored key meets
                        // one from the file, the other input is the one to give way.
                        r.keyLine[back] = 0;
                        changed = true;
                    }
    }
    // The same procedure for buttons, run apart from the keys: a key and a button cannot clash,
    // and each has its own line numbers.
    for (bool changed = true; changed;) {
        changed = false;
        for (int a = 0; a < PAD_INPUT_COUNT && !changed; ++a)
            for (int b = a + 1; b < PAD_INPUT_COUNT && !changed; ++b)
                for (int i = 0; i < s.pad[a].count && !changed; ++i)
                    for (int j = 0; j < s.pad[b].count && !changed; ++j) {
                        if (s.pad[a].buttons[i] != s.pad[b].buttons[j]) continue;
                        int back = r.padLine[b] >= r.padLine[a] ? b : a;
                        int other = back == b ? a : b;
                        std::string button = GamepadButtonName(s.pad[a].buttons[i]);
                        Say(r, r.padLine[back],
                            "[gamepad] " + std::string(SettingsInputName(back)) + ": " + button + " is " +
                                SettingsInputName(other) + " already; " + SettingsInputName(back) +
                                " keeps its default");
                        // The whole list goes back, not just the shared button, so other buttons
                        // given on that line are lost as well.
                        s.pad[back] = r.defaults.pad[back];
                        r.padLine[back] = 0;
                        changed = true;
                    }
    }
}

// Joins with a comma and a blank, which SplitList and Trim take apart again. An empty list gives
// empty text, which reads back as no keys.
std::string KeyListText(const KeyList& list) {
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text += (i ? ", " : "") + KeyChordName(list.keys[i]);
    return text;
}

std::string ButtonListText(const ButtonList& list) {
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text += std::string(i ? ", " : "") + GamepadButtonName(list.buttons[i]);
    return text;
}

} // namespace

// The settings passed in must already hold the defaults: they are what a missing or refused
// setting keeps and what a clash restores. Problems are appended, so the caller's earlier ones
// stay.
void ReadSettingsText(const std::string& text, const std::string& name, Settings* settings,
                      std::vector<std::string>* problems) {
    // The braces zero the line tables and counters; a stray value in keyLine would pass for a line
    // of the file when a clash is settled.
    Reading r{};
    r.settings = settings;
    r.defaults = *settings;
    r.name = name;
    r.problems = problems;
    // Only pointed to, not copied; the text has to outlive the parse, which it does because
    // everything happens within this call.
    r.text = text.data();
    r.length = text.size();
    int unreadable = ParseSettingsLines(ReadLine, &r, Handle, &r);
    // libinih tells only the first line it could not read at all.
    if (unreadable > 0) Say(r, unreadable, "not a setting (NAME = VALUE) nor a [section]; it is ignored");
    // Runs after the last line, since whether two inputs clash depends on both final lists.
    // Swapping two inputs' keys therefore works in either order of lines.
    CheckKeysApart(r);
    int unlisted = r.said - MAX_PROBLEMS_LISTED;
    if (unlisted > 0)
        problems->push_back(name + ": " + std::to_string(unlisted) +
                            (unlisted == 1 ? " more problem" : " more problems") +
                            ", not listed; the settings they name keep what they had too");
}

std::string DefaultSettingsPath() {
    // An unset, empty or relative value falls through to HOME; if that is no absolute path either,
    // the empty result means there is no default place.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/morvelin/morvelin.ini";
    // A relative HOME, like a relative XDG_CONFIG_HOME, would count from wherever the game was
    // started: it is ignored.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/morvelin/morvelin.ini";
    return "";
}

// False means only that no file exists at the path. A file that cannot be used returns true with a
// problem added, and the settings are then untouched.
bool ReadSettingsFile(const std::string& path, Settings* settings, std::vector<std::string>* problems) {
    // Opened without blocking, so that a FIFO (or a device) in the file's place is refused at
    // once rather than holding the game before its window opens.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Other failures, such as a refused permission, go on to be reported: the user has a file
    // there and should learn that it had no effect.
    if (fd < 0 && errno == ENOENT) return false;
    struct stat info {};
    // Checked on the open descriptor rather than the path, so the file tested is the one read.
    // Directories, FIFOs and devices are refused.
    bool usable = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // One byte past the limit tells a file that is longer.
    std::string text;
    while (usable && text.size() <= SETTINGS_FILE_MAX_BYTES) {
        char chunk[16384];
        // Never asks for more than one byte past the limit, so text ends at
        // SETTINGS_FILE_MAX_BYTES + 1 at most, however large the file is or grows while being
        // read.
        size_t want = std::min(sizeof chunk, SETTINGS_FILE_MAX_BYTES + 1 - text.size());
        ssize_t got = read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        // A failed read drops the whole file, including what was read so far, rather than applying
        // half of it.
        if (got < 0) usable = false;
        if (got <= 0) break;
        text.append(chunk, size_t(got));
    }
    if (fd >= 0) close(fd);
    if (!usable) {
        problems->push_back(path + ": cannot be read as a settings file; the defaults are in force");
        return true;
    }
    if (text.size() > SETTINGS_FILE_MAX_BYTES) {
        // The settings of the whole lines within the limit count; a line cut by it does not.
        text.resize(SETTINGS_FILE_MAX_BYTES);
        // The cut may fall within a line, and "scale = 16" cut to "scale = 1" would still be
        // valid. Going back to the last line end avoids that; without any line end nothing is
        // kept.
        size_t end = text.find_last_of("\r\n");
        text.resize(end == std::string::npos ? 0 : end + 1);
        problems->push_back(path + ": longer than 1 MiB (a whole settings file is about 2 KiB); what follows "
                                   "the last whole line of its first 1 MiB is ignored");
    }
    ReadSettingsText(text, path, settings, problems);
    return true;
}

// Writes the modifiers in table order and then the key, a form ParseKeyChord can take apart again.
std::string KeyChordName(const KeyChord& chord) {
    std::string text;
    for (const ModifierName& modifier : ModifierNames)
        if (chord.modifiers & modifier.bit) text += std::string(modifier.name) + "+";
    return text + ScancodeName(chord.scancode);
}

bool ParseKeyChord(const std::string& text, KeyChord* out) {
    KeyChord chord{};
    std::string rest = Trim(text);
    // Each round takes one modifier off the front: "Ctrl+Alt+A" becomes "Alt+A", then "A". A
    // prefix that is no modifier ends the loop, and the whole rest is tried as a key name.
    for (bool more = true; more;) {
        more = false;
        size_t plus = rest.find('+');
        // A plus at the very end belongs to the key's own name, as in "Keypad +", and is not a
        // separator: "Ctrl+Keypad +" loses only "Ctrl+".
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        std::string prefix = Trim(rest.substr(0, plus));
        for (const ModifierName& modifier : ModifierNames)
            if (Same(prefix, modifier.name)) {
                // Setting a bit twice changes nothing, so "Ctrl+Ctrl+A" is the same chord as
                // "Ctrl+A".
                chord.modifiers |= modifier.bit;
                rest = Trim(rest.substr(plus + 1));
                more = true;
            }
    }
    if (rest.empty()) return false;
    chord.scancode = ScancodeOfName(rest);
    // Scancode 0 stands for no key. out is not written yet, so the caller's chord survives a bad
    // name.
    if (chord.scancode == 0) return false;
    *out = chord;
    return true;
}

// Prints the values it is given, whether or not they are defaults. The names and sections are
// spelled out here and in Apply, or come from SettingsInputName there, so a renamed or added
// setting has to change in both places.
std::string SettingsFileText(const Settings& s) {
    std::string t;
    auto line = [&](const std::string& text) { t += text + "\n"; };
    line("# Morvelin's settings, read when the game starts; the game never writes this file.");
    line("# Start one with: morvelin --print-config > ~/.config/morvelin/morvelin.ini");
    line("# A setting left out keeps its default; one that cannot be used is named on standard error");
    line("# and keeps its default too.");
    line("");
    line("[keys]");
    line("# Each input takes a list of keys, by SDL's key names, separated by commas; a list may be");
    line("# empty. Modifiers go before the key: Alt+Return. Comma and Semicolon name those two keys.");
    line("# The lanes are the original's keypad 1, 2 and 3.");
    // Input names are literal text here but looked up through SettingsInputName when read; the two
    // must agree or the printed file would bring "unknown setting" messages.
    line("left_lane = " + KeyListText(s.keys[INPUT_LEFT_LANE]));
    line("middle_lane = " + KeyListText(s.keys[INPUT_MIDDLE_LANE]));
    line("right_lane = " + KeyListText(s.keys[INPUT_RIGHT_LANE]));
    line("# What SPACE does: start the match, close a settled game, close a result table.");
    line("confirm = " + KeyListText(s.keys[INPUT_CONFIRM]));
    line("# What ESC does: quit at once, saving the best score.");
    line("quit = " + KeyListText(s.keys[INPUT_QUIT]));
    line("# Conveniences of this version, never seen by the game.");
    line("fullscreen = " + KeyListText(s.keys[INPUT_FULLSCREEN]));
    line("screenshot = " + KeyListText(s.keys[INPUT_SCREENSHOT]));
    line("# yes: the keypad's keys count only with Num Lock on, as in the original.");
    // YesNo prints words that ParseYesNo accepts, so this line and the other switches read back
    // unchanged.
    line(std::string("keypad_needs_numlock = ") + YesNo(s.keypadNeedsNumLock));
    line("");
    line("[gamepad]");
    line("# Buttons by SDL's names, placed as on an Xbox pad: a south, b east, x west, y north;");
    line("# dpleft, dpdown, dpright, dpup; back, start, guide; leftshoulder, rightshoulder ...");
    line("left_lane = " + ButtonListText(s.pad[INPUT_LEFT_LANE]));
    line("middle_lane = " + ButtonListText(s.pad[INPUT_MIDDLE_LANE]));
    line("right_lane = " + ButtonListText(s.pad[INPUT_RIGHT_LANE]));
    line("confirm = " + ButtonListText(s.pad[INPUT_CONFIRM]));
    line("quit = " + ButtonListText(s.pad[INPUT_QUIT]));
    line("");
    line("[sound]");
    line("# 0 to 100: a final gain on the sound effects and on the music; 0 is silence.");
    line("effects_volume = " + std::to_string(s.effectsVolume));
    line("music_volume = " + std::to_string(s.musicVolume));
    line("");
    line("[display]");
    line("# yes: the whole screen; no: a window `scale` times the picture (1 to 16).");
    line("# The command line's --window[=N] wins over both.");
    line(std::string("fullscreen = ") + YesNo(s.fullscreen));
    line("scale = " + std::to_string(s.scale));
    line("# The monitor the full screen uses: 0 is the first.");
    line("display = " + std::to_string(s.display));
    line("# yes: where a renderer draws, every picture waits for the screen's refresh, as in the");
    line("# original (60 frames a second on a 60 Hz screen). no: the game keeps its own pace of");
    line("# 13 ms a frame.");
    line(std::string("vsync = ") + YesNo(s.vsync));
    line("# How the picture reaches the screen: auto, software, opengl or opengles2.");
    // Uses the same name function as the parser in Apply, so the printed word is one it accepts.
    line(std::string("renderer = ") + RendererName(s.renderer));
    line("# The instruction lines: ja, the original's katakana, or en, English. Left out, the window");
    line("# follows the locale (LC_ALL, LC_MESSAGES, LANG: ja... is katakana) and --headless is ja.");
    line(std::string("language = ") + LanguageCode(s.language));
    line("");
    line("[replay]");
    line("# yes: a match that raises the best leaves its replay beside the best score, as");
    line("# MorBest.replay; no: nothing is kept.");
    line(std::string("keep_best = ") + YesNo(s.keepBestReplay));
    return t;
}
