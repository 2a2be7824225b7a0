#include "entry/command_line.h"

#include "platform/game_keys.h"
#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

const KeyName* FindKey(const std::string& name) {
    for (const KeyName& key : KeyNames)
        if (name == key.name) return &key;
    return nullptr;
}

// The bounds of an input script: far beyond any match (a whole match is a few hundred lines of
// a few characters), near enough that no file can make the game hold gigabytes or echo them.
constexpr size_t INPUT_MAX_BYTES = size_t(64) << 20;
constexpr size_t INPUT_MAX_LINE = 4096;
constexpr size_t QUOTE_MAX = 80;

// A line as an error message shows it: at most QUOTE_MAX characters, and bytes a terminal would
// act on shown as \xNN.
std::string Quote(std::string_view line) {
    std::string quoted = "\"";
    for (size_t i = 0; i < line.size() && i < QUOTE_MAX; ++i) {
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

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words of a line, at most `room` of them; the count of all words.
size_t SplitWords(std::string_view line, std::string_view* words, size_t room) {
    size_t count = 0, at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        size_t start = at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        if (at > start) {
            if (count < room) words[count] = line.substr(start, at - start);
            ++count;
        }
    }
    return count;
}

// The options that take a value: what follows them is their value, never an option.
bool TakesValue(std::string_view arg) {
    return arg == "--frames" || arg == "--input" || arg == "--capture" || arg == "--out" || arg == "--audio";
}

// The file named by --input, read whole within INPUT_MAX_BYTES.
bool ReadInputFile(const std::string& path, std::string* text, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read --input " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok && S_ISDIR(info.st_mode)) {
        *error = "--input " + path + " is a directory";
        ok = false;
    } else if (ok && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > INPUT_MAX_BYTES) {
        *error = "--input " + path + " is longer than 64 MiB";
        ok = false;
    }
    if (ok && S_ISREG(info.st_mode)) text->reserve(static_cast<size_t>(info.st_size));
    char block[65536];
    while (ok) {
        ssize_t got = read(fd, block, sizeof block);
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
    if (count == 3 && (parts[2] == "attach" || parts[2] == "detach")) {
        pads->push_back(PadScriptEvent{frame, parts[2] == "attach" ? PAD_ATTACH : PAD_DETACH, 0});
        return true;
    }
    int button = count == 4 ? GamepadButtonOfName(std::string(parts[3])) : -1;
    if (button < 0) return false;
    if (parts[2] == "down" || parts[2] == "tap") pads->push_back(PadScriptEvent{frame, PAD_DOWN, button});
    if (parts[2] == "up") pads->push_back(PadScriptEvent{frame, PAD_UP, button});
    if (parts[2] == "tap") pads->push_back(PadScriptEvent{frame + 1, PAD_UP, button});
    return parts[2] == "down" || parts[2] == "up" || parts[2] == "tap";
}

} // namespace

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
        std::string first = item.substr(0, dash);
        std::string last = dash == std::string::npos ? first : item.substr(dash + 1);
        FrameRange range{};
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

bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error,
                      std::vector<PadScriptEvent>* pads) {
    std::string_view rest(text);
    int number = 0;
    while (!rest.empty()) {
        ++number;
        size_t end = rest.find('\n');
        std::string_view raw = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        auto refuse = [&](const std::string& why) {
            *error = "input line " + std::to_string(number) + why;
            return false;
        };
        if (raw.size() > INPUT_MAX_LINE)
            return refuse(" is longer than " + std::to_string(INPUT_MAX_LINE) + " characters");
        std::string_view line = raw.substr(0, raw.find('#'));
        std::string_view parts[4];
        size_t count = SplitWords(line, parts, 4);
        if (count == 0) continue;
        int frame = 0;
        bool ok = count <= 4 && ParseNumber(std::string(parts[0]), 0, &frame);
        if (ok && frame == 0) return refuse(": frames count from 1");
        if (ok && pads && count >= 3 && parts[1] == "pad" && ParsePadLine(parts, count, frame, pads))
            continue;
        ok = ok && count <= 3;
        if (ok && count == 2 && parts[1] == "close") {
            events->push_back(ScriptEvent{frame, {InputKind::Close, GameKey::None}});
            continue;
        }
        const KeyName* key = ok && count == 3 ? FindKey(std::string(parts[2])) : nullptr;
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
    auto byFrame = [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; };
    if (!std::is_sorted(events->begin(), events->end(), byFrame))
        std::stable_sort(events->begin(), events->end(), byFrame);
    return true;
}

bool HasOption(int argc, char** argv, std::string_view name) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == name) return true;
        if (TakesValue(arg) || arg == "--config") ++i;
    }
    return false;
}

