// The sound device and its mixer: buffer limits, the gain and pan law, mixing with saturation,
// ids that outlive their buffers, and the SDL back-end's callback on SDL's dummy driver.
#include "entry/backend_choice.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "platform/sound_mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Every test here starts with a newly opened device and closes it afterwards, so no buffer or id
// carries over. The tests pull the sound themselves through Mix, and playback moves on by exactly
// the frames they ask for, which is what lets them check positions and samples to the number.
class HeadlessDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ChooseBackend(true);
        Platform().audioPath.clear();
        // A fatal failure here makes GoogleTest skip the test's body, but TearDown still runs.
        ASSERT_TRUE(OpenSoundDevice());
    }
    void TearDown() override { CloseSoundDevice(); }

    // Makes a buffer with the same byte throughout. A lock hands the buffer out in up to two
    // parts, which together must cover the whole length; the second may be empty and is then not
    // touched. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    static SoundBufferId Filled(uint32_t bytes, uint8_t value) {
        SoundBufferId id = CreateSoundBuffer(bytes);
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        EXPECT_TRUE(LockSoundBuffer(id, &first, &firstBytes, &second, &secondBytes));
        EXPECT_EQ(firstBytes + secondBytes, bytes);
        std::memset(first, value, firstBytes);
        if (secondBytes) std::memset(second, value, secondBytes);
        UnlockSoundBuffer(id);
        return id;
    }

    // Two samples a frame, interleaved: frame i has its left sample at 2 * i and its right at 2 *
    // i + 1. Mix(8) thus gives 16 samples, and index 15 is the right side of the last frame.
    static std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(2 * frames);
        MixStereo(out.data(), frames);
        return out;
    }
};

TEST_F(HeadlessDevice, BufferLengthsOutsideTheLimitsAreRefused) {
    struct Case {
        uint32_t bytes;
        bool made;
    };
    // Each limit is tried on both sides: 3 and 4 at the bottom, the maximum and one more at the
    // top. The odd 11025 shows that a length need not be a multiple of 4, and the largest 32-bit
    // value would catch a length that wraps when something is added to it.
    const Case cases[] = {{0, false},
                          {3, false},
                          {4, true},
                          {11025, true},
                          {SOUND_BUFFER_MAX_BYTES, true},
                          {SOUND_BUFFER_MAX_BYTES + 1, false},
                          {0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        SoundBufferId id = CreateSoundBuffer(c.bytes);
        EXPECT_EQ(id != NO_SOUND_BUFFER, c.made) << c.bytes;
        if (id == NO_SOUND_BUFFER) continue;
        SoundBufferState state = QuerySoundBuffer(id);
        EXPECT_TRUE(state.exists);
        EXPECT_EQ(state.length, c.bytes);
        EXPECT_EQ(state.volume, 0);
        EXPECT_EQ(state.pan, 0);
        EXPECT_FALSE(state.playing);
        ReleaseSoundBuffer(id);
    }
}

TEST_F(HeadlessDevice, AnUnwrittenBufferIsSilent) {
    SoundBufferId id = CreateSoundBuffer(64);
    // Samples are unsigned with 128 as the middle, so silence means a buffer full of 128; one full
    // of zeros would come out as -32768. 64 frames play all 64 bytes.
    PlaySoundBuffer(id, false);
    for (int16_t sample : Mix(64))
        EXPECT_EQ(sample, 0);
}

TEST(SoundDeviceClosed, RefusesEverything) {
    // There is no fixture here, so the test closes the device itself and does not depend on what
    // ran before it.
    CloseSoundDevice();
    EXPECT_EQ(CreateSoundBuffer(100), NO_SOUND_BUFFER);
    SoundDeviceInfo info;
    EXPECT_FALSE(QuerySoundDevice(&info));
    EXPECT_FALSE(SetSoundBufferVolume(NO_SOUND_BUFFER, 0));
    EXPECT_FALSE(QuerySoundBuffer(NO_SOUND_BUFFER).exists);
}

TEST(SoundGains, FollowTheDecibelAndPanLaw) {
    struct Case {
        int32_t volume;
        int32_t pan;
        double left; // amplitude, 1 = unity
        double right;
    };
    // Volume and pan count hundredths of a decibel, so the amplitude is 10 to the power of value /
    // 2000: -1000 gives about 0.316 and -2000 gives 0.1. Pan lowers only the side it moves away
    // from, and adds to the volume there: -1000 with -1000 leaves the right side at -2000.
    const double minus10dB = std::pow(10.0, -0.5);
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-2000, 0, 0.1, 0.1},
        {-2400, 0, std::pow(10.0, -1.2), std::pow(10.0, -1.2)},
        {0, -1000, 1.0, minus10dB}, // left of centre: only the right side is lowered
        {0, 1000, minus10dB, 1.0},
        {-1000, -1000, minus10dB, 0.1},
        {0, -10000, 1.0, 0.0},
        {0, 10000, 0.0, 1.0},
        {-10000, 0, 0.0, 0.0},
        {-5000, -6000, std::pow(10.0, -2.5), 0.0}, // together beyond -100 dB: silent
    };
    for (const Case& c : cases) {
        // Starting from -1 makes a gain that was never written fail even where silence is
        // expected, since -1 is further from 0 than the 0.5 allowed for rounding.
        int32_t left = -1;
        int32_t right = -1;
        MixerGains(c.volume, c.pan, &left, &right);
        EXPECT_NEAR(left, c.left * MIXER_UNITY_GAIN, 0.5) << c.volume << " " << c.pan;
        EXPECT_NEAR(right, c.right * MIXER_UNITY_GAIN, 0.5) << c.volume << " " << c.pan;
    }
}

