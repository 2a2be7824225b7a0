// A long run of the headless game with the music on and a player who taps SPACE and the keypad
// at random frames: it ends in order after all its frames, with no sanitizer report, and holds
// no more memory at its end than just after it started, but for the copy of the session that the
// journal keeps in memory for "MorBest.replay" (the game allocates nothing else while it runs;
// that copy grows with the session, byte for byte as the replay file it would be). 20,000 frames (about 4 1/2
// minutes of play) here; MORVELIN_SOAK_FRAMES=200000 runs about 43 minutes of play, and MORVELIN_SOAK_SEED
// another player.
#include "platform/rss_log.h"
#include "support/game_child.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int DEFAULT_FRAMES = 20000;
constexpr unsigned DEFAULT_SEED = 5;
constexpr int FRAMES_PER_TAP = 15; // a busy player: four taps a second
// What the process may gain besides the journal's copy: the allocator's and the sanitizers' own.
constexpr long GROWTH_BOUND_KB = 1024;

int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// The "frame N VmRSS K kB" lines of the log: the kB at `frame`, or -1.
long ResidentAt(const std::string& log, int frame) {
    std::istringstream lines(log);
    std::string word, unit;
    int at = 0;
    long kb = -1;
    while (lines >> word >> at >> word >> kb >> unit)
        if (at == frame) return kb;
    return -1;
}

// With "MorBest.replay" kept (the default) and with keep_best = no, which keeps no copy.
struct SoakCase {
    const char* name;
    const char* settings;
    bool journalInMemory;
};
const SoakCase SOAK_CASES[] = {{"keep_best = yes", "", true},
                               {"keep_best = no", "[replay]\nkeep_best = no\n", false}};

TEST(SoakTest, ALongRandomPlayEndsInOrderAndHoldsItsMemory) {
    int frames = EnvNumber("MORVELIN_SOAK_FRAMES", DEFAULT_FRAMES);
    unsigned seed = static_cast<unsigned>(EnvNumber("MORVELIN_SOAK_SEED", DEFAULT_SEED));
    ASSERT_GT(frames, RSS_LOG_EARLY_FRAME);
    for (const SoakCase& soak : SOAK_CASES) {
        SCOPED_TRACE(soak.name);
        std::string dir = MakeTempDir();
        fs::copy_file(fs::path(MORVELIN_SOURCE_DIR) / "assets" / "Morvelin.sqm",
                      fs::path(dir) / "Morvelin.sqm");
        WriteFile(dir + "/taps.txt", RandomTapScript(seed, frames, frames / FRAMES_PER_TAP));
        WriteFile(dir + "/settings.ini", soak.settings);

        // The recording to a file holds the same bytes as the journal's copy in memory: its size
        // is what that copy may have grown by.
        GameChildSetup setup;
        setup.environment = {{"MORVELIN_RSS_LOG", dir + "/rss.txt"}};
        GameChild run = RunGameChild(dir,
                                     {"--headless", "--frames", std::to_string(frames), "--input", "taps.txt",
                                      "--config", "settings.ini", "--record", "soak.replay"},
                                     setup);
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_NE(run.out.find("frames " + std::to_string(frames) + "\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;

        std::string log = ReadFile(dir + "/rss.txt");
        long early = ResidentAt(log, RSS_LOG_EARLY_FRAME);
        long end = ResidentAt(log, frames);
        ASSERT_GT(early, 0) << log;
        ASSERT_GT(end, 0) << log;
        long journalKb =
            soak.journalInMemory ? long((ReadFile(dir + "/soak.replay").size() + 1023) / 1024) : 0;
        EXPECT_LE(end, early + GROWTH_BOUND_KB + journalKb) << "the journal holds " << journalKb << " kB\n"
                                                            << log;
        // The close wrote a whole best-score record.
        std::string best = ReadFile(dir + "/MorBest.dat");
        EXPECT_EQ(best.size(), 8u);
        EXPECT_EQ(best.substr(0, 3), "Mor");
        std::printf("%s: %d frames, seed %u: %.1f s, VmRSS %ld kB at frame %d and %ld kB at the end (the "
                    "journal's copy %ld kB), peak %ld kB\n",
                    soak.name, frames, seed, run.seconds, early, RSS_LOG_EARLY_FRAME, end, journalKb,
                    run.maxRssKb);
    }
}

} // namespace
