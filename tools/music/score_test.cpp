/*
 * Compiles small scores held in strings and checks what comes out: the numbers in the image, the
 * bytes of the encoded file, or the text of the error. A score is usually glued together from
 * settings, the shared Instruments and a pattern with its track, then passed to the compiler. The
 * committed tune is the exception, read from disk with its score and compared byte for byte. Tests
 * share nothing but constant text, so their order does not matter.
 */
#include "score.h"

#include "formats/byte_order.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using sqm::SqmImage;

// A file that cannot be opened gives an empty vector, not an error, so callers check for emptiness
// before comparing. Binary mode keeps line-end translation from altering the bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The range is not checked here: at + 4 must not pass the end of the bytes.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return ReadLe32(&bytes[at]);
}

// Three plain instruments; each test adds its own settings, patterns and tracks.
const std::string Instruments = R"(
instrument bass
    octave 1
    samples 4000
    volume 230
    wave = 100*sin(2*pi*x)
    envelope = 127*(1-t)
instrument lead
    octave 3
    samples 9000
    volume 210
    wave = 90*sqr(x, 0.25)
    envelope = 120
instrument pluck
    octave 35
    samples 2000
    volume 180
    wave = 64*saw(x)
    envelope = 100*exp(-4*t)
)";

// A failed compile is recorded with its message but does not stop the test, which goes on with
// whatever the image holds.
SqmImage Compile(const std::string& text) {
    SqmImage image;
    std::string error;
    EXPECT_TRUE(sqm::CompileScore(text, &image, &error)) << error;
    return image;
}

std::string CompileError(const std::string& text) {
    SqmImage image;
    std::string error;
    EXPECT_FALSE(sqm::CompileScore(text, &image, &error));
    return error;
}

TEST(MusicScore, CommittedTuneIsWhatItsScoreCompilesTo) {
    std::vector<uint8_t> score = ReadBytes(MORVELIN_SOURCE_DIR "/tools/music/morvelin.score");
    std::vector<uint8_t> committed = ReadBytes(MORVELIN_SOURCE_DIR "/assets/Morvelin.sqm");
    ASSERT_FALSE(score.empty());
    ASSERT_FALSE(committed.empty());
    SqmImage image;
    std::string error;
    ASSERT_TRUE(sqm::CompileScore(std::string(score.begin(), score.end()), &image, &error)) << error;
    std::vector<uint8_t> compiled = sqm::EncodeSqm(image);
    ASSERT_EQ(compiled.size(), committed.size());
    EXPECT_TRUE(compiled == committed);
    // The tune keeps what the game needs of it: an intro, then a loop of at least 64 steps.
    EXPECT_GT(image.header.loopStart, 0);
    // Playing stops at the smaller of endStep and length. With loop 16, end 100 and length 80 the
    // loop has 80 - 16 = 64 steps, just enough.
    EXPECT_GE(std::min(image.header.endStep, image.header.length) - image.header.loopStart, 64);
}

// The settings all differ, so two swapped header fields cannot pass unnoticed.
TEST(MusicScore, FieldsLandAtTheirOffsets) {
    SqmImage image = Compile("step 96\nloop 1\nend 3\nlength 4\ndrumvolume -7\n" + Instruments +
                             "pattern p\n C2 C#2 B3 .\ntrack bass p\n");
    std::vector<uint8_t> bytes = sqm::EncodeSqm(image);
    // Four tracks of four steps make 16 words, although only the bass has a track line.
    ASSERT_EQ(bytes.size(), 1048u + 16u * 4u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], 0) << "reserved byte " << i;
    EXPECT_EQ(Le32(bytes, 8), 96u);
    EXPECT_EQ(Le32(bytes, 12), 1u);
    EXPECT_EQ(Le32(bytes, 16), 3u);
    EXPECT_EQ(Le32(bytes, 20), 4u);
    // A negative volume is stored in two's complement, so -7 reads back as 0xFFFFFFF9.
    EXPECT_EQ(Le32(bytes, 1044), static_cast<uint32_t>(-7));
    struct Record {
        size_t at;
        uint8_t octave;
        uint32_t samples;
        uint32_t volume;
    };
    // A record takes 340 bytes: 20 of fields, 256 of wave and 64 of envelope. From 24 that leads
    // to 364, 704 and then 1044, where the drum volume sits.
    for (const Record& r :
         {Record{24, 1, 4000, 230}, Record{364, 3, 9000, 210}, Record{704, 35, 2000, 180}}) {
        EXPECT_EQ(bytes[r.at], r.octave);
        EXPECT_EQ(bytes[r.at + 1] | bytes[r.at + 2] | bytes[r.at + 3], 0);
        EXPECT_EQ(Le32(bytes, r.at + 4), r.samples);
        EXPECT_EQ(Le32(bytes, r.at + 8), r.volume);
        for (int i = 12; i < 20; ++i)
            EXPECT_EQ(bytes[r.at + i], 0) << "reserved byte " << i;
    }
    // The lead's quarter pulse: high for the first 64 entries of the wave, then low.
    EXPECT_EQ(static_cast<int8_t>(bytes[364 + 20 + 63]), 90);
    // Wave entries are signed: -90 is stored as byte 166, hence the cast before comparing.
    EXPECT_EQ(static_cast<int8_t>(bytes[364 + 20 + 64]), -90);
    // The envelope's last entry, at byte 703, directly before the third record.
    EXPECT_EQ(static_cast<int8_t>(bytes[364 + 276 + 63]), 120);
    // Track 0 holds the notes, the other three are silent and padded to the length.
    EXPECT_EQ(Le32(bytes, 1048), 1u << 0);
    EXPECT_EQ(Le32(bytes, 1052), 1u << 1);
    EXPECT_EQ(Le32(bytes, 1056), 1u << 23);
    EXPECT_EQ(Le32(bytes, 1060), 0u);
    // Track 1 starts at 1048 + 4 * 4 = 1064.
    for (size_t at = 1064; at < bytes.size(); at += 4)
        EXPECT_EQ(Le32(bytes, at), 0u);

    SqmImage decoded;
    ASSERT_TRUE(sqm::DecodeSqm(bytes, &decoded));
    // Comparing the bytes encoded again covers header and tracks at once, without an equality
    // operator for the image.
    EXPECT_TRUE(sqm::EncodeSqm(decoded) == bytes);
}