TEST_F(HeadlessDevice, VolumeAndPanOutsideTheirRangeLeaveTheOldValue) {
    SoundBufferId id = CreateSoundBuffer(16);
    struct Case {
        int32_t value;
        bool volumeTaken;
        bool panTaken;
    };
    const Case cases[] = {{0, true, true},           {-10000, true, true},     {-10001, false, false},
                          {1, false, true},          {10000, false, true},     {10001, false, false},
                          {INT32_MIN, false, false}, {INT32_MAX, false, false}};
    for (const Case& c : cases) {
        // Both are set again for each case, to values that are not in the table, so a refused
        // value can be told from one that was taken.
        ASSERT_TRUE(SetSoundBufferVolume(id, -300));
        ASSERT_TRUE(SetSoundBufferPan(id, 700));
        EXPECT_EQ(SetSoundBufferVolume(id, c.value), c.volumeTaken) << c.value;
        EXPECT_EQ(SetSoundBufferPan(id, c.value), c.panTaken) << c.value;
        EXPECT_EQ(QuerySoundBuffer(id).volume, c.volumeTaken ? c.value : -300) << c.value;
        EXPECT_EQ(QuerySoundBuffer(id).pan, c.panTaken ? c.value : 700) << c.value;
    }
}

TEST_F(HeadlessDevice, ManyBuffersSumAndTheSumSaturates) {
    // 255 is +127 of the 8-bit sample, +32512 in 16 bits; 0 is -128, -32768.
    SoundBufferId high[3] = {Filled(8, 255), Filled(8, 255), Filled(8, 255)};
    SoundBufferId low[2] = {Filled(8, 0), Filled(8, 0)};
    PlaySoundBuffer(high[0], false);
    std::vector<int16_t> one = Mix(8);
    // (255 - 128) * 256 = 32512, the same on both sides at full volume and centre.
    EXPECT_EQ(one[0], 32512);
    EXPECT_EQ(one[1], 32512);

    SetSoundBufferVolume(high[0], -2000); // a tenth: 3251
    SetSoundBufferVolume(high[1], -2000);
    PlaySoundBuffer(high[0], false);
    PlaySoundBuffer(high[1], false);
    std::vector<int16_t> two = Mix(8);
    // Twice 3251.2 is 6502.4; the margin of 2 leaves room for rounding in the gain and in each
    // buffer's share.
    EXPECT_NEAR(two[0], 6502, 2);

    SetSoundBufferVolume(high[0], 0);
    SetSoundBufferVolume(high[1], 0);
    for (SoundBufferId id : high)
        PlaySoundBuffer(id, false);
    // Three times 32512 is 97536, which must stop at 32767 and not wrap round to a negative
    // sample.
    std::vector<int16_t> loud = Mix(8);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[15], 32767);

    for (SoundBufferId id : low)
        PlaySoundBuffer(id, false);
    // Two buffers at -32768 add up to -65536, held at the lower limit. The high buffers ended with
    // the previous mix, or they would pull this sum up.
    std::vector<int16_t> deep = Mix(8);
    EXPECT_EQ(deep[0], -32768);
    EXPECT_EQ(deep[15], -32768);
    for (int16_t sample : Mix(4))
        EXPECT_EQ(sample, 0); // all played once and ended
}

