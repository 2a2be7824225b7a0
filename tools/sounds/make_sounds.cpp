// Writes the game's fourteen WAVE sounds into an asset directory and checks
// the layout and sample count of every one of them.
//
//   make_sounds OUT_DIR [SPEECH_DIR]   write, then check all fourteen
//   make_sounds --check DIR            check only
//
// Without SPEECH_DIR the spoken sounds already in OUT_DIR are kept as they
// are; make_speech.sh renders them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/byte_order.h"
#include "recipes.h"
#include "speech.h"
#include "wave_file.h"

namespace {

using sounds::Samples;

constexpr uint32_t DRUM_MIN_SAMPLES = 4;
constexpr uint32_t DRUM_MAX_SAMPLES = 22050; // one second
constexpr int EDGE_TOLERANCE = 2;            // steps from 128 at either end before it clicks

enum SourceKind { SOURCE_SYNTH, SOURCE_DRUM, SOURCE_SPEECH };

// The source decides which pointer is set: synth for SOURCE_SYNTH, drum for SOURCE_DRUM, neither
// for speech. Render calls them without a null test, so a new row must keep this pairing.
struct SoundEntry {
    const char* name;
    uint32_t count; // exact sample count, 0 for a drum of free length
    SourceKind source;
    Samples (*synth)(int count);
    Samples (*drum)();
};

constexpr SoundEntry SOUND_TABLE[] = {
    {"SHOT1", 1461, SOURCE_SYNTH, sounds::MakeShot1, nullptr},
    {"SHOT2", 5152, SOURCE_SYNTH, sounds::MakeShot2, nullptr},
    {"FU", 5585, SOURCE_SYNTH, sounds::MakeFu, nullptr},
    {"UU", 5463, SOURCE_SYNTH, sounds::MakeUu, nullptr},
    {"GO", 10227, SOURCE_SPEECH, nullptr, nullptr},
    {"MORVELIN", 13602, SOURCE_SPEECH, nullptr, nullptr},
    {"BEST", 18046, SOURCE_SPEECH, nullptr, nullptr},
    {"READY", 17654, SOURCE_SPEECH, nullptr, nullptr},
    {"BASS1", 0, SOURCE_DRUM, nullptr, sounds::MakeBass1},
    {"BASS2", 0, SOURCE_DRUM, nullptr, sounds::MakeBass2},
    {"SNARE1", 0, SOURCE_DRUM, nullptr, sounds::MakeSnare1},
    {"HAT1", 0, SOURCE_DRUM, nullptr, sounds::MakeHat1},
    {"HAT2", 0, SOURCE_DRUM, nullptr, sounds::MakeHat2},
    {"SYMBAL1", 0, SOURCE_DRUM, nullptr, sounds::MakeSymbal1},
};

std::string WavePath(const std::string& dir, const SoundEntry& e) {
    return dir + "/" + e.name + ".wav";
}

// Synth and speech sounds are made to the table's count, while a drum chooses its own length. Only
// speech depends on an input file, so its failure reason is printed here and the caller just sees
// false.
bool Render(const SoundEntry& e, const std::string& speechDir, Samples& out) {
    std::string error;
    switch (e.source) {
    case SOURCE_SYNTH:
        out = e.synth(static_cast<int>(e.count));
        return true;
    case SOURCE_DRUM:
        out = e.drum();
        return true;
    case SOURCE_SPEECH:
        if (sounds::FitSpeech(speechDir + "/" + e.name + ".raw", static_cast<int>(e.count), out, error))
            return true;
        std::fprintf(stderr, "%s: %s\n", e.name, error.c_str());
        return false;
    }
    return false;
}

// Layout, count and clean ends; prints one line of figures per sound.
bool CheckOne(const std::string& dir, const SoundEntry& e) {
    std::vector<uint8_t> bytes;
    const std::string path = WavePath(dir, e);
    if (!sounds::ReadFile(path, bytes)) {
        std::printf("FAIL %-8s cannot read %s\n", e.name, path.c_str());
        return false;
    }
    // A fixed count makes both bounds equal, so SHOT1 must have 1461 samples exactly; a drum may
    // have 4 to 22050.
    const uint32_t lo = e.count ? e.count : DRUM_MIN_SAMPLES;
    const uint32_t hi = e.count ? e.count : DRUM_MAX_SAMPLES;
    // An empty string means no problem. This has to come before the lines below, which read at
    // fixed offsets and take the sample count from the file's own header.
    const std::string problem = CheckWaveResource(bytes, lo, hi);
    if (!problem.empty()) {
        std::printf("FAIL %-8s %s\n", e.name, problem.c_str());
        return false;
    }
    const uint8_t* s = bytes.data() + WAVE_SAMPLES_OFFSET;
    const size_t n = ReadLe32(bytes.data() + WAVE_DATA_SIZE_OFFSET);
    int low = 255;
    int high = 0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        low = std::min<int>(low, s[i]);
        high = std::max<int>(high, s[i]);
        sum += s[i] - 128.0;
    }
    // Values from 126 to 130 pass at either end; 131 would fail. A bad end fails the sound, but
    // its figures are still printed to show by how much.
    const bool cleanEnds =
        std::abs(s[0] - 128) <= EDGE_TOLERANCE && std::abs(s[n - 1] - 128) <= EDGE_TOLERANCE;
    std::printf("%s %-8s %6zu samples %.3f s  min %3d max %3d  mean %+.2f  ends %d,%d\n",
                cleanEnds ? "ok  " : "FAIL", e.name, n, n / sounds::SAMPLE_RATE, low, high, sum / n, s[0],
                s[n - 1]);
    return cleanEnds;
}

// Goes on after a failure, so one run reports on the whole table.
bool CheckAll(const std::string& dir) {
    int failures = 0;
    for (const SoundEntry& e : SOUND_TABLE)
        failures += CheckOne(dir, e) ? 0 : 1;
    std::printf("%d passed, %d failed\n", static_cast<int>(std::size(SOUND_TABLE)) - failures, failures);
    return failures == 0;
}

} // namespace

int main(int argc, char** argv) {
    // Tested before the usage check, which rejects a first argument starting with a dash. So
    // "--check" without a directory prints the usage instead of writing into a directory of that
    // name. Exit codes are 0 for success, 1 for a failed sound and 2 for wrong usage.
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return CheckAll(argv[2]) ? 0 : 1;
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: make_sounds OUT_DIR [SPEECH_DIR]\n       make_sounds --check DIR\n");
        return 2;
    }
    const std::string outDir = argv[1];
    const std::string speechDir = argc == 3 ? argv[2] : "";
    bool ok = true;
    for (const SoundEntry& e : SOUND_TABLE) {
        // Skipped only for writing: CheckAll still expects the file in OUT_DIR, so a speech sound
        // never rendered there fails the run.
        if (e.source == SOURCE_SPEECH && speechDir.empty()) continue;
        Samples samples;
        // A failed sound leaves its existing file untouched, and the remaining sounds are still
        // written.
        if (!Render(e, speechDir, samples)) {
            ok = false;
            continue;
        }
        if (!sounds::WriteFile(WavePath(outDir, e), EncodeWaveResource(samples))) {
            std::fprintf(stderr, "%s: cannot write %s\n", e.name, WavePath(outDir, e).c_str());
            ok = false;
        }
    }
    // CheckAll stands first so that its report is printed even when a write failed. ok is still
    // needed, because an older file left in place can pass the check although this run did not
    // replace it.
    return CheckAll(outDir) && ok ? 0 : 1;
}
