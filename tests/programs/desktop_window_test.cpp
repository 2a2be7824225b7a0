// The game's window at home on a desktop, under a private X server: the icon it carries, the first
// window fitted to the screen, a window resized by hand with the picture at the largest whole
// factor, centred on black, along each way to the screen, the title's word when the keypad is
// ignored for want of Num Lock, and F12's pictures and the title that names them.
#include "platform/input_events.h"
#include "platform/player_settings.h"
#include "platform/sdl/key_bindings.h"
#include "support/png_read.h"
#include "support/run_game_process.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Generous: a loaded two-core machine runs this under the sanitizers.
constexpr int WINDOW_WAIT_MS = 60000;
constexpr int FRAME_WAIT_MS = 60000;
constexpr int TITLE_WAIT_MS = 20000;

const char* NUM_LOCK_TITLE = "Morvelin - Num Lock is off: the keypad does not throw";
const char* NUM_LOCK_WORD = "morvelin: Num Lock is off: the keypad does not throw";

struct Area {
    int left, top, right, bottom; // right and bottom exclusive
};

// Why the window's part of the screenshot is not the picture at `scale`, centred on black; ""
// when it is. Every game pixel must be a uniform block, every pixel around the picture black, and
// the picture must show something.
std::string PictureFault(const RgbImage& shot, const Area& window, int scale) {
    int width = window.right - window.left, height = window.bottom - window.top;
    Area picture{window.left + (width - 320 * scale) / 2, window.top + (height - 240 * scale) / 2, 0, 0};
    picture.right = picture.left + 320 * scale;
    picture.bottom = picture.top + 240 * scale;
    if (picture.left < 0 || picture.top < 0 || picture.right > shot.width || picture.bottom > shot.height)
        return "the picture does not fit the screenshot";
    int lit = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint32_t colour = shot.At(picture.left + x * scale, picture.top + y * scale);
            lit += colour != 0;
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i)
                    if (shot.At(picture.left + x * scale + i, picture.top + y * scale + j) != colour)
                        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is no whole " +
                               std::to_string(scale) + " x " + std::to_string(scale) + " block";
        }
    if (lit < 1000) return "the picture is nearly black";
    // Of a window taller than the screen, what the screen shows.
    for (int y = std::max(0, window.top); y < std::min(window.bottom, shot.height); ++y)
        for (int x = std::max(0, window.left); x < std::min(window.right, shot.width); ++x) {
            bool inside = x >= picture.left && x < picture.right && y >= picture.top && y < picture.bottom;
            if (!inside && shot.At(x, y) != 0)
                return "lit at " + std::to_string(x) + "," + std::to_string(y) + " around the picture";
        }
    return "";
}

class DesktopWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): no real window to test";
        ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is needed (package xdotool)";
        ASSERT_FALSE(FindProgram("import").empty()) << "import is needed (package imagemagick)";
    }
    void TearDown() override { Stop(); }

    void Stop() {
        KillChild(&game);
        StopXDisplay(&display);
    }

    // A fresh screen and the game on it, in a directory of its own, with the player's settings
    // file when `settings` is not empty; `environment` is added.
    void StartGame(int width, int height, const std::vector<std::string>& args,
                   const std::string& settings = "", const std::vector<std::string>& environment = {},
                   const std::vector<std::string>& serverOptions = {}) {
        Stop();
        std::string error;
        ASSERT_TRUE(StartXDisplay(width, height, &display, &error, serverOptions)) << error;
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
        std::filesystem::create_directories(dir + "/config/morvelin");
        if (!settings.empty()) WriteFile(dir + "/config/morvelin/morvelin.ini", settings);
        std::vector<std::string> variables =
            WindowGameEnvironment(display, "dummy", dir + "/config", FrameLog());
        variables.insert(variables.end(), environment.begin(), environment.end());
        ASSERT_TRUE(
            StartChild(MORVELIN_EXE, args, dir, variables, dir + "/stdout.txt", dir + "/stderr.txt", &game));
        window = WaitForWindow(display, "Morvelin", WINDOW_WAIT_MS);
        ASSERT_FALSE(window.empty()) << "no window appeared; " << ReadFile(dir + "/stderr.txt");
    }

    std::string FrameLog() const { return dir + "/frames.log"; }
    void WaitMoreFrames(long frames) {
        long wanted = WaitForFrames(FrameLog(), 0, 0) + frames;
        ASSERT_GE(WaitForFrames(FrameLog(), wanted, FRAME_WAIT_MS), wanted)
            << "the game stopped showing frames";
    }

    WindowGeometry Geometry() {
        WindowGeometry got;
        GetWindowGeometry(display, window, &got);
        return got;
    }
    // Polls until the window has the size; false when it never came.
    bool WaitForSize(int width, int height) {
        for (long long deadline = MonotonicMicros() + 10 * 1000000LL; MonotonicMicros() < deadline;
             SleepMillis(100)) {
            WindowGeometry got = Geometry();
            if (got.width == width && got.height == height) return true;
        }
        return false;
    }

    std::string Title() {
        std::string out;
        RunOnDisplay(display, {"xdotool", "getwindowname", window}, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // Polls until the title is this one; the last title seen.
    std::string WaitForTitle(const std::string& wanted) {
        std::string title;
        for (long long deadline = MonotonicMicros() + TITLE_WAIT_MS * 1000LL; MonotonicMicros() < deadline;
             SleepMillis(50)) {
            title = Title();
            if (title == wanted) break;
        }
        return title;
    }

    // The screen now: the fault of the window's picture at `scale`, "" when none.
    std::string WindowPictureFault(const std::string& name, int scale) {
        WindowGeometry at = Geometry();
        std::string path = dir + "/" + name + ".png";
        RgbImage shot;
        if (!TakeScreenshot(display, path) || !ReadPng(path, &shot)) return "no screenshot " + path;
        return PictureFault(shot, {at.x, at.y, at.x + at.width, at.y + at.height}, scale);
    }

    void Type(const char* keysym) { ASSERT_TRUE(HoldKey(display, keysym)) << keysym; }

    XDisplay display;
    Child game;
    std::string dir, window;
};

// The title bar and the window switcher show the game's own icon, the 64 px desktop icon.
TEST_F(DesktopWindowTest, TheWindowCarriesTheIcon) {
    for (const char* mode : {"--window", ""}) {
        SCOPED_TRACE(*mode ? mode : "full screen");
        std::vector<std::string> args;
        if (*mode) args.push_back(mode);
        StartGame(1024, 768, args);
        std::string icon;
        ASSERT_EQ(RunOnDisplay(display, {"xprop", "-id", window, "_NET_WM_ICON"}, &icon), 0);
        EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);
    }
}

