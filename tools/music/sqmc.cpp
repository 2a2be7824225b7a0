// sqmc: the music compiler.
//
//   sqmc SCORE OUT.sqm          compile a score into a music file
//   sqmc --check SCORE FILE.sqm compile and compare with FILE.sqm byte for byte
//   sqmc --dump FILE.sqm        show the header and the tracks of a music file
#include "score.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps the bytes as stored, which the byte comparison under --check depends on. An
// empty file counts as a success and leaves the vector empty; only a file that cannot be opened
// returns false.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Prints its own error, so the caller only has to return a status. The bytes are set only on
// success, encoded from the image that CompileScore filled in.
bool CompileFile(const std::string& path, std::vector<uint8_t>* bytes, sqm::SqmImage* image) {
    std::vector<uint8_t> text;
    if (!ReadBytes(path, &text)) {
        std::fprintf(stderr, "sqmc: cannot read %s\n", path.c_str());
        return false;
    }
    std::string error;
    if (!sqm::CompileScore(std::string(text.begin(), text.end()), image, &error)) {
        std::fprintf(stderr, "%s:%s\n", path.c_str(), error.c_str());
        return false;
    }
    *bytes = sqm::EncodeSqm(*image);
    return true;
}

void PrintSummary(const sqm::SqmImage& image) {
    std::printf("step %d ms, length %d, loop %d, end %d, drum volume %d\n", image.header.stepMs,
                image.header.length, image.header.loopStart, image.header.endStep, image.header.drumVolume);
    for (int i = 0; i < 3; ++i) {
        const InstrumentRecord& in = image.header.instruments[i];
        std::printf("instrument %d: octave %d, %u samples, volume %d\n", i, in.octave, in.sampleLength,
                    in.volume);
    }
}

int Dump(const std::string& path) {
    std::vector<uint8_t> bytes;
    sqm::SqmImage image;
    if (!ReadBytes(path, &bytes)) {
        std::fprintf(stderr, "sqmc: cannot read %s\n", path.c_str());
        return 1;
    }
    // The header is printed even when decoding fails, but the step table waits for success,
    // because it indexes every track up to header.length.
    bool complete = sqm::DecodeSqm(bytes, &image);
    PrintSummary(image);
    if (!complete) {
        std::printf("the file holds %zu bytes, too few for its tracks\n", bytes.size());
        return 1;
    }
    // One row per step and one column per track, each cell shown as eight hex digits.
    for (int32_t s = 0; s < image.header.length; ++s) {
        std::printf("%5d", s);
        for (int t = 0; t < MUSIC_TRACK_COUNT; ++t)
            std::printf("  %08x", image.tracks[t][s]);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // This test has to come first: --dump with a file also makes argc 3, and would otherwise be
    // taken for a score and an output path.
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return Dump(argv[2]);
    bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 3) {
        std::fprintf(stderr,
                     "usage: sqmc SCORE OUT.sqm | sqmc --check SCORE FILE.sqm | sqmc --dump FILE.sqm\n");
        // Status 2 means wrong usage; 1 means that reading, compiling, comparing or writing
        // failed.
        return 2;
    }
    // The --check word moves both paths one place along, to argv[2] and argv[3].
    std::string scorePath = argv[check ? 2 : 1];
    std::string outPath = argv[check ? 3 : 2];
    std::vector<uint8_t> bytes;
    sqm::SqmImage image;
    if (!CompileFile(scorePath, &bytes, &image)) return 1;
    if (check) {
        std::vector<uint8_t> committed;
        if (!ReadBytes(outPath, &committed)) {
            std::fprintf(stderr, "sqmc: cannot read %s\n", outPath.c_str());
            return 1;
        }
        // Differing lengths count as a mismatch too. This branch never writes to the file it
        // compares.
        if (committed != bytes) {
            std::fprintf(stderr, "sqmc: %s is not what %s compiles to\n", outPath.c_str(), scorePath.c_str());
            return 1;
        }
        std::printf("%s matches %s (%zu bytes)\n", outPath.c_str(), scorePath.c_str(), bytes.size());
        return 0;
    }
    // The output is opened only after the score has compiled, so a score with errors leaves an
    // existing file untouched.
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test reports that case as well.
    if (!out) {
        std::fprintf(stderr, "sqmc: cannot write %s\n", outPath.c_str());
        return 1;
    }
    PrintSummary(image);
    std::printf("%zu bytes written to %s\n", bytes.size(), outPath.c_str());
    return 0;
}
