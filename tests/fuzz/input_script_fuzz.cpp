// Any bytes as a headless input script: a script is refused with a short, printable message that
// names its line, or read into events in frame order, all from frame 1 on, that read back the same
// when written out as a script again.
#include "fuzz/fuzz_common.h"

#include "entry/command_line.h"
#include "platform/window.h"

#include <string>
#include <vector>

namespace input_script_fuzz {

constexpr size_t MESSAGE_MOST = 400; // "input line N: cannot read" and 80 characters, each at most \xNN

struct KeyWord {
    GameKey key;
    const char* word;
};

constexpr KeyWord KeyWords[] = {
    {GameKey::Pad1, "kp1"},
    {GameKey::Pad2, "kp2"},
    {GameKey::Pad3, "kp3"},
    {GameKey::Space, "space"},
    {GameKey::Escape, "escape"},
    {GameKey::Up, "up"},
    {GameKey::A, "a"},
    {GameKey::Z, "z"},
    {GameKey::LeftButton, "lbutton"},
    {GameKey::RightButton, "rbutton"},
};

// The event as a script line says it, after its frame; "" for none a script can hold.
std::string NameOf(const ScriptEvent& event) {
    if (event.event.kind == InputKind::Close) return event.event.key == GameKey::None ? "close" : "";
    for (const KeyWord& key : KeyWords)
        if (key.key == event.event.key)
            return std::string(event.event.kind == InputKind::KeyDown ? "down " : "up ") + key.word;
    return "";
}

} // namespace input_script_fuzz

int InputScriptFuzzOne(const uint8_t* data, size_t size) {
    using namespace input_script_fuzz;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    std::string error;
    if (!ParseInputScript(text, &events, &error)) {
        FUZZ_CHECK(error.rfind("input line ", 0) == 0);
        FUZZ_CHECK(error.size() <= MESSAGE_MOST);
        for (char c : error)
            FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        return 0;
    }
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    FUZZ_CHECK(events.size() <= 2 * lines);
    std::string again;
    for (size_t i = 0; i < events.size(); ++i) {
        FUZZ_CHECK(events[i].frame >= 1);
        FUZZ_CHECK(i == 0 || events[i - 1].frame <= events[i].frame);
        std::string name = NameOf(events[i]);
        FUZZ_CHECK(!name.empty());
        again += std::to_string(events[i].frame) + " " + name + "\n";
    }
    std::vector<ScriptEvent> reread;
    FUZZ_CHECK(ParseInputScript(again, &reread, &error));
    FUZZ_CHECK(reread.size() == events.size());
    for (size_t i = 0; i < events.size(); ++i)
        FUZZ_CHECK(reread[i].frame == events[i].frame && reread[i].event.kind == events[i].event.kind &&
                   reread[i].event.key == events[i].event.key);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return InputScriptFuzzOne(data, size);
}
#endif