// The first window fits the desktop with room for a title bar: a 768 px laptop screen takes a
// window twice the picture, not three times; a scale named on the command line stands while the
// picture fits the screen at all, and is said and lowered when it does not.
TEST_F(DesktopWindowTest, TheFirstWindowFitsTheScreen) {
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        std::vector<std::string> args;
        std::string settings;
        int scale;
        bool said; // the lowered scale is said on standard error
    } cases[] = {
        {"a laptop's screen", 1366, 768, {"--window"}, "", 2, false},
        {"a larger screen", 1920, 1080, {"--window"}, "", 3, false},
        {"the settings' scale on a laptop", 1366, 768, {"--window"}, "[display]\nscale = 4\n", 2, false},
        {"named, and it fits", 1366, 768, {"--window=3"}, "", 3, false},
        {"named, larger than the screen", 1024, 600, {"--window=3"}, "", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartGame(c.screenWidth, c.screenHeight, c.args, c.settings);
        EXPECT_TRUE(WaitForSize(320 * c.scale, 240 * c.scale))
            << Geometry().width << " x " << Geometry().height << " instead of " << c.scale << " times";
        WaitMoreFrames(70);
        EXPECT_EQ(WindowPictureFault("first", c.scale), "");
        std::string said = ReadFile(dir + "/stderr.txt");
        EXPECT_EQ(said.find("larger than the screen") != std::string::npos, c.said) << said;
    }
}

// Resized by hand, and made as large as the screen as a maximised window is, the window shows the
// picture at the largest whole factor that fits, centred on black, whichever way it reaches the
// screen: memory shared with the X server, the window's own surface where the server shares none,
// or an OpenGL texture.
TEST_F(DesktopWindowTest, AResizedWindowKeepsTheWholeFactorCentred) {
    struct Way {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> serverOptions;
    } ways[] = {
        {"X shared memory", {"MORVELIN_RENDERER=software"}, {}},
        {"the window's surface", {"MORVELIN_RENDERER=software"}, {"-extension", "MIT-SHM"}},
        // Mesa's GL leaks as it unloads; the game is ended here, not asked to quit.
        {"an OpenGL texture", {"MORVELIN_RENDERER=opengl", "ASAN_OPTIONS=detect_leaks=0"}, {}},
    };
    struct Size {
        int width, height, scale;
    } sizes[] = {{1366, 768, 3}, {700, 500, 2}, {400, 300, 1}, {960, 720, 3}, {639, 900, 1}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        StartGame(1366, 768, {"--window=2"}, "", way.environment, way.serverOptions);
        WaitMoreFrames(70);
        if (ReadFile(dir + "/stderr.txt").find("no opengl renderer") != std::string::npos) {
            std::cout << "no OpenGL under this Xvfb: " << way.name << " not tried\n";
            continue;
        }
        EXPECT_EQ(WindowPictureFault("first", 2), "");
        // A window manager lets the player resize and maximise it: no size is fixed by its hints.
        std::string hints;
        ASSERT_EQ(RunOnDisplay(display, {"xprop", "-id", window, "WM_NORMAL_HINTS"}, &hints), 0);
        EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;
        ASSERT_EQ(RunOnDisplay(display, {"xdotool", "windowmove", window, "0", "0"}), 0);
        for (const Size& size : sizes) {
            std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
            SCOPED_TRACE(name);
            ASSERT_EQ(RunOnDisplay(display, {"xdotool", "windowsize", window, std::to_string(size.width),
                                             std::to_string(size.height)}),
                      0);
            ASSERT_TRUE(WaitForSize(size.width, size.height));
            WaitMoreFrames(10);
            EXPECT_EQ(WindowPictureFault(name, size.scale), "");
        }
    }
}

