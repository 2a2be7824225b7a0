// The replay file over bytes: what is written reads back reading for reading; a file cut at a
// flush point is a shorter good replay, one cut or changed anywhere else is refused with its
// place; the memory copy after a best mark is a whole replay of its own.
#include "replay/replay_cursor.h"
#include "replay/replay_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

struct Reading {
    enum Kind { CLOCK, SECONDS, PUMP, FRAME } kind;
    uint32_t value;              // clock, seconds, digest
    std::vector<uint32_t> words; // pump: message, param pairs
};

// A run in small: the frame wait's readings, a clock that wraps and one that goes back, particle
// draws in one second, key messages, pictures that repeat.
std::vector<Reading> SampleRun(int frames) {
    std::vector<Reading> run;
    uint32_t clock = 0xFFFFFF00u; // wraps during the run
    for (int f = 0; f < frames; ++f) {
        run.push_back({Reading::CLOCK, clock, {}});
        run.push_back({Reading::CLOCK, clock, {}});
        if (f % 7 == 3)
            for (int i = 0; i < 9; ++i)
                run.push_back({Reading::SECONDS, uint32_t((f / 10) % 60), {}});
        run.push_back(
            {Reading::FRAME, f % 5 == 0 ? uint32_t(f / 5) * 2654435761u : uint32_t(f / 5) * 7u, {}});
        for (int turn = 0; turn < 13; ++turn) {
            std::vector<uint32_t> words;
            if (turn == 4 && f % 11 == 0) words = {0x100, 0x62, 0x101, uint32_t(f)};
            run.push_back({Reading::PUMP, 0, words});
            for (int spin = 0; spin < (turn == 12 ? 300 : 1); ++spin)
                run.push_back({Reading::CLOCK, clock + uint32_t(turn), {}});
        }
        clock += (f == 50) ? uint32_t(-40) : 13u; // a clock set back once
    }
    return run;
}

ReplayStart SampleStart() {
    ReplayStart start;
    start.version = "1.0";
    start.bestPresent = true;
    start.best = {'M', 'o', 'r', 7, 0xDC, 0x05, 0, 0};
    start.musicPresent = true;
    for (int i = 0; i < 3000; ++i)
        start.music.push_back(uint8_t(i * 31));
    start.language = "en";
    return start;
}

void Note(ReplayWriter* w, const Reading& r) {
    switch (r.kind) {
    case Reading::CLOCK:
        ReplayNoteClock(w, r.value);
        break;
    case Reading::SECONDS:
        ReplayNoteSeconds(w, int(r.value));
        break;
    case Reading::FRAME:
        ReplayNoteFrame(w, r.value);
        break;
    case Reading::PUMP: {
        std::vector<uint32_t> messages, params;
        for (size_t i = 0; i + 1 < r.words.size(); i += 2) {
            messages.push_back(r.words[i]);
            params.push_back(r.words[i + 1]);
        }
        ReplayNotePump(w, messages.data(), params.data(), int(messages.size()));
        break;
    }
    }
}

std::vector<uint8_t> FileBytes(FILE* file) {
    std::vector<uint8_t> bytes;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(uint8_t(c));
    return bytes;
}

// Takes every reading back from the replay and checks it against the run, then that no more is there.
void ExpectReadings(const ReplayData& data, const std::vector<Reading>& run, size_t count) {
    ReplayCursor cursor;
    ReplayCursorStart(&cursor, &data);
    for (size_t i = 0; i < count; ++i) {
        const Reading& r = run[i];
        SCOPED_TRACE("reading " + std::to_string(i));
        uint32_t value = 0;
        int seconds = 0;
        switch (r.kind) {
        case Reading::CLOCK:
            ASSERT_TRUE(ReplayNextClock(&cursor, &value));
            ASSERT_EQ(value, r.value);
            break;
        case Reading::SECONDS:
            ASSERT_TRUE(ReplayNextSeconds(&cursor, &seconds));
            ASSERT_EQ(uint32_t(seconds), r.value);
            break;
        case Reading::FRAME:
            ASSERT_TRUE(ReplayNextFrame(&cursor, &value));
            ASSERT_EQ(value, r.value);
            break;
        case Reading::PUMP: {
            int n = -1;
            ASSERT_TRUE(ReplayNextPump(&cursor, &n));
            ASSERT_EQ(size_t(n) * 2, r.words.size());
            for (int k = 0; k < n; ++k) {
                uint32_t message, param;
                ASSERT_TRUE(ReplayNextMessage(&cursor, &message, &param));
                EXPECT_EQ(message, r.words[2 * k]);
                EXPECT_EQ(param, r.words[2 * k + 1]);
            }
            break;
        }
        }
    }
    uint32_t value;
    int n;
    EXPECT_FALSE(ReplayNextClock(&cursor, &value));
    EXPECT_FALSE(ReplayNextSeconds(&cursor, &n));
    EXPECT_FALSE(ReplayNextPump(&cursor, &n));
    EXPECT_FALSE(ReplayNextFrame(&cursor, &value));
}

