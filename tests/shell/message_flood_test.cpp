// Floods of input in one frame, as a script or a stuck keyboard may bring them: the close that
// --frames queues, an ESC or a close line after thousands of events, are never lost, and the run
// ends in order at its frame.
#include "support/game_child.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

struct Flood {
    const char* name;
    std::string script;
    int frames; // --frames
    int ends;   // the frame the run ends in
};

void PrintTo(const Flood& flood, std::ostream* out) {
    *out << flood.name;
}

class MessageFloodTest : public ::testing::TestWithParam<Flood> {};

TEST_P(MessageFloodTest, TheRunEndsInOrderAtItsFrame) {
    const Flood& flood = GetParam();
    std::string dir = MakeTempDir();
    WriteFile(dir + "/flood.txt", flood.script);
    GameChildSetup setup;
    setup.prepare = [] { return alarm(120), true; }; // a close that is lost meets the alarm
    GameChild run = RunGameChild(
        dir, {"--headless", "--frames", std::to_string(flood.frames), "--input", "flood.txt"}, setup);
    EXPECT_EQ(run.signal, 0) << "the run did not end by itself";
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "frames " + std::to_string(flood.ends) + "\n");
    EXPECT_EQ(run.err, "");
    // The close saved the best as every orderly close does.
    EXPECT_EQ(ReadFile(dir + "/MorBest.dat").size(), 8u);
    fs::remove_all(dir);
}

const Flood Floods[] = {
    {"a_full_queue_then_the_close_of_frames", Repeat("5 down a\n", 256), 5, 5},
    {"escape_after_300_events", Repeat("5 down a\n", 300) + "5 tap escape\n", 100, 5},
    {"close_after_300_events", Repeat("5 down a\n", 300) + "5 close\n", 100, 5},
    {"100000_events_then_the_close_of_frames", Repeat("5 down kp1\n5 up kp1\n", 50000), 5, 5},
    {"100000_events_then_escape", Repeat("5 down z\n5 up z\n", 50000) + "5 down escape\n", 100, 5},
    {"100000_events_in_each_of_two_frames", Repeat("3 down a\n3 up a\n4 down a\n4 up a\n", 50000), 6, 6},
};

INSTANTIATE_TEST_SUITE_P(Floods, MessageFloodTest, ::testing::ValuesIn(Floods),
                         [](const ::testing::TestParamInfo<Flood>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
