// The gamepad, through SDL's own virtual pad in scripted runs: a whole match played with it is
// the keyboard's match, frame for frame; a pad pulled out in the middle of a game lets go of what
// it held and the keyboard goes on.
#include "support/run_game_process.h"

#include <gtest/gtest.h>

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

} // namespace
