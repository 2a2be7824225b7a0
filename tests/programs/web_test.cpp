// The browser build against the native game, in the system's headless Chromium driven by
// tests/web/drive.mjs: a whole scripted match drawn frame for frame as the native headless run
// draws it, with the same "MorBest.dat" bytes; the page played with real keys in real time, the
// best kept across reloads; and the creature's voice sounding at the first gesture. The page's
// files: the best in IndexedDB the moment it is raised, an older page's best carried over once,
// ESC and "play again", and replays both ways between the page and the native game. The browser
// build is cached in build-web/ (scripts/web.sh); the tests skip where emscripten, chromium or
// playwright-core are missing (scripts/test.sh installs them where it can).
#include "platform/sound_mixer.h"
#include "sound/sound_table.h"
#include "support/headless_start.h"
#include "support/png_read.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

const std::string Root = MORVELIN_SOURCE_DIR;
const std::string Site = Root + "/build-web/site";

struct Shell {
    int status;
    std::string output;
};

Shell RunShell(const std::string& command) {
    Shell result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Why the browser tests cannot run here, or "" when they can.
std::string MissingTools() {
    if (RunShell("command -v em++").status != 0) return "emscripten is not installed";
    if (RunShell("command -v node").status != 0) return "node is not installed";
    if (RunShell("test -x /usr/bin/chromium").status != 0) return "chromium is not installed";
    if (!FileExists(Root + "/tests/web/node_modules/playwright-core/package.json"))
        return "playwright-core is not installed (sh scripts/web.sh --test-tools)";
    return "";
}

// The cached browser build brought up to date, one test program at a time; the lock lies in the
// build's own directory, so that a test run leaves nothing in the source tree.
Shell BuildSite() {
    std::error_code ignored;
    std::filesystem::create_directories(Root + "/build-web", ignored);
    int lock = open((Root + "/build-web/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    Shell build = RunShell("sh '" + Root + "/scripts/web.sh'");
    if (lock >= 0) close(lock);
    return build;
}

class WebBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string missing = MissingTools();
        if (!missing.empty()) GTEST_SKIP() << "no browser test: " << missing;
        Shell build = BuildSite();
        ASSERT_EQ(build.status, 0) << build.output;
        out = MakeTempDir();
    }
    // Runs the driver in `mode`; its files land in `out`.
    void Drive(const std::string& mode, const std::string& arguments) {
        Shell run = RunShell("cd '" + Root + "/tests/web' && node drive.mjs " + mode + " '" + Site + "' '" +
                             out + "' " + arguments);
        ASSERT_EQ(run.status, 0) << run.output;
    }
    std::string out;
};

std::string Digest(const std::vector<uint8_t>& rgb) {
    // As the page's digest: FNV-1a over the RGB bytes, twice with different starts.
    uint32_t a = 0x811c9dc5u, b = 0x01000193u ^ 0x5bd1e995u;
    for (uint8_t byte : rgb) {
        a = (a ^ byte) * 0x01000193u;
        uint32_t old = b;
        b = ((old ^ byte) * 0x01000193u) ^ (old >> 15);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", a, b);
    return text;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// What a drive wrote a line a figure, "NAME VALUE...": the values by name.
std::map<std::string, std::string> SaidIn(const std::string& path) {
    std::map<std::string, std::string> said;
    std::istringstream lines(ReadFile(path));
    for (std::string line; std::getline(lines, line);)
        said[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    return said;
}

// The native headless game's frames `first`..`last` of a run in `dir`, as RGB.
std::vector<std::vector<uint8_t>> NativeFrames(const std::string& dir, const std::vector<std::string>& args,
                                               int first, int last) {
    // The page has the music built in; the native game finds it beside itself.
    WriteFile(dir + "/Morvelin.sqm", ReadFile(Root + "/assets/Morvelin.sqm"));
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--capture", std::to_string(first) + "-" + std::to_string(last), "--out", "."});
    GameRun run = RunGameProcess(dir, all);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::vector<uint8_t>> frames;
    for (int n = first; n <= last; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        RgbImage image;
        EXPECT_TRUE(ReadPng(dir + name, &image)) << name;
        frames.push_back(image.rgb);
    }
    return frames;
}

TEST_F(WebBuild, DrawsAWholeScriptedMatchAsTheNativeGame) {
    // The README's match, to its third result table and a new best total.
    const int frames = 1500;
    const std::string script = ReadFile(Root + "/docs/screenshots/match.input");
    std::string native = MakeTempDir();
    WriteFile(native + "/in.txt", script);
    std::vector<std::vector<uint8_t>> expected = NativeFrames(
        native, {"--headless", "--frames", std::to_string(frames), "--input", "in.txt"}, 1, frames);
    std::string best = ReadFile(native + "/MorBest.dat");
    ASSERT_EQ(best.size(), 8u);
    ASSERT_NE(best, std::string("Mor\0\0\0\0\0", 8)) << "the match should raise the best total";

    WriteFile(out + "/in.txt", script);
    Drive("same", std::to_string(frames) + " '" + out + "/in.txt'");
    std::istringstream digests(ReadFile(out + "/digests.txt"));
    std::vector<std::string> shown;
    for (std::string line; std::getline(digests, line);)
        shown.push_back(line);
    ASSERT_EQ(shown.size(), static_cast<size_t>(frames)) << "every frame of the run reaches the page";
    int differing = 0;
    for (int n = 1; n <= frames; ++n) {
        if (Digest(expected[n - 1]) == shown[n - 1]) continue;
        if (++differing <= 5) ADD_FAILURE() << "frame " << n << " differs from the native game's";
    }
    EXPECT_EQ(differing, 0);
    // Every 50th frame also compared byte for byte, as the canvas holds it.
    for (int n = 50; n <= frames; n += 50)
        EXPECT_EQ(Bytes(ReadFile(out + "/frame-" + std::to_string(n) + ".rgb")), expected[n - 1])
            << "frame " << n;
    EXPECT_EQ(ReadFile(out + "/best.bin"), best) << "MorBest.dat in localStorage";
}

// Where the pixels `mask` (offset, colour) all show in `frame`; none or several: empty.
struct MaskPixel {
    int dx, dy;
    uint32_t colour;
};

uint32_t PixelAt(const std::vector<uint8_t>& rgb, int x, int y) {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * 320 + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

std::vector<std::pair<int, int>> Find(const std::vector<uint8_t>& frame, const std::vector<MaskPixel>& mask) {
    std::vector<std::pair<int, int>> found;
    for (int y = -32; y < 240; ++y)
        for (int x = -32; x < 320; ++x) {
            bool all = true;
            for (const MaskPixel& p : mask) {
                int px = x + p.dx, py = y + p.dy;
                if (px < 0 || py < 0 || px >= 320 || py >= 240 || PixelAt(frame, px, py) != p.colour) {
                    all = false;
                    break;
                }
            }
            if (all) found.push_back({x, y});
        }
    return found;
}

TEST_F(WebBuild, PlaysInRealTimeWithKeysAndKeepsTheBest) {
    const std::string kept("Mor\x07\xd2\x04\0\0", 8); // a best total of 1234
    Drive("realtime", "'TW9yB9IEAAA='");

    // The native title once it stands still, without a best file and with one.
    std::string fresh = MakeTempDir();
    std::vector<std::vector<uint8_t>> title = NativeFrames(fresh, {"--headless", "--frames", "80"}, 18, 80);
    EXPECT_EQ(Bytes(ReadFile(out + "/title-fresh.rgb")), title.back())
        << "the title as the native game draws it";
    std::string withBest = MakeTempDir();
    WriteFile(withBest + "/MorBest.dat", kept);
    std::vector<uint8_t> titleKept = NativeFrames(withBest, {"--headless", "--frames", "80"}, 80, 80).back();
    EXPECT_EQ(Bytes(ReadFile(out + "/title-kept.rgb")), titleKept) << "the best total read from localStorage";
    EXPECT_EQ(Bytes(ReadFile(out + "/title-reloaded.rgb")), titleKept) << "and still there after a reload";
    EXPECT_EQ(ReadFile(out + "/best-after-quit.bin"), ReadFile(fresh + "/MorBest.dat"))
        << "written at the close";
    EXPECT_EQ(ReadFile(out + "/best-kept.bin"), ReadFile(withBest + "/MorBest.dat"));

    // The title's first dart (frame 19, at 42, 16), as the pixels it changed.
    const std::vector<uint8_t>& noDart = title[0];
    const std::vector<uint8_t>& withDart = title[1];
    std::vector<MaskPixel> dart;
    for (int y = 16; y < 48; ++y)
        for (int x = 42; x < 74; ++x)
            if (PixelAt(withDart, x, y) != PixelAt(noDart, x, y))
                dart.push_back({x - 42, y - 16, PixelAt(withDart, x, y)});
    ASSERT_GT(dart.size(), 50u);

    // A foul in lane 1 a few frames into the first game: the native game draws the dart there.
    std::string foul = MakeTempDir();
    WriteFile(foul + "/in.txt", "80 tap space\n106 tap kp2\n");
    std::vector<uint8_t> nativeFoul =
        NativeFrames(foul, {"--headless", "--frames", "112", "--input", "in.txt"}, 110, 110).back();
    std::vector<std::pair<int, int>> at = Find(nativeFoul, dart);
    ASSERT_EQ(at.size(), 1u) << "the native game shows one dart";
    std::vector<std::pair<int, int>> web = Find(Bytes(ReadFile(out + "/dart.rgb")), dart);
    EXPECT_EQ(web, at) << "the page shows the thrown dart where the native game draws it";
}

TEST_F(WebBuild, ARunFromTheAddressLeavesTheVisitorsBestAlone) {
    // A visitor whose best is 100 follows a link whose match makes a best of its own.
    const std::string visitors("Mor\0\x64\0\0\0", 8);
    const std::string script = ReadFile(Root + "/docs/screenshots/match.input");
    std::string native = MakeTempDir();
    WriteFile(native + "/in.txt", script);
    WriteFile(native + "/Morvelin.sqm", ReadFile(Root + "/assets/Morvelin.sqm"));
    GameRun run = RunGameProcess(native, {"--headless", "--frames", "1500", "--input", "in.txt"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::string runBest = ReadFile(native + "/MorBest.dat");
    ASSERT_NE(runBest, visitors);

    WriteFile(out + "/in.txt", script);
    Drive("address", "1500 '" + out + "/in.txt' 'TW9yAGQAAAA='");
    EXPECT_EQ(ReadFile(out + "/visitor-best.bin"), visitors) << "the link left the visitor's best as it was";
    EXPECT_EQ(ReadFile(out + "/run-best.bin"), runBest)
        << "the link's run keeps its best under a key of its own";
    std::string withBest = MakeTempDir();
    WriteFile(withBest + "/MorBest.dat", visitors);
    std::vector<uint8_t> title = NativeFrames(withBest, {"--headless", "--frames", "80"}, 80, 80).back();
    EXPECT_EQ(Bytes(ReadFile(out + "/title.rgb")), title) << "the visitor's page still shows a best of 100";
}

TEST_F(WebBuild, ShowsWhyTheGameRefusesARunFromTheAddress) {
    struct Case {
        const char* query;
        std::vector<std::string> args; // the native command line of the same run
        const char* script;            // its input script, or null
    };
    const Case cases[] = {
        {"frames=abc", {"--headless", "--frames", "abc"}, nullptr},
        {"frames=", {"--headless", "--frames", ""}, nullptr},
        {"frames=50&input=10 tap space;20 jump kp1",
         {"--headless", "--frames", "50", "--input", "in.txt"},
         "10 tap space\n20 jump kp1\n"},
        {"input=0 tap space", {"--headless", "--input", "in.txt"}, "0 tap space\n"},
        // A run the game takes ends as any other: no refusal on the page.
        {"frames=5", {"--headless", "--frames", "5"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::string native = MakeTempDir();
        if (c.script) WriteFile(native + "/in.txt", c.script);
        WriteFile(native + "/Morvelin.sqm", ReadFile(Root + "/assets/Morvelin.sqm"));
        GameRun run = RunGameProcess(native, c.args);
        ASSERT_NE(run.exitStatus, -1);
        out = MakeTempDir();
        Drive("refused", std::string("'") + c.query + "'");
        std::string note = ReadFile(out + "/note.txt");
        std::string status = ReadFile(out + "/status.txt");
        if (run.exitStatus == 0) {
            EXPECT_EQ(status, "none\n");
            EXPECT_EQ(note, "The game has ended. Reload the page to play again.\n");
            continue;
        }
        std::string message = run.err.substr(0, run.err.find('\n')); // the game's own line
        ASSERT_EQ(message.rfind("morvelin: ", 0), 0u) << run.err;
        EXPECT_EQ(status, std::to_string(run.exitStatus) + "\n");
        EXPECT_EQ(note, message + "\nThe game did not run (exit status " + std::to_string(run.exitStatus) +
                            "). Mend the address and reload.\n")
            << "the page says what the game says";
    }
}

TEST_F(WebBuild, SoundsTheCreaturesVoiceAtTheFirstGesture) {
    // What the mixer makes of the title's sounds held until the gesture: the creature's voice,
    // and the darts' "SHOT1" restarted while held, both from their start.
    ASSERT_TRUE(StartHeadlessSound());
    ASSERT_EQ(LoadWaveResource("SHOT1", 0), 1);
    ASSERT_EQ(LoadWaveResource("MORVELIN", 5), 1);
    PlaySoundSlot(5, PLAY_RESTART);
    PlaySoundSlot(0, PLAY_RESTART);
    constexpr uint32_t FRAMES = 11025; // half a second
    std::vector<int16_t> mixed(FRAMES * 2);
    MixStereo(mixed.data(), FRAMES);
    ReleaseSound();
    // Silent samples are left out of both: a page held up by a busy machine plays a gap of
    // silence, and the mix goes on after it where it was.
    std::vector<int> expected;
    for (uint32_t i = 0; i < FRAMES; ++i)
        if (mixed[2 * i] != 0) expected.push_back(mixed[2 * i]);
    std::ostringstream text;
    for (int v : expected)
        text << v << ' ';

    // The page recorded until it holds as many samples that are not silent.
    Drive("sound", std::to_string(expected.size()));
    WriteFile(out + "/expected.txt", text.str()); // beside sound.txt, for a look when they differ
    std::istringstream lines(ReadFile(out + "/sound.txt"));
    std::vector<int> recorded;
    std::string before, activated, latency;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "before") words >> before;
        if (key == "activated_before") words >> activated;
        if (key == "latency_ms") words >> latency;
        if (key == "samples")
            for (int v; words >> v;)
                recorded.push_back(v);
    }
    ASSERT_EQ(activated, "false") << "the click is the page's first gesture: the driver gave it none before";
    EXPECT_EQ(before, "suspended") << "no sound before the first gesture";
    std::printf("sound: first gesture to the first sample %s ms\n", latency.c_str());

    std::vector<int> heard;
    for (int v : recorded)
        if (v != 0) heard.push_back(v);
    ASSERT_GE(heard.size(), expected.size()) << "half a second of sound after the gesture";
    heard.resize(expected.size());
    size_t first = 0;
    while (first < expected.size() && heard[first] == expected[first])
        ++first;
    EXPECT_EQ(first, expected.size())
        << "the page's output carries the game's own mix from the voice's start; "
        << "it differs from sample " << first << " on: "
        << ::testing::PrintToString(
               std::vector<int>(heard.begin() + first, heard.begin() + std::min(first + 12, heard.size())))
        << " for "
        << ::testing::PrintToString(std::vector<int>(
               expected.begin() + first, expected.begin() + std::min(first + 12, expected.size())));
}

// The native headless run of the README's match in `dir`: its "MorBest.dat" and
// "MorBest.replay" there, and what the native replay check prints for a replay.
struct NativeMatch {
    std::string best;
    std::string replay;
};

NativeMatch PlayNativeMatch(const std::string& dir) {
    WriteFile(dir + "/in.txt", ReadFile(Root + "/docs/screenshots/match.input"));
    WriteFile(dir + "/Morvelin.sqm", ReadFile(Root + "/assets/Morvelin.sqm"));
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", "1500", "--input", "in.txt"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return {ReadFile(dir + "/MorBest.dat"), ReadFile(dir + "/MorBest.replay")};
}

GameRun CheckReplayNatively(const std::string& dir, const std::string& replay) {
    WriteFile(dir + "/checked.replay", replay);
    WriteFile(dir + "/Morvelin.sqm", ReadFile(Root + "/assets/Morvelin.sqm"));
    return RunGameProcess(dir, {"--headless", "--replay", "checked.replay"});
}

// The lines of the driver's KEY VALUE file, by key.
std::map<std::string, std::string> Lines(const std::string& text) {
    std::map<std::string, std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t space = line.find(' ');
        lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return lines;
}

TEST_F(WebBuild, KeepsTheBestTheMomentItIsRaised) {
    // A link's match: the page stores a best the same way for every run, the visitor's in its
    // own directory. The run goes on past the best, never closing.
    std::string native = MakeTempDir();
    std::string best = PlayNativeMatch(native).best;
    ASSERT_EQ(best.size(), 8u);
    WriteFile(out + "/in.txt", ReadFile(Root + "/docs/screenshots/match.input"));
    Drive("kept", "'" + out + "/in.txt'");
    EXPECT_EQ(ReadFile(out + "/best-raised.bin"), best) << "in IndexedDB as it is raised, without the close";
    EXPECT_EQ(ReadFile(out + "/best-reloaded.bin"), best) << "and after a reload";
    EXPECT_EQ(ReadFile(out + "/best-closed.bin"), best) << "a tab closed at once keeps it";
}

TEST_F(WebBuild, CarriesAnOlderPagesBestOverOnce) {
    const std::string older("Mor\x07\xd2\x04\0\0", 8); // 1234, as an older page kept it
    Drive("carried", "'TW9yB9IEAAA=' 'TW9yAGQAAAA='");
    std::string withBest = MakeTempDir();
    WriteFile(withBest + "/MorBest.dat", older);
    std::vector<uint8_t> title = NativeFrames(withBest, {"--headless", "--frames", "80"}, 80, 80).back();
    EXPECT_EQ(Bytes(ReadFile(out + "/title-carried.rgb")), title) << "the older page's best on the title";
    EXPECT_EQ(ReadFile(out + "/carried-1.bin"), older) << "now the page's own file";
    EXPECT_EQ(ReadFile(out + "/key-1.txt"), "null\n") << "and the older key gone";
    EXPECT_EQ(Bytes(ReadFile(out + "/title-again.rgb")), title) << "a later older key is not taken";
    EXPECT_EQ(ReadFile(out + "/carried-2.bin"), older);
    EXPECT_EQ(ReadFile(out + "/key-2.txt"), "null\n");
}

TEST_F(WebBuild, EscapeEndsTheGameAndThePagePlaysAgain) {
    Drive("again", "");
    std::map<std::string, std::string> seen = Lines(ReadFile(out + "/again.txt"));
    EXPECT_EQ(seen["closed_in_full_screen"], "false") << "the ESC that leaves full screen is the browser's";
    // The page takes an ESC within half a second of leaving full screen as the browser's; on a
    // machine so busy that the driver's key came later, the game rightly took it.
    if (std::atoi(seen["escape_after_leaving_ms"].c_str()) < 400) {
        EXPECT_EQ(seen["closed_just_after_full_screen"], "false") << "and so is one that comes just after";
    }
    EXPECT_EQ(seen["note"], "The game has ended.");
    EXPECT_EQ(seen["again_shown"], "true");
    EXPECT_EQ(seen["runs"], "2");
    EXPECT_EQ(seen["again_shown_after"], "false");
    // The first run closed with no best: the second starts from the file it saved, as a native
    // game started after it would.
    std::string fresh = MakeTempDir();
    NativeFrames(fresh, {"--headless", "--frames", "80"}, 80, 80);
    std::vector<uint8_t> title = NativeFrames(fresh, {"--headless", "--frames", "80"}, 80, 80).back();
    EXPECT_EQ(Bytes(ReadFile(out + "/title-again.rgb")), title) << "the title again, drawn afresh";
}

TEST_F(WebBuild, AReplayRecordedInThePageVerifiesNatively) {
    std::string native = MakeTempDir();
    NativeMatch match = PlayNativeMatch(native);
    GameRun own = CheckReplayNatively(native, match.replay);
    ASSERT_EQ(own.exitStatus, 0) << own.err;

    WriteFile(out + "/in.txt", ReadFile(Root + "/docs/screenshots/match.input"));
    Drive("recorded", "'" + out + "/in.txt'");
    std::string recorded = ReadFile(out + "/recorded.replay");
    ASSERT_FALSE(recorded.empty()) << "the page keeps MorBest.replay beside the best";
    GameRun check = CheckReplayNatively(MakeTempDir(), recorded);
    EXPECT_EQ(check.exitStatus, 0) << check.err;
    EXPECT_EQ(check.out, own.out) << "the same frames and final record as the native game's own replay";
}

TEST_F(WebBuild, ANativeReplayPlaysInThePageAsNatively) {
    std::string native = MakeTempDir();
    NativeMatch match = PlayNativeMatch(native);
    GameRun own = CheckReplayNatively(native, match.replay);
    ASSERT_EQ(own.exitStatus, 0) << own.err;
    std::string record = own.out.substr(own.out.find("scores"));
    record = record.substr(0, record.find('\n'));

    std::string damaged = match.replay;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    GameRun broken = CheckReplayNatively(MakeTempDir(), damaged);
    ASSERT_EQ(broken.exitStatus, 2) << broken.err;
    // The native message names the file first: what follows is the replay's fault.
    std::string fault = broken.err.substr(broken.err.find(": ", broken.err.find("checked.replay")) + 2);
    fault = fault.substr(0, fault.find('\n'));

    struct Case {
        const char* how; // from the address (at the recording's pace, or checked at full speed), or chosen
        bool damaged;
    };
    for (const Case& c : {Case{"address", false}, Case{"check", false}, Case{"chosen", false},
                          Case{"address", true}, Case{"chosen", true}}) {
        SCOPED_TRACE(std::string(c.how) + (c.damaged ? ", damaged" : ""));
        out = MakeTempDir();
        WriteFile(out + "/MorBest.replay", c.damaged ? damaged : match.replay);
        Drive("replay", "'" + out + "/MorBest.replay' " + c.how);
        std::map<std::string, std::string> seen = Lines(ReadFile(out + "/replay.txt"));
        if (!c.damaged) {
            EXPECT_EQ(seen["status"], "0");
            EXPECT_EQ(seen["record"], record) << "the final record the native game gives";
            EXPECT_EQ(seen["note"], "The replay matches: " + record);
            continue;
        }
        EXPECT_EQ(seen["status"], "2");
        EXPECT_EQ(seen["note"], "The replay cannot be played: /replays/MorBest.replay: " + fault)
            << "the page says what the native game says";
    }
}

TEST_F(WebBuild, HandsOverTheBestReplay) {
    std::string native = MakeTempDir();
    NativeMatch match = PlayNativeMatch(native);
    WriteFile(out + "/MorBest.replay", match.replay);
    Drive("download", "'" + out + "/MorBest.replay'");
    EXPECT_TRUE(ReadFile(out + "/downloaded.replay") == match.replay)
        << "the bytes of the visitor's MorBest.replay";
}

TEST_F(WebBuild, SaysWhyTheGameCannotStart) {
    struct Case {
        const char* what; // what the server or the browser lacks
        const char* note; // what the page says, from its start
    };
    const Case cases[] = {
        {"no-wasm-file",
         "The game cannot start: the file morvelin.wasm is missing on the server (HTTP 404)."},
        {"bad-wasm", "The game cannot start: the browser refused morvelin.wasm ("},
        {"no-js-file", "The game cannot start: the file morvelin.js could not be loaded."},
        {"no-webassembly", "This browser cannot run WebAssembly, which the game is made of: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        out = MakeTempDir();
        Drive("broken", c.what);
        EXPECT_EQ(ReadFile(out + "/note.txt").rfind(c.note, 0), 0u) << ReadFile(out + "/note.txt");
    }
}

// The page's run in `out` (digests.txt, frame-N.rgb) against the native game's `expected` frames.
void ExpectFramesOfNative(const std::vector<std::vector<uint8_t>>& expected, const std::string& out) {
    std::istringstream digests(ReadFile(out + "/digests.txt"));
    std::vector<std::string> shown;
    for (std::string line; std::getline(digests, line);)
        shown.push_back(line);
    ASSERT_EQ(shown.size(), expected.size()) << "every frame of the run reaches the page";
    int differing = 0;
    for (size_t n = 1; n <= expected.size(); ++n) {
        if (Digest(expected[n - 1]) == shown[n - 1]) continue;
        if (++differing <= 5) ADD_FAILURE() << "frame " << n << " differs from the native game's";
    }
    EXPECT_EQ(differing, 0);
    for (size_t n = 50; n <= expected.size(); n += 50)
        EXPECT_EQ(Bytes(ReadFile(out + "/frame-" + std::to_string(n) + ".rgb")), expected[n - 1])
            << "frame " << n;
}

// The native headless run of `script` for `frames` frames, all of them.
std::vector<std::vector<uint8_t>> NativeRun(const std::string& script, int frames) {
    std::string native = MakeTempDir();
    WriteFile(native + "/in.txt", script);
    return NativeFrames(native, {"--headless", "--frames", std::to_string(frames), "--input", "in.txt"}, 1,
                        frames);
}

TEST_F(WebBuild, PlaysByTapsOnAPhoneAsTheNativeGameDoesByKeys) {
    // Each key line of the script is a finger on the page's control, held from its frame to the
    // next as the script's tap; the frames are those of the native run by keys.
    struct Case {
        const char* name;
        std::string script;
        int frames;
        std::string fewer; // the same less one tap, whose frames must differ; empty: none
    };
    const Case cases[] = {
        {"the README's whole match", ReadFile(Root + "/docs/screenshots/match.input"), 1500, ""},
        // A foul in lanes 1 and 3 in the same frame: two fingers, two darts.
        {"two lanes in one frame", "80 tap space\n106 tap kp1\n106 tap kp3\n", 120,
         "80 tap space\n106 tap kp1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> expected = NativeRun(c.script, c.frames);
        if (!c.fewer.empty()) {
            ASSERT_NE(NativeRun(c.fewer, c.frames).back(), expected.back()) << "both taps show natively";
        }
        out = MakeTempDir();
        WriteFile(out + "/in.txt", c.script);
        Drive("steps", std::to_string(c.frames) + " '" + out + "/in.txt' touch");
        ExpectFramesOfNative(expected, out);
    }
}

TEST_F(WebBuild, PlaysWithAGamepadAndTheKeyboardOnceItIsPulledOut) {
    // The README's match, its first games by the pad's default buttons (start, b, x, a, dpdown),
    // the pad pulled out at frame 600 and the rest played on the keyboard.
    std::string pad = "1 pad attach\n";
    std::string keys;
    std::istringstream match(ReadFile(Root + "/docs/screenshots/match.input"));
    const std::pair<const char*, const char*> buttons[] = {
        {"space", "start"}, {"kp1", "x"}, {"kp2", "a"}, {"kp3", "b"}};
    bool dpad = false;
    for (std::string line; std::getline(match, line);) {
        std::istringstream words(line);
        int frame = 0;
        std::string verb, key;
        if (!(words >> frame >> verb >> key)) continue;
        if (frame >= 600) {
            keys += line + "\n";
            continue;
        }
        for (const auto& [name, button] : buttons)
            if (key == name) {
                // One lane by the D-pad, as the native defaults also have it.
                std::string chosen = key == "kp2" && !dpad ? (dpad = true, "dpdown") : button;
                pad += std::to_string(frame) + " pad tap " + chosen + "\n";
            }
    }
    const std::string script = pad + "600 pad detach\n" + keys;
    std::vector<std::vector<uint8_t>> expected = NativeRun(script, 1500);
    ASSERT_NE(NativeRun(pad + "600 pad detach\n", 1500).back(), expected.back())
        << "the keyboard's part plays natively";
    WriteFile(out + "/in.txt", script);
    Drive("steps", "1500 '" + out + "/in.txt' keys");
    ExpectFramesOfNative(expected, out);
}

TEST_F(WebBuild, ShowsThePictureInWholeDevicePixelsOnAPhone) {
    Drive("phone", "");
    std::string fresh = MakeTempDir();
    std::vector<uint8_t> title = NativeFrames(fresh, {"--headless", "--frames", "100"}, 90, 90).back();
    std::map<std::string, std::string> said = SaidIn(out + "/phone.txt");
    for (const char* layout : {"upright", "lying"}) {
        SCOPED_TRACE(layout);
        std::istringstream words(said[layout]);
        std::string word, controls;
        int factor = 0;
        double ratio = 0, x = 0, y = 0;
        words >> word >> factor >> word >> ratio >> word >> x >> word >> y >> word >> controls;
        EXPECT_EQ(controls, "shown") << "a touch screen shows its controls";
        EXPECT_EQ(ratio, 2.625);
        if (std::string(layout) == "upright") {
            EXPECT_EQ(factor, 3) << "412 CSS px are 1081 device px: 3 x 320";
        }
        ASSERT_GE(factor, 1);
        std::vector<uint8_t> canvas = Bytes(ReadFile(out + "/" + layout + ".rgb"));
        ASSERT_EQ(canvas, title) << "the headless run's 90th frame as the native game draws it";
        RgbImage screen;
        ASSERT_TRUE(ReadPng(out + "/" + layout + ".png", &screen));
        // Each of the game's pixels a square of factor x factor device pixels from a whole device
        // pixel where the page put the picture: the inside of every square is the pixel's colour
        // (a picture of any other size drifts off them). Its edges are left out: there the
        // browser's sampling of the canvas may fall either way.
        auto sharpAt = [&](int left, int top) {
            if (left < 0 || top < 0 || left + 320 * factor > screen.width ||
                top + 240 * factor > screen.height)
                return false;
            int inner = factor > 2 ? 1 : 0;
            for (int py = 0; py < 240; ++py)
                for (int px = 0; px < 320; ++px)
                    for (int sy = inner; sy < factor - inner; ++sy)
                        for (int sx = inner; sx < factor - inner; ++sx)
                            if (screen.At(left + px * factor + sx, top + py * factor + sy) !=
                                PixelAt(canvas, px, py))
                                return false;
            return true;
        };
        bool sharp = false;
        for (int dy = -1; dy <= 1 && !sharp; ++dy)
            for (int dx = -1; dx <= 1 && !sharp; ++dx)
                sharp = sharpAt(int(std::lround(x)) + dx, int(std::lround(y)) + dy);
        EXPECT_TRUE(sharp) << "the picture shows " << 320 * factor << " x " << 240 * factor
                           << " device pixels, each game pixel a square, near " << x << ", " << y;
    }
    EXPECT_EQ(said["activated_before"], "false") << "the tap is the page's first gesture";
    EXPECT_EQ(said["sound_before"], "suspended");
    EXPECT_EQ(said["sound_after"], "running") << "the first tap starts the sound";
    EXPECT_EQ(said["controls_after_key"], "hidden") << "a key hides the touch controls";
}

TEST_F(WebBuild, SpeaksTheBrowsersLanguageAndKeepsTheSwitch) {
    std::string en = MakeTempDir();
    WriteFile(en + "/en.ini", "[display]\nlanguage = en\n");
    std::vector<uint8_t> english =
        NativeFrames(en, {"--headless", "--config", "en.ini", "--frames", "80"}, 80, 80).back();
    std::string ja = MakeTempDir();
    std::vector<uint8_t> katakana = NativeFrames(ja, {"--headless", "--frames", "80"}, 80, 80).back();
    ASSERT_NE(english, katakana);

    Drive("language", "");
    EXPECT_EQ(Bytes(ReadFile(out + "/en.rgb")), english) << "en-US: the English lines";
    EXPECT_EQ(Bytes(ReadFile(out + "/ja.rgb")), katakana) << "ja-JP: the katakana";
    EXPECT_EQ(Bytes(ReadFile(out + "/switched.rgb")), english) << "switched to English on the page";
    EXPECT_EQ(Bytes(ReadFile(out + "/reloaded.rgb")), english) << "and still English after a reload";
    // The page's settings file is the native game's: read natively without a word, it prints
    // itself back, but for its first line, which says the page writes it.
    std::string kept = ReadFile(out + "/settings.ini");
    EXPECT_EQ(
        kept.substr(0, kept.find('\n')),
        "# Morvelin's settings, read when the game starts; the page's Settings panel writes this file.");
    ASSERT_NE(kept.find("language = en"), std::string::npos) << kept;
    EXPECT_EQ(ReadFile(out + "/volume.txt"), "40\n") << "the music's volume in force as it is set";
    EXPECT_NE(kept.find("music_volume = 40"), std::string::npos) << "and kept with the language";
    WriteFile(en + "/page.ini", kept);
    GameRun printed = RunGameProcess(en, {"--config", "page.ini", "--print-config"});
    EXPECT_EQ(printed.exitStatus, 0);
    EXPECT_EQ(printed.err, "");
    EXPECT_EQ(printed.out.substr(printed.out.find('\n')), kept.substr(kept.find('\n')));
}

TEST_F(WebBuild, StartsAndPlaysOfflineAfterOneVisit) {
    Drive("offline", "");
    std::string fresh = MakeTempDir();
    std::vector<uint8_t> title = NativeFrames(fresh, {"--headless", "--frames", "80"}, 80, 80).back();
    std::map<std::string, std::string> said = SaidIn(out + "/offline.txt");
    EXPECT_EQ(said["worker"], "active");
    EXPECT_EQ(said["kept"], "14") << "the page, the game, the page's files, the manifest and the six icons";
    EXPECT_EQ(said["controlled"], "true") << "the reload came from the kept files";
    EXPECT_EQ(Bytes(ReadFile(out + "/title.rgb")), title) << "the title, with the network gone";
    EXPECT_NE(Bytes(ReadFile(out + "/played.rgb")), title) << "SPACE starts the match";
}

} // namespace
