// The fuzz targets of the best-score file, the WAVE resources, the bitmaps and the music file (read
// only, and played), the input script, the command line, the settings file and the replay file in
// the normal run: every seed and every input that ever made a target fail is replayed through the
// same entry; the libFuzzer targets themselves run for a bounded time when clang-14 is there to
// build them; and the whole game runs on damaged sheets and sounds as it runs on missing ones.
#define MORVELIN_FUZZ_REPLAY
#include "fuzz/best_file_fuzz.cpp"
#include "fuzz/bitmap_fuzz.cpp"
#include "fuzz/command_line_fuzz.cpp"
#include "fuzz/input_script_fuzz.cpp"
#include "fuzz/music_fuzz.cpp"
#include "fuzz/music_load_fuzz.cpp"
#include "fuzz/replay_fuzz.cpp"
#include "fuzz/settings_fuzz.cpp"
#include "fuzz/wave_fuzz.cpp"

#include "entry/command_line.h"
#include "entry/entry.h"
#include "platform/headless/headless_backend.h"
#include "platform/screen.h"
#include "shell/shell.h"
#include "support/child_process.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const fs::path FuzzDir = fs::path(MORVELIN_SOURCE_DIR) / "tests" / "fuzz";

struct FuzzTarget {
    const char* name;
    int (*one)(const uint8_t*, size_t);
};
const FuzzTarget Targets[] = {
    {"best_file", BestFileFuzzOne},
    {"bitmap", BitmapFuzzOne},
    {"wave", WaveFuzzOne},
    {"music", MusicFuzzOne},
    {"music_load", MusicLoadFuzzOne},
    {"input_script", InputScriptFuzzOne},
    {"command_line", CommandLineFuzzOne},
    {"settings", SettingsFuzzOne},
    {"replay", ReplayFuzzOne},
};

void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

class FuzzTargetTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzTargetTest, EveryKeptInputRunsThrough) {
    const FuzzTarget& target = GetParam();
    std::vector<fs::path> files = FilesIn(FuzzDir / "corpus" / target.name);
    ASSERT_FALSE(files.empty()) << "no seeds";
    for (const fs::path& file : FilesIn(FuzzDir / "regressions" / target.name))
        files.push_back(file);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string bytes = ReadFile(file.string());
        // A copy of its exact size, so that a read past the input is caught here as well.
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        EXPECT_EQ(target.one(input.data(), input.size()), 0);
    }
}

// Builds the targets with clang-14 beside the game and fuzzes each for MORVELIN_FUZZ_SECONDS (20).
// A failing input is printed in hex and kept in the build directory's fuzz-targets/failures-NAME/.
TEST_P(FuzzTargetTest, FuzzesForABoundedTime) {
    const FuzzTarget& target = GetParam();
    const char* text = std::getenv("MORVELIN_FUZZ_SECONDS");
    int seconds = text ? std::atoi(text) : 20;
    if (seconds <= 0) GTEST_SKIP() << "MORVELIN_FUZZ_SECONDS is 0";
    fs::path build = fs::path(MORVELIN_EXE).parent_path() / "fuzz-targets";
    ChildRun run = RunChild("/bin/sh", {(FuzzDir / "run_fuzz.sh").string(), target.name,
                                        std::to_string(seconds), build.string()});
    std::string output = run.out + run.err;
    if (run.exitStatus == 77) GTEST_SKIP() << output;
    EXPECT_EQ(run.exitStatus, 0) << output;
    std::printf("%s", output.c_str());
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzTargetTest, ::testing::ValuesIn(Targets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) {
                             return std::string(info.param.name);
                         });

// --- the whole game on damaged resources ---

// The little-endian fields of a bitmap's info header and of a WAVE resource.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() >= at + 4) WriteLe32(&bytes[at], value);
}

// How a sheet and a sound are damaged, and whether the sheet's colour table still reads: then
// the palette still takes it, and only the sheet is refused.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> bitmap;
    std::function<void(std::vector<uint8_t>&)> wave;
    bool coloursRead;
};

const Damage Damages[] = {
    {"twenty_four_bits", [](auto& b) { b[14] = 24, b[15] = 0; },
     [](auto& b) { Put32(b, WAVE_DATA_SIZE_OFFSET, 0xFFFFFFFFu); }, false},
    {"three_hundred_colours", [](auto& b) { Put32(b, 32, 300); },
     [](auto& b) { b.resize(WAVE_SAMPLES_OFFSET - 1); }, false},
    {"rows_cut_short", [](auto& b) { b.resize(b.size() - 1); },
     [](auto& b) {
         Put32(b, WAVE_DATA_SIZE_OFFSET, static_cast<uint32_t>(b.size() - WAVE_SAMPLES_OFFSET + 1));
     },
     true},
    {"header_only", [](auto& b) { b.resize(40); }, [](auto& b) { b.resize(WAVE_SAMPLES_OFFSET); }, false},
    {"header_size_past_the_end", [](auto& b) { Put32(b, 0, 0xFFFFFFF0u); },
     [](auto& b) { Put32(b, WAVE_DATA_SIZE_OFFSET, 2); }, false},
    {"width_and_height_huge", [](auto& b) { Put32(b, 4, 0x7FFFFFFF), Put32(b, 8, 0x80000000u); },
     [](auto& b) { b.clear(); }, true},
    {"compressed", [](auto& b) { Put32(b, 16, 1); },
     [](auto& b) { Put32(b, WAVE_DATA_SIZE_OFFSET, (1u << 20) + 1); }, true},
    {"empty", [](auto& b) { b.clear(); }, [](auto& b) { b.clear(); }, false},
};

