// Any bytes as "MorBest.dat": the read gives exactly the best total the bytes hold (0 without the
// "Mor" mark), and the write at close leaves a whole 8-byte record and no temporary file.
#include "fuzz/fuzz_common.h"

#include "game/best_file.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace best_file_fuzz {

// The directory every input is played in; removed when the process ends normally (a crash
// leaves it, with the file that made it).
std::string& Made() {
    static std::string made;
    return made;
}

void RemoveMade() {
    std::error_code ignored;
    std::filesystem::remove_all(Made(), ignored);
}

// The game names its file relative to the current directory: each input goes into a directory
// of our own, made once, and the fuzzer gets its own directory back afterwards.
struct OwnDirectory {
    int home;
    OwnDirectory() : home(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        std::string& made = Made();
        if (made.empty()) {
            const char* base = std::getenv("TMPDIR");
            std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvelin-best-fuzz-XXXXXX";
            std::vector<char> path(pattern.begin(), pattern.end());
            path.push_back('\0');
            FUZZ_CHECK(mkdtemp(path.data()) != nullptr);
            made = path.data();
            std::atexit(RemoveMade);
        }
        FUZZ_CHECK(home >= 0 && chdir(made.c_str()) == 0);
    }
    ~OwnDirectory() {
        FUZZ_CHECK(fchdir(home) == 0);
        close(home);
    }
    OwnDirectory(const OwnDirectory&) = delete;
    OwnDirectory& operator=(const OwnDirectory&) = delete;
};

size_t ReadWhole(const char* name, uint8_t* out, size_t room) {
    std::FILE* file = std::fopen(name, "rb");
    if (!file) return 0;
    size_t got = std::fread(out, 1, room, file);
    std::fclose(file);
    return got;
}

} // namespace best_file_fuzz

int BestFileFuzzOne(const uint8_t* data, size_t size) {
    using namespace best_file_fuzz;
    OwnDirectory inside;
    std::FILE* file = std::fopen("MorBest.dat", "wb");
    FUZZ_CHECK(file != nullptr);
    if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    BestRecord() = BestScore{}; // as at program start
    ReadBestFile();
    uint8_t expected[8] = {};
    std::memcpy(expected, data, size < 8 ? size : 8);
    bool marked = std::memcmp(expected, "Mor", 3) == 0;
    FUZZ_CHECK(BestRecord().bestTotal == (marked ? static_cast<int32_t>(ReadLe32(expected + 4)) : 0));
    FUZZ_CHECK(BestRecord().reserved == expected[3]);

    WriteBestFile();
    uint8_t written[16];
    FUZZ_CHECK(ReadWhole("MorBest.dat", written, sizeof written) == 8);
    FUZZ_CHECK(std::memcmp(written, "Mor", 3) == 0);
    FUZZ_CHECK(written[3] == expected[3]);
    FUZZ_CHECK(static_cast<int32_t>(ReadLe32(written + 4)) == BestRecord().bestTotal);
    FUZZ_CHECK(access("MorBest.dat.tmp", F_OK) != 0);

    // What was written reads back as the same best.
    int32_t best = BestRecord().bestTotal;
    BestRecord() = BestScore{};
    ReadBestFile();
    FUZZ_CHECK(BestRecord().bestTotal == best);
    return 0;
}

#ifndef MORVELIN_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return BestFileFuzzOne(data, size);
}
#endif
