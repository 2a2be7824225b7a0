/*
 * Loads the whole file first, so a missing one reaches DecodeRecording as zero bytes.
 */
#include "support/recording.h"

#include "support/run_game_process.h"

PcmRecording ReadRecording(const std::string& path) {
    std::string bytes = ReadFile(path);
    return DecodeRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
