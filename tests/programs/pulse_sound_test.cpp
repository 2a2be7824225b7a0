// The real window playing through a real sound server: a private PulseAudio with a null sink,
// the game under Xvfb with SDL_AUDIODRIVER=pulseaudio, and the sink's monitor recorded. What the
// server got must be what the headless recording holds (every effect in order, at its level, on
// its side, the music going, no gap, no click), and the game must live through the server going
// away, coming back, and not being there when it starts. Skips where pulseaudio cannot start.
#include "support/pulse_server.h"
#include "support/recording.h"
#include "support/run_game_process.h"
#include "support/sound_match.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>

namespace {

constexpr int RATE = 22050;
// A desktop's sound server runs at 48 kHz: the game's 22050 Hz is resampled on the way, as at home.
constexpr int SINK_RATE = 48000;
constexpr int WAIT_MS = 60000;

// The session typed into the window and scripted for the headless reference: SPACE once the
// title's darts have flown, then keypad 1 and keypad 3 at once, long before any GO (fouls on the
// left and the right lane); the centre lane goes and falls to the floor on its own. Which lane
// goes when is the generator's draw from the clock's seconds: with the centre one alone, no
// restart of GO by another lane can cut it short, and the session sounds the same every time.
constexpr int SPACE_FRAME = 70;
constexpr int SESSION_FRAMES = 600;

const std::string FreshBest = std::string("Mor", 3) + std::string(5, '\0');

std::string Asset(const std::string& name) {
    return std::string(MORVELIN_SOURCE_DIR) + "/assets/" + name + ".wav";
}

// The sounds of the session by name, as the mixer plays them at full volume.
struct Sounds {
    std::vector<double> voice = LoadGameWave(Asset("MORVELIN"));
    std::vector<double> shot1 = LoadGameWave(Asset("SHOT1"));
    std::vector<double> ready = LoadGameWave(Asset("READY"));
    std::vector<double> shot2 = LoadGameWave(Asset("SHOT2"));
    std::vector<double> go = LoadGameWave(Asset("GO"));
    std::vector<double> uu = LoadGameWave(Asset("UU"));
    size_t Longest() const {
        return std::max({voice.size(), shot1.size(), ready.size(), shot2.size(), go.size(), uu.size()});
    }
};

enum Side { LEFT, CENTRE, RIGHT };
const char* SideName(Side side) {
    return side == LEFT ? "left" : side == CENTRE ? "centre" : "right";
}

struct Heard {
    std::string name;
    const std::vector<double>* sound;
    size_t frame;
    SoundLevel level;
    double score;
    size_t length = SIZE_MAX;
    Side Where() const {
        double toRight = Decibels(level.right) - Decibels(level.left);
        return toRight > 6 ? RIGHT : toRight < -6 ? LEFT : CENTRE;
    }
};

std::string Describe(const std::vector<Heard>& heard) {
    std::string text;
    char line[160];
    for (const Heard& h : heard) {
        std::snprintf(
            line, sizeof line, "  %-10s at %7.3f s  left %6.2f dB  right %6.2f dB  (correlation %.2f)\n",
            h.name.c_str(), double(h.frame) / RATE, Decibels(h.level.left), Decibels(h.level.right), h.score);
        text += line;
    }
    return text;
}

// A correlation this high is the sound itself; the music stays far below.
constexpr double FOUND = 0.5;

// The first start of `sound` after frame `from` in what is left of the track, found by its first
// `detect` frames, taken out of it at the level fitted there, so that the next sound is looked
// for without this one on top.
bool TakeSound(StereoTrack* rest, const std::vector<double>& sound, size_t detect, size_t longest,
               size_t from, size_t* at, double* score) {
    std::vector<double> head(sound.begin(), sound.begin() + std::min(detect, sound.size()));
    TrackSpectrum spectrum = SpectrumOf(*rest, longest);
    std::vector<Onset> onsets = FindOnsets(spectrum, head, FOUND, from, rest->Frames());
    if (onsets.empty()) return false;
    *at = onsets[0].frame;
    *score = onsets[0].score;
    SoundLevel level = FitLevels(*rest, {PlacedSound{&head, *at}})[0];
    for (size_t k = 0; k < head.size() && *at + k < rest->Frames(); ++k) {
        rest->left[*at + k] -= level.left * head[k];
        rest->right[*at + k] -= level.right * head[k];
    }
    return true;
}

// The session's effects in a recording, in this order: the voice, the title's two darts, READY,
// the fouls on the left and on the right, the centre lane's GO and its cry; each with its level,
// fitted together with all the others, and on its side.
bool FindSession(const StereoTrack& track, const Sounds& sounds, std::vector<Heard>* heard,
                 std::string* why) {
    heard->clear();
    struct Step {
        const char* name;
        const std::vector<double>* sound;
        Side side;
        size_t detect; // frames of the sound it is looked for by
    };
    // The second foul cuts the first one short, over 100 ms into it: the fouls are looked for by
    // their first 100 ms, the other sounds whole.
    const size_t whole = SIZE_MAX, cut = RATE / 10;
    const Step steps[] = {{"voice", &sounds.voice, CENTRE, whole},
                          {"title dart", &sounds.shot1, CENTRE, whole},
                          {"title dart", &sounds.shot1, CENTRE, whole},
                          {"READY", &sounds.ready, CENTRE, whole},
                          {"foul", &sounds.shot2, LEFT, cut},
                          {"foul", &sounds.shot2, RIGHT, cut},
                          {"GO", &sounds.go, CENTRE, whole},
                          {"cry", &sounds.uu, CENTRE, whole}};
    StereoTrack rest = track;
    size_t from = 0;
    for (const Step& step : steps) {
        size_t at = 0;
        double score = 0;
        if (!TakeSound(&rest, *step.sound, step.detect, sounds.Longest(), from, &at, &score)) {
            *why = std::string("no ") + step.name + " after frame " + std::to_string(from) + ", after\n" +
                   Describe(*heard);
            return false;
        }
        heard->push_back(Heard{step.name, step.sound, at, {}, score});
        from = at + 1;
    }
    // One slot is one voice: a sound restarted cuts off what was left of it.
    for (size_t i = 0; i < heard->size(); ++i)
        for (size_t j = i + 1; j < heard->size(); ++j)
            if ((*heard)[j].sound == (*heard)[i].sound) {
                (*heard)[i].length = std::min((*heard)[i].length, (*heard)[j].frame - (*heard)[i].frame);
                break;
            }
    std::vector<PlacedSound> placed;
    for (const Heard& h : *heard)
        placed.push_back(PlacedSound{h.sound, h.frame, h.length});
    std::vector<SoundLevel> levels = FitLevels(track, placed);
    for (size_t i = 0; i < heard->size(); ++i) {
        (*heard)[i].level = levels[i];
        if ((*heard)[i].Where() != steps[i].side) {
            *why = (*heard)[i].name + " at frame " + std::to_string((*heard)[i].frame) + " came from the " +
                   SideName((*heard)[i].Where()) + " instead of the " + SideName(steps[i].side);
            return false;
        }
    }
    return true;
}

bool Quiet(const StereoTrack& track, size_t t) {
    return std::abs(track.left[t]) <= 2 && std::abs(track.right[t]) <= 2;
}

// Runs of silence in the recording inside a sound where the sound itself is not silent.
constexpr size_t GAP_FRAMES = 64;                       // 2.9 ms
constexpr size_t MUSIC_SLACK_FRAMES = RATE * 13 / 1000; // one frame of the game
int CountGaps(const StereoTrack& track, const Heard& h) {
    int gaps = 0;
    size_t run = 0;
    for (size_t k = 0; k < std::min(h.length, h.sound->size()) && h.frame + k < track.Frames(); ++k) {
        run = Quiet(track, h.frame + k) ? run + 1 : 0;
        if (run != GAP_FRAMES) continue;
        double loudest = 0;
        for (size_t j = k + 1 - GAP_FRAMES; j <= k; ++j)
            loudest = std::max(loudest, std::abs((*h.sound)[j]));
        if (loudest > 4 * 256) ++gaps;
    }
    return gaps;
}

double LargestStep(const StereoTrack& track, size_t from, size_t to) {
    double largest = 0;
    for (size_t t = std::max<size_t>(from, 1); t < std::min(to, track.Frames()); ++t)
        largest = std::max({largest, std::abs(track.left[t] - track.left[t - 1]),
                            std::abs(track.right[t] - track.right[t - 1])});
    return largest;
}

// The music alone: the track less every effect at its fitted level.
StereoTrack WithoutEffects(const StereoTrack& track, const std::vector<Heard>& heard) {
    StereoTrack rest = track;
    for (const Heard& h : heard)
        for (size_t k = 0; k < std::min(h.length, h.sound->size()) && h.frame + k < rest.Frames(); ++k) {
            rest.left[h.frame + k] -= h.level.left * (*h.sound)[k];
            rest.right[h.frame + k] -= h.level.right * (*h.sound)[k];
        }
    return rest;
}

struct Loudness {
    double rmsDb;
    size_t longestQuiet; // frames
};
Loudness LoudnessOf(const StereoTrack& track, size_t from, size_t to) {
    double sum = 0;
    size_t run = 0, longest = 0;
    to = std::min(to, track.Frames());
    for (size_t t = from; t < to; ++t) {
        sum += track.left[t] * track.left[t] + track.right[t] * track.right[t];
        run = Quiet(track, t) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    double rms = to > from ? std::sqrt(sum / double(2 * (to - from))) : 0;
    return Loudness{Decibels(rms / 32768.0), longest};
}

class PulseSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("Xvfb").empty() || FindProgram("xdotool").empty())
            GTEST_SKIP() << "Xvfb and xdotool are needed for the real window (packages xvfb, xdotool)";
        if (FindProgram("pulseaudio").empty() || FindProgram("parec").empty())
            GTEST_SKIP() << "no PulseAudio here (packages pulseaudio, pulseaudio-utils): not tested";
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        server = PulseServerIn(dir + "/pulse", SINK_RATE);
        std::string error;
        ASSERT_TRUE(StartXDisplay(640, 480, &display, &error)) << error;
        WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    }

    void TearDown() override {
        KillChild(&game);
        StopMonitorRecording(&recording);
        StopPulseServer(&server, SIGKILL);
        StopXDisplay(&display);
        if (!dir.empty() && !HasFailure() && !IsSkipped()) std::filesystem::remove_all(dir);
    }

    // Skips the test where this machine cannot run a PulseAudio server at all.
    bool StartServerOrSkip() {
        std::string error;
        if (StartPulseServer(&server, &error)) return true;
        std::printf("pulseaudio cannot start here: %s\n", error.c_str());
        return false;
    }

    void StartGame() {
        std::filesystem::create_directories(dir + "/config");
        std::vector<std::string> environment =
            WindowGameEnvironment(display, "pulseaudio", dir + "/config", FrameLog());
        for (const std::string& variable : PulseClientEnvironment(server))
            environment.push_back(variable);
        // The server keeps its lock between games: pressed once, it stays on.
        if (!numLockOn) {
            ASSERT_EQ(RunOnDisplay(display, {"xdotool", "key", "Num_Lock"}), 0);
        }
        numLockOn = true;
        startedAt = MonotonicMicros();
        ASSERT_TRUE(StartChild(MORVELIN_EXE, {"--window=1"}, dir, environment, dir + "/stdout.txt",
                               dir + "/stderr.txt", &game));
        ASSERT_FALSE(WaitForWindow(display, "Morvelin", WAIT_MS).empty())
            << "no window appeared; " << ReadFile(dir + "/stderr.txt");
    }

    std::string FrameLog() const { return dir + "/frames.log"; }
    long FramesShown() const { return WaitForFrames(FrameLog(), 0, 0); }
    void WaitFrames(long frames) {
        ASSERT_GE(WaitForFrames(FrameLog(), frames, WAIT_MS), frames) << "the game stopped showing frames";
    }
    void Type(const char* keysym) { ASSERT_TRUE(HoldKey(display, keysym)) << keysym; }

    void Record(const std::string& name) {
        ASSERT_TRUE(StartMonitorRecording(server, dir + "/" + name + ".raw", RATE, &recording));
        // parec takes a while to get going; what the game plays before that would be lost.
        long long deadline = MonotonicMicros() + 10 * 1000000LL;
        while (ReadMonitorRecording(recording).empty() && MonotonicMicros() < deadline)
            SleepMillis(20);
        ASSERT_FALSE(ReadMonitorRecording(recording).empty()) << "parec records nothing";
    }

    // Polls the recording until the game is heard (a sample beyond a soft sound's level); the
    // milliseconds it took, or -1 when nothing came before the deadline.
    long WaitUntilHeard(int timeoutMs) {
        long long start = MonotonicMicros();
        while (MonotonicMicros() - start < timeoutMs * 1000LL) {
            for (int16_t sample : ReadMonitorRecording(recording))
                if (std::abs(int(sample)) > 1000) return long((MonotonicMicros() - start) / 1000);
            SleepMillis(20);
        }
        return -1;
    }

    // Polls the server until the game's stream plays into it; the milliseconds that took, or -1.
    long WaitForGameStream(int timeoutMs) {
        long long start = MonotonicMicros();
        while (MonotonicMicros() - start < timeoutMs * 1000LL) {
            std::string out;
            if (RunPactl(server, {"list", "short", "sink-inputs"}, &out) == 0 && !out.empty())
                return long((MonotonicMicros() - start) / 1000);
            SleepMillis(20);
        }
        return -1;
    }

    void QuitAndExpectFreshBest() {
        Type("Escape");
        ASSERT_TRUE(WaitChild(&game, WAIT_MS)) << "ESC did not end the game";
        EXPECT_EQ(game.status, 0) << ReadFile(dir + "/stderr.txt");
        EXPECT_EQ(ReadFile(dir + "/MorBest.dat"), FreshBest);
    }

    // The longest wait between two frames shown after `from`, in milliseconds.
    double LongestFrameAfter(long from) const {
        std::vector<FrameStamp> stamps = ReadFrameLog(FrameLog());
        double longest = 0;
        for (size_t i = 1; i < stamps.size(); ++i)
            if (stamps[i].frame > from)
                longest = std::max(longest, double(stamps[i].micros - stamps[i - 1].micros) / 1000.0);
        return longest;
    }

    void HearTheSession();

    std::string dir;
    PulseServer server;
    XDisplay display;
    MonitorRecording recording;
    Child game;
    long long startedAt = 0;
    bool numLockOn = false;
};