TEST_F(HeadlessDevice, APlayOnceEndsRewoundAndALoopGoesRound) {
    SoundBufferId once = Filled(10, 200);
    SoundBufferId loop = Filled(10, 200);
    PlaySoundBuffer(once, false);
    PlaySoundBuffer(loop, true);
    // One byte is one frame. After 25 frames the 10-byte loop has gone round twice and stands at
    // 25 - 20 = 5, while the other ended at 10 and went back to 0.
    Mix(25);
    EXPECT_FALSE(QuerySoundBuffer(once).playing);
    EXPECT_EQ(QuerySoundBuffer(once).position, 0u);
    EXPECT_TRUE(QuerySoundBuffer(loop).playing);
    EXPECT_EQ(QuerySoundBuffer(loop).position, 5u);
    // Starting at 5, these 30 frames pass the loop's end three times, and a gap at the join would
    // show. Only the loop may sound: (200 - 128) * 256 = 18432, where both together would
    // saturate.
    std::vector<int16_t> out = Mix(30);
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_EQ(out[2 * i], (200 - 128) << 8) << i;
}

TEST_F(HeadlessDevice, AReleasedIdNamesNothingEvenWhenItsPlaceIsReused) {
    SoundBufferId old = CreateSoundBuffer(16);
    ReleaseSoundBuffer(old);
    SoundBufferId reused = CreateSoundBuffer(32);
    ASSERT_NE(reused, NO_SOUND_BUFFER);
    EXPECT_NE(reused, old);
    EXPECT_FALSE(QuerySoundBuffer(old).exists);
    // The old id must not reach the new buffer, even if that one now sits in the same place in the
    // pool.
    PlaySoundBuffer(old, true);
    EXPECT_FALSE(QuerySoundBuffer(reused).playing);
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    EXPECT_FALSE(LockSoundBuffer(old, &first, &firstBytes, &second, &secondBytes));
}

TEST_F(HeadlessDevice, ThePoolRefusesWhenFullAndTheCloseReleasesEverything) {
    std::vector<SoundBufferId> ids;
    // The smallest length allowed, so that the count of buffers is the limit met here.
    for (int i = 0; i < MIXER_BUFFER_COUNT; ++i)
        ids.push_back(CreateSoundBuffer(4));
    EXPECT_EQ(CreateSoundBuffer(4), NO_SOUND_BUFFER);
    for (SoundBufferId id : ids)
        EXPECT_NE(id, NO_SOUND_BUFFER);
    // The ids must stay unknown after the device is opened again, not only while it is closed, and
    // the pool that was full must have room again.
    CloseSoundDevice();
    ASSERT_TRUE(OpenSoundDevice());
    for (SoundBufferId id : ids)
        EXPECT_FALSE(QuerySoundBuffer(id).exists);
    EXPECT_NE(CreateSoundBuffer(4), NO_SOUND_BUFFER);
}