struct Written {
    std::vector<uint8_t> file;
    std::vector<size_t> flushSizes;    // the file's size after each flush
    std::vector<size_t> flushReadings; // readings noted by then
    std::vector<uint32_t> flushFrames;
    ReplayRecord end;
};

Written WriteSample(const std::vector<Reading>& run, bool close) {
    Written out;
    FILE* file = std::tmpfile();
    ReplayWriter* w = ReplayWriterOpen(fileno(file), 0);
    ReplayWriterStart(w, SampleStart());
    EXPECT_NE(w, nullptr);
    auto size = [&] { return size_t(lseek(fileno(file), 0, SEEK_CUR)); };
    out.flushSizes.push_back(size());
    out.flushReadings.push_back(0);
    out.flushFrames.push_back(0);
    uint32_t frames = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        Note(w, run[i]);
        if (run[i].kind == Reading::FRAME && ++frames % 20 == 0) {
            ReplayFlush(w);
            out.flushSizes.push_back(size());
            out.flushReadings.push_back(i + 1);
            out.flushFrames.push_back(frames);
        }
    }
    out.end.frames = frames;
    out.end.scores[0] = 180;
    out.end.scores[1] = 0;
    std::memcpy(out.end.best, "Mor\0\xb4\0\0\0", 8);
    if (close)
        ReplayWriterClose(w, out.end);
    else
        ReplayWriterAbandon(w);
    out.file = FileBytes(file);
    std::fclose(file);
    return out;
}

TEST(ReplayFile, EveryReadingComesBackInOrder) {
    std::vector<Reading> run = SampleRun(120);
    Written written = WriteSample(run, true);
    std::string head(written.file.begin(), written.file.begin() + 18);
    EXPECT_EQ(head, "MORVELIN-REPLAY 2\n");

    ReplayData data;
    std::string error;
    ASSERT_EQ(ReadReplay(written.file.data(), written.file.size(), &data, &error), ReplayLoad::Whole)
        << error;
    EXPECT_EQ(data.start.version, "1.0");
    EXPECT_TRUE(data.start.bestPresent);
    EXPECT_EQ(data.start.best, SampleStart().best);
    EXPECT_EQ(data.start.music, SampleStart().music);
    EXPECT_EQ(data.start.language, "en");
    EXPECT_EQ(data.frames, 120u);
    ASSERT_TRUE(data.hasEnd);
    EXPECT_TRUE(data.end == written.end);
    ExpectReadings(data, run, run.size());
}

TEST(ReplayFile, NoFilesAtStartAreNotedAsNone) {
    FILE* file = std::tmpfile();
    ReplayStart start;
    ReplayWriter* w = ReplayWriterOpen(fileno(file), 0);
    ReplayWriterStart(w, start);
    ReplayNoteFrame(w, 5);
    ReplayWriterClose(w, ReplayRecord{1, {-1, -1, -1}, {}});
    std::vector<uint8_t> bytes = FileBytes(file);
    std::fclose(file);
    ReplayData data;
    std::string error;
    ASSERT_EQ(ReadReplay(bytes.data(), bytes.size(), &data, &error), ReplayLoad::Whole) << error;
    EXPECT_FALSE(data.start.bestPresent);
    EXPECT_FALSE(data.start.musicPresent);
    EXPECT_EQ(data.end.scores[0], -1);
}

