// The real window under a private X server, played as a player would: keys typed through
// xdotool, the screen photographed with ImageMagick, and the pictures compared with the headless
// program's captures of the same scenes.
#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "graphics/display.h"
#include "platform/run_options.h"
#include "support/png_read.h"
#include "support/run_game_process.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// A 1024 x 768 screen takes the picture three times over: 960 x 720, 32 and 24 px of black around.
constexpr int SCREEN_W = 1024;
constexpr int SCREEN_H = 768;

// Generous: a loaded two-core machine runs this under the sanitizers.
constexpr int WINDOW_WAIT_MS = 60000;
constexpr int FRAME_WAIT_MS = 60000;

const std::string SeededBest = std::string("Mor\x05", 4) + std::string("\xD2\x04\x00\x00", 4); // 1234
const std::string FreshBest = std::string("Mor", 3) + std::string(5, '\0');

struct Area {
    int left, top, right, bottom; // right and bottom exclusive
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The lanes' columns and the points row: what moves in a play frame before any dart is thrown.
const std::vector<Area> PlayMoving = {
    {37, 0, 69, 240}, {144, 0, 176, 240}, {251, 0, 283, 240}, {0, 208, 320, 240}};
// The game label too, which says whether a match goes on or starts again.
const std::vector<Area> PlayMovingAndLabel = {
    {37, 0, 69, 240}, {144, 0, 176, 240}, {251, 0, 283, 240}, {0, 208, 320, 240}, {128, 8, 192, 24}};
// The score of game 0 and the total, which depend on when the darts flew.
const std::vector<Area> ResultScores = {{160, 64, 208, 80}, {160, 136, 208, 152}};

const int LaneLeftPx[3] = {37, 144, 251};
// The keypad keys by the names of their Num Lock off level: xdotool sends such a key as it is,
// and with Num Lock on the game gets keypad 1, 2 and 3, as from a player's fingers.
const char* LaneKeysym[3] = {"KP_End", "KP_Down", "KP_Next"};

// The game's picture out of a screenshot: every game pixel must be a uniform block of scale x
// scale screen pixels, the first at (left, top).
bool ReadScaledPicture(const RgbImage& shot, int left, int top, int scale, RgbImage* out, std::string* why) {
    if (left < 0 || top < 0 || left + 320 * scale > shot.width || top + 240 * scale > shot.height) {
        *why = "the picture does not fit the screenshot";
        return false;
    }
    out->width = 320;
    out->height = 240;
    out->rgb.assign(320 * 240 * 3, 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint32_t colour = shot.At(left + x * scale, top + y * scale);
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i)
                    if (shot.At(left + x * scale + i, top + y * scale + j) != colour) {
                        *why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is no whole " +
                               std::to_string(scale) + " x " + std::to_string(scale) + " block";
                        return false;
                    }
            uint8_t* to = &out->rgb[(y * 320 + x) * 3];
            to[0] = uint8_t(colour >> 16), to[1] = uint8_t(colour >> 8), to[2] = uint8_t(colour);
        }
    return true;
}

// Pixels of `within` (screen coordinates) outside `picture` that are not black.
int CountLitAround(const RgbImage& shot, const Area& within, const Area& picture) {
    int lit = 0;
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (!picture.Holds(x, y) && shot.At(x, y) != 0) ++lit;
    return lit;
}

// Pixels that differ outside the skipped areas; the first one described in `first`.
int CountDifferences(const RgbImage& got, const RgbImage& wanted, const std::vector<Area>& skip,
                     std::string* first) {
    int differences = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            bool skipped = false;
            for (const Area& area : skip)
                skipped = skipped || area.Holds(x, y);
            if (skipped || got.At(x, y) == wanted.At(x, y)) continue;
            if (differences++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at %d,%d: %06x instead of %06x", x, y, got.At(x, y),
                              wanted.At(x, y));
                *first = text;
            }
        }
    return differences;
}

// At most this share of the compared pixels may differ; the scenes here are drawn the same way
// in both back-ends, so a miss is a small glitch, not a different picture.
// The time slice the scheduler gives a thread, from its /proc sched file; -1 where the kernel
// shows none.
// A field of a thread's /proc sched file ("se.slice", "policy"); -1 when it has none.
long long SchedField(const std::string& schedFile, const char* name) {
    std::istringstream in(ReadFile(schedFile));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0 && line.size() > std::strlen(name) && line[std::strlen(name)] == ' ') {
            size_t colon = line.find(':');
            return colon == std::string::npos ? -1 : std::atoll(line.c_str() + colon + 1);
        }
    return -1;
}

