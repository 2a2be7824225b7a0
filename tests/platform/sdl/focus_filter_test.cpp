// Which key releases reach the game around a loss of the keyboard focus, pump by pump.
#include "platform/sdl/focus_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One letter an input: d down, u up, L focus lost, G focus gained, o other; '|' ends a pump.
// The result: for each input the letter when it is passed on, '.' when it is held back.
std::string Filter(const std::string& inputs) {
    FocusState state;
    std::string result;
    std::vector<SeenInput> pump;
    auto flush = [&] {
        std::unique_ptr<bool[]> pass(new bool[pump.size() + 1]);
        FilterFocusReleases(&state, pump.data(), pass.get(), int(pump.size()));
        static const char Letters[] = "duLGo";
        for (size_t i = 0; i < pump.size(); ++i)
            result += pass[i] ? Letters[int(pump[i])] : '.';
        pump.clear();
    };
    for (char c : inputs) {
        switch (c) {
        case 'd':
            pump.push_back(SeenInput::KeyDown);
            break;
        case 'u':
            pump.push_back(SeenInput::KeyUp);
            break;
        case 'L':
            pump.push_back(SeenInput::FocusLost);
            break;
        case 'G':
            pump.push_back(SeenInput::FocusGained);
            break;
        case 'o':
            pump.push_back(SeenInput::Other);
            break;
        case '|':
            flush();
            result += '|';
            break;
        }
    }
    flush();
    return result;
}

TEST(FocusFilter, ReleasesWithoutTheFocusNeverReachTheGame) {
    struct Case {
        const char* name;
        const char* inputs;
        const char* passed;
    } cases[] = {
        {"with the focus all along", "du|du", "du|du"},
        {"a key held as the focus goes: its made-up release is held back", "d|uL|G|du", "d|..|.|du"},
        {"two keys held: both made-up releases", "dd|uuL", "dd|..."},
        {"a release while away", "d|L|u|G", "d|.|.|."},
        {"a press while away still goes on", "L|d|u|G|u", ".|d|.|.|u"},
        {"an ordinary release before other input, then the focus goes", "d|uoL", "d|uo."},
        {"the focus back: releases count again", "d|uL|Gu", "d|..|.u"},
        {"other input is never held back", "L|o|G", ".|o|."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filter(c.inputs), c.passed) << c.name;
}

} // namespace