// A run killed at any moment leaves the file as it stood at its last flush: that reads as a
// good replay of the run up to there. A cut anywhere else is damage, and says where.
TEST(ReplayFile, ACutAtAFlushIsShortAnyOtherCutIsDamage) {
    std::vector<Reading> run = SampleRun(100);
    Written written = WriteSample(run, false);
    ASSERT_GT(written.flushSizes.size(), 3u);
    for (size_t cut = 0; cut <= written.file.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        ReplayData data;
        std::string error;
        ReplayLoad load = ReadReplay(written.file.data(), cut, &data, &error);
        // The bytes that close a flush hold no readings, and a block that has only begun gives none.
        for (size_t k = 0; k < written.flushSizes.size(); ++k)
            if (cut == written.flushSizes[k]) {
                EXPECT_EQ(load, ReplayLoad::CutShort) << error;
            }
        if (load == ReplayLoad::CutShort) {
            size_t k = 0;
            while (k < written.flushFrames.size() && written.flushFrames[k] != data.frames)
                ++k;
            ASSERT_LT(k, written.flushFrames.size());
            EXPECT_LE(written.flushSizes[k], cut + 8);
            ExpectReadings(data, run, written.flushReadings[k]);
        } else {
            ASSERT_EQ(load, ReplayLoad::Damaged);
            EXPECT_NE(error.find("byte"), std::string::npos) << error;
        }
    }
}

