// The headless recording: a sound restarted at virtual time t ms starts at sample
// floor(t * 22050 / 1000) of the WAV, panned as set, and the file ends where the device closed.
#include "entry/backend_choice.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/resources.h"
#include "platform/run_options.h"
#include "sound/sound_table.h"
#include "support/recording.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// The recording, 16-bit stereo: frame k holds the samples 2k (left) and 2k + 1 (right).
struct Wav {
    PcmRecording file;
    size_t Frames() const { return file.samples.size() / 2; }
    int Left(size_t frame) const { return file.samples[2 * frame]; }
    int Right(size_t frame) const { return file.samples[2 * frame + 1]; }
};

Wav ReadWav(const std::string& path) {
    return Wav{ReadRecording(path)};
}

// A WAV byte of 8 bits is unsigned around 128, so 255 becomes (255 - 128) * 256 = 32512 and 0
// becomes -128 * 256 = -32768. The table below keeps pointers into these two vectors, so they must
// stand before it in the file.
const std::vector<uint8_t> LOUD = EncodeWaveResource(std::vector<uint8_t>(100, 255)); // +32512 at full volume
const std::vector<uint8_t> SOFT = EncodeWaveResource(std::vector<uint8_t>(50, 0));    // -32768
// SetResourceTable is given no count; the row with the null name marks the end.
const EmbeddedResource Resources[] = {
    {"LOUD", RESOURCE_WAVE, LOUD.data(), uint32_t(LOUD.size())},
    {"SOFT", RESOURCE_WAVE, SOFT.data(), uint32_t(SOFT.size())},
    {nullptr, 0, nullptr, 0},
};

// The product needs 64 bits: from 194784 ms on it no longer fits in 32. The division drops the
// fraction, so 72 ms gives 1587600 / 1000 = sample 1587.
uint32_t SampleAt(uint32_t ms) {
    return uint32_t(uint64_t(ms) * 22050 / 1000);
}

TEST(HeadlessAudio, ASoundStartsAtTheSampleOfItsVirtualTimePannedAsSet) {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    ChooseBackend(true);
    Platform().audioPath = dir + "/placed.wav";
    SetResourceTable(Resources);
    HeadlessSetTicks(0);
    ASSERT_EQ(InitSound(1), 1);
    ASSERT_EQ(LoadWaveResource("LOUD", 0), 1);
    ASSERT_EQ(LoadWaveResource("SOFT", 1), 1);
    // Both pans fit (pan - 256) * 10 in hundredths of a decibel: (160 - 256) * 10 = -960 and (356
    // - 256) * 10 = 1000. A negative one lowers the right side, a positive one the left.
    SetSlotPan(0, 160);   // -960: the right side 9.6 dB down
    SetSlotPan(1, 356);   // +1000: the left side 10 dB down
    SetSlotVolume(1, 50); // -2000: a tenth

    // The three starts fall at 26, 72 and 118 ms, which are samples 573, 1587 and 2601. A sound
    // lasts at most 100 samples, so none overlaps the next and the expected tracks can be written
    // without adding.
    HeadlessSetTicks(13 * 2); // frame 3 starts
    PlaySoundSlot(0, PLAY_RESTART);
    HeadlessSetTicks(13 * 5 + 7);
    PlaySoundSlot(1, PLAY_RESTART);
    HeadlessSetTicks(13 * 9 + 1);
    PlaySoundSlot(0, PLAY_RESTART);
    HeadlessSetTicks(200);
    // The release at 200 ms closes the recording, so it must come before the file is read; the
    // length is then 200 * 22050 / 1000 = 4410 frames, with silence after the last sound.
    ReleaseSound();
    SetResourceTable(nullptr);

    Wav wav = ReadWav(Platform().audioPath);
    ASSERT_TRUE(wav.file.valid);
    EXPECT_EQ(wav.file.channels, 2);
    EXPECT_EQ(wav.file.rate, 22050u);
    EXPECT_EQ(wav.file.bits, 16);
    ASSERT_EQ(wav.Frames(), SampleAt(200));

    // An amplitude falls to a tenth for each 2000 hundredths of a decibel. So loudRight is 32512 *
    // 10^-0.48, about 10766; softRight is -3276.8 and softLeft, 10 dB lower, about -1036.
    const double loudRight = 32512 * std::pow(10.0, -960 / 2000.0);
    const double softLeft = -32768 * 0.1 * std::pow(10.0, -1000 / 2000.0);
    const double softRight = -32768 * 0.1;
    std::vector<int> expectedLeft(wav.Frames(), 0);
    std::vector<double> expectedRight(wav.Frames(), 0);
    struct Play {
        uint32_t ms;
        uint32_t length;
        int left;
        double right;
    };
    const Play plays[] = {{26, 100, 32512, loudRight},
                          {72, 50, int(std::lround(softLeft)), softRight},
                          {118, 100, 32512, loudRight}};
    for (const Play& play : plays) {
        uint32_t start = SampleAt(play.ms);
        for (uint32_t i = 0; i < play.length; ++i) {
            expectedLeft[start + i] = play.left;
            expectedRight[start + i] = play.right;
        }
    }
    int misplaced = 0;
    for (size_t frame = 0; frame < wav.Frames(); ++frame) {
        // A difference of 2 is left for rounding. Frames outside the sounds are compared too, with
        // zero, so a sound that starts early or runs long also counts.
        if (std::abs(wav.Left(frame) - expectedLeft[frame]) > 2 ||
            std::abs(wav.Right(frame) - expectedRight[frame]) > 2) {
            if (++misplaced < 5)
                ADD_FAILURE() << "frame " << frame << ": " << wav.Left(frame) << ", " << wav.Right(frame)
                              << " for " << expectedLeft[frame] << ", " << expectedRight[frame];
        }
    }
    EXPECT_EQ(misplaced, 0);
    // Exact where the loop above allows 2: silence in the frame before, full level in the very
    // first.
    EXPECT_EQ(wav.Left(SampleAt(26) - 1), 0);
    EXPECT_EQ(wav.Left(SampleAt(26)), 32512);
}