// The real back-end, on SDL's dummy driver, which calls back at the pace of a sound card.
TEST(SdlSoundDevice, TheCallbackMixesWhatIsPlayed) {
    // Set before the device is opened, because SDL reads the variable when it starts its audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ChooseBackend(false);
    ASSERT_TRUE(OpenSoundDevice());
    SoundDeviceInfo info{};
    ASSERT_TRUE(QuerySoundDevice(&info));
    EXPECT_STREQ(info.driver, "dummy");
    EXPECT_EQ(info.rate, SOUND_SAMPLE_RATE);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.bufferFrames, 256);

    SoundBufferId id = CreateSoundBuffer(SOUND_SAMPLE_RATE);
    ASSERT_NE(id, NO_SOUND_BUFFER);
    PlaySoundBuffer(id, false);
    // The wait ends as soon as the callback has moved the position; the five seconds only keep a
    // callback that never runs from hanging the test.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (QuerySoundBuffer(id).position == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(QuerySoundBuffer(id).position, 0u);
    StopSoundBuffer(id);
    uint32_t stoppedAt = QuerySoundBuffer(id).position;
    // Time for the callback to run again, which must not move a stopped buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(QuerySoundBuffer(id).position, stoppedAt);
    CloseSoundDevice();
    EXPECT_FALSE(QuerySoundBuffer(id).exists);
}

// The callback's thread mixes while the game's thread restarts, stops, pans and asks: every
// command takes the audio lock, so the two never meet in a half-changed buffer (ThreadSanitizer
// in scripts/tsan.sh watches this). A stopped buffer stays where it stopped, a restart is
// mixed from its first sample.
TEST(SdlSoundDevice, TheGameThreadAndTheCallbackShareTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ChooseBackend(false);
    ASSERT_TRUE(OpenSoundDevice());
    SoundDeviceInfo info{};
    ASSERT_TRUE(QuerySoundDevice(&info));
    ASSERT_STREQ(info.driver, "dummy"); // a callback thread of its own
    std::vector<SoundBufferId> ids;
    for (int i = 0; i < 16; ++i) {
        // Lengths from 400 to 1855 bytes, all different, so that the buffers reach their ends at
        // different moments.
        ids.push_back(CreateSoundBuffer(400 + 97 * i));
        ASSERT_NE(ids.back(), NO_SOUND_BUFFER);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    int round = 0;
    while (std::chrono::steady_clock::now() < until) {
        SoundBufferId id = ids[round % ids.size()];
        switch (round % 4) {
        case 0:
            StopSoundBuffer(id);
            RewindSoundBuffer(id);
            // Every second restart loops: rounds 0, 8 and 16 do, rounds 4 and 12 play once.
            PlaySoundBuffer(id, round % 8 == 0);
            break;
        case 1:
            SetSoundBufferPan(id, (round * 37) % 20001 - 10000);
            // The minus applies before the remainder, which keeps its sign, so the volume stays
            // within -10000 to 0: round 1001 gives -11011 % 10001 = -1010. The pan above runs from
            // -10000 to 10000.
            SetSoundBufferVolume(id, -(round * 11) % 10001);
            break;
        case 2: {
            StopSoundBuffer(id);
            uint32_t stoppedAt = QuerySoundBuffer(id).position;
            EXPECT_EQ(QuerySoundBuffer(id).position, stoppedAt);
            break;
        }
        default:
            // The position never equals the length, even between two callbacks: at the end a loop
            // goes round and a single play returns to 0.
            EXPECT_LT(QuerySoundBuffer(id).position, QuerySoundBuffer(id).length);
            break;
        }
        // A short rest after every 64 commands leaves the callback's thread a chance at the lock.
        if (++round % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    CloseSoundDevice();
}

TEST(SdlSoundDevice, NoDriverMeansNoDevice) {
    // The last argument replaces the "dummy" that earlier tests may have left in this process's
    // environment.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ChooseBackend(false);
    EXPECT_FALSE(OpenSoundDevice());
    EXPECT_EQ(CreateSoundBuffer(100), NO_SOUND_BUFFER);
    // Closing after a failed open is part of the test: it must do no harm.
    CloseSoundDevice();
}

} // namespace
