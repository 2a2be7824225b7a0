// Whole matches played through the headless program: scripted keys in, captured frames, the
// recorded sound and the best-score file out. The expected frames are put together here from the
// sheets themselves, so the checks hold whatever the pictures look like.
#include "entry/backend_choice.h"
#include "game/catalogue.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "platform/run_options.h"
#include "support/png_read.h"
#include "support/recording.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// --- the random numbers of a run, followed outside the program ---

struct Predictor {
    uint32_t seed = 1;
    int32_t Next() {
        seed = seed * 214013u + 2531011u;
        return static_cast<int32_t>((seed & 0x7FFF0000u) >> 16);
    }
    // A frame starting at frame n of the run reads the clock at 13 (n - 1) ms, 1 ms per pump.
    int32_t Range(int32_t a, int32_t b, int frameOfClock) {
        int seconds = (13 * (frameOfClock - 1) / 1000) % 60;
        for (int i = 0; i < seconds; ++i)
            Next();
        return a + Next() % (b - a + 1);
    }
    // The three countdowns drawn at the start of a game whose first play frame is `firstPlay`.
    void Countdowns(int firstPlay, int32_t* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = Range(30, 400, firstPlay);
    }
};

// --- the input script ---

struct Script {
    std::ostringstream text;
    void Tap(int frame, const char* key) { text << frame << " tap " << key << "\n"; }
};

const char* LaneKey[3] = {"kp1", "kp2", "kp3"};

// SPACE tapped in frame t with the view open: the closing wipe runs in t + 1 .. t + 21, and the
// next scene's first frame is t + 22.
constexpr int AFTER_CLOSE = 22;

// --- expected pictures, drawn with the sheets as the game loads them ---

constexpr int LANE_LEFT_PX[3] = {37, 144, 251};

Rect Opened(int k) {
    return Rect{160 - 8 * k, 120 - 6 * k, 160 + 8 * k, 120 + 6 * k};
}

class Picture {
  public:
    Rect clip{0, 0, 320, 240};
    void Clear() { ClearBackBuffer(); }
    void Sprite(int x, int y, const Rect& r, int slot) { BlitClipped(clip, x, y, r, slot); }
    // Digits right-aligned in a six-digit field at (x, y).
    void Number(int32_t value, int x, int y, bool large) {
        std::string digits = std::to_string(std::max(value, 0));
        int width = large ? 16 : 8;
        int at = x + width * (6 - int(digits.size()));
        for (char c : digits) {
            Sprite(at, y, (large ? LargeDigitRects : SmallDigitRects)[c - '0'], SHEET_FIGURE);
            at += width;
        }
    }
};

struct Capture {
    RgbImage image;
    bool ok = false;
};

