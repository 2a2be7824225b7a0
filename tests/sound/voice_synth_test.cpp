// The instrument voices, byte for byte: the sample formula at its extremes, the phase steps of
// both octaves, the envelope steps, wrapping multipliers, and the ways the build can fail.
#include "entry/backend_choice.h"
#include "platform/run_options.h"
#include "platform/sound_mixer.h"
#include "sound/sound_table.h"
#include "sound/voice_synth.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The 24 voices of a build take slots 424 to 447.
constexpr int FIRST_SLOT = 424;

// Both tables hold signed bytes. The phase picks the wave entry and wraps within 256; the
// envelope's 64 entries are spread over the whole length of the voice.
struct Instrument {
    int8_t wave[256];
    int8_t envelope[64];
};

// With both tables constant, neither the note nor the position matters, so a whole voice must
// consist of one repeated sample.
Instrument Flat(int8_t wave, int8_t envelope) {
    Instrument instrument;
    for (int8_t& w : instrument.wave)
        w = wave;
    for (int8_t& e : instrument.envelope)
        e = envelope;
    return instrument;
}

// Wave entry k holds k itself (as a signed byte) and the envelope -128, so that every sample is
// 128 - wave[k] exactly and tells which wave entry the phase reached.
Instrument IndexWave() {
    Instrument instrument;
    for (int k = 0; k < 256; ++k)
        instrument.wave[k] = static_cast<int8_t>(k);
    for (int8_t& e : instrument.envelope)
        e = -128;
    return instrument;
}

// Undoes the sample formula for IndexWave, modulo 256. Entry 200 holds -56 and sounds as 184; 128
// - 184 is -56, which as an unsigned byte is 200 again.
int WaveIndexOf(uint8_t sample) {
    return static_cast<uint8_t>(128 - sample);
}

// Copies a voice out of its buffer, joining the two pieces a lock may return. A failed lock gives
// an empty vector, which the callers' comparisons with non-empty data then report.
std::vector<uint8_t> Voice(int voice) {
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (!LockSoundBuffer(SoundTable().slots[FIRST_SLOT + voice], &first, &firstBytes, &second, &secondBytes))
        return {};
    std::vector<uint8_t> bytes(first, first + firstBytes);
    if (secondBytes) bytes.insert(bytes.end(), second, second + secondBytes);
    UnlockSoundBuffer(SoundTable().slots[FIRST_SLOT + voice]);
    return bytes;
}

// The wave index a phase of 32 bits reaches: its signed value divided by 256 toward zero.
int IndexOfPhase(int64_t phase) {
    // The caller multiplies in 64 bits, so the wrap of a 32-bit phase is reproduced here: the low
    // 32 bits are kept and read as signed.
    int64_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(phase & 0xFFFFFFFF));
    // Negating in 64 bits also works for the lowest 32-bit value. Phase -1551 gives -(1551 / 256)
    // = -6, and the mask below makes that 250.
    int64_t quotient = wrapped >= 0 ? wrapped / 256 : -((-wrapped) / 256);
    return static_cast<int>(quotient & 0xFF);
}

class VoiceSynthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ChooseBackend(true);
        Platform().audioPath.clear();
        ASSERT_EQ(InitSound(1), 1);
    }
    void TearDown() override { ReleaseSound(); }
};

TEST_F(VoiceSynthTest, SamplesAreEnvelopeTimesWaveOver128TowardZeroPlus128) {
    struct Case {
        int8_t wave;
        int8_t envelope;
        uint8_t sample;
    };
    // For example, 127 * 127 = 16129, over 128 is 126, plus 128 is 254; -3 * 50 = -150, over 128
    // is -1 toward zero, which gives 127.
    const Case cases[] = {
        {127, 127, 254}, {-128, 127, 1}, {-128, -128, 0}, // 256, whose low byte is 0
        {127, -128, 1},  {0, 127, 128},  {100, 0, 128},
        {1, 1, 128},     {-1, 1, 128}, // -1/128 is 0 toward zero, not -1
        {-3, 50, 127},   {-100, 64, 78}, {64, 64, 160},
    };
    for (const Case& c : cases) {
        Instrument instrument = Flat(c.wave, c.envelope);
        ASSERT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, 64, FIRST_SLOT), 1);
        // The first and the last voice, one from each octave.
        for (int voice : {0, 23})
            EXPECT_EQ(Voice(voice), std::vector<uint8_t>(64, c.sample))
                << int(c.wave) << " " << int(c.envelope);
    }
}

