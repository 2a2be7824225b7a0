// Any bytes as "MorBest.dat": the read gives exactly the best total the bytes hold (0 without the
// "Mor" mark), as the same bytes give it from memory, and the save at close leaves a whole 8-byte
// record where the player's file is and nothing beside it. The game reads only the first eight
// bytes; the ninth, when there is one, chooses where the file lies: a plain file, behind a link,
// with a second name, with a mode of its own, beside a planted link. The files live on a memory
// file system where there is one (/dev/shm), so that an input costs no disk.
#include "fuzz/fuzz_common.h"

#include "formats/byte_order.h"
#include "game/best_file.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace best_file_fuzz {

enum Place { PLAIN, LINKED, TWO_NAMES, OWN_MODE, PLANTED_LINK, PLACES };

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

std::string MakeDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base && *base ? base : "/tmp";
    struct stat info {};
    if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK | X_OK) == 0)
        root = "/dev/shm";
    std::string pattern = root + "/morvelin-best-fuzz-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    FUZZ_CHECK(mkdtemp(path.data()) != nullptr);
    Made() = path.data();
    std::atexit(RemoveMade);
    return Made();
}

// The names each place leaves in the directory, the player's file first.
struct PlaceNames {
    const char* names[3];
    size_t count;
} const Names[PLACES] = {
    {{"MorBest.dat"}, 1},
    {{"MorBest.dat", "Real.dat"}, 2},
    {{"MorBest.dat", "Copy.dat"}, 2},
    {{"MorBest.dat"}, 1},
    {{"MorBest.dat", "MorBest.dat.tmp", "Victim"}, 3},
};

// The game names its file relative to the current directory: each input goes into a directory
// of our own, made once and emptied of what the input before left, and the fuzzer gets its own
// directory back afterwards.
struct OwnDirectory {
    static int home;
    OwnDirectory() {
        static const std::string made = MakeDirectory();
        home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        FUZZ_CHECK(home >= 0 && chdir(made.c_str()) == 0);
    }
    ~OwnDirectory() {
        FUZZ_CHECK(fchdir(home) == 0);
        close(home);
    }
    OwnDirectory(const OwnDirectory&) = delete;
    OwnDirectory& operator=(const OwnDirectory&) = delete;
};
int OwnDirectory::home = -1;

void Clear(Place place) {
    for (size_t i = 0; i < Names[place].count; ++i)
        unlink(Names[place].names[i]);
}

size_t CountEntries() {
    DIR* dir = opendir(".");
    FUZZ_CHECK(dir != nullptr);
    size_t count = 0;
    while (dirent* entry = readdir(dir))
        count += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 ? 1 : 0;
    closedir(dir);
    return count;
}

size_t ReadWhole(const char* name, uint8_t* out, size_t room) {
    std::FILE* file = std::fopen(name, "rb");
    if (!file) return 0;
    size_t got = std::fread(out, 1, room, file);
    std::fclose(file);
    return got;
}

void Put(const char* name, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    FUZZ_CHECK(file != nullptr);
    if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

} // namespace best_file_fuzz

int BestFileFuzzOne(const uint8_t* data, size_t size) {
    using namespace best_file_fuzz;
    OwnDirectory inside;
    static Place before = PLANTED_LINK; // clears every name at the first input
    Clear(before);
    Place place = size > 8 ? static_cast<Place>(data[8] % PLACES) : PLAIN;
    before = place;
    const char* file = place == LINKED ? "Real.dat" : "MorBest.dat";
    Put(file, data, size);
    if (place == LINKED) FUZZ_CHECK(symlink("Real.dat", "MorBest.dat") == 0);
    if (place == TWO_NAMES) FUZZ_CHECK(link("MorBest.dat", "Copy.dat") == 0);
    if (place == OWN_MODE) FUZZ_CHECK(chmod("MorBest.dat", 0600) == 0);
    if (place == PLANTED_LINK) {
        Put("Victim", data, size);
        FUZZ_CHECK(symlink("Victim", "MorBest.dat.tmp") == 0);
    }

    // From memory first: what the file's bytes must give.
    BestRecord() = BestScore{};
    TakeBestBytes(data, size);
    BestScore fromMemory = BestRecord();
    uint8_t expected[8] = {};
    if (size > 0) std::memcpy(expected, data, size < 8 ? size : 8);
    bool marked = std::memcmp(expected, "Mor", 3) == 0;
    FUZZ_CHECK(fromMemory.bestTotal == (marked ? static_cast<int32_t>(ReadLe32(expected + 4)) : 0));
    FUZZ_CHECK(fromMemory.reserved == expected[3]);

    BestRecord() = BestScore{}; // as at program start
    ReadBestFile();
    FUZZ_CHECK(std::memcmp(&BestRecord(), &fromMemory, sizeof(BestScore)) == 0);

    WriteBestFile();
    uint8_t written[16];
    FUZZ_CHECK(ReadWhole(file, written, sizeof written) == 8);
    FUZZ_CHECK(std::memcmp(written, "Mor", 3) == 0);
    FUZZ_CHECK(written[3] == expected[3]);
    FUZZ_CHECK(static_cast<int32_t>(ReadLe32(written + 4)) == BestRecord().bestTotal);
    uint8_t made[8];
    MakeBestBytes(made);
    FUZZ_CHECK(std::memcmp(written, made, 8) == 0);
    // Nothing new beside it, the links where they were, the other name and the mode kept.
    FUZZ_CHECK(CountEntries() == Names[place].count);
    struct stat info {};
    if (place == LINKED) FUZZ_CHECK(lstat("MorBest.dat", &info) == 0 && S_ISLNK(info.st_mode));
    uint8_t copy[16];
    if (place == TWO_NAMES)
        FUZZ_CHECK(ReadWhole("Copy.dat", copy, sizeof copy) == 8 && std::memcmp(copy, made, 8) == 0);
    if (place == OWN_MODE) FUZZ_CHECK(stat("MorBest.dat", &info) == 0 && (info.st_mode & 0777) == 0600);
    if (place == PLANTED_LINK) {
        uint8_t victim[64];
        size_t kept = ReadWhole("Victim", victim, sizeof victim);
        FUZZ_CHECK(kept == (size < sizeof victim ? size : sizeof victim) &&
                   std::memcmp(victim, data, kept) == 0);
    }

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