class GameE2eTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ChooseBackend(true);
        ASSERT_EQ(InitDisplay(0, 320, 240), 1);
        ASSERT_EQ(SetPaletteFromBitmap("BACK"), 1) << "the sheets are not built in";
        for (const SheetLoad& sheet : SheetLoads)
            ASSERT_EQ(LoadBitmapSurface(sheet.name, sheet.width, sheet.height, sheet.slot), 1) << sheet.name;
    }
    static void TearDownTestSuite() { ReleaseDisplay(); }

    static Capture Load(const std::string& dir, int frame) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        Capture capture;
        capture.ok = ReadPng(dir + name, &capture.image);
        return capture;
    }

    // The back buffer through a palette, pixel for pixel against a captured frame.
    static void ExpectFrame(const std::string& dir, int frame, const char* palette) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Capture capture = Load(dir, frame);
        ASSERT_TRUE(capture.ok);
        ASSERT_EQ(SetPaletteFromBitmap(palette), 1);
        int wrong = 0, firstX = -1, firstY = -1;
        uint32_t firstGot = 0, firstWanted = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const PaletteEntry& c = Display().PaletteEntries[Display().BackBuffer->pixels[y * 320 + x]];
                uint32_t wanted = (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
                uint32_t got = capture.image.At(x, y);
                if (got != wanted && wrong++ == 0) {
                    firstX = x, firstY = y, firstGot = got, firstWanted = wanted;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY << std::hex << ": 0x" << firstGot
                            << " instead of 0x" << firstWanted;
    }

    static void Title(Picture& p, int frame, int32_t best) {
        p.Clear();
        p.clip = Rect{0, 0, 320, 240};
        p.Sprite(66, 40, TitleRect, SHEET_TITLE);
        const int dartX[3] = {42, 228, 42}, dartY[3] = {16, 16, 80};
        for (int d = 0; d < 3; ++d)
            if (frame >= 19 + 20 * d) p.Sprite(dartX[d], dartY[d], DartRect, SHEET_DART);
        p.Sprite(42, 180, KeypadHelpRect, SHEET_MSG);
        p.Sprite(88, 200, PressSpaceRect, SHEET_MSG);
        p.Sprite(120, 120, BestLabelRect, SHEET_FIGURE);
        p.Number(best, 160, 120, false);
    }

    struct LaneView {
        int state; // 0 waiting or falling, 1 wounded, 2 caught
        int yPx;
        bool dart; // thrown in an earlier frame
    };

    // Play frame k of a game (k from 1) whose lanes look as given, no blood on screen.
    static void Play(Picture& p, int k, int game, const LaneView* lanes, int32_t score) {
        p.Clear();
        p.clip = Opened(std::min(k - 1, 20));
        p.Sprite(0, 0, FullScreenRect, SHEET_BACK);
        int animation = (k / 11) % 4;
        for (int i = 0; i < 3; ++i) {
            p.Sprite(LANE_LEFT_PX[i], lanes[i].yPx, LaneFrameRects[4 * lanes[i].state + animation],
                     SHEET_MORVELIN);
            if (lanes[i].yPx < 300) p.Sprite(LANE_LEFT_PX[i], lanes[i].yPx - 64, ChainRect, SHEET_CHAIN);
        }
        for (int i = 0; i < 3; ++i)
            if (lanes[i].dart)
                p.Sprite(LANE_LEFT_PX[i] - 18, lanes[i].yPx - (lanes[i].state == 2 ? 86 : 26), DartRect,
                         SHEET_DART);
        for (int i = 0; i < 3; ++i) {
            if (lanes[i].state == 1 || lanes[i].yPx >= 300)
                p.Sprite(107 * i + 32, 208, NoLabelRect, SHEET_FIGURE);
            else
                p.Number(300 - lanes[i].yPx, 107 * i, 208, true);
        }
        BlitFast(128, 8, GameLabelRects[game], SHEET_MORVELIN);
        if (score >= 0) {
            p.Number(score, 40, 24, true);
            p.Sprite(152, 24, PointLabelRect, SHEET_FIGURE);
            p.Sprite(88, 160, PressSpaceRect, SHEET_MSG);
            p.Sprite(112, 180, ExitHelpRect, SHEET_MSG);
        }
    }

    // Result frame j (from 1) of a table with these scores (-1: not played); face -1 for none.
    static void Result(Picture& p, int j, int32_t best, const int32_t* scores, int face) {
        p.Clear();
        p.clip = Opened(std::min(j - 1, 20));
        p.Sprite(0, 0, FullScreenRect, SHEET_BACK);
        p.Sprite(120, 8, BestLabelRect, SHEET_FIGURE);
        p.Number(best, 160, 8, false);
        int32_t total = 0;
        for (int i = 0; i < 3; ++i) {
            p.Sprite(120, 64 + 24 * i, GameNumberRects[i], SHEET_FIGURE);
            if (scores[i] < 0) {
                p.Sprite(176, 64 + 24 * i, DashesRect, SHEET_FIGURE);
            } else {
                p.Number(scores[i], 160, 64 + 24 * i, false);
                total += scores[i];
            }
        }
        p.Sprite(104, 136, TotalLabelRect, SHEET_FIGURE);
        p.Number(total, 160, 136, false);
        p.Sprite(88, 180, PressSpaceRect, SHEET_MSG);
        p.Sprite(112, 200, ExitHelpRect, SHEET_MSG);
        if (face >= 0) p.Sprite(144, 32, RankFaceRects[face], SHEET_RANK);
    }

    static std::string CaptureList(const std::vector<int>& frames) {
        std::string list;
        for (int f : frames)
            list += (list.empty() ? "" : ",") + std::to_string(f);
        return list;
    }
};

// --- the recorded sound: 16-bit stereo at 22050 Hz, sample k at k / 22050 s of the clock ---