// The keypad pressed with Num Lock off, under the original's rule: the game ignores it as ever,
// and the player is told once, in the title and on standard error; the title is the game's name
// again once Num Lock is on. The server here keeps no lock of its own: SDL's toggle, on the
// Num_Lock key, is what the game goes by.
TEST_F(DesktopWindowTest, NumLockOffIsSaidOnce) {
    StartGame(1366, 768, {"--window=2"});
    WaitMoreFrames(70);
    Type("KP_End");
    EXPECT_EQ(WaitForTitle(NUM_LOCK_TITLE), NUM_LOCK_TITLE);
    Type("KP_Down");
    Type("KP_End");
    WaitMoreFrames(10);
    std::string said = ReadFile(dir + "/stderr.txt");
    size_t first = said.find(NUM_LOCK_WORD);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(NUM_LOCK_WORD, first + 1), std::string::npos) << "said more than once: " << said;
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "key", "Num_Lock"}), 0);
    Type("KP_End");
    EXPECT_EQ(WaitForTitle("Morvelin"), "Morvelin");
}

// The same in the key bindings: the keypad's 1 without Num Lock reaches the game as nothing, the
// first time asks the window to say so and no later time does, and with Num Lock it is the left
// lane's key.
TEST(DesktopKeypad, IgnoredWithoutNumLockAndToldOnce) {
    // SDL's numbers, the USB keyboard's usage codes and SDL's modifier bit, fixed by its interface.
    constexpr int SCANCODE_KP_1 = 89;
    constexpr int MOD_NUM = 0x1000;
    struct Case {
        const char* name;
        bool needsNumLock;
        int modifiers;
        int expected;
        bool reachesTheGame;
    } cases[] = {
        {"first, Num Lock off", true, 0, KEYPAD_WITHOUT_NUM_LOCK, false},
        {"again, Num Lock off", true, 0, INPUT_NONE, false},
        {"Num Lock on", true, MOD_NUM, INPUT_NONE, true},
        {"off, the rule set aside", false, 0, INPUT_NONE, true},
    };
    ResetInputBindings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = DefaultSettings();
        settings.keypadNeedsNumLock = c.needsNumLock;
        PlayerSettings() = settings;
        ClearInputEvents();
        EXPECT_EQ(TranslateKey(SCANCODE_KP_1, c.modifiers, true, false), c.expected);
        TranslateKey(SCANCODE_KP_1, c.modifiers, false, false);
        InputEvent event{};
        bool got = TakeInputEvent(&event);
        EXPECT_EQ(got, c.reachesTheGame);
        if (got) {
            EXPECT_EQ(event.kind, InputKind::KeyDown);
            EXPECT_EQ(event.key, GameKey::Pad1);
        }
    }
    ClearInputEvents();
    PlayerSettings() = DefaultSettings();
}

// F12 in a window resized to three times the picture: the title names the picture for a while
// and is the game's name again after; the picture is saved at 320 x 240 and beside it at the
// window's factor, each game pixel a whole block, under a number that is free for both.
TEST_F(DesktopWindowTest, F12SaysWhatItSaved) {
    StartGame(1366, 768, {"--window=2"});
    WriteFile(dir + "/morvelin-001-3x.png", "taken before");
    WaitMoreFrames(70);
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "windowsize", window, "1000", "760"}), 0);
    ASSERT_TRUE(WaitForSize(1000, 760));
    WaitMoreFrames(5);
    Type("F12");
    EXPECT_EQ(WaitForTitle("Morvelin - saved morvelin-002.png"), "Morvelin - saved morvelin-002.png");
    RgbImage small, large;
    ASSERT_TRUE(ReadPng(dir + "/morvelin-002.png", &small));
    ASSERT_TRUE(ReadPng(dir + "/morvelin-002-3x.png", &large));
    EXPECT_EQ(ReadFile(dir + "/morvelin-001-3x.png"), "taken before");
    EXPECT_FALSE(std::filesystem::exists(dir + "/morvelin-001.png"));
    ASSERT_EQ(small.width, 320);
    ASSERT_EQ(small.height, 240);
    ASSERT_EQ(large.width, 960);
    ASSERT_EQ(large.height, 720);
    int differences = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 960; ++x)
            differences += large.At(x, y) != small.At(x / 3, y / 3);
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(WaitForTitle("Morvelin"), "Morvelin");
}

} // namespace
