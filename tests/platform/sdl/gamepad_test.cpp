// The gamepad, through SDL's own virtual pad in scripted runs: a whole match played with it is
// the keyboard's match, frame for frame; a pad pulled out in the middle of a game lets go of what
// it held and the keyboard goes on. The script's pad is one device of SDL's however often it comes
// and goes, and a run that plays it ends by SIGTERM and SIGINT as a run without it does.
#include "platform/input_events.h"
#include "platform/sdl/key_bindings.h"
#include "platform/sdl/sdl_gamepad.h"
#include "support/child_process.h"
#include "support/run_game_process.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

const char* const Captured = "70,140,438,700,1000,1267,1375";

struct Played {
    int status = -1;
    std::string err;
    std::vector<std::string> frames;
    std::string best;
};

Played Play(const std::string& script, const std::string& settings = "") {
    Played played;
    std::string dir = MakeTempDir();
    if (dir.empty()) return played;
    WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    WriteFile(dir + "/input.txt", script);
    std::vector<std::string> args = {"--headless", "--frames", "1390",  "--input", "input.txt",
                                     "--capture",  Captured,   "--out", "."};
    if (!settings.empty()) {
        WriteFile(dir + "/settings.ini", settings);
        args.insert(args.end(), {"--config", "settings.ini"});
    }
    GameRun run = RunGameProcess(dir, args);
    played.status = run.exitStatus;
    played.err = run.err;
    for (const std::filesystem::path& file : FilesIn(dir))
        if (file.extension() == ".png") played.frames.push_back(ReadFile(file.string()));
    played.best = ReadFile(dir + "/MorBest.dat");
    std::filesystem::remove_all(dir);
    return played;
}

std::string MatchScript() {
    return ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/docs/screenshots/match.input");
}

// The match's key taps as pad taps, from frame `from` to frame `to`; the face buttons and the
// D-pad take turns.
std::string OnThePad(const std::string& keys, int from, int to, const char* confirm = "start") {
    std::stringstream in(keys), out;
    int turn = 0;
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        char key[16] = {};
        if (std::sscanf(line.c_str(), "%d tap %15s", &frame, key) != 2 || frame < from || frame > to) {
            out << line << "\n";
            continue;
        }
        const bool face = turn++ % 2 == 0;
        std::string name = key;
        std::string button = name == "kp1"   ? (face ? "x" : "dpleft")
                             : name == "kp2" ? (face ? "a" : "dpdown")
                             : name == "kp3" ? (face ? "b" : "dpright")
                                             : confirm;
        out << frame << " pad tap " << button << "\n";
    }
    return out.str();
}

void ExpectSameMatch(const Played& got, const Played& wanted) {
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    ASSERT_EQ(got.frames.size(), 7u);
    ASSERT_EQ(got.frames.size(), wanted.frames.size());
    for (size_t i = 0; i < got.frames.size(); ++i)
        EXPECT_TRUE(got.frames[i] == wanted.frames[i]) << "captured frame " << i << " differs";
    EXPECT_EQ(got.best, wanted.best);
}

class Gamepad : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Keyboard = Play(MatchScript());
        ASSERT_EQ(Keyboard.status, 0) << Keyboard.err;
        ASSERT_EQ(Keyboard.frames.size(), 7u);
    }
    static Played Keyboard;
};
Played Gamepad::Keyboard;

TEST_F(Gamepad, AWholeMatchPlayedWithThePadIsTheKeyboardsMatch) {
    ExpectSameMatch(Play("1 pad attach\n" + OnThePad(MatchScript(), 0, 1390)), Keyboard);
}

TEST_F(Gamepad, ReboundButtonsPlayAndTheOldOnesNoLonger) {
    // Start bound to nothing but y: the pad's start would close no table, and the match would
    // stop at the title.
    std::string script = "1 pad attach\n" + OnThePad(MatchScript(), 0, 1390, "y");
    ExpectSameMatch(Play(script, "[gamepad]\nconfirm = y\n"), Keyboard);
    Played unbound = Play("1 pad attach\n" + OnThePad(MatchScript(), 0, 1390), "[gamepad]\nconfirm = y\n");
    ASSERT_EQ(unbound.status, 0);
    EXPECT_FALSE(unbound.frames[1] == Keyboard.frames[1]) << "start still confirms";
}

