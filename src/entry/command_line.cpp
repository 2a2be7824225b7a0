/*
 * Turns the words of the command line into a PlatformOptions and checks them before a run starts.
 * ScanOptions makes one pass with getopt_long and gives a list of options in typed order;
 * ParseCommandLine walks that list to fill the fields, then refuses combinations that contradict
 * each other. LoadInputScript and PrepareOutputs work from the paths it stored, so they come after
 * it. Failures are reported as false with a message in the caller's error string. getopt keeps its
 * position in globals, which each pass resets.
 */
#include "entry/command_line.h"

#include "platform/game_keys.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FRAME_MOST = 999999999; // the largest number of nine digits, ParseNumber's bound

// Takes plain digits only: no sign, no blank, no empty text. Nine digits always fit an int, so
// atoi cannot overflow; leading zeros pass, "007" giving 7. On failure *out is left as it was.
bool ParseNumber(const std::string& text, int minimum, int* out) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    int value = std::atoi(text.c_str());
    if (value < minimum) return false;
    *out = value;
    return true;
}

struct KeyName {
    const char* name;
    GameKey key;
};

// The key names a script may use, matched exactly and in lower case.
constexpr KeyName KeyNames[] = {
    {"kp1", GameKey::Pad1},
    {"kp2", GameKey::Pad2},
    {"kp3", GameKey::Pad3},
    {"space", GameKey::Space},
    {"escape", GameKey::Escape},
    {"up", GameKey::Up},
    {"a", GameKey::A},
    {"z", GameKey::Z},
    {"lbutton", GameKey::LeftButton},
    {"rbutton", GameKey::RightButton},
};

// The result points into the constant table, so it stays valid for the whole run; null means the
// name is unknown.
const KeyName* FindKey(const std::string& name) {
    for (const KeyName& key : KeyNames)
        if (name == key.name) return &key;
    return nullptr;
}

// The bounds of an input script: far beyond any match (a whole match is a few hundred lines of
// a few characters), near enough that no file can make the game hold gigabytes or echo them.
constexpr size_t INPUT_MAX_BYTES = size_t(64) << 20;
// Measured on the raw line, with its comment still on it.
constexpr size_t INPUT_MAX_LINE = 4096;
constexpr size_t QUOTE_MAX = 80;

// A line as an error message shows it: at most QUOTE_MAX characters, and bytes a terminal would
// act on shown as \xNN.
std::string Quote(std::string_view line) {
    // A line of 81 characters shows its first 80 and then "..." inside the closing quote. An
    // escaped byte counts as one of the 80 though it prints as four characters.
    std::string quoted = "\"";
    for (size_t i = 0; i < line.size() && i < QUOTE_MAX; ++i) {
        // Where char is signed, a byte such as 0xC3 would reach %02x as a negative int and print
        // as ffffffc3; unsigned, it prints as c3.
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            quoted += hex;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    if (line.size() > QUOTE_MAX) quoted += "...";
    return quoted + "\"";
}

// A carriage return counts as blank, so files with CRLF line ends read the same. A newline is
// absent because the caller has already cut the text at it.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words of a line, at most `room` of them; the count of all words.
size_t SplitWords(std::string_view line, std::string_view* words, size_t room) {
    // Words beyond `room` are counted but not stored, so a caller with four slots can still tell
    // that a fifth word was there. The stored views point into `line` and live only as long as its
    // text.
    size_t count = 0, at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        size_t start = at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        // Trailing blanks bring the scan to the end with nothing between start and at; that is not
        // a word.
        if (at > start) {
            if (count < room) words[count] = line.substr(start, at - start);
            ++count;
        }
    }
    return count;
}