long long SliceOf(const std::string& schedFile) {
    return SchedField(schedFile, "se.slice");
}

// Whether this kernel keeps a time slice asked for by an ordinary thread (Linux 6.12 on).
bool KernelTakesSliceRequests(unsigned long long slice) {
    bool taken = false;
    std::thread asker([&] {
        struct {
            uint32_t size, policy;
            uint64_t flags;
            int32_t nice;
            uint32_t priority;
            uint64_t runtime, deadline, period;
        } request{};
        request.size = sizeof request;
        request.runtime = slice;
        if (syscall(SYS_sched_setattr, 0, &request, 0) != 0) return;
        taken = SliceOf("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/sched") ==
                static_cast<long long>(slice);
    });
    asker.join();
    return taken;
}

constexpr int MAX_DIFFERENCES = 320 * 240 / 200;

struct References {
    RgbImage title, play, result;
    bool ok = false;
};

class RealWindowTest : public ::testing::Test {
  protected:
    // The same scenes captured by the headless program: title frame 100 (still since frame 64),
    // play frame 30 of game 0 (the wipe open, no dart yet), and result frame 30 of game 0.
    static References MakeReferences(const std::string& best) {
        References refs;
        std::string dir = MakeTempDir();
        if (!best.empty()) WriteFile(dir + "/MorBest.dat", best);
        WriteFile(dir + "/input.txt", "100 tap space\n"
                                      "131 tap kp1\n131 tap kp2\n131 tap kp3\n"
                                      "170 tap space\n");
        GameRun run = RunGameProcess(dir, {"--headless", "--frames", "230", "--input", "input.txt",
                                           "--capture", "100,131,221", "--out", "."});
        refs.ok = run.exitStatus == 0 && ReadPng(dir + "/frame-000100.png", &refs.title) &&
                  ReadPng(dir + "/frame-000131.png", &refs.play) &&
                  ReadPng(dir + "/frame-000221.png", &refs.result);
        return refs;
    }

    static void SetUpTestSuite() {
        Seeded = MakeReferences(SeededBest);
        Fresh = MakeReferences("");
        // The dart sprite, to find the darts in a screenshot.
        ChooseBackend(true);
        SheetsLoaded = InitDisplay(0, 320, 240) == 1 && SetPaletteFromBitmap("BACK") == 1 &&
                       LoadBitmapSurface("DART", 64, 64, SHEET_DART) == 1;
    }
    static void TearDownTestSuite() { ReleaseDisplay(); }

    void SetUp() override {
        std::string error;
        if (FindProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): no real window to test";
        ASSERT_FALSE(FindProgram("xdotool").empty())
            << "xdotool is needed to type into the window (package xdotool)";
        ASSERT_FALSE(FindProgram("import").empty())
            << "import is needed for screenshots (package imagemagick)";
        ASSERT_TRUE(Seeded.ok && Fresh.ok) << "the headless references were not made";
        ASSERT_TRUE(SheetsLoaded);
        ASSERT_TRUE(StartXDisplay(SCREEN_W, SCREEN_H, &display, &error)) << error;
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    }

    void TearDown() override {
        KillChild(&game);
        StopXDisplay(&display);
    }

    // `settings`: the player's own settings file; none by default, whatever the machine's user has.
    void StartGame(const std::vector<std::string>& args, const std::string& settings = "",
                   bool numLock = true) {
        std::filesystem::create_directories(dir + "/config/morvelin");
        if (!settings.empty()) WriteFile(dir + "/config/morvelin/morvelin.ini", settings);
        std::vector<std::string> environment =
            WindowGameEnvironment(display, "dummy", dir + "/config", FrameLog());
        // The keypad counts only with Num Lock on. A fresh server starts with it off; like a
        // player's, it is on before the game starts, and the game reads it as it opens its window.
        if (numLock) {
            ASSERT_EQ(RunOnDisplay(display, {"xdotool", "key", "Num_Lock"}), 0);
        }
        ASSERT_TRUE(StartChild(MORVELIN_EXE, args, dir, environment, dir + "/stdout.txt", dir + "/stderr.txt",
                               &game));
        window = WaitForWindow(display, "Morvelin", WINDOW_WAIT_MS);
        ASSERT_FALSE(window.empty()) << "no window appeared; " << ReadFile(dir + "/stderr.txt");
        // Its class is the desktop entry's StartupWMClass.
        std::string byClass;
        ASSERT_EQ(RunOnDisplay(display, {"xdotool", "search", "--classname", "^morvelin$"}, &byClass), 0);
        EXPECT_NE(byClass.find(window), std::string::npos) << "the window's class is not morvelin";
    }

