// Which input a key or button stands for under the settings.
#include "platform/input_events.h"
#include "platform/sdl/key_bindings.h"
#include "platform/window.h"
#include "settings/settings_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

Settings With(const char* text) {
    Settings settings = DefaultSettings();
    std::vector<std::string> problems;
    ReadSettingsText(text, "test.ini", &settings, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    return settings;
}

TEST(InputBindings, KeysStandForTheirInputs) {
    const Settings defaults = DefaultSettings();
    const Settings rebound =
        With("[keys]\nconfirm = Return\nleft_lane = J, Keypad 1\nkeypad_needs_numlock = no\n"
             "screenshot = Ctrl+Return\n");
    struct Case {
        const Settings* settings;
        int scancode;
        int modifiers;
        int input;
    } cases[] = {
        // The original's keys, and the top-row digits; the keypad with Num Lock only.
        {&defaults, SDL_SCANCODE_KP_1, KMOD_NUM, INPUT_LEFT_LANE},
        {&defaults, SDL_SCANCODE_KP_1, KMOD_NONE, INPUT_NONE},
        {&defaults, SDL_SCANCODE_KP_3, KMOD_NUM | KMOD_LSHIFT, INPUT_RIGHT_LANE},
        {&defaults, SDL_SCANCODE_1, KMOD_NONE, INPUT_LEFT_LANE},
        {&defaults, SDL_SCANCODE_2, KMOD_RSHIFT, INPUT_MIDDLE_LANE},
        {&defaults, SDL_SCANCODE_3, KMOD_NUM, INPUT_RIGHT_LANE},
        {&defaults, SDL_SCANCODE_SPACE, KMOD_NONE, INPUT_CONFIRM},
        {&defaults, SDL_SCANCODE_ESCAPE, KMOD_CAPS, INPUT_QUIT},
        {&defaults, SDL_SCANCODE_F12, KMOD_NONE, INPUT_SCREENSHOT},
        // A chord needs its modifier; either Alt serves.
        {&defaults, SDL_SCANCODE_RETURN, KMOD_LALT, INPUT_FULLSCREEN},
        {&defaults, SDL_SCANCODE_KP_ENTER, KMOD_RALT | KMOD_NUM, INPUT_FULLSCREEN},
        {&defaults, SDL_SCANCODE_RETURN, KMOD_NONE, INPUT_NONE},
        {&defaults, SDL_SCANCODE_4, KMOD_NONE, INPUT_NONE},
        {&defaults, SDL_SCANCODE_UP, KMOD_NONE, INPUT_NONE},
        // Rebound: the new key works, the old one no longer does.
        {&rebound, SDL_SCANCODE_RETURN, KMOD_NONE, INPUT_CONFIRM},
        {&rebound, SDL_SCANCODE_SPACE, KMOD_NONE, INPUT_NONE},
        {&rebound, SDL_SCANCODE_J, KMOD_NONE, INPUT_LEFT_LANE},
        {&rebound, SDL_SCANCODE_1, KMOD_NONE, INPUT_NONE},
        // Without the Num Lock rule the keypad counts either way.
        {&rebound, SDL_SCANCODE_KP_1, KMOD_NONE, INPUT_LEFT_LANE},
        // The binding asking for the most held modifiers wins.
        {&rebound, SDL_SCANCODE_RETURN, KMOD_LALT, INPUT_FULLSCREEN},
        {&rebound, SDL_SCANCODE_RETURN, KMOD_LCTRL, INPUT_SCREENSHOT},
        {&rebound, SDL_SCANCODE_RETURN, KMOD_LSHIFT, INPUT_CONFIRM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SDL_GetScancodeName(SDL_Scancode(c.scancode))) + " mod " +
                     std::to_string(c.modifiers));
        EXPECT_EQ(InputOfKey(*c.settings, c.scancode, c.modifiers), c.input);
    }
}

