// The sound slots: the volume and pan values the game passes, the play modes, empty slots, WAVE
// resources (odd sizes, truncated ones), the release, and a game without a sound device.
#include "entry/backend_choice.h"
#include "formats/byte_order.h"
#include "formats/wave_format.h"
#include "platform/resources.h"
#include "platform/run_options.h"
#include "platform/sound_mixer.h"
#include "sound/sound_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// A WAVE resource in the game's layout; `declared` is the data size written at byte 54 (and in
// "fact"), and an odd count's pad byte is loud, so that a copy of it would be heard.
std::vector<uint8_t> WaveBytes(const std::vector<uint8_t>& samples, uint32_t declared) {
    std::vector<uint8_t> out = EncodeWaveResource(samples);
    WriteLe32(&out[WAVE_FACT_COUNT_OFFSET], declared);
    WriteLe32(&out[WAVE_DATA_SIZE_OFFSET], declared);
    if (samples.size() & 1) out.back() = 0xEE;
    return out;
}

std::vector<uint8_t> Ramp(uint32_t count) {
    std::vector<uint8_t> samples(count);
    for (uint32_t i = 0; i < count; ++i)
        samples[i] = uint8_t(i * 7 + 1);
    return samples;
}

// Samples that differ from their neighbours, so that what is mixed tells which one sounded.
const std::vector<uint8_t> RAMP = Ramp(200);
const std::vector<uint8_t> ODD = WaveBytes({10, 20, 30, 40, 50}, 5);
const std::vector<uint8_t> LONG = WaveBytes(RAMP, uint32_t(RAMP.size()));
const std::vector<uint8_t> SHORT_OF_DATA = [] {
    std::vector<uint8_t> bytes = WaveBytes(RAMP, uint32_t(RAMP.size()));
    bytes.resize(bytes.size() - 1);
    return bytes;
}();
const std::vector<uint8_t> HEADER_ONLY = [] {
    std::vector<uint8_t> bytes = WaveBytes({}, 0);
    bytes.resize(57);
    return bytes;
}();
const std::vector<uint8_t> HUGE_SIZE = WaveBytes(RAMP, 0xFFFFFFF0u);
const std::vector<uint8_t> EMPTY_DATA = WaveBytes({}, 0);
const std::vector<uint8_t> THREE = WaveBytes({1, 2, 3}, 3);

const EmbeddedResource TestResources[] = {
    {"ODD", RESOURCE_WAVE, ODD.data(), uint32_t(ODD.size())},
    {"LONG", RESOURCE_WAVE, LONG.data(), uint32_t(LONG.size())},
    {"SHORT", RESOURCE_WAVE, SHORT_OF_DATA.data(), uint32_t(SHORT_OF_DATA.size())},
    {"HEADER", RESOURCE_WAVE, HEADER_ONLY.data(), uint32_t(HEADER_ONLY.size())},
    {"HUGE", RESOURCE_WAVE, HUGE_SIZE.data(), uint32_t(HUGE_SIZE.size())},
    {"EMPTY", RESOURCE_WAVE, EMPTY_DATA.data(), uint32_t(EMPTY_DATA.size())},
    {"THREE", RESOURCE_WAVE, THREE.data(), uint32_t(THREE.size())},
    {"PICTURE", RESOURCE_BITMAP, LONG.data(), uint32_t(LONG.size())},
    {nullptr, 0, nullptr, 0},
};

std::vector<uint8_t> BufferBytes(int slot) {
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    if (!LockSoundBuffer(SoundTable().slots[slot], &first, &firstBytes, &second, &secondBytes)) return {};
    std::vector<uint8_t> bytes(first, first + firstBytes);
    if (secondBytes) bytes.insert(bytes.end(), second, second + secondBytes);
    UnlockSoundBuffer(SoundTable().slots[slot]);
    return bytes;
}

// The left channel of the next frames, turned back into the 8-bit samples that made them.
std::vector<int> MixedSamples(uint32_t frames) {
    std::vector<int16_t> out(2 * frames);
    MixStereo(out.data(), frames);
    std::vector<int> samples;
    for (uint32_t i = 0; i < frames; ++i)
        samples.push_back(out[2 * i] / 256 + 128);
    return samples;
}

std::vector<int> RampFrom(uint32_t first, uint32_t count) {
    std::vector<int> samples;
    for (uint32_t i = first; i < first + count; ++i)
        samples.push_back(RAMP[i]);
    return samples;
}

class SoundTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ChooseBackend(true);
        Platform().audioPath.clear();
        SetResourceTable(TestResources);
        ASSERT_EQ(InitSound(1), 1);
    }
    void TearDown() override {
        ReleaseSound();
        SetResourceTable(nullptr);
    }
    static SoundBufferState State(int slot) { return QuerySoundBuffer(SoundTable().slots[slot]); }
};

TEST_F(SoundTableTest, VolumeValuesBecomeHundredthsOfADecibel) {
    ASSERT_EQ(LoadWaveResource("LONG", 3), 1);
    struct Case {
        int32_t value;
        int32_t volume; // what the buffer then has; kept is the -800 set before
    };
    const Case cases[] = {
        {300, 0},           {0, -2400},   {200, -800},        {-950, -10000},
        {301, -800},        {-951, -800}, {INT32_MAX, -2408}, // wraps to -8 - 2400, which the device takes
        {INT32_MIN, -2400},                                   // wraps to 0 - 2400
    };
    for (const Case& c : cases) {
        SetSlotVolume(3, 200);
        SetSlotVolume(3, c.value);
        EXPECT_EQ(State(3).volume, c.volume) << c.value;
    }
}

TEST_F(SoundTableTest, PanValuesBecomeHundredthsOfADecibel) {
    ASSERT_EQ(LoadWaveResource("LONG", 3), 1);
    struct Case {
        int32_t value;
        int32_t pan; // kept is the +500 set before
    };
    const Case cases[] = {{256, 0},       {80, -1760},   {432, 1760}, {0, -2560}, {512, 2560},
                          {-744, -10000}, {1256, 10000}, {-745, 500}, {1257, 500}};
    for (const Case& c : cases) {
        SetSlotPan(3, 306);
        SetSlotPan(3, c.value);
        EXPECT_EQ(State(3).pan, c.pan) << c.value;
    }
}

TEST_F(SoundTableTest, RestartCutsTheSoundAndStartsItFromItsFirstSample) {
    ASSERT_EQ(LoadWaveResource("LONG", 5), 1);
    PlaySoundSlot(5, PLAY_RESTART);
    EXPECT_EQ(MixedSamples(30), RampFrom(0, 30));
    PlaySoundSlot(5, PLAY_RESTART); // still sounding: cut, and again from sample 0
    EXPECT_EQ(MixedSamples(10), RampFrom(0, 10));
    EXPECT_TRUE(State(5).playing);
    EXPECT_FALSE(State(5).looping);
    MixedSamples(190); // to its end: it stops, once
    EXPECT_FALSE(State(5).playing);
    EXPECT_EQ(MixedSamples(5), std::vector<int>(5, 128));
    PlaySoundSlot(5, PLAY_RESTART);
    EXPECT_EQ(MixedSamples(5), RampFrom(0, 5));
}

TEST_F(SoundTableTest, StopKeepsThePositionAndLoopGoesOnFromIt) {
    ASSERT_EQ(LoadWaveResource("LONG", 5), 1);
    PlaySoundSlot(5, PLAY_RESTART);
    MixedSamples(50);
    PlaySoundSlot(5, PLAY_STOP);
    EXPECT_FALSE(State(5).playing);
    EXPECT_EQ(State(5).position, 50u);
    EXPECT_EQ(MixedSamples(20), std::vector<int>(20, 128));
    PlaySoundSlot(5, PLAY_LOOP);
    EXPECT_TRUE(State(5).looping);
    std::vector<int> expected = RampFrom(50, 150);
    std::vector<int> again = RampFrom(0, 100);
    expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(MixedSamples(250), expected); // round the end without a gap
    EXPECT_TRUE(State(5).playing);
    PlaySoundSlot(5, PLAY_RESTART); // a restart makes a looping sound a single one again
    EXPECT_FALSE(State(5).looping);
    EXPECT_EQ(State(5).position, 0u);
}

TEST_F(SoundTableTest, OtherModesDoNothing) {
    ASSERT_EQ(LoadWaveResource("LONG", 5), 1);
    PlaySoundSlot(5, PLAY_RESTART);
    MixedSamples(20);
    for (int mode : {2, -2, 3, INT32_MIN, INT32_MAX}) {
        PlaySoundSlot(5, mode);
        EXPECT_TRUE(State(5).playing) << mode;
        EXPECT_EQ(State(5).position, 20u) << mode;
    }
    PlaySoundSlot(5, PLAY_STOP);
    for (int mode : {2, -2}) {
        PlaySoundSlot(5, mode);
        EXPECT_FALSE(State(5).playing) << mode;
    }
}

