/*
 * Checks the parsers behind the game's command line and its input scripts by calling them
 * directly, with no game started. The script tests hand whole texts to ParseInputScript and read
 * back its events or its error. The option tests build an argument vector by hand, program name
 * first, and pass it to ParseCommandLine, HasOption or AsksForHelp. Where many inputs share one
 * rule they sit in a table beside the expected answer, so a new case is one more row.
 */
#include "entry/command_line.h"
#include "platform/window.h"

#include <gtest/gtest.h>

namespace {

TEST(InputScript, ReadsEveryKindOfLine) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript("# a match\n"
                                 "5 tap space\n"
                                 "3 down kp2   # comment\n"
                                 "\n"
                                 "9 up kp2\n"
                                 "12 close\n"
                                 "4 down lbutton\n",
                                 &events, &error))
        << error;
    // The lines arrive as frames 5, 3, 9, 12 and 4 and must come out in frame order. The tap alone
    // yields two events, space down in frame 5 and up in frame 6, so five lines give six events;
    // the comments and the blank line give none. Close carries no key.
    struct Expected {
        int frame;
        InputKind kind;
        GameKey key;
    } expected[] = {{3, InputKind::KeyDown, GameKey::Pad2},  {4, InputKind::KeyDown, GameKey::LeftButton},
                    {5, InputKind::KeyDown, GameKey::Space}, {6, InputKind::KeyUp, GameKey::Space},
                    {9, InputKind::KeyUp, GameKey::Pad2},    {12, InputKind::Close, GameKey::None}};
    // This has to stop the test: the loop runs to events.size(), and a surplus event would index
    // past the end of expected.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(events[i].event.kind, expected[i].kind) << i;
        EXPECT_EQ(events[i].event.key, expected[i].key) << i;
    }
}

// Sorting by frame must be stable. All three events share frame 7, and an order that moved the
// release of kp3 ahead of its press would leave the key held down.
TEST(InputScript, KeepsFileOrderWithinAFrame) {
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(ParseInputScript("7 down kp3\n7 down kp1\n7 up kp3\n", &events, &error));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event.key, GameKey::Pad3);
    EXPECT_EQ(events[1].event.key, GameKey::Pad1);
    EXPECT_EQ(events[2].event.kind, InputKind::KeyUp);
}

