// No music file can make the game hold more than about 150 MB or keep it from its first frame:
// voices longer than the sound device's 1 MiB bound are refused before anything is synthesised,
// tracks longer than a million steps before anything is read. Each file here runs the headless
// game for one frame; the whole process is timed and its peak resident memory taken from its
// rusage. Under AddressSanitizer the memory figures include the sanitizer's own, so the bound
// holds a fortiori for the plain build. The time is only printed: the synthesis of the longest
// voices the device takes is many times slower under the sanitizers.
#include "formats/music_format.h"
#include "support/game_child.h"
#include "support/le_bytes.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

constexpr long MEMORY_BOUND_KB = 150 * 1000;
using music_layout::HEADER_BYTES;

std::string Tune() {
    std::string bytes = ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm");
    EXPECT_GE(bytes.size(), HEADER_BYTES) << "the tune is not built";
    return bytes;
}

std::string WithVoiceLength(uint32_t samples) {
    std::string bytes = Tune();
    for (int i = 0; i < 3; ++i)
        Put32(bytes,
              music_layout::OFFSET_INSTRUMENTS + music_layout::INSTRUMENT_BYTES * i +
                  music_layout::RECORD_SAMPLE_LENGTH,
              samples);
    return bytes;
}

struct MusicLimit {
    const char* name;
    std::string (*header)(); // the file's first bytes
    uint64_t fileBytes;      // the file is stretched to this size with zeros (a sparse file)
};

const MusicLimit Limits[] = {
    // 2^28 - 1 samples a voice would be 72 voices of 256 MiB.
    {"voices_of_two_to_the_28", [] { return WithVoiceLength((1u << 28) - 1); }, 0},
    // The longest voices the device takes: 72 MiB of voices.
    {"voices_of_one_mebibyte", [] { return WithVoiceLength(1u << 20); }, 0},
    // 2^25 steps in each track, and a file that holds them all: 512 MiB of step words.
    {"tracks_of_two_to_the_25_steps",
     [] {
         std::string bytes = Tune().substr(0, HEADER_BYTES);
         Put32(bytes, music_layout::OFFSET_LENGTH, 1u << 25);
         return bytes;
     },
     HEADER_BYTES + 16ull * (1u << 25)},
    // The longest tracks taken and the longest voices at once: the most a file can ask for.
    {"longest_tracks_and_voices",
     [] {
         std::string bytes = WithVoiceLength(1u << 20).substr(0, HEADER_BYTES);
         Put32(bytes, music_layout::OFFSET_LENGTH, 1u << 20);
         return bytes;
     },
     HEADER_BYTES + 16ull * (1u << 20)},
};

void PrintTo(const MusicLimit& limit, std::ostream* out) {
    *out << limit.name;
}

class MusicLimitsTest : public ::testing::TestWithParam<MusicLimit> {};

TEST_P(MusicLimitsTest, TheFirstFrameComesWithBoundedMemory) {
    const MusicLimit& limit = GetParam();
    std::string dir = MakeTempDir();
    std::string path = dir + "/Morvelin.sqm";
    WriteFile(path, limit.header());
    if (limit.fileBytes > 0) fs::resize_file(path, limit.fileBytes);

    GameChild run = RunGameChild(dir, {"--headless", "--frames", "1"});
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("frames 1"), std::string::npos) << run.out;
    EXPECT_LT(run.maxRssKb, MEMORY_BOUND_KB);
    std::printf("%s: first frame and close in %.3f s, peak resident memory %ld kB\n", limit.name, run.seconds,
                run.maxRssKb);
}

INSTANTIATE_TEST_SUITE_P(Files, MusicLimitsTest, ::testing::ValuesIn(Limits),
                         [](const ::testing::TestParamInfo<MusicLimit>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