    std::string FrameLog() const { return dir + "/frames.log"; }
    long FramesShown() const { return WaitForFrames(FrameLog(), 0, 0); }
    void WaitFrames(long frames) {
        ASSERT_GE(WaitForFrames(FrameLog(), frames, FRAME_WAIT_MS), frames)
            << "the game stopped showing frames";
    }
    void WaitMoreFrames(long frames) { WaitFrames(FramesShown() + frames); }

    void ExpectGeometry(const WindowGeometry& wanted) {
        WindowGeometry got;
        long long deadline = MonotonicMicros() + 10 * 1000000LL;
        do {
            if (GetWindowGeometry(display, window, &got) && got.x == wanted.x && got.y == wanted.y &&
                got.width == wanted.width && got.height == wanted.height)
                return;
            SleepMillis(100);
        } while (MonotonicMicros() < deadline);
        ADD_FAILURE() << "window at " << got.x << "," << got.y << " " << got.width << "x" << got.height
                      << " instead of " << wanted.x << "," << wanted.y << " " << wanted.width << "x"
                      << wanted.height;
    }

    // The screen now; the game's picture must fill the window at `scale`, centred on black.
    RgbImage Picture(const std::string& name, const WindowGeometry& window, int scale) {
        std::string path = dir + "/" + name + ".png";
        RgbImage shot, picture;
        if (!TakeScreenshot(display, path) || !ReadPng(path, &shot)) {
            ADD_FAILURE() << "no screenshot " << path;
            return picture;
        }
        int left = window.x + (window.width - 320 * scale) / 2;
        int top = window.y + (window.height - 240 * scale) / 2;
        std::string why;
        if (!ReadScaledPicture(shot, left, top, scale, &picture, &why)) {
            ADD_FAILURE() << name << ": " << why;
            picture = RgbImage{};
        }
        Area whole{window.x, window.y, window.x + window.width, window.y + window.height};
        Area inner{left, top, left + 320 * scale, top + 240 * scale};
        EXPECT_EQ(CountLitAround(shot, whole, inner), 0)
            << name << ": the border around the picture is not black";
        return picture;
    }

    static void ExpectScene(const char* name, const RgbImage& got, const RgbImage& wanted,
                            const std::vector<Area>& skip = {}) {
        if (got.width != 320) return; // already reported
        std::string first;
        int differences = CountDifferences(got, wanted, skip, &first);
        EXPECT_LE(differences, MAX_DIFFERENCES)
            << name << " differs from the headless capture in " << differences << " pixels, " << first;
    }

    // The dart of a lane, pinned at any height of its column, as the BACK palette shows it; the
    // points label may hide a little of a dart caught high.
    // A dart caught high in the centre lane slips under the game label, drawn over the lanes:
    // only the dart's pixels outside the label have to match.
    static bool DartIn(const RgbImage& picture, int lane) {
        const Surface* sheet = Display().SurfaceTable[SHEET_DART];
        constexpr int LabelLeft = 128, LabelTop = 8, LabelRight = 192, LabelBottom = 24;
        for (int top = -32; top < 240; ++top) {
            int matched = 0, opaque = 0, visible = 0;
            for (int dy = 0; dy < 32; ++dy)
                for (int dx = 0; dx < 32; ++dx) {
                    uint8_t index = sheet->pixels[dy * sheet->width + dx];
                    if (index == 0) continue;
                    ++opaque;
                    int x = LaneLeftPx[lane] - 18 + dx, y = top + dy;
                    if (x < 0 || y < 0 || x >= 320 || y >= 240) continue;
                    if (x >= LabelLeft && x < LabelRight && y >= LabelTop && y < LabelBottom) continue;
                    ++visible;
                    const PaletteEntry& c = Display().PaletteEntries[index];
                    if (picture.At(x, y) == ((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue))
                        ++matched;
                }
            if (opaque > 0 && visible * 2 >= opaque && matched * 100 >= visible * 70) return true;
        }
        return false;
    }

    void Type(const char* keysym) { ASSERT_TRUE(HoldKey(display, keysym)) << keysym; }

    // From the title into a game whose lanes have not settled yet: the darts drawn are ours.
    void StartPlaying() {
        WaitFrames(70);
        Type("space");
        WaitMoreFrames(40);
    }
    // After these keys, typed at once (a lane's creature may fall soon after the game opens),
    // which lanes show a dart.
    std::vector<bool> DartsAfter(const std::vector<const char*>& keysyms, const char* name) {
        for (const char* keysym : keysyms)
            Type(keysym);
        WaitMoreFrames(20);
        const WindowGeometry screen{0, 0, SCREEN_W, SCREEN_H};
        RgbImage picture = Picture(name, screen, 3);
        std::vector<bool> darts(3, false);
        for (int lane = 0; lane < 3 && picture.width == 320; ++lane)
            darts[lane] = DartIn(picture, lane);
        return darts;
    }
    void PressAltEnter() { ASSERT_EQ(RunOnDisplay(display, {"xdotool", "key", "alt+Return"}), 0); }

    // ESC ends the game with status 0, leaving the best-score file behind.
    void QuitAndExpectBest(const std::string& best) {
        Type("Escape");
        ASSERT_TRUE(WaitChild(&game, 60000)) << "ESC did not end the game";
        EXPECT_EQ(game.status, 0) << ReadFile(dir + "/stderr.txt");
        EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), best);
    }

    static References Seeded, Fresh;
    static bool SheetsLoaded;
    XDisplay display;
    Child game;
    std::string dir, window;
};

