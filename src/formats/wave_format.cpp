// Writing, checking and reading the two WAVE layouts, field by field.
#include "formats/wave_format.h"

#include "formats/byte_order.h"

#include <cstring>

namespace {

// Sixteen bytes of format fields plus a 2-byte count of extra bytes. The chunk starts at byte 12
// with 8 bytes of tag and size, so the fact chunk falls at 12 + 8 + 18 = 38; the fixed offsets
// rest on this.
constexpr uint32_t FMT_CHUNK_BYTES = 18;

// Reads exactly four bytes, so the caller must have checked that they lie inside the buffer.
bool HasTag(const uint8_t* at, const char* tag) {
    return std::memcmp(at, tag, 4) == 0;
}

void PutTag(uint8_t* at, const char* tag) {
    std::memcpy(at, tag, 4);
}

} // namespace

// On false both outputs are left untouched; on true `*samples` points into `data` and lives only
// as long as that buffer.
bool WaveResourceSamples(const uint8_t* data, uint32_t size, const uint8_t** samples, uint32_t* count) {
    // Must come first: it keeps the size field readable and the subtraction below from wrapping.
    if (size < WAVE_SAMPLES_OFFSET) return false;
    uint32_t dataSize = ReadLe32(data + WAVE_DATA_SIZE_OFFSET);
    // Adding 58 to the stated size could wrap: 0xFFFFFFFF would become 57 and pass. Bytes after
    // the samples, such as the pad, are accepted.
    if (dataSize > size - WAVE_SAMPLES_OFFSET) return false;
    *samples = data + WAVE_SAMPLES_OFFSET;
    *count = dataSize;
    return true;
}

std::vector<uint8_t> EncodeWaveResource(const std::vector<uint8_t>& samples) {
    const uint32_t n = static_cast<uint32_t>(samples.size());
    const uint32_t pad = n & 1u;
    // The header is written into an array of its own size: GCC 12 at -O2 cannot see that a vector
    // of 58 + n bytes holds the header's 58, and warns of writes past its end.
    uint8_t at[WAVE_SAMPLES_OFFSET] = {};
    PutTag(at, "RIFF");
    // The RIFF size leaves out its own tag and size field but counts the pad: 5 samples give 50 +
    // 5 + 1 = 56 in a 64-byte file, while the data size stays 5.
    WriteLe32(at + 4, WAVE_SAMPLES_OFFSET - 8 + n + pad);
    PutTag(at + 8, "WAVE");
    PutTag(at + 12, "fmt ");
    WriteLe32(at + 16, FMT_CHUNK_BYTES);
    WriteLe16(at + 20, 1);                // PCM
    WriteLe16(at + 22, 1);                // channels
    WriteLe32(at + 24, WAVE_SAMPLE_RATE); // samples a second
    WriteLe32(at + 28, WAVE_SAMPLE_RATE); // bytes a second
    WriteLe16(at + 32, 1);                // block align
    WriteLe16(at + 34, 8);                // bits a sample
    WriteLe16(at + 36, 0);                // no extra format bytes
    PutTag(at + 38, "fact");
    WriteLe32(at + 42, 4);
    WriteLe32(at + WAVE_FACT_COUNT_OFFSET, n);
    PutTag(at + 50, "data");
    WriteLe32(at + WAVE_DATA_SIZE_OFFSET, n);
    std::vector<uint8_t> out;
    out.reserve(WAVE_SAMPLES_OFFSET + size_t{n} + pad);
    out.insert(out.end(), at, at + WAVE_SAMPLES_OFFSET);
    out.insert(out.end(), samples.begin(), samples.end());
    if (pad) out.push_back(WAVE_SILENCE);
    return out;
}