// Voice n sets bit n, and the pan value starts at bit 24, above the 24 note voices. So @3+A4+C5 on
// the lead gives 0x03001200: pan 3, voices 9 and 12.
TEST(MusicScore, StepsBecomeTriggerBitsAndPanMarks) {
    struct Case {
        const char* track;
        const char* step;
        uint32_t word;
    };
    // A flat counts down from the C of its written octave: Cb3 is 12 - 1 = 11. The drum letters
    // KkBbSs fill bits 0 to 5 and HhOoCc bits 8 to 13.
    const Case cases[] = {
        {"bass", "C2", 1u << 0},
        {"bass", "Db2", 1u << 1},
        {"bass", "Cb3", 1u << 11}, // B2
        {"bass", "C2+E2+G2", 1u | 1u << 4 | 1u << 7},
        {"lead", "A4", 1u << 9}, // octave 3: C4 is voice 0
        {"lead", "@3+A4+C5", 3u << 24 | 1u << 9 | 1u << 12},
        {"lead", "C5@R3", 0}, // a pan mark is its own part
        {"pluck", "E3@L1", 0},
        {"pluck", "B4+@L1", 3u << 24 | 1u << 11}, // octave 35 sounds as octave 3: C4 is voice 0
        {"drums", "K", 1u << 0},
        {"drums", "kBbSs", 0x3Eu},
        {"drums", "HhOoCc", 0x3F00u},
        {"drums", "@6+KS", 6u << 24 | 1u | 1u << 4},
        {"drums", "@C", 4u << 24},
        {"drums", ".", 0},
    };
    for (const Case& c : cases) {
        std::string text = "step 100\nloop 0\ndrumvolume 200\n" + Instruments + "pattern p\n " + c.step +
                           "\ntrack " + c.track + " p\n";
        SqmImage image;
        std::string error;
        bool ok = sqm::CompileScore(text, &image, &error);
        // A zero word marks a step that must be refused, except for the rest, whose proper result
        // is zero.
        if (c.word == 0 && std::string(c.step) != ".") {
            EXPECT_FALSE(ok) << c.step;
            continue;
        }
        ASSERT_TRUE(ok) << c.step << ": " << error;
        int t = std::string(c.track) == "bass"    ? 0
                : std::string(c.track) == "lead"  ? 1
                : std::string(c.track) == "pluck" ? 2
                                                  : 3;
        // Without a length setting the song is as long as its longest track, here one step.
        ASSERT_EQ(image.tracks[t].size(), 1u);
        EXPECT_EQ(image.tracks[t][0], c.word) << c.step;
    }
}