TEST_F(VoiceSynthTest, EachVoiceStepsThroughTheWaveAtItsNotesStep) {
    struct Case {
        int32_t multiplier;
        int voice;
        int32_t step;
    };
    // A step is the note's base times the multiplier, over 16 for voices 0 to 11 and over 8 from
    // 12 on. With multiplier 1, voice 0 gets 1551 / 16 = 96 and voice 12 gets 1551 / 8 = 193, not
    // twice 96, so the order of the rounding shows.
    const Case cases[] = {
        {16, 0, 1551}, {16, 11, 2938}, {16, 12, 3102}, {16, 23, 5876}, {1, 0, 96},
        {1, 12, 193},  {1, 5, 129},    {8, 9, 1308},   {2, 3, 231},    {128, 12, 24816},
    };
    // Long enough for even the smallest step, 96, to pass about 1124 entries, more than four times
    // round the wave.
    const uint32_t length = 3000;
    Instrument instrument = IndexWave();
    int32_t lastMultiplier = 0;
    for (const Case& c : cases) {
        // Neighbouring cases with the same multiplier share one build. No case uses 0, so the
        // first one always builds.
        if (c.multiplier != lastMultiplier) {
            ASSERT_EQ(
                BuildInstrumentVoices(instrument.wave, instrument.envelope, c.multiplier, length, FIRST_SLOT),
                1);
            lastMultiplier = c.multiplier;
        }
        std::vector<uint8_t> bytes = Voice(c.voice);
        ASSERT_EQ(bytes.size(), length);
        // Mismatches are counted, so a wrong step gives one failure per case instead of thousands.
        int wrong = 0;
        for (uint32_t i = 0; i < length; ++i)
            if (WaveIndexOf(bytes[i]) != IndexOfPhase(int64_t(i) * c.step)) ++wrong;
        EXPECT_EQ(wrong, 0) << "multiplier " << c.multiplier << " voice " << c.voice;
        EXPECT_EQ(WaveIndexOf(bytes[0]), 0); // every voice starts on wave entry 0
    }
}

TEST_F(VoiceSynthTest, TheEnvelopeMovesOnEverySixtyFourthOfTheLength) {
    Instrument instrument;
    for (int8_t& w : instrument.wave)
        w = -128;
    for (int k = 0; k < 64; ++k)
        instrument.envelope[k] = static_cast<int8_t>(k); // sample 128 - k
    // 1000 does not divide by 64, so the entries last unequal times: entry 1 starts at sample 16,
    // as 15 * 64 / 1000 is still 0. With 4 samples most entries are skipped.
    for (uint32_t length : {6400u, 1000u, 4u}) {
        ASSERT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, length, FIRST_SLOT), 1);
        std::vector<uint8_t> bytes = Voice(7);
        ASSERT_EQ(bytes.size(), length);
        for (uint32_t i = 0; i < length; ++i)
            ASSERT_EQ(bytes[i], 128 - (i * 64) / length) << length << " " << i;
    }
    // The loop's last build is still in the slots.
    std::vector<uint8_t> bytes = Voice(7); // length 4: entries 0, 16, 32, 48
    EXPECT_EQ(bytes, (std::vector<uint8_t>{128, 112, 96, 80}));
    ASSERT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, 6400, FIRST_SLOT), 1);
    bytes = Voice(0);
    EXPECT_EQ(bytes[99], 128);  // samples 0-99: entry 0
    EXPECT_EQ(bytes[100], 127); // then entry 1
    EXPECT_EQ(bytes[6399], 65); // the last sample: entry 63
}

TEST_F(VoiceSynthTest, MultipliersThatWrapGiveTheWrappedArithmetic) {
    struct Case {
        int32_t multiplier;
        int voice;
        int32_t step; // the step after the product wrapped in 32 bits
    };
    // The product wraps before the division. 2938 << 20 is 3080716288, which wraps to -1214251008;
    // over 16 that is -75890688 for voice 11, over 8 it is -151781376 for voice 23.
    const Case cases[] = {
        {1 << 20, 0, 101646336},                                // 1551 << 20 still fits
        {1 << 20, 11, -75890688},                               // 2938 << 20 wraps negative
        {1 << 20, 23, -151781376},   {INT32_MAX, 0, 134217631}, // 2^31 - 1551, over 16
        {INT32_MAX, 23, -367},                                  // -2938 over 8, toward zero
        {INT32_MIN, 12, -268435456}, {-16, 0, -1551}, // a negative step: the index divides toward zero
    };
    const uint32_t length = 2000;
    Instrument instrument = IndexWave();
    for (const Case& c : cases) {
        ASSERT_EQ(
            BuildInstrumentVoices(instrument.wave, instrument.envelope, c.multiplier, length, FIRST_SLOT), 1);
        std::vector<uint8_t> bytes = Voice(c.voice);
        int wrong = 0;
        // The phase wraps too: with step 101646336, sample 22 passes 2^31 and turns negative.
        for (uint32_t i = 0; i < length; ++i)
            if (WaveIndexOf(bytes[i]) != IndexOfPhase(int64_t(i) * c.step)) ++wrong;
        EXPECT_EQ(wrong, 0) << "multiplier " << c.multiplier << " voice " << c.voice;
    }
    // Sample 0 has phase 0 whatever the step, so sample 1 is the first to show the rounding;
    // rounding down would give entry 249.
    ASSERT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, -16, length, FIRST_SLOT), 1);
    EXPECT_EQ(WaveIndexOf(Voice(0)[1]), 250); // phase -1551: -6 toward zero, not -7
}

