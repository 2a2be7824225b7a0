#include "wave_file.h"

#include <cstdio>
#include <cstring>

namespace sounds {

constexpr uint32_t SAMPLE_RATE_HZ = 22050;
constexpr uint8_t SILENCE = 0x80;

static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

static void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

static uint32_t Get32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

static uint16_t Get16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

static bool HasTag(const std::vector<uint8_t>& in, size_t at, const char* tag) {
    return std::memcmp(in.data() + at, tag, 4) == 0;
}

std::vector<uint8_t> EncodeWave(const std::vector<uint8_t>& samples) {
    const uint32_t n = static_cast<uint32_t>(samples.size());
    const uint32_t pad = n & 1u;
    std::vector<uint8_t> out;
    out.reserve(WAVE_SAMPLES_OFFSET + n + pad);
    PutTag(out, "RIFF");
    Put32(out, WAVE_SAMPLES_OFFSET - 8 + n + pad);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 18);
    Put16(out, 1);              // wFormatTag: PCM
    Put16(out, 1);              // nChannels
    Put32(out, SAMPLE_RATE_HZ); // nSamplesPerSec
    Put32(out, SAMPLE_RATE_HZ); // nAvgBytesPerSec
    Put16(out, 1);              // nBlockAlign
    Put16(out, 8);              // wBitsPerSample
    Put16(out, 0);              // cbSize
    PutTag(out, "fact");
    Put32(out, 4);
    Put32(out, n);
    PutTag(out, "data");
    Put32(out, n);
    out.insert(out.end(), samples.begin(), samples.end());
    if (pad) out.push_back(SILENCE);
    return out;
}

std::string CheckWave(const std::vector<uint8_t>& in, uint32_t minCount, uint32_t maxCount) {
    if (in.size() < WAVE_SAMPLES_OFFSET) return "shorter than the 58-byte header";
    if (!HasTag(in, 0, "RIFF") || !HasTag(in, 8, "WAVE")) return "no RIFF/WAVE header";
    if (!HasTag(in, 12, "fmt ") || Get32(in, 16) != 18) return "no 18-byte fmt chunk at byte 12";
    if (Get16(in, 20) != 1 || Get16(in, 22) != 1 || Get32(in, 24) != SAMPLE_RATE_HZ ||
        Get32(in, 28) != SAMPLE_RATE_HZ || Get16(in, 32) != 1 || Get16(in, 34) != 8 || Get16(in, 36) != 0)
        return "format is not 8-bit mono PCM at 22050 Hz with cbSize 0";
    if (!HasTag(in, 38, "fact") || Get32(in, 42) != 4) return "no 4-byte fact chunk at byte 38";
    if (!HasTag(in, 50, "data")) return "no data chunk at byte 50";
    const uint32_t n = Get32(in, WAVE_DATA_SIZE_OFFSET);
    if (Get32(in, 46) != n) return "fact sample count differs from the data size";
    if (n < minCount || n > maxCount)
        return "data size " + std::to_string(n) + " outside " + std::to_string(minCount) + "-" +
               std::to_string(maxCount);
    const uint64_t whole = uint64_t{WAVE_SAMPLES_OFFSET} + n + (n & 1u);
    if (in.size() != whole)
        return "file is " + std::to_string(in.size()) + " bytes, expected " + std::to_string(whole);
    if (Get32(in, 4) != whole - 8) return "RIFF size does not match the file";
    if ((n & 1u) && in.back() != 0x80 && in.back() != 0) return "pad byte is neither 0x80 nor 0";
    return "";
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace sounds
