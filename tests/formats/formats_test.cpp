// The byte layouts every part of the project shares, pinned byte for byte: what the sound
// generator writes is what the loader and the layout check take, and a recording reads back as
// it was written.
#include "formats/best_record.h"
#include "formats/byte_order.h"
#include "formats/music_format.h"
#include "formats/wave_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One four-byte buffer serves both widths: 0x89ABCDEF is stored as EF CD AB 89, then the 16-bit
// write replaces just the first two bytes with 01 FE. Checking single bytes as well as the read
// back catches a writer and reader that agree on the wrong order.
TEST(ByteOrder, LowByteFirst) {
    uint8_t bytes[4] = {};
    WriteLe32(bytes, 0x89ABCDEFu);
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[3], 0x89);
    EXPECT_EQ(ReadLe32(bytes), 0x89ABCDEFu);
    WriteLe16(bytes, 0xFE01);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(ReadLe16(bytes), 0xFE01);
}

TEST(BestRecord, EightBytesWithTheTotalLowByteFirst) {
    // The total is negative so that the sign must survive: -2 is 0xFFFFFFFE, stored as FE FF FF FF
    // in bytes 4 to 7. The 0x5A in byte 3 has to pass through unchanged.
    BestScore record = {{'M', 'o', 'r'}, 0x5A, -2};
    uint8_t bytes[BEST_RECORD_BYTES];
    EncodeBestRecord(record, bytes);
    const uint8_t expected[BEST_RECORD_BYTES] = {'M', 'o', 'r', 0x5A, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    BestScore back{};
    DecodeBestRecord(bytes, &back);
    EXPECT_TRUE(BestRecordMarked(back));
    EXPECT_EQ(back.reserved, 0x5A);
    EXPECT_EQ(back.bestTotal, -2);
    // One wrong letter is enough to lose the mark.
    back.magic[2] = 'x';
    EXPECT_FALSE(BestRecordMarked(back));
}

TEST(MusicFormat, HeaderFieldsSitAtTheirOffsets) {
    MusicHeader header{};
    header.stepMs = 104;
    header.length = -3;
    header.instruments[2].sampleLength = 0x01020304u;
    header.instruments[2].envelope[63] = -1;
    header.drumVolume = 250;
    // The 0xEE fill makes any byte the encoder leaves alone visible; a zero fill would hide a
    // stray zero written there.
    std::vector<uint8_t> bytes(music_layout::HEADER_BYTES, 0xEE);
    EncodeMusicHeader(header, bytes.data());
    EXPECT_EQ(ReadLe32(&bytes[8]), 104u);
    EXPECT_EQ(ReadLe32(&bytes[20]), uint32_t(-3));
    // Instrument blocks are 340 bytes from offset 24, so number 2 starts at 704 and its sample
    // length lies at 708. Its last envelope byte is 704 + 276 + 63 = 1043, right before the drum
    // volume at 1044.
    EXPECT_EQ(ReadLe32(&bytes[24 + 2 * 340 + 4]), 0x01020304u);
    EXPECT_EQ(bytes[24 + 2 * 340 + 276 + 63], 0xFF);
    EXPECT_EQ(ReadLe32(&bytes[1044]), 250u);
    EXPECT_EQ(bytes[0], 0xEE) << "bytes no field names are left as they were";
    MusicHeader back{};
    DecodeMusicHeader(bytes.data(), &back);
    EXPECT_EQ(std::memcmp(&back.instruments[2], &header.instruments[2], sizeof back.instruments[2]), 0);
    EXPECT_EQ(back.length, -3);
    // Steps are four bytes each from 1048: 2 * 10 + 3 = 23 of them come first, which gives 1140.
    EXPECT_EQ(MusicStepOffset(2, 10, 3), 1048u + 4 * 23);
}

TEST(WaveResource, WhatIsWrittenIsWhatTheLoaderAndTheCheckTake) {
    // Empty, odd and even counts: an odd one gains a padding byte, so 301 samples make 58 + 301 +
    // 1 = 360 bytes, yet the loader must still report 301.
    for (size_t count : {0u, 1u, 2u, 301u}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> samples(count);
        for (size_t i = 0; i < count; ++i)
            samples[i] = uint8_t(i * 5);
        std::vector<uint8_t> bytes = EncodeWaveResource(samples);
        EXPECT_EQ(bytes.size(), 58 + count + (count & 1));
        EXPECT_EQ(CheckWaveResource(bytes, 0, 1000), "");
        const uint8_t* taken = nullptr;
        uint32_t takenCount = 0;
        ASSERT_TRUE(WaveResourceSamples(bytes.data(), uint32_t(bytes.size()), &taken, &takenCount));
        EXPECT_EQ(takenCount, count);
        // The loader hands back a pointer into the resource itself, not a copy, so the bytes must
        // outlive it.
        EXPECT_EQ(taken, bytes.data() + 58);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), taken));
    }
}

