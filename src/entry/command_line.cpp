#include "entry/command_line.h"

#include "platform/settings.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

// "pad attach", "pad detach", "pad down|up|tap BUTTON" with SDL's button names.
bool ParsePadLine(const std::vector<std::string>& parts, int frame, std::vector<PadScriptEvent>* pads) {
    if (parts.size() == 3 && (parts[2] == "attach" || parts[2] == "detach")) {
        pads->push_back(PadScriptEvent{frame, parts[2] == "attach" ? PAD_ATTACH : PAD_DETACH, 0});
        return true;
    }
    int button = parts.size() == 4 ? GamepadButtonOfName(parts[3]) : -1;
    if (button < 0) return false;
    if (parts[2] == "down" || parts[2] == "tap") pads->push_back(PadScriptEvent{frame, PAD_DOWN, button});
    if (parts[2] == "up") pads->push_back(PadScriptEvent{frame, PAD_UP, button});
    if (parts[2] == "tap") pads->push_back(PadScriptEvent{frame + 1, PAD_UP, button});
    return parts[2] == "down" || parts[2] == "up" || parts[2] == "tap";
}

} // namespace

bool ParseFrameList(const std::string& text, std::vector<FrameRange>* ranges) {
    std::stringstream list(text);
    std::string item;
    bool any = false;
    while (std::getline(list, item, ',')) {
        size_t dash = item.find('-');
        FrameRange range{};
        if (dash == std::string::npos) {
            if (!ParseNumber(item, 1, &range.first)) return false;
            range.last = range.first;
        } else if (!ParseNumber(item.substr(0, dash), 1, &range.first) ||
                   !ParseNumber(item.substr(dash + 1), 1, &range.last) || range.last < range.first) {
            return false;
        }
        ranges->push_back(range);
        any = true;
    }
    return any;
}

bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error,
                      std::vector<PadScriptEvent>* pads) {
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::stringstream words(line);
        std::vector<std::string> parts;
        for (std::string word; words >> word;)
            parts.push_back(word);
        if (parts.empty()) continue;
        int frame = 0;
        bool ok = ParseNumber(parts[0], 1, &frame);
        if (ok && parts.size() == 2 && parts[1] == "close") {
            events->push_back(ScriptEvent{frame, {InputKind::Close, GameKey::None}});
            continue;
        }
        if (ok && pads && parts[1] == "pad" && ParsePadLine(parts, frame, pads)) continue;
        const KeyName* key = ok && parts.size() == 3 ? FindKey(parts[2]) : nullptr;
        if (key && parts[1] == "down") {
            events->push_back(ScriptEvent{frame, {InputKind::KeyDown, key->key}});
        } else if (key && parts[1] == "up") {
            events->push_back(ScriptEvent{frame, {InputKind::KeyUp, key->key}});
        } else if (key && parts[1] == "tap") {
            events->push_back(ScriptEvent{frame, {InputKind::KeyDown, key->key}});
            events->push_back(ScriptEvent{frame + 1, {InputKind::KeyUp, key->key}});
        } else {
            *error = "input line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    // Events of one frame keep their file order.
    if (pads)
        std::stable_sort(pads->begin(), pads->end(),
                         [](const PadScriptEvent& a, const PadScriptEvent& b) { return a.frame < b.frame; });
    std::stable_sort(events->begin(), events->end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

bool ParseCommandLine(int argc, char** argv, PlatformOptions* options, std::string* error) {
    std::string inputPath;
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
        if (arg == "--headless") {
            options->headless = true;
        } else if (arg == "--window") {
            options->window = true; // at the settings' scale
        } else if (arg.rfind("--window=", 0) == 0) {
            options->window = true;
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
            if (!value(&inputPath)) return false;
        } else if (arg == "--capture") {
            if (!value(&text)) return false;
            if (!ParseFrameList(text, &options->capture)) {
                *error = "--capture needs a list like 1,19,60-62";
                return false;
            }
            captureGiven = true;
        } else if (arg == "--out") {
            if (!value(&options->captureDir)) return false;
        } else if (arg == "--config") {
            if (!value(&options->configPath)) return false;
        } else if (arg == "--print-config") {
            options->printConfig = true;
        } else if (arg == "--audio") {
            if (!value(&options->audioPath)) return false;
        } else {
            *error = "unknown argument " + arg;
            return false;
        }
    }
    if (captureGiven && options->captureDir.empty()) {
        *error = "--capture needs --out DIR";
        return false;
    }
    if (!options->headless && (captureGiven || !inputPath.empty() || !options->audioPath.empty())) {
        *error = "--input, --capture and --audio need --headless";
        return false;
    }
    if (!inputPath.empty()) {
        std::ifstream in(inputPath);
        if (!in) {
            *error = "cannot read " + inputPath;
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!ParseInputScript(text.str(), &options->script, error, &options->padScript)) return false;
    }
    return true;
}
