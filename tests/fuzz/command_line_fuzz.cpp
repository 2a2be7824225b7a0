// Any bytes as a command line, the arguments split at the zero bytes: it is refused with a short,
// printable message, or read into options a run can use (the headless options only with
// --headless, frames from 1, capture ranges in order and with a directory). Parsing touches no
// file: the script and the outputs are read and checked afterwards, and not here.
#include "fuzz/fuzz_common.h"

#include "entry/command_line.h"

#include <string>
#include <vector>

namespace command_line_fuzz {

constexpr size_t MOST_ARGUMENTS = 64;
constexpr size_t MESSAGE_MOST = 400;

} // namespace command_line_fuzz

int CommandLineFuzzOne(const uint8_t* data, size_t size) {
    using namespace command_line_fuzz;
    std::vector<std::string> words(1, "morvelin");
    words.emplace_back();
    for (size_t i = 0; i < size && words.size() <= MOST_ARGUMENTS; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    (void)AsksForHelp(argc, argv.data());
    PlatformOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv.data(), &options, &error)) {
        FUZZ_CHECK(!error.empty() && error.size() <= MESSAGE_MOST);
        for (char c : error)
            FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        return 0;
    }
    FUZZ_CHECK(options.windowScale >= 0 && options.windowScale <= 16);
    FUZZ_CHECK(options.frames >= 1);
    FUZZ_CHECK(options.script.empty());
    if (!options.headless)
        FUZZ_CHECK(options.inputPath.empty() && options.capture.empty() && options.captureDir.empty() &&
                   options.audioPath.empty() && options.frames == PlatformOptions{}.frames);
    FUZZ_CHECK(options.capture.empty() || !options.captureDir.empty());
    for (const FrameRange& range : options.capture)
        FUZZ_CHECK(range.first >= 1 && range.last >= range.first);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CommandLineFuzzOne(data, size);
}
#endif
