// The file is read once at start and written once at close. Writing goes through a temporary
// file that is renamed over the old one, so a crash or a full disk during the save never costs
// the best total already stored.
#include "game/best_file.h"

#include "formats/best_record.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

BestScore Record;

constexpr const char* BEST_FILE = "MorBest.dat";
constexpr const char* BEST_TEMP_FILE = "MorBest.dat.tmp";

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

BestScore& BestRecord() {
    return Record;
}

void ReadBestFile() {
    uint8_t bytes[BEST_RECORD_BYTES];
    EncodeBestRecord(Record, bytes);
    if (FILE* file = std::fopen(BEST_FILE, "rb")) {
        // A short file replaces only the bytes it has.
        size_t got = std::fread(bytes, 1, sizeof bytes, file);
        (void)got;
        std::fclose(file);
    }
    DecodeBestRecord(bytes, &Record);
    if (!BestRecordMarked(Record)) Record.bestTotal = 0;
}

void WriteBestFile() {
    // A file the player made read-only stays as it is, as it always did.
    struct stat info;
    if (stat(BEST_FILE, &info) == 0 && ((info.st_mode & 0222) == 0 || access(BEST_FILE, W_OK) != 0)) return;
    std::memcpy(Record.magic, "Mor", 3);
    uint8_t bytes[BEST_RECORD_BYTES];
    EncodeBestRecord(Record, bytes);
    int fd = open(BEST_TEMP_FILE, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = WriteAll(fd, bytes, sizeof bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(BEST_TEMP_FILE, BEST_FILE) != 0) {
        unlink(BEST_TEMP_FILE);
        return;
    }
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