TEST(InputBindings, ButtonsStandForTheirInputs) {
    const Settings defaults = DefaultSettings();
    const Settings rebound = With("[gamepad]\nconfirm = a\nmiddle_lane = y\n");
    struct Case {
        const Settings* settings;
        int button;
        int input;
    } cases[] = {
        {&defaults, SDL_CONTROLLER_BUTTON_X, INPUT_LEFT_LANE},
        {&defaults, SDL_CONTROLLER_BUTTON_DPAD_LEFT, INPUT_LEFT_LANE},
        {&defaults, SDL_CONTROLLER_BUTTON_A, INPUT_MIDDLE_LANE},
        {&defaults, SDL_CONTROLLER_BUTTON_DPAD_DOWN, INPUT_MIDDLE_LANE},
        {&defaults, SDL_CONTROLLER_BUTTON_B, INPUT_RIGHT_LANE},
        {&defaults, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, INPUT_RIGHT_LANE},
        {&defaults, SDL_CONTROLLER_BUTTON_START, INPUT_CONFIRM},
        {&defaults, SDL_CONTROLLER_BUTTON_BACK, INPUT_QUIT},
        {&defaults, SDL_CONTROLLER_BUTTON_Y, INPUT_NONE},
        {&defaults, SDL_CONTROLLER_BUTTON_DPAD_UP, INPUT_NONE},
        {&rebound, SDL_CONTROLLER_BUTTON_A, INPUT_CONFIRM},
        {&rebound, SDL_CONTROLLER_BUTTON_Y, INPUT_MIDDLE_LANE},
        {&rebound, SDL_CONTROLLER_BUTTON_DPAD_DOWN, INPUT_NONE},
        {&rebound, SDL_CONTROLLER_BUTTON_START, INPUT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(SDL_GameControllerButton(c.button)));
        EXPECT_EQ(InputOfButton(*c.settings, c.button), c.input);
    }
}

// The events the game's side gets, as "down Pad1" ...
std::vector<std::string> Taken() {
    std::vector<std::string> out;
    InputEvent event;
    while (TakeInputEvent(&event)) {
        static const char* const Keys[] = {"None", "Pad1", "Pad2", "Pad3",       "Space",      "Escape",
                                           "Up",   "A",    "Z",    "LeftButton", "RightButton"};
        const char* kind = event.kind == InputKind::KeyDown ? "down"
                           : event.kind == InputKind::KeyUp ? "up"
                                                            : "close";
        out.push_back(std::string(kind) + " " + Keys[static_cast<int>(event.key)]);
    }
    return out;
}

using Events = std::vector<std::string>;

// Two keys on one input are one key to the game: down with the first, up with the last.
TEST(InputBindings, AnInputIsHeldWhileAnyOfItsKeysIs) {
    UseSettings(DefaultSettings(), "ja");
    ResetInputBindings();
    ClearInputEvents();
    EXPECT_EQ(TranslateKey(SDL_SCANCODE_KP_1, KMOD_NUM, true, false), INPUT_NONE);
    EXPECT_EQ(Taken(), Events({"down Pad1"}));
    TranslateKey(SDL_SCANCODE_KP_1, KMOD_NUM, true, true); // the key repeats
    TranslateKey(SDL_SCANCODE_1, KMOD_NONE, true, false);
    // Num Lock turned off meanwhile: the keypad key still lets go of what it pressed.
    TranslateKey(SDL_SCANCODE_KP_1, KMOD_NONE, false, false);
    EXPECT_EQ(Taken(), Events({}));
    TranslateKey(SDL_SCANCODE_1, KMOD_NONE, false, false);
    EXPECT_EQ(Taken(), Events({"up Pad1"}));
    // Keys of the original that no setting names pass as they were.
    TranslateKey(SDL_SCANCODE_UP, KMOD_NONE, true, false);
    TranslateKey(SDL_SCANCODE_UP, KMOD_NONE, false, false);
    TranslateKey(SDL_SCANCODE_Q, KMOD_NONE, true, false);
    EXPECT_EQ(Taken(), Events({"down Up", "up Up"}));
    // A chord held with its modifier lets go however the modifiers stand when it is released.
    TranslateKey(SDL_SCANCODE_SPACE, KMOD_LSHIFT, true, false);
    TranslateKey(SDL_SCANCODE_SPACE, KMOD_NONE, false, false);
    EXPECT_EQ(Taken(), Events({"down Space", "up Space"}));
    // The conveniences go back to the caller, on a fresh press only, and never to the game.
    EXPECT_EQ(TranslateKey(SDL_SCANCODE_F12, KMOD_NONE, true, false), INPUT_SCREENSHOT);
    EXPECT_EQ(TranslateKey(SDL_SCANCODE_F12, KMOD_NONE, true, true), INPUT_NONE);
    EXPECT_EQ(TranslateKey(SDL_SCANCODE_F12, KMOD_NONE, false, false), INPUT_NONE);
    EXPECT_EQ(TranslateKey(SDL_SCANCODE_RETURN, KMOD_RALT, true, false), INPUT_FULLSCREEN);
    EXPECT_EQ(Taken(), Events({}));
}