TEST_F(SoundTableTest, EmptySlotsIgnoreEveryOperation) {
    ASSERT_EQ(LoadWaveResource("LONG", 7), 1);
    for (int slot : {0, 6, 8, 399, 495}) {
        ASSERT_EQ(SoundTable().slots[slot], NO_SOUND_BUFFER);
        for (int mode : {PLAY_RESTART, PLAY_LOOP, PLAY_STOP, 2, -2})
            PlaySoundSlot(slot, mode);
        SetSlotVolume(slot, 0);
        SetSlotPan(slot, 0);
        ClearSoundSlot(slot);
        EXPECT_EQ(SoundTable().slots[slot], NO_SOUND_BUFFER);
    }
    SoundBufferState other = State(7);
    EXPECT_FALSE(other.playing);
    EXPECT_EQ(other.volume, 0);
    EXPECT_EQ(other.pan, 0);
}

TEST_F(SoundTableTest, ClearingASlotNeitherStopsNorReleasesItsBuffer) {
    ASSERT_EQ(LoadWaveResource("LONG", 420), 1);
    SoundBufferId buffer = SoundTable().slots[420];
    PlaySoundSlot(420, PLAY_RESTART);
    ClearSoundSlot(420);
    EXPECT_EQ(SoundTable().slots[420], NO_SOUND_BUFFER);
    EXPECT_TRUE(QuerySoundBuffer(buffer).playing);
    PlaySoundSlot(420, PLAY_STOP);
    EXPECT_TRUE(QuerySoundBuffer(buffer).playing);
}

TEST_F(SoundTableTest, AnOddDataSizeGivesABufferOfExactlyThatSize) {
    ASSERT_EQ(LoadWaveResource("ODD", 0), 1);
    EXPECT_EQ(BufferBytes(0), (std::vector<uint8_t>{10, 20, 30, 40, 50})); // the pad byte stays out
}

TEST_F(SoundTableTest, TheLastSlotLoadsAndPlaysLikeTheFirst) {
    ASSERT_EQ(LoadWaveResource("LONG", 495), 1);
    EXPECT_EQ(BufferBytes(495), RAMP);
    PlaySoundSlot(495, PLAY_RESTART);
    EXPECT_EQ(MixedSamples(3), RampFrom(0, 3));
}

TEST_F(SoundTableTest, ResourcesThatCannotBeLoadedLeaveTheSlotEmpty) {
    const char* names[] = {
        "MISSING", // no such resource
        "PICTURE", // not a WAVE resource
        "SHORT",   // one byte short of its data size
        "HEADER",  // shorter than the header
        "HUGE",    // a data size far past its end
        "EMPTY",   // no samples: the device takes no buffer under 4 bytes
        "THREE",
    };
    for (const char* name : names) {
        EXPECT_EQ(LoadWaveResource(name, 2), 0) << name;
        EXPECT_EQ(SoundTable().slots[2], NO_SOUND_BUFFER) << name;
    }
}

TEST_F(SoundTableTest, ReleaseEmptiesTheEffectSlotsAndEndsEveryBuffer) {
    for (int slot : {0, 7, 400, 495})
        ASSERT_EQ(LoadWaveResource("LONG", slot), 1);
    SoundBufferId voice = SoundTable().slots[400];
    ReleaseSound();
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(SoundTable().slots[slot], NO_SOUND_BUFFER);
    EXPECT_FALSE(SoundTable().device);
    EXPECT_FALSE(QuerySoundBuffer(voice).exists);
    PlaySoundSlot(400, PLAY_RESTART); // its slot still names it, and nothing happens
    EXPECT_EQ(LoadWaveResource("LONG", 1), 0);
    ReleaseSound();
}

// No sound card at all: the game must run silent, every call quietly doing nothing.
TEST(NoSoundDevice, EverythingIsSilentAndCloses) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ChooseBackend(false);
    SetResourceTable(TestResources);
    for (int slot = 0; slot < SOUND_SLOT_COUNT; ++slot)
        ClearSoundSlot(slot); // as a fresh start has them
    EXPECT_EQ(InitSound(1), 0);
    EXPECT_FALSE(SoundTable().device);
    EXPECT_EQ(LoadWaveResource("LONG", 0), 0);
    for (int slot : {0, 400, 495}) {
        EXPECT_EQ(SoundTable().slots[slot], NO_SOUND_BUFFER);
        for (int mode : {PLAY_RESTART, PLAY_LOOP, PLAY_STOP})
            PlaySoundSlot(slot, mode);
        SetSlotVolume(slot, 300);
        SetSlotPan(slot, 256);
    }
    ReleaseSound();
    EXPECT_FALSE(SoundTable().device);
    SetResourceTable(nullptr);
}

} // namespace