// The session in the real window, recorded at the server, against the same session headless.
void PulseSoundTest::HearTheSession() {
    Sounds sounds;
    ASSERT_FALSE(sounds.voice.empty() || sounds.go.empty() || sounds.uu.empty());

    // The same session, headless: its recording is what the player should hear.
    std::string reference = dir + "/headless";
    std::filesystem::create_directories(reference);
    WriteFile(reference + "/Morvelin.sqm", ReadFile(dir + "/Morvelin.sqm"));
    WriteFile(reference + "/input.txt", std::to_string(SPACE_FRAME) + " tap space\n" +
                                            std::to_string(SPACE_FRAME + 8) + " tap kp1\n" +
                                            std::to_string(SPACE_FRAME + 20) + " tap kp3\n");
    GameRun run = RunGameProcess(reference, {"--headless", "--frames", std::to_string(SESSION_FRAMES),
                                             "--input", "input.txt", "--audio", "session.wav"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    PcmRecording recorded = ReadRecording(reference + "/session.wav");
    ASSERT_TRUE(recorded.valid && recorded.channels == 2);
    StereoTrack wanted = TrackOf(recorded.samples);
    ASSERT_GT(wanted.Frames(), 0u);

    std::vector<Heard> headless;
    std::string why;
    ASSERT_TRUE(FindSession(wanted, sounds, &headless, &why)) << "headless: " << why;
    const size_t span = 4 * RATE;
    Loudness wantMusic =
        LoudnessOf(WithoutEffects(wanted, headless), headless[3].frame, headless[3].frame + span);

    // A session the server heard with a dropout is played once more, and the second is judged: a
    // virtual machine whose host takes its cores away can starve the server itself for longer than
    // its buffer. A dropout in both is the game's.
    StereoTrack got;
    std::vector<Heard> heard;
    for (int attempt = 1;; ++attempt) {
        for (const char* file : {"/MorBest.dat", "/MorBest.replay", "/frames.log"})
            std::filesystem::remove(dir + file);
        Record("session-" + std::to_string(attempt));
        StartGame();
        WaitFrames(SPACE_FRAME);
        // One xdotool for all the keys, so that a busy machine cannot push a dart past its lane's GO.
        ASSERT_EQ(RunOnDisplay(display,
                               {"xdotool", "keydown", "space",   "sleep", "0.05", "keyup", "space",  "sleep",
                                "0.05",    "keydown", "KP_End",  "sleep", "0.05", "keyup", "KP_End", "sleep",
                                "0.1",     "keydown", "KP_Next", "sleep", "0.05", "keyup", "KP_Next"}),
                  0);
        WaitFrames(SESSION_FRAMES);
        SleepMillis(300); // the last sound on its way through the server
        StopMonitorRecording(&recording);
        QuitAndExpectFreshBest();
        got = TrackOf(ReadMonitorRecording(recording));
        ASSERT_GT(got.Frames(), size_t(RATE)) << "the monitor recorded nothing";
        ASSERT_TRUE(FindSession(got, sounds, &heard, &why)) << "server: " << why << "\nheadless:\n"
                                                            << Describe(headless);
        bool dropped =
            LoudnessOf(WithoutEffects(got, heard), heard[3].frame, heard[3].frame + span).longestQuiet >
            wantMusic.longestQuiet + 2 * MUSIC_SLACK_FRAMES;
        for (const Heard& h : heard)
            dropped = dropped || CountGaps(got, h) > 0;
        if (!dropped || attempt == 2) break;
        std::printf("the server's recording of the session has a dropout: played once more\n");
    }
    std::printf("headless:\n%sserver:\n%s", Describe(headless).c_str(), Describe(heard).c_str());

    for (size_t i = 0; i < heard.size(); ++i) {
        const Heard& h = heard[i];
        const Heard* same = &headless[i];
        // The far side of a panned sound lies 17.6 dB down, where the music (which the fit does not
        // know) weighs on the figure as much as the sound: there only its side is held to.
        Side where = h.Where();
        for (auto [got, want, side] : {std::tuple{h.level.left, same->level.left, RIGHT},
                                       std::tuple{h.level.right, same->level.right, LEFT}})
            EXPECT_NEAR(Decibels(got), Decibels(want), where == side ? 3.0 : 1.0)
                << h.name << " at " << h.frame << ", " << (side == RIGHT ? "left" : "right") << " channel";
        EXPECT_EQ(CountGaps(got, h), 0) << "a gap in " << h.name << " at " << h.frame;
    }

    // From READY on, the music plays as loud as in the headless recording, no longer silent
    // anywhere than there.
    Loudness gotMusic = LoudnessOf(WithoutEffects(got, heard), heard[3].frame, heard[3].frame + span);
    std::printf("music: %.2f dB, longest quiet %zu frames (headless %.2f dB, %zu)\n", gotMusic.rmsDb,
                gotMusic.longestQuiet, wantMusic.rmsDb, wantMusic.longestQuiet);
    EXPECT_NEAR(gotMusic.rmsDb, wantMusic.rmsDb, 1.5);
    // A step sounds on the first frame at or after its time: in the window, where a frame may come
    // late, a quiet stretch between two notes can grow by up to two frames against the headless
    // run's exact 13 ms. A dropout of the server is longer than that.
    EXPECT_LE(gotMusic.longestQuiet, wantMusic.longestQuiet + 2 * MUSIC_SLACK_FRAMES);

    // No click: no step from one sample to the next beyond the sounds' own steepest.
    double gotStep = LargestStep(got, heard[0].frame, got.Frames());
    double wantStep = LargestStep(wanted, 0, wanted.Frames());
    std::printf("steepest step: %.0f (headless %.0f)\n", gotStep, wantStep);
    EXPECT_LE(gotStep, wantStep * 1.25);
}

TEST_F(PulseSoundTest, TheServerHearsWhatTheHeadlessRecordingHolds) {
    if (!StartServerOrSkip()) GTEST_SKIP() << "pulseaudio cannot start on this machine";
    HearTheSession();
}

// What a Debian 12 desktop runs: PipeWire, its PulseAudio service speaking to the game's SDL.
TEST_F(PulseSoundTest, PipeWireHearsWhatTheHeadlessRecordingHolds) {
    server = PulseServerIn(dir + "/pipewire", SINK_RATE, SoundServerKind::PIPEWIRE);
    std::string error;
    if (!StartPulseServer(&server, &error)) {
        std::printf("PipeWire cannot start here: %s\n", error.c_str());
        GTEST_SKIP() << "PipeWire cannot start on this machine";
    }
    HearTheSession();
}

TEST_F(PulseSoundTest, TheGameLivesThroughTheServerGoingAndComingBack) {
    if (!StartServerOrSkip()) GTEST_SKIP() << "pulseaudio cannot start on this machine";
    StartGame();
    WaitFrames(SPACE_FRAME);
    Type("space");
    WaitFrames(SPACE_FRAME + 60);
    Record("before");
    EXPECT_GE(WaitUntilHeard(5000), 0) << "the music is not heard at the server";
    StopMonitorRecording(&recording);

    // The server dies as in a crash: the game goes on, silent, at its pace.
    StopPulseServer(&server, SIGKILL);
    long killedAt = FramesShown();
    SleepMillis(2000);
    long shown = FramesShown() - killedAt;
    std::printf("without a server: %ld frames in 2 s, longest frame %.1f ms\n", shown,
                LongestFrameAfter(killedAt));
    EXPECT_GE(shown, 20) << "the game stopped without its sound server";

    // Back again: the game plays into it again, without a restart (within 2 s: the figure is
    // printed), and is heard.
    std::string error;
    ASSERT_TRUE(StartPulseServer(&server, &error)) << error;
    long back = WaitForGameStream(10000);
    std::printf("the game played into the server again %ld ms after it answered\n", back);
    EXPECT_GE(back, 0) << "the game did not come back to the server";
    Record("after");
    EXPECT_GE(WaitUntilHeard(10000), 0) << "no sound came back after the server did";
    StopMonitorRecording(&recording);

    // Gone once more, and ESC: the game closes at once and keeps the best.
    StopPulseServer(&server, SIGKILL);
    WaitFrames(FramesShown() + 10);
    QuitAndExpectFreshBest();
}

TEST_F(PulseSoundTest, WithNoServerAtStartTheGameStartsSilentAndPicksItUpLater) {
    StartGame();
    WaitFrames(SPACE_FRAME);
    std::vector<FrameStamp> stamps = ReadFrameLog(FrameLog());
    ASSERT_FALSE(stamps.empty());
    std::printf("first frame %.0f ms after the start, with no sound server\n",
                double(stamps.front().micros - startedAt) / 1000.0);
    Type("space");
    WaitFrames(SPACE_FRAME + 30);

    if (!StartServerOrSkip()) GTEST_SKIP() << "pulseaudio cannot start on this machine";
    long taken = WaitForGameStream(10000);
    std::printf("the game played into the server %ld ms after it answered\n", taken);
    EXPECT_GE(taken, 0) << "the game never took up the server that came";
    Record("late");
    EXPECT_GE(WaitUntilHeard(10000), 0) << "the game is not heard at the server it took up";
    StopMonitorRecording(&recording);
    QuitAndExpectFreshBest();
}

} // namespace
