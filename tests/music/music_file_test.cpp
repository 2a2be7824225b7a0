// The music file read into the header and four tracks, and the voices and drum kit set up from it.
#include "music/music_file.h"
#include "platform/clock.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "sound/sound_table.h"
#include "sound/voice_synth.h"
#include "support/headless_start.h"
#include "support/le_bytes.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks the music loader byte by byte against files built in memory, then checks what the
// prepared sound slots hold. The loader cases write a file into a temporary current directory,
// load it and inspect the shared Song() state. The preparation cases skip the file: they fill the
// header in Song() by hand, call PrepareMusic and query the buffers in the sound table. Both parts
// work on state that outlives a single case, so each fixture resets the header before a test, and
// tracks and sound buffers are released around it.
constexpr size_t HEADER_BYTES = 1048;

// A music file whose every field is distinct, so that a field read from a wrong offset shows.
struct FileImage {
    std::string bytes;

    // A zero or negative length gives an image with no track data, yet the value still goes into
    // the length field unchanged. The size is the header plus 16 bytes a step, one 4-byte word for
    // each of four tracks, plus the extra tail.
    explicit FileImage(int32_t length, size_t extra = 0)
        : bytes(HEADER_BYTES + 16 * size_t(length > 0 ? length : 0) + extra, '\0') {
        for (int i = 0; i < 8; ++i)
            bytes[i] = char(0xA0 + i); // reserved: never read
        Put32(bytes, 8, 104);
        Put32(bytes, 12, 7);
        Put32(bytes, 16, 9);
        Put32(bytes, 20, uint32_t(length));
        for (int n = 0; n < 3; ++n) {
            // Instrument records start at byte 24 and are 340 bytes apart, so the third starts at
            // 24 + 680 = 704. Three of them end at 1044, where the drum volume takes the last four
            // bytes of the header.
            size_t at = 24 + 340 * size_t(n);
            bytes[at] = char(2 + n);
            // The filler 0xEE marks bytes that belong to no checked field. A read that is too wide
            // or shifted picks it up and fails the comparison.
            for (int i = 1; i < 4; ++i)
                bytes[at + i] = char(0xEE);
            Put32(bytes, at + 4, 1000u + n);
            Put32(bytes, at + 8, uint32_t(-5 - n));
            for (int i = 12; i < 20; ++i)
                bytes[at + i] = char(0xEE);
            // The sum wraps at 256: for n = 1 the last wave byte is 0 again. The shift by n also
            // tells the three waves apart.
            for (int i = 0; i < 256; ++i)
                bytes[at + 20 + i] = char(i + n);
            for (int i = 0; i < 64; ++i)
                bytes[at + 276 + i] = char(-i - n);
        }
        Put32(bytes, 1044, uint32_t(-250));
        for (int t = 0; t < 4; ++t)
            for (int32_t s = 0; s < length; ++s)
                Put32(bytes, HEADER_BYTES + 4 * (size_t(t) * length + s), Word(t, s));
        for (size_t i = 0; i < extra; ++i)
            bytes[bytes.size() - extra + i] = char(0x5A);
    }
    // Track number plus one goes in the top byte, the step in the next and a constant in the
    // lowest, so track 1, step 2 gives 0x020200C3. No word is zero, so a step the loader left
    // silent cannot pass for one it read.
    static uint32_t Word(int t, int32_t s) {
        return 0x01000000u * uint32_t(t + 1) + 0x10000u * uint32_t(s) + 0xC3u;
    }
};

// Each case runs in a directory of its own, with the header and the tracks as at start.
class MusicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        // The old directory has to be saved before the change, since TearDown returns to it. The
        // change itself is needed because LoadMusicFile takes no path and looks in the current
        // directory.
        ASSERT_EQ(getcwd(oldDir, sizeof oldDir), oldDir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ReleaseMusicTracks();
        Song().Music = MusicHeader{};
    }
    void TearDown() override {
        ReleaseMusicTracks();
        ASSERT_EQ(chdir(oldDir), 0);
    }
    void Write(const std::string& bytes) { WriteFile(dir + "/Morvelin.sqm", bytes); }
    // Compares only as many steps as words are given and does not check how long the track is. A
    // null track ends this helper, not the test that called it.
    static void ExpectTrack(int t, const std::vector<uint32_t>& words) {
        ASSERT_NE(Song().MusicTracks[t], nullptr);
        for (size_t s = 0; s < words.size(); ++s)
            EXPECT_EQ(Song().MusicTracks[t][s], words[s]) << "track " << t << " step " << s;
    }
    static void ExpectNoTracks() {
        for (uint32_t* track : Song().MusicTracks)
            EXPECT_EQ(track, nullptr);
    }

    std::string dir;
    char oldDir[4096];
};

