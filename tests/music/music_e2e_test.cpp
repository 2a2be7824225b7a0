// The music in a whole headless run of the game: a run with a music file and the same run without
// one differ by the music alone, so their difference shows when each step sounded.
#include "formats/music_format.h"
#include "support/le_bytes.h"
#include "support/recording.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int FRAME_MS = 13;
constexpr int SAMPLE_RATE = 22050;

// A run's recording: 16-bit stereo, interleaved. Empty when the file is not such a WAV.
std::vector<int16_t> ReadSamples(const std::string& path) {
    PcmRecording file = ReadRecording(path);
    return file.valid ? file.samples : std::vector<int16_t>();
}

// The frames where run `with` differs from run `without`.
std::vector<bool> Difference(const std::vector<int16_t>& with, const std::vector<int16_t>& without) {
    std::vector<bool> differs(with.size() / 2, false);
    for (size_t frame = 0; frame < differs.size(); ++frame)
        differs[frame] =
            with[2 * frame] != without[2 * frame] || with[2 * frame + 1] != without[2 * frame + 1];
    return differs;
}

// The first frame of every stretch of difference.
std::vector<size_t> Onsets(const std::vector<bool>& differs) {
    std::vector<size_t> onsets;
    for (size_t frame = 0; frame < differs.size(); ++frame)
        if (differs[frame] && (frame == 0 || !differs[frame - 1])) onsets.push_back(frame);
    return onsets;
}

size_t SampleAt(uint32_t ms) {
    return size_t(uint64_t(ms) * SAMPLE_RATE / 1000);
}

// One click a step: instrument 0 sounds a flat 9 ms voice (it begins at full level, so its first
// sample already differs), the others have no voices, and every step plays voice 0.
std::string ClickMusic(int32_t stepMs) {
    using namespace music_layout;
    const int32_t length = 4;
    std::string bytes(MusicStepOffset(MUSIC_TRACK_COUNT, length, 0), '\0');
    Put32(bytes, OFFSET_STEP_MS, uint32_t(stepMs));
    Put32(bytes, OFFSET_LOOP_START, 0);
    Put32(bytes, OFFSET_END_STEP, uint32_t(length));
    Put32(bytes, OFFSET_LENGTH, uint32_t(length));
    const size_t first = OFFSET_INSTRUMENTS;
    bytes[first + RECORD_OCTAVE] = 4;
    Put32(bytes, first + RECORD_SAMPLE_LENGTH, 200);
    Put32(bytes, first + RECORD_VOLUME, 150);
    for (int i = 0; i < MUSIC_WAVE_SIZE; ++i)
        bytes[first + RECORD_WAVE + i] = 100;
    for (int i = 0; i < MUSIC_ENVELOPE_SIZE; ++i)
        bytes[first + RECORD_ENVELOPE + i] = 100;
    for (int s = 0; s < length; ++s)
        Put32(bytes, MusicStepOffset(0, length, s), 1);
    return bytes;
}

struct Recording {
    std::vector<int16_t> with, without;
};

// The same run twice, SPACE leaving the title after frame `spaceFrame`, with and without music.
Recording RecordRuns(const std::string& music, int spaceFrame, int frames) {
    Recording r;
    std::vector<int16_t>* out[2] = {&r.with, &r.without};
    for (int run = 0; run < 2; ++run) {
        std::string dir = MakeTempDir();
        EXPECT_FALSE(dir.empty());
        if (run == 0) WriteFile(dir + "/Morvelin.sqm", music);
        WriteFile(dir + "/input.txt", std::to_string(spaceFrame) + " tap space\n");
        GameRun game = RunGameProcess(dir, {"--headless", "--frames", std::to_string(frames), "--input",
                                            "input.txt", "--audio", "run.wav"});
        EXPECT_EQ(game.exitStatus, 0) << game.err;
        *out[run] = ReadSamples(dir + "/run.wav");
    }
    EXPECT_FALSE(r.with.empty());
    EXPECT_EQ(r.with.size(), r.without.size());
    return r;
}

// SPACE tapped in frame t shows in title frame t + 1; the first play frame is t + 2, whose clock
// reads 13 (t + 1) ms, and its music step comes before anything else of the frame.
uint32_t FirstPlayFrameMs(int spaceFrame) {
    return uint32_t(FRAME_MS * (spaceFrame + 1));
}

TEST(MusicE2e, TheMusicStartsInTheFirstPlayFrameAndNotOnTheTitle) {
    for (int spaceFrame : {70, 95}) {
        SCOPED_TRACE("SPACE in frame " + std::to_string(spaceFrame));
        Recording r = RecordRuns(ClickMusic(52), spaceFrame, spaceFrame + 40);
        std::vector<size_t> onsets = Onsets(Difference(r.with, r.without));
        ASSERT_FALSE(onsets.empty());
        EXPECT_EQ(onsets[0], SampleAt(FirstPlayFrameMs(spaceFrame)));
    }
}

TEST(MusicE2e, AStepFallsOnTheFirstFrameMoreThanStepMsAfterTheLast) {
    struct Case {
        int32_t stepMs;
        uint32_t periodMs; // whole frames, more than stepMs
    };
    const Case cases[] = {{52, 65}, {51, 52}, {100, 104}, {0, 13}};
    const int spaceFrame = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE("stepMs " + std::to_string(c.stepMs));
        Recording r = RecordRuns(ClickMusic(c.stepMs), spaceFrame, spaceFrame + 60);
        std::vector<size_t> onsets = Onsets(Difference(r.with, r.without));
        ASSERT_GE(onsets.size(), 8u);
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(onsets[k], SampleAt(FirstPlayFrameMs(spaceFrame) + c.periodMs * uint32_t(k)))
                << "step " << k;
    }
}

TEST(MusicE2e, TheGamesOwnTuneBeginsWithTheFirstGame) {
    std::string tune = ReadFile(MORVELIN_SOURCE_DIR "/assets/Morvelin.sqm");
    ASSERT_GT(tune.size(), 1048u);
    const int spaceFrame = 80;
    Recording r = RecordRuns(tune, spaceFrame, spaceFrame + 120);
    std::vector<bool> differs = Difference(r.with, r.without);
    std::vector<size_t> onsets = Onsets(differs);
    ASSERT_FALSE(onsets.empty());
    // Its first voices and drums begin at their silent level: the first sample that differs is a
    // few samples into the frame, never before it.
    EXPECT_GE(onsets[0], SampleAt(FirstPlayFrameMs(spaceFrame)));
    EXPECT_LT(onsets[0], SampleAt(FirstPlayFrameMs(spaceFrame) + 2));
    // From then on it does not stop: every 104 ms step of the loop keeps something sounding.
    size_t silentFrames = 0;
    for (size_t frame = onsets[0]; frame < differs.size(); ++frame)
        silentFrames += differs[frame] ? 0 : 1;
    EXPECT_LT(silentFrames, (differs.size() - onsets[0]) / 20) << silentFrames << " silent frames";
}

} // namespace