TEST(HeadlessAudio, ARunOfTheGameLeavesAFileEndingAtTheClose) {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", "20", "--audio", "out.wav"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Wav wav = ReadWav(dir + "/out.wav");
    ASSERT_TRUE(wav.file.valid);
    EXPECT_EQ(wav.file.channels, 2);
    EXPECT_EQ(wav.file.rate, 22050u);
    EXPECT_EQ(wav.file.bits, 16);
    // The close comes in the first pump of frame 20, at 13 * 19 + 1 ms.
    EXPECT_EQ(wav.Frames(), SampleAt(13 * 19 + 1));
}

TEST(HeadlessAudio, AnUnwritablePathIsRefusedBeforeTheFirstFrame) {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", "3", "--audio", "no-such-dir/out.wav"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("cannot write --audio no-such-dir/out.wav"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("frames"), std::string::npos) << run.out;
}

// The player's volume settings, on a match with music: music_volume = 50 leaves the effects as
// they were and the music 6 dB lower; effects_volume = 0 leaves the music alone and no effect.
TEST(HeadlessAudio, TheVolumeSettingsScaleTheirGroupOnly) {
    // The first tap comes at frame 100, so up to then each run stays on the title; titleEnd below
    // relies on it.
    const char* script = "100 tap space\n200 tap kp1\n260 tap kp2\n330 tap kp3\n420 tap space\n";
    struct Run {
        const char* settings;
        Wav wav;
    } runs[] = {{"", {}},
                {"[sound]\nmusic_volume = 50\n", {}},
                {"[sound]\neffects_volume = 0\n", {}},
                {"[sound]\neffects_volume = 0\nmusic_volume = 0\n", {}}};
    for (Run& run : runs) {
        std::string dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
        WriteFile(dir + "/input.txt", script);
        WriteFile(dir + "/settings.ini", run.settings);
        GameRun game = RunGameProcess(dir, {"--headless", "--frames", "700", "--input", "input.txt",
                                            "--config", "settings.ini", "--audio", "out.wav"});
        ASSERT_EQ(game.exitStatus, 0) << game.err;
        EXPECT_EQ(game.err, "");
        run.wav = ReadWav(dir + "/out.wav");
        ASSERT_TRUE(run.wav.file.valid);
        std::filesystem::remove_all(dir);
    }
    const Wav& full = runs[0].wav;
    const Wav& halfMusic = runs[1].wav;
    const Wav& noEffects = runs[2].wav;
    for (const Run& run : runs)
        ASSERT_EQ(run.wav.file.samples.size(), full.file.samples.size());
    // The title has no music: only effects, untouched at music 50 and gone at effects 0.
    const size_t titleEnd = 2 * SampleAt(13 * 100);
    bool titleSounds = false;
    for (size_t i = 0; i < titleEnd; ++i) {
        // Without this the comparison of the title would also pass on a silent recording.
        titleSounds = titleSounds || full.file.samples[i] != 0;
        ASSERT_EQ(halfMusic.file.samples[i], full.file.samples[i]) << "sample " << i / 2;
        ASSERT_EQ(noEffects.file.samples[i], 0) << "sample " << i / 2;
    }
    EXPECT_TRUE(titleSounds);
    // Afterwards: full = effects + music, noEffects = music, halfMusic = effects + music / 2, give
    // or take the rounding of each sounding buffer.
    double music = 0, half = 0;
    size_t compared = 0;
    for (size_t i = titleEnd; i < full.file.samples.size(); ++i) {
        int a = full.file.samples[i], b = halfMusic.file.samples[i], c = noEffects.file.samples[i];
        // Near the 16-bit limit the sum is cut off and a - c is no longer the effects alone, so
        // such samples are left out.
        if (std::abs(a) > 32000 || std::abs(b) > 32000 || std::abs(c) > 32000) continue; // clipped
        int effects = a - c;
        ASSERT_NEAR(b - effects, c / 2.0, 16) << "sample " << i / 2;
        music += double(c) * c;
        half += double(b - effects) * (b - effects);
        ++compared;
    }
    // Title samples are not in compared, so the clipped ones left out must be few enough for the
    // rest to exceed half of the whole file.
    ASSERT_GT(compared, full.file.samples.size() / 2);
    ASSERT_GT(music, 0);
    // The sums are of squares, hence 10 and not 20 before the logarithm: half the amplitude is a
    // quarter of the energy, and 10 * log10(0.25) = -6.02.
    double db = 10 * std::log10(half / music);
    EXPECT_NEAR(db, -6.02, 0.1);
    std::printf("music at 50: %.2f dB\n", db);
    for (int16_t sample : runs[3].wav.file.samples)
        ASSERT_EQ(sample, 0);
}

} // namespace