// The options, as getopt_long reads them: a value after a space or after "=", short forms for
// help and version, and an unambiguous prefix of a long name for the name.
enum OptionId : int {
    // getopt_long returns these values. Help and version use their short letters, so -h and --help
    // give the same id; the long-only options begin at 256, above any character, and cannot
    // collide with a letter or with getopt's '?' and ':'.
    OPT_HELP = 'h',
    OPT_VERSION = 'V',
    OPT_DATA_HOME = 256,
    OPT_WINDOW,
    OPT_FULLSCREEN,
    OPT_HEADLESS,
    OPT_FRAMES,
    OPT_INPUT,
    OPT_CAPTURE,
    OPT_OUT,
    OPT_AUDIO,
    OPT_CONFIG,
    OPT_PRINT_CONFIG,
    OPT_RECORD,
    OPT_REPLAY,
    OPT_REPORT,
};

// The row of nulls ends the table for getopt_long; the loops here that search the table test
// o.name so as not to compare against it.
const option LongOptions[] = {
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"data-home", no_argument, nullptr, OPT_DATA_HOME},
    {"window", optional_argument, nullptr, OPT_WINDOW},
    {"fullscreen", no_argument, nullptr, OPT_FULLSCREEN},
    {"headless", no_argument, nullptr, OPT_HEADLESS},
    {"frames", required_argument, nullptr, OPT_FRAMES},
    {"input", required_argument, nullptr, OPT_INPUT},
    {"capture", required_argument, nullptr, OPT_CAPTURE},
    {"out", required_argument, nullptr, OPT_OUT},
    {"audio", required_argument, nullptr, OPT_AUDIO},
    {"config", required_argument, nullptr, OPT_CONFIG},
    {"print-config", no_argument, nullptr, OPT_PRINT_CONFIG},
    {"record", required_argument, nullptr, OPT_RECORD},
    {"replay", required_argument, nullptr, OPT_REPLAY},
    {"report", required_argument, nullptr, OPT_REPORT},
    {nullptr, 0, nullptr, 0},
};
// Options first, stopping at the first word that is none; our own messages, not getopt's.
constexpr const char* SHORT_OPTIONS = "+:hV";

// The options that mean something only in a headless run.
bool HeadlessOnly(int id) {
    return id == OPT_FRAMES || id == OPT_INPUT || id == OPT_CAPTURE || id == OPT_OUT || id == OPT_AUDIO;
}

// Gives the full long name however the option was typed: --fra 5 without --headless is reported as
// --frames.
std::string NameOf(int id) {
    for (const option& o : LongOptions)
        if (o.name && o.val == id) return std::string("--") + o.name;
    return "";
}

// `value` points at the characters of argv itself, not at a copy, so it outlives ScanOptions and
// needs argv to stay unchanged.
struct SeenOption {
    int id;
    const char* value; // null: none
};

// One pass of getopt_long over the line: the options in their order, or false with the reason.
// Nothing is kept between passes (getopt's own state starts afresh).
bool ScanOptions(int argc, char** argv, std::vector<SeenOption>* seen, std::string* error) {
    // getopt_long may reorder what it reads; it reads a copy.
    std::vector<char*> args(argv, argv + argc);
    // getopt expects a null pointer after the last argument, as in main's own argv.
    args.push_back(nullptr);
    optind = 0; // the GNU way to start afresh
    opterr = 0;
    for (;;) {
        // Remembers the word about to be read, because getopt moves optind on before a fault can
        // be reported. Just after the reset optind is still 0 while reading begins at word 1.
        int at = optind == 0 ? 1 : optind;
        int id = getopt_long(argc, args.data(), SHORT_OPTIONS, LongOptions, nullptr);
        if (id == -1) break;
        std::string arg = at < argc ? args[at] : "";
        // Covers an unknown option, an ambiguous prefix, and a value given to an option that takes
        // none, such as --headless=1.
        if (id == '?') {
            *error = "unknown argument " + Quote(arg);
            return false;
        }
        // The ':' near the front of SHORT_OPTIONS makes getopt report a missing value this way
        // instead of as '?'.
        if (id == ':') {
            *error = arg.substr(0, arg.find('=')) + " needs a value";
            return false;
        }
        // Null for an option without a value. getopt fills an optional value only from the "="
        // form, so for "--window 3" the 3 must be taken by hand; left in place it would stop the
        // scan and be refused as an unknown argument. Only its first digit is looked at here: "3x"
        // is taken too, and ParseCommandLine refuses it.
        const char* value = optarg;
        // --window N as well as --window=N: a following number is its factor.
        if (id == OPT_WINDOW && !value && optind < argc && args[optind][0] >= '0' && args[optind][0] <= '9')
            value = args[optind++];
        seen->push_back(SeenOption{id, value});
    }
    // The game takes no plain words, so whatever is left where getopt stopped is an error.
    if (optind < argc) {
        *error = "unknown argument " + Quote(args[optind]);
        return false;
    }
    return true;
}