References RealWindowTest::Seeded, RealWindowTest::Fresh;
bool RealWindowTest::SheetsLoaded = false;

// Full screen: the title, F12 and Alt+Enter, a game with three darts, its result table, the next
// game, and ESC.
TEST_F(RealWindowTest, FullScreenMatchAsAPlayerTypesIt) {
    WriteFile(dir + "/MorBest.dat", SeededBest);
    WriteFile(dir + "/morvelin-001.png", "taken before");
    StartGame({});
    const WindowGeometry screen{0, 0, SCREEN_W, SCREEN_H};
    ExpectGeometry(screen);

    WaitFrames(70);
    ExpectScene("title", Picture("title", screen, 3), Seeded.title);

    // F12: the picture as it is, under the next free number.
    Type("F12");
    RgbImage saved;
    for (long long deadline = MonotonicMicros() + 10 * 1000000LL; MonotonicMicros() < deadline;
         SleepMillis(50))
        if (ReadPng(dir + "/morvelin-002.png", &saved)) break;
    ASSERT_EQ(saved.width, 320) << "F12 saved no morvelin-002.png";
    ExpectScene("F12 picture", saved, Seeded.title);
    EXPECT_EQ(ReadFile(dir + "/morvelin-001.png"), "taken before");

    // Alt+Enter: a window three times the picture, centred; again: the full screen.
    PressAltEnter();
    const WindowGeometry windowed{(SCREEN_W - 960) / 2, (SCREEN_H - 720) / 2, 960, 720};
    ExpectGeometry(windowed);
    WaitMoreFrames(5);
    ExpectScene("title in a window", Picture("title-windowed", windowed, 3), Seeded.title);
    PressAltEnter();
    ExpectGeometry(screen);
    WaitMoreFrames(5);
    // Neither key has moved the game on: still the title.
    ExpectScene("title full screen again", Picture("title-again", screen, 3), Seeded.title);

    Type("space");
    WaitMoreFrames(40);
    // The game holds still while the picture is taken and the three keys go down: a lane may go
    // 30 frames into the game, and on a busy machine the picture alone may take longer than a
    // creature's fall, and a creature on the floor takes no dart. The keys wait in the window's
    // queue and are held over a few frames once it goes on, as a player's would be.
    ASSERT_EQ(kill(game.pid, SIGSTOP), 0);
    ExpectScene("play", Picture("play", screen, 3), Seeded.play, PlayMoving);
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "keydown", LaneKeysym[0], "keydown", LaneKeysym[1], "keydown",
                                     LaneKeysym[2]}),
              0);
    ASSERT_EQ(kill(game.pid, SIGCONT), 0);
    WaitMoreFrames(3);
    ASSERT_EQ(RunOnDisplay(display, {"xdotool", "keyup", LaneKeysym[0], "keyup", LaneKeysym[1], "keyup",
                                     LaneKeysym[2]}),
              0);
    WaitMoreFrames(30);
    RgbImage darts = Picture("darts", screen, 3);
    for (int lane = 0; lane < 3 && darts.width == 320; ++lane) {
        EXPECT_TRUE(DartIn(darts, lane)) << "no dart in lane " << lane << " after " << LaneKeysym[lane];
    }

    Type("space");
    WaitMoreFrames(60);
    ExpectScene("result", Picture("result", screen, 3), Seeded.result, ResultScores);

    Type("space");
    WaitMoreFrames(60);
    ExpectScene("next game", Picture("next-game", screen, 3), Seeded.play, PlayMovingAndLabel);

    // No third game was played: the best and the file's spare byte go back as they came.
    QuitAndExpectBest(SeededBest);
}