// What the game makes of a refused sheet: no sheet, and the colour table when it still reads.
void AsRefused(const Damage& damage, std::vector<uint8_t>& bytes) {
    if (!damage.coloursRead) {
        bytes.clear();
        return;
    }
    uint32_t used = ReadLe32(bytes.data() + 32);
    uint32_t colours = used != 0 ? used : 1u << ReadLe16(bytes.data() + 14);
    bytes.resize(40 + 4 * colours); // no rows at all
}

// A few games: SPACE through the title and the tables, the darts thrown at times of their own.
const char* const MatchScript = "30 tap space\n"
                                "120 tap kp1\n130 tap kp2\n140 tap kp3\n"
                                "400 tap space\n450 tap space\n"
                                "540 tap kp3\n560 tap kp2\n580 tap kp1\n"
                                "900 tap space\n";
constexpr int MATCH_FRAMES = 1000;
const char* const CapturedFrames = "25,150,420,470,600,980";

enum class Sheets { Refused, Damaged, AllDamaged };

// Runs WinMain in a child over the built-in resources with every WAVE and every sheet but "BACK"
// damaged, or as the game takes them when refused, or with "BACK" damaged too; the frames listed
// above are captured into `dir`. True when the child played all its frames and ended in order.
bool PlayWithResources(const Damage& damage, Sheets sheets, const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(90);
        // Each resource is a block of exactly its size, so that a read past it is caught.
        static std::vector<std::vector<uint8_t>> blocks;
        static std::vector<EmbeddedResource> table;
        blocks.reserve(64);
        for (const EmbeddedResource* r = EmbeddedResources; r->name; ++r) {
            bool back = r->type == RESOURCE_BITMAP && std::string(r->name) == "BACK";
            if (back && sheets != Sheets::AllDamaged) {
                table.push_back(*r);
                continue;
            }
            blocks.emplace_back(r->data, r->data + r->size);
            if (sheets == Sheets::Refused && r->type == RESOURCE_BITMAP)
                AsRefused(damage, blocks.back());
            else if (sheets == Sheets::Refused)
                blocks.back().clear();
            else
                (r->type == RESOURCE_BITMAP ? damage.bitmap : damage.wave)(blocks.back());
            table.push_back(EmbeddedResource{r->name, r->type, blocks.back().data(),
                                             static_cast<uint32_t>(blocks.back().size())});
        }
        table.push_back(EmbeddedResource{nullptr, 0, nullptr, 0});
        SetResourceTable(table.data());
        PlatformOptions& options = Platform();
        options = PlatformOptions{};
        options.headless = true;
        options.frames = MATCH_FRAMES;
        std::string error;
        if (!ParseInputScript(MatchScript, &options.script, &error)) _exit(91);
        if (!ParseFrameList(CapturedFrames, &options.capture)) _exit(92);
        options.captureDir = dir;
        int status = WinMain();
        _exit(status == 0 && HeadlessFramesShown() == MATCH_FRAMES ? 0 : 93);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class DamagedResourcesTest : public ::testing::TestWithParam<Damage> {};

// A sheet that cannot be converted is a sheet that is not there (its colours still reach the
// palette when they read), and a sound that does not fit its bytes is a sound that is not there:
// the match plays on, frame for frame as without them; with the palette's own bitmap damaged as
// well, it still plays to its end.
TEST_P(DamagedResourcesTest, TheGamePlaysOnAsWithoutThem) {
    std::string missing = MakeTempDir(), damaged = MakeTempDir(), all = MakeTempDir();
    ASSERT_TRUE(PlayWithResources(GetParam(), Sheets::Refused, missing));
    ASSERT_TRUE(PlayWithResources(GetParam(), Sheets::Damaged, damaged));
    EXPECT_TRUE(PlayWithResources(GetParam(), Sheets::AllDamaged, all));
    std::vector<FrameRange> frames;
    ASSERT_TRUE(ParseFrameList(CapturedFrames, &frames));
    for (const FrameRange& range : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", range.first);
        std::string without = ReadFile(missing + name);
        ASSERT_FALSE(without.empty()) << name;
        EXPECT_EQ(ReadFile(damaged + name), without) << name;
        EXPECT_TRUE(FileExists(all + name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedResourcesTest, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