// Wants the whole name with its dashes; prefixes are not expanded here. The size test comes before
// substr(2), which throws on a name shorter than two characters. The -1 for an unknown name equals
// no option's id.
int OptionIdOf(std::string_view name) {
    if (name == "-h") return OPT_HELP;
    if (name == "-V") return OPT_VERSION;
    for (const option& o : LongOptions)
        if (o.name && name.size() > 2 && name.substr(2) == o.name) return o.val;
    return -1;
}

// The file named by --input, read whole within INPUT_MAX_BYTES.
bool ReadInputFile(const std::string& path, std::string* text, std::string* error) {
    // O_NOCTTY keeps a terminal named as the file from becoming the controlling terminal of the
    // process.
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read --input " + path + ": " + std::strerror(errno);
        return false;
    }
    // Asks about the descriptor already open, so the answers concern the very file that is read
    // even if the path changes meanwhile. Opening a directory for reading succeeds, which is why
    // it needs its own test.
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok && S_ISDIR(info.st_mode)) {
        *error = "--input " + path + " is a directory";
        ok = false;
    } else if (ok && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > INPUT_MAX_BYTES) {
        *error = "--input " + path + " is longer than 64 MiB";
        ok = false;
    }
    // Only a regular file has a size worth reserving for; a pipe is read without one.
    if (ok && S_ISREG(info.st_mode)) text->reserve(static_cast<size_t>(info.st_size));
    char block[65536];
    // The limit is checked again on the running total, since a pipe tells no size beforehand and a
    // file may grow while it is read.
    while (ok) {
        ssize_t got = read(fd, block, sizeof block);
        // A signal interrupted the read before any data came; this is no error, so it is tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = "cannot read --input " + path + ": " + std::strerror(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (text->size() + static_cast<size_t>(got) > INPUT_MAX_BYTES) {
            *error = "--input " + path + " is longer than 64 MiB";
            ok = false;
        } else {
            text->append(block, static_cast<size_t>(got));
        }
    }
    close(fd);
    return ok;
}

// "pad attach", "pad detach", "pad down|up|tap BUTTON" with SDL's button names.
bool ParsePadLine(const std::string_view* parts, size_t count, int frame, std::vector<PadScriptEvent>* pads) {
    // The caller has already checked the frame and the word "pad" and guarantees at least three
    // words. When the result is false nothing has been added to `pads`, so the caller can go on to
    // refuse the line.
    if (count == 3 && (parts[2] == "attach" || parts[2] == "detach")) {
        pads->push_back(PadScriptEvent{frame, parts[2] == "attach" ? PAD_ATTACH : PAD_DETACH, 0});
        return true;
    }
    // Any other word count, or a name GamepadButtonOfName answers with a negative number, ends in
    // the refusal below.
    int button = count == 4 ? GamepadButtonOfName(std::string(parts[3])) : -1;
    if (button < 0 || (parts[2] == "tap" && frame >= FRAME_MOST)) return false; // as a key's tap
    // A tap is two events: on frame 12 it goes down at 12 and up at 13.
    if (parts[2] == "down" || parts[2] == "tap") pads->push_back(PadScriptEvent{frame, PAD_DOWN, button});
    if (parts[2] == "up") pads->push_back(PadScriptEvent{frame, PAD_UP, button});
    if (parts[2] == "tap") pads->push_back(PadScriptEvent{frame + 1, PAD_UP, button});
    return parts[2] == "down" || parts[2] == "up" || parts[2] == "tap";
}

} // namespace