// A pad pulled out lets go of its buttons; a key on the same input keeps it down.
TEST(InputBindings, APadPulledOutLetsGoOfItsButtons) {
    UseSettings(DefaultSettings(), "ja");
    ResetInputBindings();
    ClearInputEvents();
    PressInput(PadSource(2, SDL_CONTROLLER_BUTTON_X), INPUT_LEFT_LANE);
    PressInput(PadSource(2, SDL_CONTROLLER_BUTTON_START), INPUT_CONFIRM);
    TranslateKey(SDL_SCANCODE_SPACE, KMOD_NONE, true, false);
    PressInput(PadSource(3, SDL_CONTROLLER_BUTTON_DPAD_LEFT), INPUT_LEFT_LANE);
    EXPECT_EQ(Taken(), Events({"down Pad1", "down Space"}));
    ReleasePad(2);
    EXPECT_EQ(Taken(), Events({}));
    ReleasePad(3);
    TranslateKey(SDL_SCANCODE_SPACE, KMOD_NONE, false, false);
    EXPECT_EQ(Taken(), Events({"up Pad1", "up Space"}));
}

// The page's on-screen controls are sources as the keys and pads are: one input, one key.
TEST(InputBindings, AScreenControlHoldsItsInputBesideAKeyAndAPad) {
    UseSettings(DefaultSettings(), "ja");
    ResetInputBindings();
    ClearInputEvents();
    PressInput(ScreenControlSource(2), INPUT_MIDDLE_LANE);
    TranslateKey(SDL_SCANCODE_2, KMOD_NONE, true, false);
    PressInput(PadSource(0, SDL_CONTROLLER_BUTTON_A), INPUT_MIDDLE_LANE);
    PressInput(ScreenControlSource(2), INPUT_MIDDLE_LANE); // a second finger on it: nothing
    EXPECT_EQ(Taken(), Events({"down Pad2"}));
    ReleaseSource(ScreenControlSource(2));
    ReleasePad(0);
    EXPECT_EQ(Taken(), Events({}));
    TranslateKey(SDL_SCANCODE_2, KMOD_NONE, false, false);
    EXPECT_EQ(Taken(), Events({"up Pad2"}));
    // Each control is its own source, apart from the keys' and the pads'.
    EXPECT_EQ(HeldInputOf(ScreenControlSource(2)), INPUT_NONE);
    for (int control = 0; control < MAX_SCREEN_CONTROLS; ++control) {
        EXPECT_GE(ScreenControlSource(control), PadSource(MAX_GAMEPADS - 1, 31) + 1);
        EXPECT_LT(ScreenControlSource(control), INPUT_SOURCE_COUNT);
    }
}

} // namespace
