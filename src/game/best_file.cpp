// The file is read once at start and written once at close. The bytes are the record itself
// (formats/best_record.h); how they reach the disk (whole, beside a link's target, never through
// a planted name) is the platform's saved-file module.
#include "game/best_file.h"

#include "journal/journal.h"
#include "platform/saved_file.h"
#include "platform/warn.h"

#include <cstring>
#include <unistd.h>

namespace {

BestScore Record;

constexpr const char* BEST_FILE = BEST_FILE_BESIDE;

// Another game in the same directory may have saved a higher best since this one read the file:
// the file is read again at the last moment, and a lower total never replaces it.
bool NotLowerThanTheFile(int current, void* context) {
    if (current < 0) return true;
    uint8_t bytes[BEST_RECORD_BYTES] = {};
    size_t got = 0;
    for (ssize_t count; got < sizeof bytes && (count = read(current, bytes + got, sizeof bytes - got)) > 0;)
        got += static_cast<size_t>(count);
    int32_t stored = BestTotalOfBytes(bytes, got);
    *static_cast<int32_t*>(context) = stored;
    return stored <= Record.bestTotal;
}

} // namespace

BestScore& BestRecord() {
    return Record;
}

void TakeBestBytes(const uint8_t* bytes, size_t size) {
    uint8_t record[BEST_RECORD_BYTES];
    EncodeBestRecord(Record, record);
    // A short file replaces only the bytes it has; a long one gives its first eight.
    if (size > 0) std::memcpy(record, bytes, size < sizeof record ? size : sizeof record);
    DecodeBestRecord(record, &Record);
    if (!BestRecordMarked(Record)) Record.bestTotal = 0;
}

void MakeBestBytes(uint8_t out[BEST_RECORD_BYTES]) {
    std::memcpy(Record.magic, "Mor", 3);
    EncodeBestRecord(Record, out);
}

void ReadBestFile() {
    uint8_t bytes[BEST_RECORD_BYTES];
    size_t got = 0;
    // Through the journal: a replay gives the bytes it recorded.
    JournalReadBestFile(BEST_FILE, bytes, sizeof bytes, &got);
    TakeBestBytes(bytes, got);
}

void WriteBestFile() {
    uint8_t bytes[BEST_RECORD_BYTES];
    MakeBestBytes(bytes);
    // A replay leaves the player's file alone; the record in memory closes as it did.
    if (!JournalPlayerFilesWritable()) return;
    int32_t stored = 0;
    SavedFileWay way;
    way.mayReplace = NotLowerThanTheFile;
    way.context = &stored;
    if (StoreSavedFileWay(BEST_FILE, bytes, sizeof bytes, way) == SavedFileStore::Declined)
        Warn("%s was not saved: it holds a higher best (%d), saved meanwhile by another game", BEST_FILE,
             stored);
}

void BestRecordBytes(uint8_t out[BEST_RECORD_BYTES]) {
    EncodeBestRecord(Record, out);
}