// Appends the ranges in the order written, neither sorted nor merged: "1,19,60-62" gives 1-1,
// 19-19 and 60-62. The general message is set first so that the plain false returns carry it, and
// is cleared on success. After a failure `ranges` may hold the items before the bad one. `error`
// may be null.
bool ParseFrameList(const std::string& text, std::vector<FrameRange>* ranges, std::string* error) {
    std::string unused;
    if (!error) error = &unused;
    *error = "--capture needs a list like 1,19,60-62";
    // Every item between two commas is a frame or a range: no empty item at either end or between.
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t dash = item.find('-');
        // Without a dash, substr takes the whole item and the range is that one frame. "5-" leaves
        // an empty last number and "1-2-3" leaves "2-3", and ParseNumber refuses both.
        std::string first = item.substr(0, dash);
        std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
        FrameRange range{};
        // The minimum is 0, not 1, so that a zero gets the clearer message below.
        if (!ParseNumber(first, 0, &range.first) || !ParseNumber(last, 0, &range.last)) return false;
        if (range.first == 0 || range.last == 0) {
            *error = "--capture: frames count from 1";
            return false;
        }
        if (range.last < range.first) return false;
        ranges->push_back(range);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    error->clear();
    return true;
}

// Reads one event a line: a frame, an action and a key, or "close", or a pad line. "10 tap space"
// adds a key down at 10 and a key up at 11. With `pads` null, pad lines are refused like any
// unreadable line. Events are appended, and after a failure those of the earlier lines remain.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error,
                      std::vector<PadScriptEvent>* pads) {
    std::string_view rest(text);
    int number = 0;
    while (!rest.empty()) {
        ++number;
        size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        // A last line without a newline leaves nothing over and ends the loop; a newline at the
        // very end does not make one more line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        auto refuse = [&](const std::string& why) {
            *error = "input line " + std::to_string(number) + why;
            return false;
        };
        if (raw.size() > INPUT_MAX_LINE)
            return refuse(" is longer than " + std::to_string(INPUT_MAX_LINE) + " characters");
        // Everything from the first '#' on is a comment. Messages quote `raw`, so the user sees
        // the line as written.
        std::string_view line = raw.substr(0, raw.find('#'));
        std::string_view parts[4];
        size_t count = SplitWords(line, parts, 4);
        if (count == 0) continue;
        int frame = 0;
        // A fifth word is refused here, since `parts` holds only four.
        bool ok = count <= 4 && ParseNumber(std::string(parts[0]), 0, &frame);
        if (ok && frame == 0) return refuse(": frames count from 1");
        // A pad line that fails here falls through to the refusal at the bottom: four words fail
        // the next test, and three, such as "5 pad up", match none of the key actions even though
        // "up" is a key's name.
        if (ok && pads && count >= 3 && parts[1] == "pad" && ParsePadLine(parts, count, frame, pads))
            continue;
        ok = ok && count <= 3;
        if (ok && count == 2 && parts[1] == "close") {
            events->push_back(ScriptEvent{frame, {InputKind::Close, GameKey::None}});
            continue;
        }
        // Null whenever the line has already failed a test, so that one null sends every such line
        // to the final refusal.
        const KeyName* key = ok && count == 3 ? FindKey(std::string(parts[2])) : nullptr;
        // A tap lets go a frame later: that frame must be one a script can name, so that the
        // events read back as the script they came from.
        if (key && parts[1] == "tap" && frame >= FRAME_MOST)
            return refuse(": a tap on the last frame has no frame to let go");
        if (key && parts[1] == "down") {
            events->push_back(ScriptEvent{frame, {InputKind::KeyDown, key->key}});
        } else if (key && parts[1] == "up") {
            events->push_back(ScriptEvent{frame, {InputKind::KeyUp, key->key}});
        } else if (key && parts[1] == "tap") {
            events->push_back(ScriptEvent{frame, {InputKind::KeyDown, key->key}});
            events->push_back(ScriptEvent{frame + 1, {InputKind::KeyUp, key->key}});
        } else {
            return refuse(": cannot read " + Quote(raw));
        }
    }
    // Events of one frame keep their file order.
    if (pads)
        std::stable_sort(pads->begin(), pads->end(),
                         [](const PadScriptEvent& a, const PadScriptEvent& b) { return a.frame < b.frame; });
    // Taps can put even an ordered file out of order: two taps on frame 10 give 10, 11, 10, 11,
    // which become 10, 10, 11, 11. A list already in order skips the sort.
    auto byFrame = [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; };
    if (!std::is_sorted(events->begin(), events->end(), byFrame))
        std::stable_sort(events->begin(), events->end(), byFrame);
    return true;
}

