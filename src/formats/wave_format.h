// Two WAVE layouts. The game's sound resources: "RIFF", "WAVE", an 18-byte "fmt " chunk (8-bit
// mono PCM at 22050 Hz), a 4-byte "fact" chunk with the sample count, then "data", so that the
// data size always sits at byte 54 and the samples start at byte 58; an odd count is padded with
// one silent byte. And the recording of a headless run: the plain 44-byte header of 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t WAVE_SAMPLE_RATE = 22050;
constexpr uint32_t WAVE_FACT_COUNT_OFFSET = 46;
constexpr uint32_t WAVE_DATA_SIZE_OFFSET = 54;
constexpr uint32_t WAVE_SAMPLES_OFFSET = 58;
constexpr uint8_t WAVE_SILENCE = 0x80;

// The samples the game's loader takes from a resource: false when the resource is too short for
// its header or for the data size it states. The format record is not read: every sound of the
// game has the one format the device plays.
bool WaveResourceSamples(const uint8_t* data, uint32_t size, const uint8_t** samples, uint32_t* count);

// A resource in the game's layout holding these 8-bit samples.
std::vector<uint8_t> EncodeWaveResource(const std::vector<uint8_t>& samples);
// Empty when the bytes hold the game's layout exactly, with a sample count in
// [minCount, maxCount]; otherwise what is wrong with them.
std::string CheckWaveResource(const std::vector<uint8_t>& bytes, uint32_t minCount, uint32_t maxCount);

constexpr uint32_t RECORDING_HEADER_BYTES = 44;

// The header of a 16-bit PCM recording whose samples take `dataBytes` bytes.
void EncodeRecordingHeader(uint8_t* header, uint32_t dataBytes, int channels, uint32_t rate);

struct PcmRecording {
    bool valid = false; // a 16-bit PCM file whose sizes agree with its length
    int channels = 0;
    uint32_t rate = 0;
    int bits = 0;
    std::vector<int16_t> samples; // interleaved
};

PcmRecording DecodeRecording(const uint8_t* bytes, size_t size);
