// The music player against hostile files: every kept input (the seeds and every input that ever
// made the fuzzer fail) replays here, and the libFuzzer target itself runs for a bounded time when
// clang-14 is there to build it.
#include "fuzz/music/music_fuzz_target.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

// Here a block beyond 2 MB is refused, as on a machine short of memory (only this program's
// allocator: the fuzz target it builds and runs keeps its own).
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=2";
}

namespace {

namespace fs = std::filesystem;

const fs::path FuzzDir = fs::path(MORVELIN_SOURCE_DIR) / "tests" / "fuzz";
const fs::path SeedDir = FuzzDir / "music" / "corpus";
const fs::path RegressionDir = FuzzDir / "regressions" / "music";

std::set<std::string> Names(const std::vector<fs::path>& files) {
    std::set<std::string> names;
    for (const fs::path& file : files)
        names.insert(file.filename().string());
    return names;
}

// A path for the shell, in single quotes.
std::string Quoted(const fs::path& path) {
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Tail(const std::string& path) {
    std::string text = ReadFile(path);
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

TEST(MusicFuzz, EveryKeptInputPlaysThrough) {
    std::vector<fs::path> files = FilesIn(SeedDir);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : FilesIn(RegressionDir))
        files.push_back(file);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string bytes = ReadFile(file.string());
        EXPECT_EQ(music_fuzz::RunMusicInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

TEST(MusicFuzz, ABlockTheAllocatorRefusesMeansNoMusic) {
#if defined(__SANITIZE_ADDRESS__)
    // A million steps are taken, but their 4 MB block is more than the allocator gives here.
    std::string bytes(1048 + 64, '\x11');
    for (int i = 0; i < 4; ++i)
        bytes[20 + i] = char(uint8_t((1u << 20) >> (8 * i)));
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LoadMusicStream(file), 0);
    std::fclose(file);
    EXPECT_EQ(Music.length, 1 << 20);
    for (uint32_t* track : MusicTracks)
        EXPECT_EQ(track, nullptr);
#else
    GTEST_SKIP() << "the allocator refuses large blocks only in the sanitized build";
#endif
}

// Builds tests/fuzz/music with clang-14 beside the game and fuzzes for MORVELIN_FUZZ_SECONDS (20).
// An input that fails is written into tests/fuzz/regressions/music/, to be committed, so that the
// test above replays it from then on.
TEST(MusicFuzz, RunsForABoundedTime) {
    if (Shell("command -v clang++-14 >/dev/null 2>&1") != 0) GTEST_SKIP() << "clang++-14 is not installed";
    const char* secondsText = std::getenv("MORVELIN_FUZZ_SECONDS");
    int seconds = secondsText ? std::atoi(secondsText) : 20;
    if (seconds <= 0) GTEST_SKIP() << "MORVELIN_FUZZ_SECONDS is 0";

    fs::path build = fs::path(MORVELIN_EXE).parent_path() / "fuzz-music";
    fs::create_directories(build);
    std::string log = (build / "build.log").string();
    std::string configure = "cmake -S " + Quoted(FuzzDir / "music");
    configure += " -B " + Quoted(build) + " -DCMAKE_CXX_COMPILER=clang++-14 > " + Quoted(log) + " 2>&1";
    ASSERT_EQ(Shell(configure), 0) << Tail(log);
    ASSERT_EQ(Shell("cmake --build " + Quoted(build) + " -j4 >> " + Quoted(log) + " 2>&1"), 0) << Tail(log);

    // The corpus grows in the build directory from the committed seeds; it is not kept.
    fs::path corpus = build / "corpus";
    fs::create_directories(corpus);
    for (const fs::path& seed : FilesIn(SeedDir))
        fs::copy_file(seed, corpus / seed.filename(), fs::copy_options::overwrite_existing);
    fs::create_directories(RegressionDir);
    std::set<std::string> before = Names(FilesIn(RegressionDir));

    std::string runLog = (build / "fuzz.log").string();
    std::string run = Quoted(build / "music_fuzz");
    run += " -max_total_time=" + std::to_string(seconds) + " -timeout=10 -print_final_stats=1";
    run += " -artifact_prefix=" + Quoted(RegressionDir.string() + "/") + " " + Quoted(corpus);
    run += " > " + Quoted(runLog) + " 2>&1";
    int status = Shell(run);
    std::set<std::string> after = Names(FilesIn(RegressionDir));
    std::string kept;
    for (const std::string& name : after)
        if (!before.count(name)) kept += " " + name;
    EXPECT_EQ(status, 0) << "inputs kept in " << RegressionDir.string() << ":" << kept << "\n"
                         << Tail(runLog);
    EXPECT_TRUE(kept.empty()) << kept;
    std::string text = ReadFile(runLog);
    size_t runs = text.rfind("stat::number_of_executed_units:");
    if (runs != std::string::npos)
        std::printf("%s", text.substr(runs, text.find('\n', runs) - runs + 1).c_str());
}

} // namespace