TEST_F(Gamepad, PulledOutMidGameTheKeyboardGoesOn) {
    // The second game starts at 444; at 600, its lanes not yet settled, start is held (SPACE does
    // nothing then) and the pad is pulled out holding it. Its release must reach the game, or the
    // keyboard's SPACE at 853 would find SPACE still down and close nothing.
    std::string script =
        "1 pad attach\n" + OnThePad(MatchScript(), 0, 599) + "600 pad down start\n610 pad detach\n";
    ExpectSameMatch(Play(script), Keyboard);
}

// Every pad tap of a script on a pad plugged in for it alone: in at the tap, out two frames later.
std::string EachTapOnAFreshPad(const std::string& script) {
    std::stringstream in(script), out;
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d pad tap", &frame) == 1 && line.find(" tap ") != std::string::npos)
            out << frame << " pad attach\n" << line << "\n" << frame + 2 << " pad detach\n";
        else
            out << line << "\n";
    }
    return out.str();
}

TEST_F(Gamepad, PluggedInForEachTapAndPulledOutAfterItPlaysTheKeyboardsMatch) {
    ExpectSameMatch(Play(EachTapOnAFreshPad(OnThePad(MatchScript(), 0, 1390))), Keyboard);
}

TEST_F(Gamepad, PulledOutHoldingStartAndPluggedInAgainItsStartPressesAfresh) {
    // As above, start held at 600 goes with the pad at 610; the pad comes back at 620 and plays
    // the rest, its start at 853 closing the table. Had the pad come back still holding start,
    // that press would be no press.
    std::string script = "1 pad attach\n" + OnThePad(MatchScript(), 0, 599) +
                         "600 pad down start\n610 pad detach\n620 pad attach\n";
    ExpectSameMatch(Play(OnThePad(script, 620, 1390)), Keyboard);
}

// In the game's own process, through SDL itself: what each line of the script makes the game see.
class VirtualGamepad : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearInputEvents();
        ResetInputBindings();
    }
    void TearDown() override {
        StopGamepads();
        ClearInputEvents();
    }
    static std::vector<InputEvent> Seen() {
        std::vector<InputEvent> seen;
        for (InputEvent event; TakeInputEvent(&event);)
            seen.push_back(event);
        return seen;
    }
};

enum Line { ATTACH, DETACH, DOWN, UP };

TEST_F(VirtualGamepad, EachLineIsSeenAsARealPadsWouldBe) {
    const InputEvent middleDown{InputKind::KeyDown, GameKey::Pad2}, middleUp{InputKind::KeyUp, GameKey::Pad2};
    const InputEvent spaceDown{InputKind::KeyDown, GameKey::Space}, spaceUp{InputKind::KeyUp, GameKey::Space};
    struct Step {
        Line line;
        int button;
        std::vector<InputEvent> seen;
        int pads; // open, beyond those of the machine
    } steps[] = {
        {ATTACH, 0, {}, 1},
        {DOWN, SDL_CONTROLLER_BUTTON_A, {middleDown}, 1},
        {DETACH, 0, {middleUp}, 0},             // pulled out holding a: let go
        {DOWN, SDL_CONTROLLER_BUTTON_A, {}, 0}, // away, its buttons do nothing
        {UP, SDL_CONTROLLER_BUTTON_A, {}, 0},
        {DOWN, SDL_CONTROLLER_BUTTON_START, {}, 0},
        {DETACH, 0, {}, 0},
        {ATTACH, 0, {}, 1},
        {DOWN, SDL_CONTROLLER_BUTTON_A, {middleDown}, 1}, // back, holding nothing
        {DOWN, SDL_CONTROLLER_BUTTON_START, {spaceDown}, 1},
        {DETACH, 0, {middleUp, spaceUp}, 0},
        {ATTACH, 0, {}, 1},
        {ATTACH, 0, {}, 1},
        {DOWN, SDL_CONTROLLER_BUTTON_START, {spaceDown}, 1},
        {UP, SDL_CONTROLLER_BUTTON_START, {spaceUp}, 1},
    };
    const int machinePads = OpenGamepadCount();
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        if (step.line == ATTACH)
            ASSERT_TRUE(AttachVirtualGamepad()) << SDL_GetError();
        else if (step.line == DETACH)
            DetachVirtualGamepad();
        else
            SetVirtualGamepadButton(step.button, step.line == DOWN);
        std::vector<InputEvent> seen = Seen();
        ASSERT_EQ(seen.size(), step.seen.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].kind, step.seen[i].kind) << "event " << i;
            EXPECT_EQ(seen[i].key, step.seen[i].key) << "event " << i;
        }
        EXPECT_EQ(OpenGamepadCount(), machinePads + step.pads);
    }
}