TEST_F(VoiceSynthTest, AllTwentyFourVoicesGoToConsecutiveSlots) {
    Instrument instrument = IndexWave();
    ASSERT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, 500, FIRST_SLOT), 1);
    // The slots on either side, 423 and 448, must stay untouched.
    EXPECT_EQ(SoundTable().slots[FIRST_SLOT - 1], NO_SOUND_BUFFER);
    EXPECT_EQ(SoundTable().slots[FIRST_SLOT + 24], NO_SOUND_BUFFER);
    for (int voice = 0; voice < VOICES_PER_TRACK; ++voice) {
        SoundBufferState state = QuerySoundBuffer(SoundTable().slots[FIRST_SLOT + voice]);
        EXPECT_TRUE(state.exists);
        EXPECT_EQ(state.length, 500u);
        EXPECT_FALSE(state.playing);
    }
    // Neighbouring notes have different steps, so equal bytes would mean one voice had been stored
    // twice.
    EXPECT_NE(Voice(0), Voice(1));
}

TEST_F(VoiceSynthTest, LengthsTheDeviceRefusesBuildNothing) {
    Instrument instrument = Flat(100, 100);
    // Both sides of the device's range: 4 bytes is the least it takes, so 3 is just too short, and
    // the third length is one byte over the maximum.
    for (uint32_t length : {0u, 3u, SOUND_BUFFER_MAX_BYTES + 1, 0xFFFFFFFFu}) {
        EXPECT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, length, FIRST_SLOT), 0)
            << length;
        for (int voice = 0; voice < VOICES_PER_TRACK; ++voice)
            EXPECT_EQ(SoundTable().slots[FIRST_SLOT + voice], NO_SOUND_BUFFER) << length;
    }
}

// Shows that all the buffers are created before any sample is written: when the eleventh creation
// fails, the ten before it exist but still hold silence.
TEST_F(VoiceSynthTest, ARefusalHalfwayLeavesTheEarlierBuffersUnwritten) {
    // Take all but ten of the device's buffers.
    std::vector<SoundBufferId> taken;
    for (int i = 0; i < MIXER_BUFFER_COUNT - 10; ++i)
        taken.push_back(CreateSoundBuffer(4));
    // Checks that the device had room for these buffers, since the test needs the build itself to
    // run out.
    ASSERT_NE(taken.back(), NO_SOUND_BUFFER);
    Instrument instrument = Flat(127, 127);
    EXPECT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, 100, FIRST_SLOT), 0);
    // 128 is silence in unsigned 8-bit sound. This instrument would have written 254, so a voice
    // filled too early would show.
    for (int voice = 0; voice < 10; ++voice)
        EXPECT_EQ(Voice(voice), std::vector<uint8_t>(100, 128)) << voice;
    EXPECT_EQ(SoundTable().slots[FIRST_SLOT + 10], NO_SOUND_BUFFER);
    for (int voice = 11; voice < VOICES_PER_TRACK; ++voice)
        EXPECT_EQ(SoundTable().slots[FIRST_SLOT + voice], NO_SOUND_BUFFER);
}

TEST(VoiceSynthNoDevice, BuildsNothing) {
    Instrument instrument = Flat(127, 127);
    ReleaseSound();
    // A release can leave slots naming buffers that are gone, so they are emptied first; otherwise
    // the check at the end could meet leftovers of an earlier test.
    for (int voice = 0; voice < VOICES_PER_TRACK; ++voice)
        ClearSoundSlot(FIRST_SLOT + voice);
    EXPECT_EQ(BuildInstrumentVoices(instrument.wave, instrument.envelope, 16, 100, FIRST_SLOT), 0);
    for (int voice = 0; voice < VOICES_PER_TRACK; ++voice)
        EXPECT_EQ(SoundTable().slots[FIRST_SLOT + voice], NO_SOUND_BUFFER);
}

// Format tag 1 is plain PCM. The fields must agree: one channel of 8 bits makes a block of 1 byte,
// so bytes per second equal samples per second.
TEST(VoiceFormatRecord, IsEightBitMonoAt22050) {
    EXPECT_EQ(VoiceFormat.formatTag, 1);
    EXPECT_EQ(VoiceFormat.channels, 1);
    EXPECT_EQ(VoiceFormat.samplesPerSec, 22050u);
    EXPECT_EQ(VoiceFormat.avgBytesPerSec, 22050u);
    EXPECT_EQ(VoiceFormat.blockAlign, 1);
    EXPECT_EQ(VoiceFormat.bitsPerSample, 8);
    EXPECT_EQ(VoiceFormat.extraBytes, 0);
}

} // namespace