// The bar line in p is no step, so p has three. The bass thus gets 3 + 2 * 3 + 2 + 3 = 14 steps,
// which also become the length and the default end.
TEST(MusicScore, TracksRepeatAndTransposePatterns) {
    SqmImage image = Compile("step 100\nloop 2\ndrumvolume 200\n" + Instruments +
                             "pattern p\n  C2 . | E2\n"
                             "pattern d\n  K h\n"
                             "track bass p p^12*2 rest*2 p^-0\n"
                             "track drums d*3\n");
    ASSERT_EQ(image.header.length, 14);
    EXPECT_EQ(image.header.endStep, 14);
    // Transposing by 12 moves C2 from bit 0 to 12 and E2 from bit 4 to 16, while rests stay zero.
    const std::vector<uint32_t> bass = {1, 0,        1u << 4, 1u << 12, 0, 1u << 16, 1u << 12,
                                        0, 1u << 16, 0,       0,        1, 0,        1u << 4};
    EXPECT_EQ(image.tracks[0], bass);
    // Two steps three times make six; eight zeros pad the drums to the bass's 14.
    const std::vector<uint32_t> drums = {1, 1u << 9, 1, 1u << 9, 1, 1u << 9, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(image.tracks[3], drums);
    EXPECT_EQ(image.tracks[1], std::vector<uint32_t>(14, 0));
}

TEST(MusicScore, WaveAndEnvelopeByValues) {
    std::string wave = "wave values";
    // The 256 values run from -128 to 127, the whole signed range, and are broken over lines of 16
    // to show that a list may continue.
    for (int i = 0; i < 256; ++i)
        wave += (i % 16 == 0 ? "\n  " : " ") + std::to_string(i - 128);
    std::string text = "step 100\nloop 0\ndrumvolume 200\n" + Instruments;
    size_t at = text.find("wave = 100*sin(2*pi*x)");
    // The text must match the bass's line in Instruments exactly, or the replace throws because
    // nothing was found.
    text.replace(at, std::string("wave = 100*sin(2*pi*x)").size(), wave);
    text += "pattern p\n C2\ntrack bass p\n";
    SqmImage image = Compile(text);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(image.header.instruments[0].wave[i], i - 128);
    // Formulas round to the nearest value and are held to the 8-bit range.
    EXPECT_EQ(image.header.instruments[0].envelope[0], 127);
    // Entry 32 of 64 is t = 0.5.
    EXPECT_EQ(image.header.instruments[0].envelope[32], 64); // 127 * 0.5 = 63.5
    EXPECT_EQ(image.header.instruments[2].wave[0], -64);
}

TEST(MusicScore, MistakesAreReportedWithTheirLine) {
    const std::string head = "step 100\nloop 0\ndrumvolume 200\n" + Instruments; // 22 lines
    struct Case {
        std::string tail;
        const char* expected;
    };
    // A note out of range is reported at its line in the pattern, even when the transposition in
    // the track line caused it.
    const Case cases[] = {
        {"pattern p\n C2 H2\ntrack bass p\n", "24: 'H2' is not a note"},
        {"pattern p\n C4\ntrack bass p\n", "24: note C4 lies outside"},
        {"pattern p\n C3\ntrack bass p^12\n", "24: note C3 transposed lies outside"},
        {"pattern p\n @9+C2\ntrack bass p\n", "24: unknown pan mark '@9'"},
        {"pattern p\n @1+@2+C2\ntrack bass p\n", "24: two pan marks"},
        {"pattern p\n KX\ntrack drums p\n", "24: unknown drum 'X'"},
        {"pattern p\n K\ntrack drums p^2\n", "25: drums cannot be transposed"},
        {"track bass q\n", "23: no pattern q"},
        {"track organ q\n", "23: no instrument organ"},
        {"tempo 3\n", "23: 'tempo' is not part of an instrument"},
        {"step 90\n", "23: 'step' is given twice"},
        {"pattern p\n C2\ntrack bass p\nlength 0\n", "1: a track has 1 steps, more than length 0"},
        {"pattern p\n C2 C2\ntrack bass p\nend 1\nloop 1\n", "27: 'loop' is given twice"},
    };
    // Finding the text at position 0 means the message begins with it; what follows is left open.
    for (const Case& c : cases)
        EXPECT_EQ(CompileError(head + c.tail).rfind(c.expected, 0), 0u) << CompileError(head + c.tail);

    EXPECT_EQ(CompileError("step 100\nloop 0\ndrumvolume 200\ninstrument a\n wave = 3*\n").rfind("5: ", 0),
              0u);
    // The error names the line where the values begin, not the octave line that ends them.
    EXPECT_EQ(CompileError("step 100\nloop 0\ndrumvolume 200\ninstrument a\n wave values 1 2\n octave 1\n"),
              "5: 2 values where 256 are needed");
    // One step is played, number 0, so the loop cannot start at 5.
    EXPECT_EQ(
        CompileError("step 100\nloop 5\ndrumvolume 200\n" + Instruments + "pattern p\n C2\ntrack bass p\n"),
        "1: loop 5 lies outside the steps played (0 to 0)");
}

// The sharps in F#2 and C#2 follow a letter and survive, giving voices 6 and 1.
TEST(MusicScore, CommentsStartAtAHashAfterSpace) {
    SqmImage image = Compile("# the tune\nstep 100 # ms\nloop 0\ndrumvolume 200\n" + Instruments +
                             "pattern p   # sharps are no comments\n F#2 C#2 # two steps\ntrack bass p\n");
    EXPECT_EQ(image.tracks[0], (std::vector<uint32_t>{1u << 6, 1u << 1}));
}

} // namespace