bool AsksForHelp(int argc, char** argv) {
    return HasOption(argc, argv, "--help") || HasOption(argc, argv, "-h");
}

bool ParseCommandLine(int argc, char** argv, PlatformOptions* options, std::string* error) {
    bool captureGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--data-home") {
            // taken by the entry before the command line is read
        } else if (arg == "--headless") {
            options->headless = true;
        } else if (arg == "--window") {
            options->window = true; // at the settings' scale
        } else if (arg.rfind("--window=", 0) == 0) {
            options->window = true;
            options->windowScaleNamed = true;
            if (!ParseNumber(arg.substr(9), 1, &options->windowScale) || options->windowScale > 16) {
                *error = "--window=N needs N from 1 to 16";
                return false;
            }
        } else if (arg == "--frames") {
            if (!value(&text)) return false;
            if (!ParseNumber(text, 1, &options->frames)) {
                *error = "--frames needs a number of frames";
                return false;
            }
        } else if (arg == "--input") {
            if (!value(&options->inputPath)) return false;
        } else if (arg == "--capture") {
            if (!value(&text)) return false;
            if (!ParseFrameList(text, &options->capture, error)) return false;
            captureGiven = true;
        } else if (arg == "--out") {
            if (!value(&options->captureDir)) return false;
        } else if (arg == "--audio") {
            if (!value(&options->audioPath)) return false;
        } else if (arg == "--config") {
            if (!value(&options->configPath)) return false;
        } else if (arg == "--print-config") {
            options->printConfig = true;
        } else if (arg == "--record") {
            if (!value(&options->recordPath)) return false;
        } else if (arg == "--replay") {
            if (!value(&options->replayPath)) return false;
        } else {
            *error = "unknown argument " + Quote(arg);
            return false;
        }
    }
    if (!options->headless) {
        // The first option, in the line's order, that only a headless run can use.
        for (int i = 1; i < argc; ++i) {
            if (TakesValue(argv[i])) {
                *error = std::string(argv[i]) + " needs --headless";
                return false;
            }
        }
    }
    if (captureGiven && options->captureDir.empty()) {
        *error = "--capture needs --out DIR";
        return false;
    }
    if (!options->replayPath.empty() && (!options->inputPath.empty() || !options->recordPath.empty())) {
        *error = "--replay plays a recorded run: no --input, no --record";
        return false;
    }
    return true;
}

bool LoadInputScript(PlatformOptions* options, std::string* error) {
    if (options->inputPath.empty()) return true;
    std::string text;
    return ReadInputFile(options->inputPath, &text, error) &&
           ParseInputScript(text, &options->script, error, &options->padScript);
}

bool PrepareOutputs(const PlatformOptions& options, std::string* error) {
    bool madeDir = false;
    const std::string& dir = options.captureDir;
    if (!dir.empty()) {
        struct stat info {};
        if (stat(dir.c_str(), &info) != 0) {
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
        int fd = mkstemp(probe.data());
        if (fd < 0) {
            *error = "cannot write into --out " + dir + ": " + std::strerror(errno);
            if (madeDir) rmdir(dir.c_str());
            return false;
        }
        close(fd);
        unlink(probe.c_str());
    }
    const std::string& audio = options.audioPath;
    if (!audio.empty()) {
        struct stat info {};
        bool existed = stat(audio.c_str(), &info) == 0;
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
