// What the game says and how it ends for every kind of argument a user may give it: outputs that
// cannot be written are refused before the first frame with status 2, options of headless runs
// are refused without --headless, input scripts are read within bounds and quoted safely, and an
// output that fails during the run ends it with a status of its own.
#include "support/game_child.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;
constexpr int STATUS_OUTPUT_FAILED = 5;

struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;                                         // a part of standard error ("" for none at all)
    std::function<void(const std::string&)> setUp = nullptr; // in the run's directory, before it
    std::function<void(const std::string&)> check = nullptr; // afterwards
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ExitStatusTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExitStatusTest, EndsAsTheReadmeSays) {
    const Case& c = GetParam();
    std::string dir = MakeTempDir();
    if (c.setUp) c.setUp(dir);
    GameChildSetup setup;
    setup.prepare = [] { return alarm(120), true; }; // a run that hangs meets the alarm
    GameChild run = RunGameChild(dir, c.args, setup);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    if (c.err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err; // no sanitizer report
    if (c.status == 2) {
        EXPECT_EQ(run.out.find("frames"), std::string::npos) << "a frame was run: " << run.out;
    }
    if (c.check) c.check(dir);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
}

void MakeDir(const std::string& path) {
    fs::create_directories(path);
}

// A path of nested directories `length` characters long below `dir`, made one step at a time.
std::string DeepPath(const std::string& dir, size_t length) {
    std::string relative;
    while (length - relative.size() > 201)
        relative += std::string(200, 'd') + "/";
    relative += std::string(length - relative.size(), 'e');
    std::string home = fs::current_path().string();
    if (chdir(dir.c_str()) != 0) return "";
    size_t start = 0;
    while (start < relative.size()) {
        size_t slash = relative.find('/', start);
        std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (mkdir(part.c_str(), 0755) != 0 || chdir(part.c_str()) != 0) break;
        start = slash == std::string::npos ? relative.size() : slash + 1;
    }
    if (chdir(home.c_str()) != 0) return "";
    return relative;
}

const std::vector<std::string> Headless = {"--headless", "--frames", "3"};

std::vector<std::string> With(std::vector<std::string> args) {
    std::vector<std::string> all = Headless;
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

const Case Cases[] = {
    // Options that mean something only headless.
    {"frames_in_a_window", {"--window", "--frames", "3"}, 2, "morvelin: --frames needs --headless"},
    {"frames_alone", {"--frames", "3"}, 2, "morvelin: --frames needs --headless"},
    {"input_alone", {"--input", "f.txt"}, 2, "morvelin: --input needs --headless"},
    {"out_alone", {"--out", "."}, 2, "morvelin: --out needs --headless"},
    {"capture_alone", {"--capture", "1", "--out", "."}, 2, "morvelin: --capture needs --headless"},
    {"audio_alone", {"--audio", "a.wav"}, 2, "morvelin: --audio needs --headless"},
    {"unknown", {"--bogus"}, 2, "morvelin: unknown argument \"--bogus\""},
    // Options that contradict each other, or that would be ignored, are refused naming both.
    {"window_headless",
     {"--headless", "--window"},
     2,
     "morvelin: --window shows a window: not with --headless"},
    {"window_fullscreen",
     {"--window=2", "--fullscreen"},
     2,
     "morvelin: --window and --fullscreen ask for opposite things"},
    {"replay_frames",
     {"--headless", "--replay", "r.replay", "--frames", "10"},
     2,
     "morvelin: --replay plays the recorded frames to their end: not with --frames"},
    {"print_config_window",
     {"--print-config", "--window"},
     2,
     "morvelin: --print-config prints the settings and ends: not with --window"},
    {"out_without_capture", With({"--out", "."}), 2, "morvelin: --out DIR holds captured frames"},

    // --help is an option, not a word anywhere in the line.
    {"help", {"--help"}, 0, ""},
    {"help_as_the_out_directory", With({"--capture", "2", "--out", "--help"}), 0, "", nullptr,
     [](const std::string& dir) { EXPECT_TRUE(FileExists(dir + "/--help/frame-000002.png")); }},
    {"help_as_the_frame_count", {"--headless", "--frames", "--help"}, 2, "--frames needs a number of frames"},

    // One rule for the frame list: every item between commas is a frame or a range.
    {"capture_trailing_comma", With({"--capture", "1,", "--out", "."}), 2, "--capture needs a list like"},
    {"capture_double_comma", With({"--capture", "1,,2", "--out", "."}), 2, "--capture needs a list like"},
    {"capture_leading_comma", With({"--capture", ",1", "--out", "."}), 2, "--capture needs a list like"},
    {"capture_frame_zero", With({"--capture", "0", "--out", "."}), 2, "frames count from 1"},

    // --out: made when its parent is there, refused when it cannot be written.
    {"out_made", With({"--capture", "1-2", "--out", "new"}), 0, "", nullptr,
     [](const std::string& dir) {
         EXPECT_TRUE(FileExists(dir + "/new/frame-000001.png"));
         EXPECT_TRUE(FileExists(dir + "/new/frame-000002.png"));
         EXPECT_EQ(FilesIn(dir + "/new").size(), 2u);
     }},
    {"out_without_parent", With({"--capture", "1", "--out", "no/such"}), 2,
     "morvelin: cannot create --out no/such"},
    {"out_is_a_file", With({"--capture", "1", "--out", "file"}), 2, "morvelin: --out file is not a directory",
     [](const std::string& dir) { WriteFile(dir + "/file", "x"); }},
    // --audio: a file that cannot be written is refused before the first frame.
    {"audio_without_directory", With({"--audio", "no/such.wav"}), 2,
     "morvelin: cannot write --audio no/such.wav"},
    {"audio_is_a_directory", With({"--audio", "sub"}), 2, "morvelin: cannot write --audio sub",
     [](const std::string& dir) { MakeDir(dir + "/sub"); }},

    // --input: within bounds, its bad lines quoted short, frames counted from 1.
    {"input_missing", With({"--input", "none.txt"}), 2, "morvelin: cannot read --input none.txt"},
    {"input_is_a_directory", With({"--input", "sub"}), 2, "morvelin: --input sub is a directory",
     [](const std::string& dir) { MakeDir(dir + "/sub"); }},
    {"input_without_end", With({"--input", "/dev/zero"}), 2,
     "morvelin: --input /dev/zero is longer than 64 MiB"},
    {"input_line_too_long", With({"--input", "long.txt"}), 2,
     "morvelin: input line 2 is longer than 4096 characters",
     [](const std::string& dir) {
         WriteFile(dir + "/long.txt", "1 tap space\n1 " + std::string(5000, 'x') + "\n");
     }},
    {"input_bad_line_quoted_short", With({"--input", "bad.txt"}), 2,
     "morvelin: input line 1: cannot read \"" + std::string(80, 'y') + "...\"",
     [](const std::string& dir) { WriteFile(dir + "/bad.txt", std::string(300, 'y') + "\n"); }},
    {"input_control_characters_quoted_safely", With({"--input", "esc.txt"}), 2,
     "morvelin: input line 1: cannot read \"5 down \\x1b[2J\"",
     [](const std::string& dir) { WriteFile(dir + "/esc.txt", "5 down \x1b[2J\n"); }},
    {"input_frame_zero", With({"--input", "zero.txt"}), 2, "morvelin: input line 1: frames count from 1",
     [](const std::string& dir) { WriteFile(dir + "/zero.txt", "0 down space\n"); }},
};

INSTANTIATE_TEST_SUITE_P(Arguments, ExitStatusTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// A directory nobody may write: root runs the game as nobody, who is refused before any frame.
TEST(ExitStatus, AReadOnlyOutDirectoryIsRefused) {
    std::string dir = MakeTempDir();
    MakeDir(dir + "/ro");
    ASSERT_EQ(chmod((dir + "/ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    GameChildSetup setup;
    // Nobody must still reach the game itself (a build under a private folder is out of reach).
    setup.prepare = [] {
        return (geteuid() != 0 || (setgid(NOBODY) == 0 && setuid(NOBODY) == 0)) &&
               access(MORVELIN_EXE, X_OK) == 0;
    };
    for (const std::vector<std::string>& args :
         {With({"--capture", "1", "--out", "ro"}), With({"--audio", "ro/a.wav"})}) {
        GameChild run = RunGameChild(dir, args, setup);
        if (run.exitStatus == 126) GTEST_SKIP() << "no player here who may run the game but not write";
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_NE(run.err.find("morvelin: cannot write"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("frames"), std::string::npos) << run.out;
    }
    EXPECT_TRUE(fs::is_empty(dir + "/ro"));
    fs::remove_all(dir);
}

// A path near what the system takes for a file name: the frames keep their whole names, and a
// path the frames' names would take past it is refused at once, never cut short.
TEST(ExitStatus, AnOutPathNearTheLimitIsUsedWholeOrRefused) {
    struct Length {
        size_t characters;
        int status;
    } lengths[] = {{4070, 0}, {4085, 2}}; // "/frame-000001.png" takes 17 more, the limit is 4095
    for (const Length& length : lengths) {
        SCOPED_TRACE(length.characters);
        std::string dir = MakeTempDir();
        std::string deep = DeepPath(dir, length.characters);
        ASSERT_EQ(deep.size(), length.characters);
        GameChild run = RunGameChild(dir, With({"--capture", "1", "--out", deep}));
        EXPECT_EQ(run.exitStatus, length.status) << run.err;
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename() != "MorBest.dat")
                files.push_back(entry.path().filename().string());
        if (length.status == 0) {
            EXPECT_EQ(files, std::vector<std::string>{"frame-000001.png"});
        } else {
            EXPECT_NE(run.err.find("File name too long"), std::string::npos) << run.err;
            EXPECT_TRUE(files.empty());
        }
        fs::remove_all(dir);
    }
}

// Outputs that fail during the run (here no file may grow past 0 bytes, as on a full disk): the
// run goes on to its end, says which output failed and ends with a status of its own.
TEST(ExitStatus, AnOutputThatFailsLaterEndsWithItsOwnStatus) {
    GameChildSetup setup;
    setup.prepare = [] {
        rlimit none{0, 0};
        return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &none) == 0;
    };
    struct Output {
        std::vector<std::string> args;
        std::string said;
    } outputs[] = {
        {With({"--capture", "2", "--out", "."}), "morvelin: cannot write ./frame-000002.png"},
        {With({"--audio", "a.wav"}), "morvelin: cannot write a.wav"},
    };
    for (const Output& output : outputs) {
        std::string dir = MakeTempDir();
        GameChild run = RunGameChild(dir, output.args, setup);
        EXPECT_EQ(run.exitStatus, STATUS_OUTPUT_FAILED) << run.err;
        EXPECT_NE(run.out.find("frames 3"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(output.said), std::string::npos) << run.err;
        fs::remove_all(dir);
    }
}

// What --help, --version, --print-config and a headless run print must reach standard output: a
// full device, a closed descriptor or a pipe whose reader has gone is said and ends with status
// 5, not 0.
TEST(ExitStatus, PrintingToAStandardOutputThatFailsIsNoSuccess) {
    struct Output {
        const char* name;
        std::function<bool()> prepare;
        std::string said;
    } outputs[] = {
        {"full", [] { return dup2(open("/dev/full", O_WRONLY), 1) == 1; }, "No space left on device"},
        {"closed", [] { return close(1) == 0; }, "Bad file descriptor"},
        {"reader gone",
         [] {
             int ends[2];
             return pipe(ends) == 0 && close(ends[0]) == 0 && dup2(ends[1], 1) == 1;
         },
         "Broken pipe"},
    };
    const std::vector<std::vector<std::string>> lines = {
        {"--help"}, {"--version"}, {"--print-config"}, {"--headless", "--frames", "3"}};
    for (const std::vector<std::string>& line : lines) {
        for (const Output& output : outputs) {
            SCOPED_TRACE(line.front() + ", " + output.name);
            std::string dir = MakeTempDir();
            GameChildSetup setup;
            setup.prepare = output.prepare;
            GameChild run = RunGameChild(dir, line, setup);
            EXPECT_EQ(run.signal, 0) << run.err;
            EXPECT_EQ(run.exitStatus, STATUS_OUTPUT_FAILED) << run.err;
            EXPECT_EQ(run.err, "morvelin: cannot write to standard output: " + output.said + "\n");
            fs::remove_all(dir);
        }
    }
}

} // namespace