struct Recording {
    std::vector<int16_t> samples; // interleaved left, right
    bool Load(const std::string& path) {
        PcmRecording file = ReadRecording(path);
        samples = file.samples;
        return file.valid;
    }
    // The loudest sample from `ms` on, for `lengthMs`.
    int Peak(uint32_t ms, uint32_t lengthMs) const {
        size_t from = size_t(uint64_t(ms) * 22050 / 1000) * 2;
        size_t to = std::min(samples.size(), size_t(uint64_t(ms + lengthMs) * 22050 / 1000) * 2);
        int peak = 0;
        for (size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }
};

constexpr uint32_t FrameMs(int frame) {
    return 13u * uint32_t(frame - 1);
}

// A whole match: three catches at GO, three catches on the way down, and a game of a catch, a
// foul and a drop; then the result table with the rank face, the new best, and the next match.
TEST_F(GameE2eTest, WholeMatchFromTheInputFile) {
    Predictor random;
    Script script;
    std::vector<int> frames;
    // SPACE closes a game; the result table is captured once fully open, and SPACE again goes on.
    auto CloseGame = [&](int spaceFrame) {
        script.Tap(spaceFrame, "space");
        const int results = spaceFrame + AFTER_CLOSE;
        frames.push_back(results + 22);
        script.Tap(results + 25, "space");
        return results;
    };

    // Title: SPACE shows in frame 71, the first game starts after it, at 0.923 s: second 0.
    const int titleLast = 71;
    script.Tap(titleLast - 1, "space");
    for (int f : {1, 18, 19, 38, 39, 58, 59, 64, 71})
        frames.push_back(f);

    // Game 0: every lane caught in the frame of its GO, 200 each.
    const int p0 = titleLast + 1;
    int32_t c0[3];
    random.Countdowns(p0, c0);
    EXPECT_EQ(c0[0], 71); // the first draw of a run at second 0
    for (int i = 0; i < 3; ++i)
        script.Tap(p0 + c0[i] - 1, LaneKey[i]);
    const int s0 = p0 + *std::max_element(c0, c0 + 3);
    for (int k = 1; k <= 22; ++k)
        frames.push_back(p0 + k - 1); // the opening wipe
    frames.push_back(s0);
    const int r0 = CloseGame(s0 + 2);

    // Game 1 (gravity 112): caught after 5, 10 and 15 fall frames.
    const int p1 = r0 + 25 + AFTER_CLOSE;
    int32_t c1[3];
    random.Countdowns(p1, c1);
    const int fall1[3] = {5, 10, 15};
    int y1[3], s1 = 0;
    for (int i = 0; i < 3; ++i) {
        script.Tap(p1 + c1[i] + fall1[i] - 1, LaneKey[i]);
        y1[i] = (25600 + 112 * fall1[i] * (fall1[i] + 1) / 2) / 256;
        s1 = std::max(s1, p1 + c1[i] + fall1[i]);
    }
    const int32_t score1 = 900 - y1[0] - y1[1] - y1[2];
    EXPECT_EQ(score1, 194 + 176 + 148);
    frames.push_back(s1 + 1);
    const int r1 = CloseGame(s1 + 3);

    // Game 2 (gravity 160): lane 0 caught at GO, lane 1 wounded at once, lane 2 dropped.
    const int p2 = r1 + 25 + AFTER_CLOSE;
    int32_t c2[3];
    random.Countdowns(p2, c2);
    script.Tap(p2 + c2[0] - 1, "kp1");
    script.Tap(p2 - 1, "kp2");
    const int s2 = std::max(p2 + c2[0], p2 + c2[2] + 25);
    script.Tap(s2 + 40, "space"); // late enough for the last GO to have died away
    const int r2 = s2 + 40 + AFTER_CLOSE;
    for (int j : {1, 6, 22})
        frames.push_back(r2 + j - 1);
    script.Tap(r2 + 30, "space");

    // The next match: game 0 again, its label shown while the wipe still hides the rest.
    const int p3 = r2 + 30 + AFTER_CLOSE;
    frames.push_back(p3);
    const int last = p3 + 2;

    // Removed once its checks have passed; a failed run's captures stay to be seen.
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/input.txt", script.text.str());
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", std::to_string(last), "--input", "input.txt",
                                       "--capture", CaptureList(frames), "--out", ".", "--audio", "run.wav"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "frames " + std::to_string(last) + "\n");

    Picture p;
    // The title: the darts come one by one in frames 19, 39 and 59; nothing changes after 64.
    for (int f : {1, 18, 19, 38, 39, 58, 59, 64, 71}) {
        Title(p, f, 0);
        ExpectFrame(dir, f, "BACK");
    }

    // The opening wipe of game 0, and the frame in which its last lane is caught.
    const LaneView waiting[3] = {{0, 100, false}, {0, 100, false}, {0, 100, false}};
    for (int k = 1; k <= 22; ++k) {
        Play(p, k, 0, waiting, -1);
        ExpectFrame(dir, p0 + k - 1, "BACK");
    }
    {
        // The last lane caught in this frame shows its catch in the row and score, its dart and
        // its caught pictures only from the next frame.
        LaneView lanes[3];
        int last0 = int(std::max_element(c0, c0 + 3) - c0);
        for (int i = 0; i < 3; ++i)
            lanes[i] = LaneView{i == last0 ? 0 : 2, 100, i != last0};
        bool together = std::count(c0, c0 + 3, c0[last0]) > 1;
        if (!together) {
            Play(p, s0 - p0 + 1, 0, lanes, 600);
            ExpectFrame(dir, s0, "BACK");
        }
    }
    const int32_t after0[3] = {600, -1, -1};
    Result(p, 22, 0, after0, -1);
    ExpectFrame(dir, r0 + 22, "MORVELIN");