TEST_F(MusicFileTest, AFullFileFillsTheHeaderAndTheFourTracks) {
    for (size_t extra : {size_t(0), size_t(13)}) { // bytes after the last track change nothing
        SCOPED_TRACE("extra bytes " + std::to_string(extra));
        // Without this reset the second pass could succeed on values left by the first.
        ReleaseMusicTracks();
        Song().Music = MusicHeader{};
        Write(FileImage(3, extra).bytes);
        ASSERT_EQ(LoadMusicFile(), 1);
        EXPECT_EQ(Song().Music.stepMs, 104);
        EXPECT_EQ(Song().Music.loopStart, 7);
        EXPECT_EQ(Song().Music.endStep, 9);
        EXPECT_EQ(Song().Music.length, 3);
        EXPECT_EQ(Song().Music.drumVolume, -250);
        for (int n = 0; n < 3; ++n) {
            const InstrumentRecord& in = Song().Music.instruments[n];
            EXPECT_EQ(in.octave, 2 + n);
            EXPECT_EQ(in.sampleLength, 1000u + n);
            EXPECT_EQ(in.volume, -5 - n);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(in.wave[i], int8_t(uint8_t(i + n))) << "wave " << i;
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ(in.envelope[i], int8_t(-i - n)) << "envelope " << i;
        }
        for (int t = 0; t < 4; ++t)
            ExpectTrack(t, {FileImage::Word(t, 0), FileImage::Word(t, 1), FileImage::Word(t, 2)});
    }
}

TEST_F(MusicFileTest, WithLengthTwoTheTracksStartEveryEightBytes) {
    // Two steps in four tracks are 8 words, 32 bytes. The words are numbered in file order, so a
    // wrong distance between tracks shows up as a wrong number.
    std::string bytes(HEADER_BYTES + 32, '\0');
    Put32(bytes, 20, 2);
    for (int i = 0; i < 8; ++i)
        Put32(bytes, HEADER_BYTES + 4 * i, 0x100u + i);
    Write(bytes);
    ASSERT_EQ(LoadMusicFile(), 1);
    ExpectTrack(0, {0x100, 0x101}); // from byte 1048
    ExpectTrack(1, {0x102, 0x103}); // 1056
    ExpectTrack(2, {0x104, 0x105}); // 1064
    ExpectTrack(3, {0x106, 0x107}); // 1072
}

TEST_F(MusicFileTest, AFileEndingInsideTrackOneLeavesTheRestSilent) {
    FileImage image(4);
    // That is 1048 + 16 + 8 + 1 = 1073 bytes, where the full image would have 1112.
    image.bytes.resize(HEADER_BYTES + 16 + 4 * 2 + 1); // track 0, two words of track 1 and a byte
    Write(image.bytes);
    ASSERT_EQ(LoadMusicFile(), 1);
    ExpectTrack(0,
                {FileImage::Word(0, 0), FileImage::Word(0, 1), FileImage::Word(0, 2), FileImage::Word(0, 3)});
    EXPECT_EQ(Song().MusicTracks[1][0], FileImage::Word(1, 0));
    EXPECT_EQ(Song().MusicTracks[1][1], FileImage::Word(1, 1));
    // Step 2 is left out on purpose: the file ends inside that word, after one of its four bytes,
    // and the test makes no claim about it.
    EXPECT_EQ(Song().MusicTracks[1][3], 0u);
    ExpectTrack(2, {0, 0, 0, 0});
    ExpectTrack(3, {0, 0, 0, 0});
}

TEST_F(MusicFileTest, AShortHeaderKeepsWhatItDoesNotReach) {
    // These values are set before loading to show that fields beyond the end of the file keep what
    // they had. The kept length also decides the size of the tracks, which is why two silent steps
    // are expected below and not the 5 of the cut image.
    Song().Music.length = 2;
    Song().Music.drumVolume = 77;
    Song().Music.instruments[2].volume = 66;
    std::string bytes = FileImage(5).bytes.substr(0, 18); // up to the middle of endStep
    Write(bytes);
    ASSERT_EQ(LoadMusicFile(), 1);
    EXPECT_EQ(Song().Music.stepMs, 104);
    EXPECT_EQ(Song().Music.loopStart, 7);
    EXPECT_EQ(Song().Music.endStep, 9); // its two low bytes from the file, the high ones were zero
    EXPECT_EQ(Song().Music.length, 2);
    EXPECT_EQ(Song().Music.drumVolume, 77);
    EXPECT_EQ(Song().Music.instruments[2].volume, 66);
    for (int t = 0; t < 4; ++t)
        ExpectTrack(t, {0, 0});
}