// The result of the scan is ignored on purpose: in "--help --bogus" help is found, while in
// "--bogus --help" the scan stops before reaching it.
bool HasOption(int argc, char** argv, std::string_view name) {
    int id = OptionIdOf(name);
    std::vector<SeenOption> seen;
    std::string error;
    // Help and version count even in a line that cannot be used otherwise: up to its fault.
    ScanOptions(argc, argv, &seen, &error);
    for (const SeenOption& option : seen)
        if (option.id == id) return true;
    return false;
}

bool AsksForHelp(int argc, char** argv) {
    return HasOption(argc, argv, "--help");
}

const char* UsageLines() {
    return "usage: morvelin [--data-home] [--window[=N] | --fullscreen] [--config FILE]\n"
           "                [--record FILE]\n"
           "       morvelin [--data-home] --headless [--frames N] [--input FILE]\n"
           "                [--capture LIST --out DIR] [--audio FILE] [--config FILE]\n"
           "                [--record FILE]\n"
           "       morvelin [--window[=N] | --fullscreen |\n"
           "                 --headless [--capture LIST --out DIR] [--audio FILE]]\n"
           "                [--config FILE] --replay FILE [--report FILE]\n"
           "       morvelin [--config FILE] --print-config\n"
           "       morvelin --help | --version\n";
}

const char* HelpText() {
    return "Morvelin: three creatures fall; pin each with a dart (keypad 1, 2, 3) before it\n"
           "lands. SPACE starts a match, ESC quits.\n"
           "\n"
           "  -h, --help           print this help and end\n"
           "  -V, --version        print the version and end\n"
           "      --data-home      run in ~/.local/share/morvelin, made when missing\n"
           "      --window[=N]     an ordinary window, N times the picture (1 to 16)\n"
           "      --fullscreen     full screen, whatever the settings file says\n"
           "      --config FILE    the settings from FILE instead of the player's own\n"
           "      --print-config   print the settings in force as a settings file and end\n"
           "      --record FILE    keep a replay of the whole run in FILE\n"
           "      --replay FILE    play a replay back and check it\n"
           "      --report FILE    the replay's report as JSON (-: standard output)\n"
           "      --headless       no window, no sound card: a virtual clock, scripted keys\n"
           "      --frames N       headless: close the game after frame N (3600)\n"
           "      --input FILE     headless: the keys to press, from an input script\n"
           "      --capture LIST   headless: write the frames in LIST as PNG files in --out\n"
           "      --out DIR        headless: the directory of the captured frames\n"
           "      --audio FILE     headless: write everything played as a WAV file\n"
           "\n"
           "See morvelin(6).\n";
}