    // Game 1, one frame after the last catch: darts, caught pictures, the row and the score.
    LaneView caught1[3];
    for (int i = 0; i < 3; ++i)
        caught1[i] = LaneView{2, y1[i], true};
    Play(p, s1 + 1 - p1 + 1, 1, caught1, score1);
    ExpectFrame(dir, s1 + 1, "BACK");
    const int32_t after1[3] = {600, score1, -1};
    Result(p, 22, 0, after1, -1);
    ExpectFrame(dir, r1 + 22, "MORVELIN");

    // The last table: the new best drawn at once, and the delighted face of 1200-1399.
    const int32_t after2[3] = {600, score1, 200};
    const int32_t total = 600 + score1 + 200;
    for (int j : {1, 6, 22}) {
        Result(p, j, total, after2, 2 * (total / 200));
        ExpectFrame(dir, r2 + j - 1, "RANK");
    }

    // The next match starts with game 0: only its label shows in its first frame.
    p.Clear();
    BlitFast(128, 8, GameLabelRects[0], SHEET_MORVELIN);
    ExpectFrame(dir, p3, "BACK");

    std::string best = ReadFile(dir + "/MorBest.dat");
    ASSERT_EQ(best.size(), 8u);
    EXPECT_EQ(best.substr(0, 3), "Mor");
    int32_t stored = 0;
    std::memcpy(&stored, best.data() + 4, 4);
    EXPECT_EQ(stored, total);

    Recording sound;
    ASSERT_TRUE(sound.Load(dir + "/run.wav")) << "no sound recorded";
    // "BEST" with the first frame of the last table, out of silence.
    EXPECT_EQ(sound.Peak(FrameMs(r2) - 200, 200), 0);
    EXPECT_GT(sound.Peak(FrameMs(r2), 300), 1000);
    // "READY" opens both matches.
    EXPECT_GT(sound.Peak(FrameMs(p0), 300), 1000);
    EXPECT_GT(sound.Peak(FrameMs(p3), 20), 0);
}

// A game that scores nothing ends the match: the next game is game 0 again, with "READY", and
// the old scores are gone from its table.
TEST_F(GameE2eTest, GameScoringNothingStartsANewMatch) {
    Predictor random;
    Script script;
    std::vector<int> frames;

    const int titleLast = 11;
    script.Tap(titleLast - 1, "space");
    const int p0 = titleLast + 1;
    int32_t c0[3];
    random.Countdowns(p0, c0);
    for (int i = 0; i < 3; ++i)
        script.Tap(p0 + c0[i] - 1, LaneKey[i]);
    const int s0 = p0 + *std::max_element(c0, c0 + 3);
    script.Tap(s0 + 2, "space");
    const int r0 = s0 + 2 + AFTER_CLOSE;
    script.Tap(r0 + 25, "space");

    // Game 1: all three wounded in play frame 26, before any GO can come (frame 31 at the earliest).
    const int p1 = r0 + 25 + AFTER_CLOSE;
    for (int i = 0; i < 3; ++i)
        script.Tap(p1 + 24, LaneKey[i]);
    script.Tap(p1 + 40, "space");
    const int r1 = p1 + 40 + AFTER_CLOSE;
    frames.push_back(r1 + 22);
    script.Tap(r1 + 25, "space");

    // The new match.
    const int p2 = r1 + 25 + AFTER_CLOSE;
    frames.push_back(p2);
    for (int i = 0; i < 3; ++i)
        script.Tap(p2 + 24, LaneKey[i]);
    script.Tap(p2 + 40, "space");
    const int r2 = p2 + 40 + AFTER_CLOSE;
    frames.push_back(r2 + 22);
    const int last = r2 + 25;

    // Removed once its checks have passed; a failed run's captures stay to be seen.
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/input.txt", script.text.str());
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", std::to_string(last), "--input", "input.txt",
                                       "--capture", CaptureList(frames), "--out", ".", "--audio", "run.wav"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    Picture p;
    const int32_t after1[3] = {600, 0, -1};
    Result(p, 22, 0, after1, -1);
    ExpectFrame(dir, r1 + 22, "MORVELIN");
    p.Clear();
    BlitFast(128, 8, GameLabelRects[0], SHEET_MORVELIN);
    ExpectFrame(dir, p2, "BACK");
    const int32_t after2[3] = {0, -1, -1};
    Result(p, 22, 0, after2, -1);
    ExpectFrame(dir, r2 + 22, "MORVELIN");

    Recording sound;
    ASSERT_TRUE(sound.Load(dir + "/run.wav")) << "no sound recorded";
    // "READY" at game 0 of both matches, nothing at game 1 until the darts fly.
    EXPECT_GT(sound.Peak(FrameMs(p0), 300), 1000);
    EXPECT_EQ(sound.Peak(FrameMs(p1) - 200, 500), 0);
    EXPECT_GT(sound.Peak(FrameMs(p2), 300), 1000);
}

} // namespace