TEST_F(MusicFileTest, ABlockThatCannotBeObtainedMeansNoMusic) {
    const int32_t lengths[] = {-1, INT32_MIN, 0x40000000,
                               INT32_MAX}; // negative, or 4 x length beyond 32 bits
    for (int32_t length : lengths) {
        SCOPED_TRACE(length);
        // A file of length zero loads with non-null tracks, so the null check at the end proves
        // that the refused load also dropped the earlier tracks.
        Write(FileImage(0).bytes);
        ASSERT_EQ(LoadMusicFile(), 1); // tracks of a first file, then a file that is refused
        std::string bytes = FileImage(0).bytes;
        Put32(bytes, 20, uint32_t(length));
        // Data does follow the header here, so the refusal comes from the length and not from a
        // file that ends too early.
        Write(bytes + std::string(64, '\x11'));
        // A result of 0 does not mean the header is untouched: here it already holds the new
        // values, while a missing file leaves it as it was.
        EXPECT_EQ(LoadMusicFile(), 0);
        EXPECT_EQ(Song().Music.length, length); // the header is read
        EXPECT_EQ(Song().Music.stepMs, 104);
        ExpectNoTracks();
    }
}

TEST_F(MusicFileTest, LengthZeroGivesTracksWithNoSteps) {
    Write(FileImage(0).bytes);
    ASSERT_EQ(LoadMusicFile(), 1);
    // Non-null matters even with nothing to play, because a null track is how the absence of music
    // is recognised.
    for (uint32_t* track : Song().MusicTracks)
        EXPECT_NE(track, nullptr);
}

TEST_F(MusicFileTest, WithoutTheFileNothingChanges) {
    Song().Music.stepMs = 33;
    EXPECT_EQ(LoadMusicFile(), 0);
    EXPECT_EQ(Song().Music.stepMs, 33);
    ExpectNoTracks();
    // Only the plain name in the current directory counts.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    WriteFile(dir + "/sub/Morvelin.sqm", FileImage(1).bytes);
    // The name differs only in the case of its first letter, so this check relies on a file system
    // that distinguishes case.
    WriteFile(dir + "/morvelin.sqm", FileImage(1).bytes);
    EXPECT_EQ(LoadMusicFile(), 0);
    // The same bytes load when the path is given, so the 0 above was due to where the loader
    // looked and not to the contents.
    EXPECT_EQ(LoadMusicFileFrom((dir + "/sub/Morvelin.sqm").c_str()), 1);
}

// PrepareMusic over the headless sound device, the drum kit loaded as the game loads it.
class PrepareMusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(StartHeadlessSound());
        const char* names[6] = {"BASS1", "BASS2", "SNARE1", "HAT1", "HAT2", "SYMBAL1"};
        // Each drum fills a pair of slots, this even one and the odd one after it, which
        // PrepareMusic sets to different volumes. Slots 478 and 479 stay out of the kit.
        const int slots[6] = {472, 474, 476, 480, 482, 484};
        for (int d = 0; d < 6; ++d) {
            ASSERT_EQ(LoadWaveResource(names[d], slots[d]), 1);
            ASSERT_EQ(LoadWaveResource(names[d], slots[d] + 1), 1);
        }
        Song().Music = MusicHeader{};
        for (int n = 0; n < 3; ++n) {
            InstrumentRecord& in = Song().Music.instruments[n];
            in.sampleLength = 600;
            // Volumes of 200, 201 and 202 let a voice's volume reveal which instrument it was
            // built from. Wave, envelope and length are the same for all three.
            in.volume = 200 + n;
            for (int i = 0; i < 256; ++i)
                in.wave[i] = int8_t(i < 128 ? 100 : -100);
            for (int i = 0; i < 64; ++i)
                in.envelope[i] = int8_t(127 - i);
        }
    }
    void TearDown() override { ReleaseSound(); }

    // Returns a copy, so the bytes can be compared after the buffer is unlocked. A failed lock
    // gives an empty vector.
    static std::vector<uint8_t> Samples(int slot) {
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        uint32_t firstBytes = 0, secondBytes = 0;
        if (!LockSoundBuffer(SoundTable().slots[slot], &first, &firstBytes, &second, &secondBytes)) return {};
        std::vector<uint8_t> bytes(first, first + firstBytes);
        UnlockSoundBuffer(SoundTable().slots[slot]);
        return bytes;
    }
    static int32_t Volume(int slot) { return QuerySoundBuffer(SoundTable().slots[slot]).volume; }
};

TEST_F(PrepareMusicTest, EachInstrumentGetsTwentyFourVoicesAtItsVolume) {
    PrepareMusic();
    for (int slot = 400; slot < 472; ++slot) {
        ASSERT_NE(SoundTable().slots[slot], NO_SOUND_BUFFER) << slot;
        EXPECT_EQ(QuerySoundBuffer(SoundTable().slots[slot]).length, 600u);
        // Slots 400 to 471 fall into three groups of 24. Slot 424 belongs to the second
        // instrument: 201 * 8 - 2400 = -792 hundredths of a decibel.
        EXPECT_EQ(Volume(slot), (200 + (slot - 400) / 24) * 8 - 2400) << slot;
    }
}