// Works in two stages: the first stores each value, the second compares them once the whole line
// is known, so the order of the options does not matter for the combinations. A repeated path
// option keeps its last value, while repeated --capture lists add up. After a failure `options` is
// partly filled.
bool ParseCommandLine(int argc, char** argv, PlatformOptions* options, std::string* error) {
    std::vector<SeenOption> seen;
    if (!ScanOptions(argc, argv, &seen, error)) return false;
    bool captureGiven = false, fullscreen = false;
    for (const SeenOption& option : seen) {
        std::string text = option.value ? option.value : "";
        switch (option.id) {
        case OPT_HELP:
        case OPT_VERSION:
        case OPT_DATA_HOME:
            break; // taken by the entry before the command line is read
        case OPT_HEADLESS:
            options->headless = true;
            break;
        case OPT_WINDOW:
            options->window = true; // at the settings' scale without a factor
            // Tells a factor the user typed from a bare --window, which leaves windowScale alone.
            options->windowScaleNamed = option.value != nullptr;
            // ParseNumber checks the lower bound only, so 17 is stored first and then refused by
            // the second test.
            if (option.value && (!ParseNumber(text, 1, &options->windowScale) || options->windowScale > 16)) {
                *error = "--window=N needs N from 1 to 16";
                return false;
            }
            break;
        case OPT_FULLSCREEN:
            fullscreen = true;
            break;
        case OPT_FRAMES:
            if (!ParseNumber(text, 1, &options->frames)) {
                *error = "--frames needs a number of frames";
                return false;
            }
            break;
        case OPT_INPUT:
            options->inputPath = text;
            break;
        case OPT_CAPTURE:
            if (!ParseFrameList(text, &options->capture, error)) return false;
            captureGiven = true;
            break;
        case OPT_OUT:
            options->captureDir = text;
            break;
        case OPT_AUDIO:
            options->audioPath = text;
            break;
        case OPT_CONFIG:
            options->configPath = text;
            break;
        case OPT_PRINT_CONFIG:
            options->printConfig = true;
            break;
        case OPT_RECORD:
            options->recordPath = text;
            break;
        case OPT_REPLAY:
            options->replayPath = text;
            break;
        case OPT_REPORT:
            // An empty reportPath means "no report" in the checks below, so "--report=" has to be
            // refused here or it would be silently ignored.
            if (text.empty()) {
                *error = "--report needs a file, or - for standard output";
                return false;
            }
            options->reportPath = text;
            break;
        }
    }
    options->fullscreen = fullscreen;
    // Options that would be ignored, or that ask for opposite things, are refused by name.
    if (!options->headless) {
        // The first option, in the line's order, that only a headless run can use.
        for (const SeenOption& option : seen) {
            if (HeadlessOnly(option.id)) {
                *error = NameOf(option.id) + " needs --headless";
                return false;
            }
        }
    }
    if (options->headless && (options->window || fullscreen)) {
        *error = std::string(options->window ? "--window" : "--fullscreen") +
                 " shows a window: not with --headless";
        return false;
    }
    if (options->window && fullscreen) {
        *error = "--window and --fullscreen ask for opposite things";
        return false;
    }
    if (captureGiven && options->captureDir.empty()) {
        *error = "--capture needs --out DIR";
        return false;
    }
    if (!captureGiven && !options->captureDir.empty()) {
        *error = "--out DIR holds captured frames: it needs --capture LIST";
        return false;
    }
    if (!options->reportPath.empty() && options->replayPath.empty()) {
        *error = "--report tells how a replay went: it needs --replay FILE";
        return false;
    }
    if (!options->replayPath.empty() && (!options->inputPath.empty() || !options->recordPath.empty())) {
        *error = "--replay plays a recorded run: no --input, no --record";
        return false;
    }
    // Walks the typed options again because the fields cannot show whether a value such as the
    // number of frames was typed or is the default.
    for (const SeenOption& option : seen) {
        if (!options->replayPath.empty() && option.id == OPT_FRAMES) {
            *error = "--replay plays the recorded frames to their end: not with --frames";
            return false;
        }
        // Only options that decide which settings are printed, and --print-config itself, may
        // stand together; "--print-config --headless" is refused by naming --headless.
        bool printable =
            option.id == OPT_PRINT_CONFIG || option.id == OPT_CONFIG || option.id == OPT_DATA_HOME;
        if (options->printConfig && !printable) {
            *error = "--print-config prints the settings and ends: not with " + NameOf(option.id);
            return false;
        }
    }
    return true;
}