// SDL keeps a game controller mapping for every pad it ever opens, searched through at each new
// one: a device made anew for every attach made each cost more than the last, and kept its
// memory to the end of the run.
TEST_F(VirtualGamepad, ComingAndGoingAgainAndAgainItStaysOneDeviceOfSdls) {
    ASSERT_TRUE(AttachVirtualGamepad()) << SDL_GetError();
    const int devices = SDL_NumJoysticks();
    const int mappings = SDL_GameControllerNumMappings();
    for (int i = 0; i < 100; ++i) {
        DetachVirtualGamepad();
        ASSERT_TRUE(AttachVirtualGamepad());
        SetVirtualGamepadButton(SDL_CONTROLLER_BUTTON_X, true);
        SetVirtualGamepadButton(SDL_CONTROLLER_BUTTON_X, false);
        ASSERT_EQ(SDL_NumJoysticks(), devices);
    }
    EXPECT_EQ(SDL_GameControllerNumMappings(), mappings);
    EXPECT_EQ(Seen().size(), 200u) << "each tap a press and a release";
}

// SIGTERM and SIGINT end a headless run at once, the game killed by them, nothing printed and no
// best saved: with the script's pad as without it, however often it came and went.
TEST(GamepadSignals, EndARunWithThePadAsOneWithout) {
    struct Case {
        int signal;
        const char* script;
    } cases[] = {
        {SIGTERM, ""},
        {SIGTERM, "1 pad attach\n"},
        {SIGTERM, "1 pad attach\n5 pad tap a\n9 pad detach\n20 pad attach\n"},
        {SIGINT, ""},
        {SIGINT, "1 pad attach\n"},
        {SIGINT, "1 pad attach\n5 pad tap a\n9 pad detach\n20 pad attach\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after \"" + c.script + "\"");
        std::string dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
        WriteFile(dir + "/input.txt", c.script);
        // Frame 1000's memory line says the run is well past its pad lines; its last frame is
        // far beyond any test's time.
        Child game;
        ASSERT_TRUE(StartChild(MORVELIN_EXE, {"--headless", "--frames", "900000000", "--input", "input.txt"},
                               dir, {"MORVELIN_RSS_LOG=" + dir + "/rss.log"}, dir + "/out.txt",
                               dir + "/err.txt", &game));
        for (int waited = 0; waited < 60000 && ReadFile(dir + "/rss.log").empty() && !WaitChild(&game, 0);
             waited += 10)
            SleepMillis(10);
        ASSERT_FALSE(ReadFile(dir + "/rss.log").empty()) << "the run never reached frame 1000";
        ASSERT_EQ(kill(game.pid, c.signal), 0);
        bool ended = WaitChild(&game, 60000);
        KillChild(&game);
        ASSERT_TRUE(ended) << "the run went on playing";
        EXPECT_EQ(game.signal, c.signal);
        EXPECT_EQ(ReadFile(dir + "/out.txt"), "");
        EXPECT_EQ(ReadFile(dir + "/err.txt"), "");
        EXPECT_FALSE(FileExists(dir + "/MorBest.dat"));
        std::filesystem::remove_all(dir);
    }
}

} // namespace