struct WaveDamage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool loaderTakes; // the loader reads only the size: the rest is the layout check's
};

// The offsets and sizes here assume the ten-sample resource built in the test below, 68 bytes
// long. A size of 11 reaches one byte past the end, while 9 still fits and so gets by the loader.
const WaveDamage WaveDamages[] = {
    {"header_cut", [](auto& b) { b.resize(57); }, false},
    {"size_past_the_end", [](auto& b) { WriteLe32(&b[WAVE_DATA_SIZE_OFFSET], 11); }, false},
    {"size_short_of_the_end", [](auto& b) { WriteLe32(&b[WAVE_DATA_SIZE_OFFSET], 9); }, true},
    {"fact_differs", [](auto& b) { WriteLe32(&b[WAVE_FACT_COUNT_OFFSET], 9); }, true},
    {"sixteen_bits", [](auto& b) { WriteLe16(&b[34], 16); }, true},
    {"riff_size_wrong", [](auto& b) { WriteLe32(&b[4], 0); }, true},
    {"no_data_tag", [](auto& b) { b[50] = 'D'; }, true},
};

TEST(WaveResource, TheCheckFindsEveryDamage) {
    for (const WaveDamage& d : WaveDamages) {
        SCOPED_TRACE(d.name);
        // Ten is even, so no padding byte follows the samples; with one, a size one too large
        // would still fit.
        std::vector<uint8_t> bytes = EncodeWaveResource(std::vector<uint8_t>(10, 0x40));
        d.damage(bytes);
        EXPECT_NE(CheckWaveResource(bytes, 0, 1000), "");
        const uint8_t* taken = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(WaveResourceSamples(bytes.data(), uint32_t(bytes.size()), &taken, &count), d.loaderTakes);
    }
}

TEST(Recording, ReadsBackAsWrittenAndRefusesAWrongLength) {
    const int16_t samples[] = {0, -1, 32767, -32768, 12, -12};
    std::vector<uint8_t> bytes(RECORDING_HEADER_BYTES + sizeof samples);
    // The size passed is in bytes, 12 here, not the count of six samples.
    EncodeRecordingHeader(bytes.data(), sizeof samples, 2, 22050);
    for (size_t i = 0; i < 6; ++i)
        WriteLe16(&bytes[RECORDING_HEADER_BYTES + 2 * i], uint16_t(samples[i]));
    EXPECT_EQ(ReadLe32(&bytes[28]), 22050u * 4) << "bytes a second";
    PcmRecording wav = DecodeRecording(bytes.data(), bytes.size());
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 22050u);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.samples, std::vector<int16_t>(std::begin(samples), std::end(samples)));
    // The header still announces 12 bytes of samples, but 11 are left.
    bytes.pop_back();
    EXPECT_FALSE(DecodeRecording(bytes.data(), bytes.size()).valid) << "a file cut short";
}

} // namespace