// No --input is a success that leaves both scripts untouched. Otherwise the file is read whole
// before parsing, and key and pad events go into separate lists.
bool LoadInputScript(PlatformOptions* options, std::string* error) {
    if (options->inputPath.empty()) return true;
    std::string text;
    return ReadInputFile(options->inputPath, &text, error) &&
           ParseInputScript(text, &options->script, error, &options->padScript);
}

// Tries the outputs before the run, so that a bad path is found at the start and not after the
// last frame. Every failure after the directory was made here removes it again; one that was there
// before is left alone.
bool PrepareOutputs(const PlatformOptions& options, std::string* error) {
    bool madeDir = false;
    const std::string& dir = options.captureDir;
    if (!dir.empty()) {
        struct stat info {};
        if (stat(dir.c_str(), &info) != 0) {
            // Makes the last directory of the path only; its parent must exist.
            if (mkdir(dir.c_str(), 0777) != 0) {
                *error = "cannot create --out " + dir + ": " + std::strerror(errno);
                return false;
            }
            madeDir = true;
        } else if (!S_ISDIR(info.st_mode)) {
            *error = "--out " + dir + " is not a directory";
            return false;
        }
        // A file made and taken away again: the frames' names are as long as this one.
        std::string probe = dir + "/.morvelin-XXXXXX";
        // mkstemp writes the name it chose over the X's in `probe`, and unlink below relies on
        // that. Making a real file also shows what permission bits do not, such as a read-only
        // file system.
        int fd = mkstemp(probe.data());
        if (fd < 0) {
            *error = "cannot write into --out " + dir + ": " + std::strerror(errno);
            if (madeDir) rmdir(dir.c_str());
            return false;
        }
        close(fd);
        unlink(probe.c_str());
    }
    // The report replaces its file whole: never the replay it tells of.
    struct stat report {
    }, replay{};
    // The same device and inode mean the same file, however differently the two paths are spelled,
    // and through links too. A report that does not exist yet fails its stat and passes. "-" is
    // standard output and has no file to compare.
    if (!options.reportPath.empty() && options.reportPath != "-" &&
        stat(options.reportPath.c_str(), &report) == 0 && stat(options.replayPath.c_str(), &replay) == 0 &&
        report.st_dev == replay.st_dev && report.st_ino == replay.st_ino) {
        *error = "--report " + options.reportPath + " is the replay itself";
        if (madeDir) rmdir(dir.c_str());
        return false;
    }
    const std::string& audio = options.audioPath;
    if (!audio.empty()) {
        struct stat info {};
        bool existed = stat(audio.c_str(), &info) == 0;
        // Opens without O_TRUNC, so an existing file keeps its contents for now; a new one stays
        // behind empty. O_NONBLOCK makes a pipe nobody reads fail at once instead of hanging. A
        // directory gets its errno by hand so that both failures share the message below.
        int fd = existed && S_ISDIR(info.st_mode)
                     ? (errno = EISDIR, -1)
                     : open(audio.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = "cannot write --audio " + audio + ": " + std::strerror(errno);
            if (madeDir) rmdir(dir.c_str());
            return false;
        }
        close(fd);
    }
    return true;
}