// --window=2: an ordinary window twice the picture, centred; Alt+Enter to full screen and back.
TEST_F(RealWindowTest, WindowTwiceThePicture) {
    StartGame({"--window=2"});
    const WindowGeometry windowed{(SCREEN_W - 640) / 2, (SCREEN_H - 480) / 2, 640, 480};
    ExpectGeometry(windowed);

    WaitFrames(70);
    ExpectScene("title", Picture("title", windowed, 2), Fresh.title);

    PressAltEnter();
    const WindowGeometry screen{0, 0, SCREEN_W, SCREEN_H};
    ExpectGeometry(screen);
    WaitMoreFrames(5);
    ExpectScene("title full screen", Picture("title-full", screen, 3), Fresh.title);
    PressAltEnter();
    ExpectGeometry(windowed);
    WaitMoreFrames(5);

    Type("space");
    WaitMoreFrames(40);
    ExpectScene("play", Picture("play", windowed, 2), Fresh.play, PlayMoving);

    // A first run: the file is made, best 0.
    QuitAndExpectBest(FreshBest);
}

// A keyboard without a keypad: the top-row 1 and 3 throw the left and right darts, the game's
// keypad 1 and 3; the keypad without Num Lock still throws nothing, as in the original.
TEST_F(RealWindowTest, TheTopRowDigitsThrowTheDarts) {
    // A monitor that is not there: said, and the first one serves.
    StartGame({}, "[display]\ndisplay = 3\n", false);
    ExpectGeometry({0, 0, SCREEN_W, SCREEN_H});
    StartPlaying();
    EXPECT_EQ(DartsAfter({"KP_Down", "1", "3"}, "top-row"), std::vector<bool>({true, false, true}));
    QuitAndExpectBest(FreshBest);
    EXPECT_NE(ReadFile(dir + "/stderr.txt").find("morvelin: there is no display 3 (1 found)"),
              std::string::npos)
        << ReadFile(dir + "/stderr.txt");
}

// Keys rebound in the player's settings file work, the keys they replaced no longer do: the
// top-row 1 now throws the right dart, not the left one, and J the left; RETURN confirms and
// SPACE no longer; Q quits and ESC no longer.
TEST_F(RealWindowTest, AReboundKeyWorksAndTheOldOneNoLongerDoes) {
    StartGame({}, "[keys]\nleft_lane = J\nright_lane = 1\nconfirm = Return\nquit = Q\n");
    WaitFrames(70);
    Type("space");
    WaitMoreFrames(30);
    const WindowGeometry screen{0, 0, SCREEN_W, SCREEN_H};
    ExpectScene("title kept by SPACE", Picture("still-title", screen, 3), Fresh.title);
    Type("Return");
    WaitMoreFrames(40);
    EXPECT_EQ(DartsAfter({"1", "j"}, "rebound"), std::vector<bool>({true, false, true}));
    Type("Escape");
    WaitMoreFrames(10);
    EXPECT_FALSE(WaitChild(&game, 0)) << "ESC still quits";
    Type("q");
    ASSERT_TRUE(WaitChild(&game, 60000)) << "Q did not end the game";
    EXPECT_EQ(game.status, 0) << ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), FreshBest);
}

// keypad_needs_numlock = no: with Num Lock off the keypad throws all the same.
TEST_F(RealWindowTest, TheKeypadWithoutNumLockWhenTheSettingsSaySo) {
    StartGame({}, "[keys]\nkeypad_needs_numlock = no\n", false);
    StartPlaying();
    EXPECT_EQ(DartsAfter({"KP_Down", "KP_End"}, "keypad"), std::vector<bool>({true, true, false}));
    QuitAndExpectBest(FreshBest);
}