TEST_F(PrepareMusicTest, TheOctaveCountsModuloThirtyTwo) {
    // Octaves 3 and 35 both give multiplier 8: the voices are those built with 8, not with 16.
    Song().Music.instruments[0].octave = 3;
    // 35 modulo 32 is 3, and 1 shifted left by 3 is 8.
    Song().Music.instruments[1].octave = 35;
    Song().Music.instruments[2].octave = 4;
    PrepareMusic();
    const InstrumentRecord& in = Song().Music.instruments[0];
    // The reference voices go to slots 100 to 123 and 130 to 153, clear of each other and of the
    // music slots. One instrument's data serves for all three, since they differ only in octave
    // and volume, and volume is not part of the samples compared.
    ASSERT_EQ(BuildInstrumentVoices(in.wave, in.envelope, 8, in.sampleLength, 100), 1);
    ASSERT_EQ(BuildInstrumentVoices(in.wave, in.envelope, 16, in.sampleLength, 130), 1);
    for (int v = 0; v < 24; ++v) {
        SCOPED_TRACE("voice " + std::to_string(v));
        EXPECT_EQ(Samples(400 + v), Samples(100 + v));
        EXPECT_EQ(Samples(424 + v), Samples(100 + v));
        EXPECT_EQ(Samples(448 + v), Samples(130 + v));
        // This also guards the equalities above: if every lock failed, they would compare empty
        // vectors and pass, but this line would not.
        EXPECT_NE(Samples(400 + v), Samples(130 + v));
    }
}

// The even slot gets volume * 8 - 2400, and the odd slot the same formula on 70 percent of the
// volume in whole numbers. For 250 that is -400, and with 175 it is -1000. At -1 the odd slot is
// the louder one, because its share truncates to 0.
TEST_F(PrepareMusicTest, TheDrumKitPlaysLoudInEvenAndSoftInOddSlots) {
    struct Case {
        int32_t drumVolume;
        int32_t even; // hundredths of a decibel
        int32_t odd;
    };
    const Case cases[] = {
        {250, -400, -1000}, // 175 in the odd slots
        {-1, -2408, -2400}, // -70 / 100 truncates to 0
        {0, -2400, -2400},  // no music file: a zero header
    };
    const int kit[12] = {472, 473, 474, 475, 476, 477, 480, 481, 482, 483, 484, 485};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drumVolume);
        Song().Music.drumVolume = c.drumVolume;
        // Repeated calls on the same kit show that the volume is set afresh from the header each
        // time and does not build up.
        PrepareMusic();
        // The kit is listed in even and odd pairs, so the parity of the index matches the parity
        // of the slot.
        for (int d = 0; d < 12; ++d)
            EXPECT_EQ(Volume(kit[d]), d % 2 == 0 ? c.even : c.odd) << kit[d];
    }
}

TEST_F(PrepareMusicTest, ARefusedLengthLeavesTheInstrumentWithoutVoices) {
    // Whatever the voice slots held before, they are emptied first.
    ASSERT_EQ(LoadWaveResource("GO", 400), 1);
    // Slot 400 is the first voice of instrument 0 and slot 447 the last of instrument 1, so both
    // ends of the range to be emptied start out filled.
    ASSERT_EQ(LoadWaveResource("GO", 447), 1);
    for (uint32_t length : {0u, 3u, SOUND_BUFFER_MAX_BYTES + 1}) {
        Song().Music.instruments[0].sampleLength = length;
        Song().Music.instruments[1].sampleLength = 0;
        PrepareMusic();
        for (int slot = 400; slot < 448; ++slot)
            EXPECT_EQ(SoundTable().slots[slot], NO_SOUND_BUFFER) << slot;
        // Instrument 2 keeps its length of 600 and still gets its voices: a refused instrument
        // does not stop the ones after it.
        EXPECT_NE(SoundTable().slots[448], NO_SOUND_BUFFER);
    }
}

// The volumes are chosen so that multiplying them by 8 leaves the 32-bit range, and octave 255
// counts as 31. No resulting volume is asserted, only that both calls return and that the last
// voice slot is filled.
TEST_F(PrepareMusicTest, AWholeHeaderOfExtremesDoesNoHarm) {
    Song().Music.drumVolume = INT32_MIN;
    for (InstrumentRecord& in : Song().Music.instruments) {
        in.octave = 255;
        in.volume = INT32_MAX;
    }
    PrepareMusic();
    Song().Music.drumVolume = INT32_MAX;
    PrepareMusic();
    EXPECT_NE(SoundTable().slots[471], NO_SOUND_BUFFER);
}

} // namespace
