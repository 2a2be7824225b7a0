// A damaged "Morvelin.sqm" plays silently or in part and never stops the game: each file runs a
// scripted match in the headless game, which must play all its frames and close in order. What
// the run records is compared with a run without any music file: a silent file sounds exactly
// like no file at all, a partly playable one is heard.
#include "formats/music_format.h"
#include "support/game_child.h"
#include "support/le_bytes.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

using music_layout::HEADER_BYTES;
constexpr int32_t TUNE_OFFSET_LOOP_START = music_layout::OFFSET_LOOP_START;
constexpr int32_t TUNE_OFFSET_LENGTH = music_layout::OFFSET_LENGTH;

// SPACE through the title at 30, three darts, SPACE to the table and on to the next game.
const char* const MatchScript = "30 tap space\n"
                                "200 tap kp1\n210 tap kp2\n220 tap kp3\n"
                                "420 tap space\n480 tap space\n";
constexpr int MATCH_FRAMES = 600;

std::string Tune() {
    std::string bytes = ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
    EXPECT_GE(bytes.size(), HEADER_BYTES) << "the tune is not built";
    return bytes;
}

std::string WithField(size_t at, uint32_t value) {
    std::string bytes = Tune();
    Put32(bytes, at, value);
    return bytes;
}

// The tune with the pan byte of every word of every track set to 8, 9, ... 255 in turn, so that
// every invalid pan index is met while the triggers play.
std::string EveryInvalidPan() {
    std::string bytes = Tune();
    int32_t length = static_cast<int32_t>(Get32(bytes, TUNE_OFFSET_LENGTH));
    uint32_t pan = 8;
    for (size_t word = 0; word < 4 * static_cast<size_t>(length); ++word) {
        size_t at = HEADER_BYTES + 4 * word;
        if (at + 4 > bytes.size()) break;
        Put32(bytes, at, (Get32(bytes, at) & 0x00FFFFFFu) | (pan << 24));
        pan = pan == 255 ? 8 : pan + 1;
    }
    return bytes;
}

struct DamagedMusic {
    const char* name;
    std::string (*bytes)();
    bool silent; // sounds as no music file at all
};

const DamagedMusic Files[] = {
    {"empty", [] { return std::string(); }, true},
    {"header_only", [] { return Tune().substr(0, HEADER_BYTES); }, true},
    {"header_cut_short", [] { return Tune().substr(0, 500); }, true},
    {"negative_length", [] { return WithField(TUNE_OFFSET_LENGTH, uint32_t(-5)); }, true},
    {"length_most_negative", [] { return WithField(TUNE_OFFSET_LENGTH, 0x80000000u); }, true},
    {"huge_length", [] { return WithField(TUNE_OFFSET_LENGTH, 0x3FFFFFFFu); }, true},
    {"loop_start_past_the_tracks", [] { return WithField(TUNE_OFFSET_LOOP_START, 100000); }, false},
    {"loop_start_negative", [] { return WithField(TUNE_OFFSET_LOOP_START, uint32_t(-1000)); }, false},
    {"loop_start_most_negative", [] { return WithField(TUNE_OFFSET_LOOP_START, 0x80000000u); }, false},
    {"every_invalid_pan_index", EveryInvalidPan, false},
    {"tracks_cut_inside", [] { return Tune().substr(0, HEADER_BYTES + 700); }, false},
};

void PrintTo(const DamagedMusic& file, std::ostream* out) {
    *out << file.name;
}

// Plays the match in `dir`, recording its sound; returns the recording.
std::string PlayMatch(const std::string& dir) {
    WriteFile(dir + "/match.txt", MatchScript);
    GameChild run = RunGameChild(dir, {"--headless", "--frames", std::to_string(MATCH_FRAMES), "--input",
                                       "match.txt", "--audio", "match.wav"});
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("frames " + std::to_string(MATCH_FRAMES)), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
    return ReadFile(dir + "/match.wav");
}

class DamagedMusicTest : public ::testing::TestWithParam<DamagedMusic> {
  protected:
    static void SetUpTestSuite() {
        std::string dir = MakeTempDir();
        NoMusic = new std::string(PlayMatch(dir));
    }
    static void TearDownTestSuite() {
        delete NoMusic;
        NoMusic = nullptr;
    }
    static std::string* NoMusic;
};

std::string* DamagedMusicTest::NoMusic = nullptr;

TEST_P(DamagedMusicTest, TheMatchPlaysToItsEnd) {
    const DamagedMusic& file = GetParam();
    ASSERT_NE(NoMusic, nullptr);
    ASSERT_GT(NoMusic->size(), 44u) << "nothing recorded";
    std::string dir = MakeTempDir();
    WriteFile(dir + "/Morvelin.sqm", file.bytes());
    std::string heard = PlayMatch(dir);
    EXPECT_EQ(heard.size(), NoMusic->size());
    if (file.silent)
        EXPECT_TRUE(heard == *NoMusic) << "music was heard";
    else
        EXPECT_FALSE(heard == *NoMusic) << "no music was heard";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedMusicTest, ::testing::ValuesIn(Files),
                         [](const ::testing::TestParamInfo<DamagedMusic>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