TEST(InputScript, NamesTheMalformedLine) {
    // Each line breaks one thing: an unknown action, a frame that is no number, frame 0, a key
    // name that is not accepted, a word too many after close, and a frame with no action.
    const char* bad[] = {"5 press space", "x down space", "0 down space", "5 down enter", "5 close now", "5"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<ScriptEvent> events;
        std::string error;
        // The sound line in front puts the bad one second, so the error must count lines from 1
        // and name the one that failed, not just the first.
        EXPECT_FALSE(ParseInputScript(std::string("1 tap space\n") + line + "\n", &events, &error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(CommandLine, ReadsTheOptions) {
    // A row tells only whether the line is accepted; the values read from it are checked after the
    // loop. Some rows work in pairs: --window=2 passes while 0 and 17 are out of range, and
    // --capture is refused without --out but also without --headless.
    struct Case {
        std::vector<const char*> args;
        bool ok;
    } cases[] = {
        {{"--headless", "--frames", "40", "--capture", "1,19,60-62", "--out", "/tmp"}, true},
        {{"--window"}, true},
        {{"--window=2"}, true},
        {{"--window=0"}, false},
        {{"--headless", "--capture", "1"}, false},
        {{"--headless", "--capture", "5-2", "--out", "x"}, false},
        {{"--headless", "--frames"}, false},
        {{"--headless", "--frames", "-3"}, false},
        {{"--capture", "1", "--out", "x"}, false},
        {{"--fast"}, false},
        // Values after a space or after "=", short forms, unambiguous prefixes.
        {{"--config=a.ini", "--window", "2"}, true},
        {{"--conf", "a.ini"}, true},
        {{"-h"}, true},
        {{"-V"}, true},
        {{"--fullscreen"}, true},
        {{"--window=x"}, false},
        {{"--window=17"}, false},
        {{"--headless", "stray"}, false},
        {{"-x"}, false},
        {{"--record"}, false},
        // What would be ignored, or asks for the opposite, is refused.
        {{"--headless", "--window"}, false},
        {{"--headless", "--fullscreen"}, false},
        {{"--window", "--fullscreen"}, false},
        {{"--headless", "--out", "x"}, false},
        {{"--headless", "--replay", "r", "--frames", "10"}, false},
        {{"--print-config", "--window"}, false},
        {{"--print-config", "--config", "a.ini", "--data-home"}, true},
        // A report tells how a replay went: nothing without one.
        {{"--headless", "--replay", "r", "--report", "-"}, true},
        {{"--window", "--replay=r", "--report=r.json"}, true},
        {{"--headless", "--report", "-"}, false},
        {{"--report", "r.json"}, false},
        {{"--headless", "--replay", "r", "--report="}, false},
    };
    for (const Case& c : cases) {
        // The parser takes char**, hence the casts. The pointers still lead to string literals, so
        // the parser may reorder them but must not write to the characters.
        std::vector<char*> argv{const_cast<char*>("morvelin")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        // Fresh for each row, so that nothing set by an accepted line carries over into the next.
        PlatformOptions options;
        std::string error;
        // The failure message reads args[0] unconditionally, so every row needs at least one
        // argument.
        EXPECT_EQ(ParseCommandLine(int(argv.size()), argv.data(), &options, &error), c.ok)
            << c.args[0] << (c.args.size() > 1 ? c.args[1] : "") << ": " << error;
    }
    std::vector<char*> argv{const_cast<char*>("morvelin"),  const_cast<char*>("--headless"),
                            const_cast<char*>("--capture"), const_cast<char*>("1,19,60-62"),
                            const_cast<char*>("--out"),     const_cast<char*>("d")};
    PlatformOptions options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(int(argv.size()), argv.data(), &options, &error));
    // The list 1,19,60-62 makes three entries, not five frames: a range stays one entry with its
    // first and last frame. The count is asserted before the third entry is read.
    ASSERT_EQ(options.capture.size(), 3u);
    EXPECT_EQ(options.capture[2].first, 60);
    EXPECT_EQ(options.capture[2].last, 62);
    // No --frames was given, so this is the length the parser supplies by itself.
    EXPECT_EQ(options.frames, 3600);
    // The window's factor after "=" or as the next word.
    const std::vector<std::vector<const char*>> forms = {{"--window=4"}, {"--window", "4"}};
    // The factor is optional, as --window alone is accepted above. A number in the next word must
    // therefore be taken as its value and not refused as a stray argument.
    for (const std::vector<const char*>& form : forms) {
        std::vector<char*> line{const_cast<char*>("morvelin")};
        for (const char* word : form)
            line.push_back(const_cast<char*>(word));
        PlatformOptions scaled;
        ASSERT_TRUE(ParseCommandLine(int(line.size()), line.data(), &scaled, &error)) << error;
        EXPECT_TRUE(scaled.window);
        EXPECT_EQ(scaled.windowScale, 4) << form.size() << " words";
    }
}

} // namespace

namespace {

TEST(CommandLine, HelpVersionAndDataHomeAreOptionsNotValues) {
    // A word that follows an option needing a value is that value, even when it looks like an
    // option: in "--out --help" the directory is named --help and no help is asked for. After
    // "--frames 3" the value is used up, so --help counts again. An attached value, as in
    // --data-home=x, does not match the bare option.
    struct Case {
        const char* option; // nullptr: --help or -h
        std::vector<const char*> args;
        bool found;
    } cases[] = {
        {nullptr, {"--help"}, true},
        {nullptr, {"-h"}, true},
        {nullptr, {"--headless", "--help"}, true},
        {nullptr, {"--headless", "--out", "--help"}, false},
        {nullptr, {"--headless", "--input", "-h", "--frames", "3"}, false},
        {nullptr, {"--headless", "--frames", "3", "--help"}, true},
        {nullptr, {"--headless"}, false},
        {"--version", {"--version"}, true},
        {"--version", {"--window", "--version"}, true},
        {"--version", {"--headless", "--audio", "--version"}, false},
        {"--data-home", {"--data-home", "--headless"}, true},
        {"--data-home", {"--headless", "--out", "--data-home"}, false},
        {"--data-home", {"--headless", "--data-home=x"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv{const_cast<char*>("morvelin")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        int argc = int(argv.size());
        // A null option picks AsksForHelp, which covers both spellings of help; the other rows
        // search for the name they give.
        EXPECT_EQ(c.option ? HasOption(argc, argv.data(), c.option) : AsksForHelp(argc, argv.data()), c.found)
            << c.args.back();
    }
}

TEST(CommandLine, OneRuleForTheCommasOfAFrameList) {
    struct Case {
        const char* list;
        size_t ranges; // 0: refused
    } cases[] = {
        {"1", 1}, {"1,19,60-62", 3}, {"1,", 0},  {"1,,2", 0}, {",1", 0}, {",", 0},
        {"", 0},  {"0", 0},          {"3-1", 0}, {"1-", 0},   {"-2", 0}, {"2-2", 1},
    };
    for (const Case& c : cases) {
        std::vector<FrameRange> ranges;
        bool ok = ParseFrameList(c.list, &ranges);
        // A refusal is folded into 0, so one number serves both outcomes and whatever a failed
        // parse left in ranges does not count.
        EXPECT_EQ(ok ? ranges.size() : 0u, c.ranges) << c.list;
    }
}

// The help as a terminal shows it: every line within 80 columns, every option named, the man
// page last.
TEST(CommandLine, TheHelpFitsATerminalAndEndsWithTheManPage) {
    std::string text = std::string(UsageLines()) + HelpText();
    // Measures each line from start to its newline, the newline itself not counted. Text after the
    // last newline would go unmeasured, but the final check requires the text to end with one.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    const char* options[] = {"-h, --help", "-V, --version",  "--data-home", "--window[=N]", "--fullscreen",
                             "--config",   "--print-config", "--record",    "--replay",     "--headless",
                             "--frames",   "--input",        "--capture",   "--out",        "--audio"};
    // Searched in HelpText alone, so an option named only in the usage lines does not pass.
    for (const char* option : options)
        EXPECT_NE(std::string(HelpText()).find(option), std::string::npos) << option;
    // The closing line is 16 characters and a newline, 17 in all. The size is tested first because
    // the subtraction would wrap on a shorter text and substr would throw.
    EXPECT_TRUE(text.size() > 17 && text.substr(text.size() - 17) == "See morvelin(6).\n");
}

} // namespace
