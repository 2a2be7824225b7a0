// The best file's record, field by field.
#include "formats/best_record.h"

#include "formats/byte_order.h"

#include <cstring>

void EncodeBestRecord(const BestScore& record, uint8_t bytes[BEST_RECORD_BYTES]) {
    std::memcpy(bytes, record.magic, 3);
    bytes[3] = record.reserved;
    // The cast keeps the bit pattern, so a negative total survives the round trip: -1 is stored as
    // four FF bytes and DecodeBestRecord casts it back.
    WriteLe32(bytes + 4, static_cast<uint32_t>(record.bestTotal));
}

void DecodeBestRecord(const uint8_t bytes[BEST_RECORD_BYTES], BestScore* record) {
    std::memcpy(record->magic, bytes, 3);
    record->reserved = bytes[3];
    record->bestTotal = static_cast<int32_t>(ReadLe32(bytes + 4));
}

bool BestRecordMarked(const BestScore& record) {
    return std::memcmp(record.magic, "Mor", 3) == 0;
}

int32_t BestTotalOfBytes(const uint8_t* bytes, size_t size) {
    uint8_t record[BEST_RECORD_BYTES] = {};
    // At most eight bytes are copied and missing ones stay zero: after the mark and the reserved
    // byte, a file ending in 10 27 (hex) gives 10000.
    std::memcpy(record, bytes, size < sizeof record ? size : sizeof record);
    BestScore best;
    DecodeBestRecord(record, &best);
    return BestRecordMarked(best) ? best.bestTotal : 0;
}