std::string CheckWaveResource(const std::vector<uint8_t>& bytes, uint32_t minCount, uint32_t maxCount) {
    if (bytes.size() < WAVE_SAMPLES_OFFSET) return "shorter than the 58-byte header";
    const uint8_t* in = bytes.data();
    if (!HasTag(in, "RIFF") || !HasTag(in + 8, "WAVE")) return "no RIFF/WAVE header";
    if (!HasTag(in + 12, "fmt ") || ReadLe32(in + 16) != FMT_CHUNK_BYTES)
        return "no 18-byte fmt chunk at byte 12";
    if (ReadLe16(in + 20) != 1 || ReadLe16(in + 22) != 1 || ReadLe32(in + 24) != WAVE_SAMPLE_RATE ||
        ReadLe32(in + 28) != WAVE_SAMPLE_RATE || ReadLe16(in + 32) != 1 || ReadLe16(in + 34) != 8 ||
        ReadLe16(in + 36) != 0)
        return "format is not 8-bit mono PCM at 22050 Hz with cbSize 0";
    if (!HasTag(in + 38, "fact") || ReadLe32(in + 42) != 4) return "no 4-byte fact chunk at byte 38";
    if (!HasTag(in + 50, "data")) return "no data chunk at byte 50";
    const uint32_t n = ReadLe32(in + WAVE_DATA_SIZE_OFFSET);
    // One sample is one byte in this layout, so both fields must hold the same number.
    if (ReadLe32(in + WAVE_FACT_COUNT_OFFSET) != n) return "fact sample count differs from the data size";
    if (n < minCount || n > maxCount)
        return "data size " + std::to_string(n) + " outside " + std::to_string(minCount) + "-" +
               std::to_string(maxCount);
    // Summed in 64 bits, so a stated size near the 32-bit limit cannot wrap to a small total.
    const uint64_t whole = uint64_t{WAVE_SAMPLES_OFFSET} + n + (n & 1u);
    if (bytes.size() != whole)
        return "file is " + std::to_string(bytes.size()) + " bytes, expected " + std::to_string(whole);
    if (ReadLe32(in + 4) != whole - 8) return "RIFF size does not match the file";
    // The length test above guarantees that with an odd n the last byte is the pad, not a sample.
    if ((n & 1u) && bytes.back() != WAVE_SILENCE && bytes.back() != 0)
        return "pad byte is neither 0x80 nor 0";
    return "";
}

void EncodeRecordingHeader(uint8_t* header, uint32_t dataBytes, int channels, uint32_t rate) {
    // One frame holds a 16-bit sample for each channel: stereo takes 4 bytes, so a rate of 22050
    // gives 88200 bytes a second.
    const uint32_t frameBytes = 2 * static_cast<uint32_t>(channels);
    PutTag(header, "RIFF");
    WriteLe32(header + 4, dataBytes + RECORDING_HEADER_BYTES - 8);
    PutTag(header + 8, "WAVE");
    PutTag(header + 12, "fmt ");
    WriteLe32(header + 16, 16);
    WriteLe16(header + 20, 1); // PCM
    WriteLe16(header + 22, static_cast<uint16_t>(channels));
    WriteLe32(header + 24, rate);
    WriteLe32(header + 28, rate * frameBytes);
    WriteLe16(header + 32, static_cast<uint16_t>(frameBytes));
    WriteLe16(header + 34, 16);
    PutTag(header + 36, "data");
    WriteLe32(header + 40, dataBytes);
}

PcmRecording DecodeRecording(const uint8_t* bytes, size_t size) {
    PcmRecording wav;
    // The length is tested first, so the tag reads, the last ending at byte 40, stay in bounds.
    if (size < RECORDING_HEADER_BYTES || !HasTag(bytes, "RIFF") || !HasTag(bytes + 8, "WAVE") ||
        !HasTag(bytes + 12, "fmt ") || !HasTag(bytes + 36, "data"))
        return wav;
    // Both sizes must match the length exactly, so a cut-off file or one with a further chunk
    // after the samples is refused.
    if (ReadLe32(bytes + 4) != size - 8 || ReadLe32(bytes + 40) != size - RECORDING_HEADER_BYTES ||
        ReadLe16(bytes + 20) != 1)
        return wav;
    wav.channels = ReadLe16(bytes + 22);
    wav.rate = ReadLe32(bytes + 24);
    wav.bits = ReadLe16(bytes + 34);
    // Stopping at `at + 1 < size` keeps an odd last byte from being read as half a sample.
    for (size_t at = RECORDING_HEADER_BYTES; at + 1 < size; at += 2)
        wav.samples.push_back(static_cast<int16_t>(ReadLe16(bytes + at)));
    // Set last, so each early return above hands back an invalid, empty recording.
    wav.valid = true;
    return wav;
}
