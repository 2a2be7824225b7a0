// Any bytes as a headless input script: a script is refused with a short, printable message that
// names its line, or read into events in frame order, all from frame 1 on, that read back the same
// when written out as a script again.
#include "fuzz/fuzz_common.h"

#include "platform/window.h"
#include "shell/command_line.h"

#include <string>
#include <vector>

namespace input_script_fuzz {

constexpr size_t MESSAGE_MOST = 400; // "input line N: cannot read" and 80 characters, each at most \xNN

struct EventName {
    uint32_t message;
    uint32_t key;
    const char* text;
};

constexpr EventName EventNames[] = {
    {WM_KEYDOWN, VK_NUMPAD1, "down kp1"},
    {WM_KEYUP, VK_NUMPAD1, "up kp1"},
    {WM_KEYDOWN, VK_NUMPAD2, "down kp2"},
    {WM_KEYUP, VK_NUMPAD2, "up kp2"},
    {WM_KEYDOWN, VK_NUMPAD3, "down kp3"},
    {WM_KEYUP, VK_NUMPAD3, "up kp3"},
    {WM_KEYDOWN, VK_SPACE, "down space"},
    {WM_KEYUP, VK_SPACE, "up space"},
    {WM_KEYDOWN, VK_ESCAPE, "down escape"},
    {WM_KEYUP, VK_ESCAPE, "up escape"},
    {WM_KEYDOWN, VK_UP, "down up"},
    {WM_KEYUP, VK_UP, "up up"},
    {WM_KEYDOWN, VK_A, "down a"},
    {WM_KEYUP, VK_A, "up a"},
    {WM_KEYDOWN, VK_Z, "down z"},
    {WM_KEYUP, VK_Z, "up z"},
    {WM_LBUTTONDOWN, 0, "down lbutton"},
    {WM_LBUTTONUP, 0, "up lbutton"},
    {WM_RBUTTONDOWN, 0, "down rbutton"},
    {WM_RBUTTONUP, 0, "up rbutton"},
    {WM_SYSCOMMAND, 0, "close"},
};

const char* NameOf(const ScriptEvent& event) {
    for (const EventName& name : EventNames)
        if (name.message == event.message && name.key == event.key) return name.text;
    return nullptr;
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
        const char* name = NameOf(events[i]);
        FUZZ_CHECK(name != nullptr);
        again += std::to_string(events[i].frame) + " " + name + "\n";
    }
    std::vector<ScriptEvent> reread;
    FUZZ_CHECK(ParseInputScript(again, &reread, &error));
    FUZZ_CHECK(reread.size() == events.size());
    for (size_t i = 0; i < events.size(); ++i)
        FUZZ_CHECK(reread[i].frame == events[i].frame && reread[i].message == events[i].message &&
                   reread[i].key == events[i].key);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return InputScriptFuzzOne(data, size);
}
#endif