TEST(ReplayFile, AnyChangedByteIsRefusedWithItsPlace) {
    Written written = WriteSample(SampleRun(30), true);
    ReplayData original;
    std::string readError;
    ASSERT_EQ(ReadReplay(written.file.data(), written.file.size(), &original, &readError), ReplayLoad::Whole);
    for (size_t at = 0; at < written.file.size(); ++at) {
        for (uint8_t flip : {0x01, 0x80}) {
            std::vector<uint8_t> bytes = written.file;
            bytes[at] ^= flip;
            ReplayData data;
            std::string error;
            SCOPED_TRACE("byte " + std::to_string(at));
            // A padding bit of the compressed stream changes nothing that is read.
            if (ReadReplay(bytes.data(), bytes.size(), &data, &error) != ReplayLoad::Damaged) {
                for (int s = 0; s < STREAM_COUNT; ++s)
                    ASSERT_EQ(data.streams[s], original.streams[s]);
                ASSERT_TRUE(data.end == original.end);
                ASSERT_EQ(data.start.music, original.start.music);
                continue;
            }
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(ReplayFile, TheFirstLineNamesFormatAndVersion) {
    struct Case {
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "first line"},
        {"MORVELIN-REPLAY 1", "first line"},
        {"PNG\n", "first line"},
        {"MORVELIN-REPLAY 3\nxyz", "version \"3\""},
        {"MORVELIN-REPLAY 0\nxyz", "version \"0\""},
        {"MORVELIN-REPLAY 02\nxyz", "version \"02\""},
        {"MORVELIN-REPLAY 1\n", "no start record"},
        {"MORVELIN-REPLAY 2\n", "no start record"},
        {"MORVELIN-REPLAY 1\nnot zlib at all", "damaged at byte"},
        {"MORVELIN-REPLAY 2\nnot zlib at all", "damaged at byte"},
    };
    for (const Case& c : cases) {
        ReplayData data;
        std::string error;
        std::string text = c.bytes;
        EXPECT_EQ(ReadReplay(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &data, &error),
                  ReplayLoad::Damaged)
            << c.bytes;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The memory copy after a best mark is a replay of its own that ends with the mark; the file
// itself goes on and still holds the mark.
TEST(ReplayFile, TheMemoryCopyAfterABestIsAWholeReplay) {
    std::vector<Reading> run = SampleRun(60);
    FILE* file = std::tmpfile();
    ReplayWriter* w = ReplayWriterOpen(fileno(file), 1 << 20);
    ReplayWriterStart(w, SampleStart());
    ReplayRecord best{40, {200, 180, 190}, {'M', 'o', 'r', 0, 0x32, 0x02, 0, 0}};
    std::vector<uint8_t> snapshot;
    size_t readingsAtBest = 0;
    uint32_t frames = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        Note(w, run[i]);
        if (run[i].kind == Reading::FRAME && ++frames == 40) {
            ReplayNoteBest(w, best);
            size_t size = 0;
            const uint8_t* bytes = ReplayWriterBytes(w, &size);
            ASSERT_NE(bytes, nullptr);
            snapshot.assign(bytes, bytes + size);
            readingsAtBest = i + 1;
        }
    }
    ReplayRecord end{60, {200, 180, 190}, {'M', 'o', 'r', 0, 0x32, 0x02, 0, 0}};
    ReplayWriterClose(w, end);
    std::vector<uint8_t> whole = FileBytes(file);
    std::fclose(file);

    ASSERT_LE(snapshot.size(), whole.size());
    EXPECT_TRUE(std::equal(snapshot.begin(), snapshot.end(), whole.begin()));
    ReplayData data;
    std::string error;
    ASSERT_EQ(ReadReplay(snapshot.data(), snapshot.size(), &data, &error), ReplayLoad::Whole) << error;
    EXPECT_TRUE(data.end == best);
    ExpectReadings(data, run, readingsAtBest);

    ASSERT_EQ(ReadReplay(whole.data(), whole.size(), &data, &error), ReplayLoad::Whole) << error;
    ASSERT_EQ(data.bests.size(), 1u);
    EXPECT_TRUE(data.bests[0] == best);
    EXPECT_TRUE(data.end == end);
}

// Each version's digest, the old one too: the replays already recorded verify only while it
// stays as it is, to the bit.
TEST(ReplayFile, TheDigestSeesEveryIndexAndEveryColour) {
    for (int version = REPLAY_FORMAT_OLDEST; version <= REPLAY_FORMAT_VERSION; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        std::vector<uint8_t> indices(320 * 240, 3), palette(1024, 9);
        uint32_t base =
            PictureDigest(version, indices.data(), indices.size(), palette.data(), palette.size());
        EXPECT_EQ(base,
                  PictureDigest(version, indices.data(), indices.size(), palette.data(), palette.size()));
        for (size_t at : {size_t(0), size_t(7), size_t(8), size_t(320 * 240 - 1)}) {
            std::vector<uint8_t> changed = indices;
            changed[at] = 4;
            EXPECT_NE(PictureDigest(version, changed.data(), changed.size(), palette.data(), palette.size()),
                      base)
                << at;
        }
        for (size_t at : {size_t(0), size_t(1023)}) {
            std::vector<uint8_t> changed = palette;
            changed[at] = 10;
            EXPECT_NE(PictureDigest(version, indices.data(), indices.size(), changed.data(), changed.size()),
                      base)
                << at;
        }
        // The indices and the palette are not one run of bytes: moving a byte across changes it.
        std::vector<uint8_t> longer(indices.begin(), indices.end()),
            shorter(palette.begin() + 1, palette.end());
        longer.push_back(palette[0]);
        EXPECT_NE(PictureDigest(version, longer.data(), longer.size(), shorter.data(), shorter.size()), base);
    }
}

// The digests of one picture, to the bit: version 1 as the first recordings took it, version 2
// XXH3 as libxxhash gives it on every machine.
constexpr uint32_t DIGEST_1 = 3752905317u;
constexpr uint32_t DIGEST_2 = 3888857442u;

TEST(ReplayFile, EachVersionsDigestIsItsOwnToTheBit) {
    std::vector<uint8_t> indices(320 * 240), palette(1024);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8_t((i * 2654435761u) >> 24);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint8_t(i * 7);
    struct Case {
        int version;
        uint32_t digest;
    };
    const Case cases[] = {{1, DIGEST_1}, {2, DIGEST_2}};
    for (const Case& c : cases)
        EXPECT_EQ(PictureDigest(c.version, indices.data(), indices.size(), palette.data(), palette.size()),
                  c.digest)
            << c.version;
    EXPECT_EQ(PictureDigestMultiply(indices.data(), indices.size(), palette.data(), palette.size()),
              DIGEST_1);
    EXPECT_EQ(PictureDigestXxh3(indices.data(), indices.size(), palette.data(), palette.size()), DIGEST_2);
}

} // namespace

namespace {

// The end record is followed by the end of the zlib stream, its check and all: a file that
// lacks any of its last bytes is not whole.
TEST(ReplayFile, AWholeReplayMissingItsLastBytesIsDamaged) {
    Written written = WriteSample(SampleRun(30), true);
    for (size_t missing = 1; missing <= 5; ++missing) {
        SCOPED_TRACE("missing " + std::to_string(missing));
        ReplayData data;
        std::string error;
        EXPECT_EQ(ReadReplay(written.file.data(), written.file.size() - missing, &data, &error),
                  ReplayLoad::Damaged);
        EXPECT_NE(error.find("byte"), std::string::npos) << error;
    }
}

TEST(ReplayFile, AReplaysTextIsShownQuotedEscapedAndCut) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"1.0.0", "\"1.0.0\""},
        {"\x1b[2J\"\\\x7f\xff", "\"\\x1b[2J\\x22\\x5c\\x7f\\xff\""},
        {std::string(64, 'a'), "\"" + std::string(64, 'a') + "\""},
        {std::string(65, 'a'), "\"" + std::string(64, 'a') + "...\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplayQuoted(c.text), c.shown);
}

} // namespace