// The signals a desktop or a terminal sends: SIGTERM (logging out, kill) and SIGINT (Ctrl+C) close
// the game in order, as the window's close button does, and the best is saved; SIGKILL cannot be
// caught, and the run keeps nothing.
TEST_F(RealWindowTest, SignalsThatCloseInOrderSaveTheBest) {
    struct Case {
        int signal;
        bool saves;
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGKILL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        std::filesystem::remove(dir + "/MorBest.dat");
        std::filesystem::remove(FrameLog());
        StartGame({"--window=1"});
        WaitFrames(20);
        ASSERT_EQ(kill(game.pid, c.signal), 0);
        ASSERT_TRUE(WaitChild(&game, 60000)) << "the game did not end";
        if (c.saves) {
            EXPECT_EQ(game.status, 0) << ReadFile(dir + "/stderr.txt");
            EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), FreshBest);
        } else {
            EXPECT_FALSE(FileExists(dir + "/MorBest.dat"));
        }
        KillChild(&game);
        game = Child{};
    }
}

// A real-time game thread that runs long without a sleep (F12's pictures here, under a limit far
// below the game's own) is warned by the kernel and steps back to an ordinary turn: it plays on
// and saves, where the kernel would otherwise have ended it.
TEST_F(RealWindowTest, ALongPieceOfWorkCostsAFrameNotTheGame) {
    StartGame({});
    WaitFrames(20);
    std::string sched = "/proc/" + std::to_string(game.pid) + "/task/" + std::to_string(game.pid) + "/sched";
    long long policy = SchedField(sched, "policy");
    if (policy != SCHED_FIFO && policy != SCHED_RR) GTEST_SKIP() << "the game thread runs no real-time here";
    // Microseconds of real-time without a sleep: warned at once, ended well after a scheduler tick.
    const rlimit tight{1000, 40000};
    ASSERT_EQ(prlimit(game.pid, RLIMIT_RTTIME, &tight, nullptr), 0);
    Type("F12");
    RgbImage saved;
    for (long long deadline = MonotonicMicros() + 10 * 1000000LL; MonotonicMicros() < deadline;
         SleepMillis(50))
        if (ReadPng(dir + "/morvelin-001.png", &saved)) break;
    EXPECT_EQ(saved.width, 320) << "F12 saved no picture";
    WaitMoreFrames(20);
    QuitAndExpectBest(FreshBest);
}

// The game's thread and the sound's, started after it, ask for short turns on the processor, so
// that a frame's wake-up is not left behind a busy program's turn when every core is busy; the
// sound's runs real-time instead where the system allows it, ahead of every ordinary thread.
TEST_F(RealWindowTest, TheGameAndItsSoundThreadTakeShortTurns) {
    constexpr unsigned long long SLICE_NS = 300000;
    if (!KernelTakesSliceRequests(SLICE_NS)) GTEST_SKIP() << "this kernel keeps no time slice asked for";
    StartGame({"--window=1"});
    WaitFrames(10);
    int threads = 0;
    std::string tasks = "/proc/" + std::to_string(game.pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        SCOPED_TRACE(ReadFile(task.path().string() + "/comm"));
        std::string sched = task.path().string() + "/sched";
        long long policy = SchedField(sched, "policy");
        bool realTime = policy == SCHED_FIFO || policy == SCHED_RR;
        if (!realTime) {
            EXPECT_EQ(SliceOf(sched), static_cast<long long>(SLICE_NS)) << "policy " << policy;
        }
        // Root may always run real-time: there the sound thread and the game's own thread do.
        if (geteuid() == 0 && ReadFile(task.path().string() + "/comm").rfind("SDLAudio", 0) == 0) {
            EXPECT_TRUE(realTime) << "the sound thread runs at policy " << policy;
        }
        if (geteuid() == 0 && task.path().filename() == std::to_string(game.pid)) {
            EXPECT_TRUE(realTime) << "the game's thread runs at policy " << policy;
        }
        ++threads;
    }
    EXPECT_GE(threads, 2) << "no sound thread beside the game's";
    // A real-time thread that spins is ended by the kernel, not left holding a core.
    std::string limits = ReadFile("/proc/" + std::to_string(game.pid) + "/limits");
    size_t line = limits.find("Max realtime timeout");
    ASSERT_NE(line, std::string::npos);
    std::istringstream fields(limits.substr(line, limits.find('\n', line) - line));
    std::string max, realtime, timeout, soft, hard;
    fields >> max >> realtime >> timeout >> soft >> hard;
    EXPECT_NE(soft, "unlimited");
    EXPECT_NE(hard, "unlimited");
}

} // namespace
