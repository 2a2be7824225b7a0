// The step sequencer over the real sound table and the headless device: which slots a step
// restarts and pans, when a step falls due, and the order of the steps.
#include "entry/backend_choice.h"
#include "music/music_file.h"
#include "music/sequencer.h"
#include "platform/clock.h"
#include "platform/headless/headless_backend.h"
#include "platform/run_options.h"
#include "platform/sound_device.h"
#include "sound/sound_table.h"
#include "support/headless_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t VOICE_BYTES = 22050; // a second: a voice restarted earlier has moved on

// The game's slots: 72 voices and the twelve drums, 478-479 and 486-495 empty.
bool IsFilledMusicSlot(int slot) {
    return slot < 478 || (slot >= 480 && slot < 486);
}

class SequencerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(StartHeadlessSound());
        for (int slot = VOICE_SLOT_BASE; slot < VOICE_SLOT_BASE + 4 * VOICES_PER_TRACK; ++slot) {
            if (!IsFilledMusicSlot(slot)) continue;
            SoundTable().slots[slot] = CreateSoundBuffer(VOICE_BYTES);
            ASSERT_NE(SoundTable().slots[slot], NO_SOUND_BUFFER);
        }
        Song().Music = MusicHeader{};
        Song().Music.stepMs = 100;
        SetLength(16);
        Song().Music.endStep = 16;
        player = MusicPlayer{-1, 1000};
    }
    void TearDown() override { ReleaseSound(); }

    void SetLength(int32_t length) {
        Song().Music.length = length;
        // Never an empty vector: its data() may be null, which would mean no music.
        for (std::vector<uint32_t>& track : tracks)
            track.assign(size_t(std::max(length, 1)), 0);
    }
    int Tick(uint32_t now, uint8_t loopFlag = 1) {
        HeadlessSetTicks(now);
        return TickMusic(player, tracks[0].data(), tracks[1].data(), tracks[2].data(), tracks[3].data(),
                         loopFlag, &finished);
    }
    // Slots restarted at the present moment of the clock; the rest are stopped afterwards.
    static std::vector<int> Restarted() {
        std::vector<int> slots;
        for (int slot = VOICE_SLOT_BASE; slot < VOICE_SLOT_BASE + 96; ++slot) {
            if (SoundTable().slots[slot] == NO_SOUND_BUFFER) continue;
            SoundBufferState state = QuerySoundBuffer(SoundTable().slots[slot]);
            if (state.playing && state.position == 0) slots.push_back(slot);
        }
        return slots;
    }
    static void StopAll() {
        for (int slot = VOICE_SLOT_BASE; slot < VOICE_SLOT_BASE + 96; ++slot)
            PlaySoundSlot(slot, PLAY_STOP);
    }
    static int32_t Pan(int slot) { return QuerySoundBuffer(SoundTable().slots[slot]).pan; }

    std::vector<uint32_t> tracks[4];
    MusicPlayer player{};
    int finished = 1;
};

TEST_F(SequencerTest, TheFirstDueCallPlaysStepZero) {
    tracks[0][0] = 1u << 5;
    tracks[3][0] = 1u << 12;
    tracks[0][1] = 1u << 6;
    EXPECT_EQ(Tick(1100), 0); // 1000 + 100 is not less than 1100: not yet
    EXPECT_EQ(player.step, -1);
    EXPECT_EQ(player.lastTick, 1000u);
    EXPECT_TRUE(Restarted().empty());
    EXPECT_EQ(Tick(1101), 0);
    EXPECT_EQ(player.step, 0);
    EXPECT_EQ(player.lastTick, 1101u);
    EXPECT_EQ(Restarted(), (std::vector<int>{405, 484}));
}

TEST_F(SequencerTest, CallsWithinOnePeriodDoNothingAndARepeatedVoiceRestarts) {
    tracks[1][0] = 1u << 3;
    tracks[1][1] = 1u << 3;
    Tick(1101);
    ASSERT_EQ(Restarted(), std::vector<int>{427});
    for (uint32_t now : {1102u, 1150u, 1201u}) {
        EXPECT_EQ(Tick(now), 0);
        EXPECT_EQ(player.step, 0);
        EXPECT_EQ(player.lastTick, 1101u);
    }
    SoundBufferState sounding = QuerySoundBuffer(SoundTable().slots[427]);
    EXPECT_TRUE(sounding.playing);
    EXPECT_EQ(sounding.position, 100u * 22050 / 1000); // 100 ms on, nothing restarted it
    Tick(1202);
    EXPECT_EQ(player.step, 1);
    EXPECT_EQ(Restarted(), std::vector<int>{427}); // from its beginning again
}

TEST_F(SequencerTest, StepsRunToTheEndThenFromTheLoopStart) {
    struct Case {
        int32_t endStep, length, loopStart;
        std::vector<int32_t> steps; // the first steps played, in order
    };
    const Case cases[] = {
        {8, 16, 2, {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 2}},
        {40, 32, 30, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                      18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 30, 31, 30}},
        {4, 4, -2, {0, 1, 2, 3, -2, -1, 0, 1, 2, 3, -2}}, // steps outside the tracks are silent
        {4, 4, 6, {0, 1, 2, 3, 6, 6, 6}},
        {4, 0, 0, {0, 0, 0}}, // no steps at all: nothing is ever read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("endStep " + std::to_string(c.endStep) + ", length " + std::to_string(c.length));
        SetLength(c.length);
        Song().Music.endStep = c.endStep;
        Song().Music.loopStart = c.loopStart;
        Song().Music.stepMs = 0; // a step on every call
        for (int32_t s = 0; s < c.length; ++s)
            tracks[s % 3][size_t(s)] = 1u << (s % 24);
        player = MusicPlayer{-1, 5000};
        uint32_t now = 5000;
        for (int32_t expected : c.steps) {
            Tick(++now);
            ASSERT_EQ(player.step, expected);
            EXPECT_EQ(player.lastTick, now);
            std::vector<int> played;
            if (expected >= 0 && expected < c.length)
                played.push_back(400 + 24 * (expected % 3) + expected % 24);
            EXPECT_EQ(Restarted(), played) << "step " << expected;
            StopAll();
        }
    }
}

TEST_F(SequencerTest, APanIndexMovesTheWholeTrackBeforeItsNotes) {
    tracks[1][0] = 0x03000005u; // pan index 3, bits 0 and 2
    Tick(1101);
    for (int slot = 400; slot < 496; ++slot) {
        if (!IsFilledMusicSlot(slot)) continue;
        EXPECT_EQ(Pan(slot), slot >= 424 && slot < 448 ? -320 : 0) << slot;
    }
    EXPECT_EQ(Restarted(), (std::vector<int>{424, 426}));
}

TEST_F(SequencerTest, PanIndexZeroAndEightToTwoFiftyFiveLeaveThePans) {
    tracks[0][0] = 0x05000000u; // +320
    tracks[0][1] = 0x00000002u;
    tracks[0][2] = 0x08000004u;
    tracks[0][3] = 0xFF000008u;
    tracks[0][4] = 0x07000000u; // +1640
    const int32_t pans[] = {320, 320, 320, 320, 1640};
    const std::vector<int> played[] = {{}, {401}, {402}, {403}, {}};
    for (int s = 0; s < 5; ++s) {
        Tick(1101 + 101 * uint32_t(s));
        ASSERT_EQ(player.step, s);
        EXPECT_EQ(Restarted(), played[s]) << "step " << s;
        for (int slot = 400; slot < 424; ++slot)
            EXPECT_EQ(Pan(slot), pans[s]) << "step " << s << " slot " << slot;
        EXPECT_EQ(Pan(424), 0);
        StopAll();
    }
}

TEST_F(SequencerTest, ADrumPanReachesEveryFilledDrumSlot) {
    tracks[3][0] = 0x06000011u; // pan index 6: value 332, +760; BASS1 and SNARE1
    tracks[3][1] = 0x000000C0u; // bits 6 and 7: no drums there
    Tick(1101);
    for (int slot = 472; slot < 496; ++slot) {
        if (IsFilledMusicSlot(slot))
            EXPECT_EQ(Pan(slot), 760) << slot;
        else
            EXPECT_EQ(SoundTable().slots[slot], NO_SOUND_BUFFER) << slot;
    }
    EXPECT_EQ(Pan(471), 0);
    EXPECT_EQ(Restarted(), (std::vector<int>{472, 476}));
    StopAll();
    Tick(1202);
    EXPECT_EQ(player.step, 1);
    EXPECT_TRUE(Restarted().empty());
}

TEST_F(SequencerTest, WithoutTheLoopFlagTheEndPlaysNothingAndClearsFinished) {
    Song().Music.endStep = 2;
    tracks[2][0] = tracks[2][1] = tracks[2][2] = tracks[2][3] = 1u;
    Tick(1101, 0);
    Tick(1202, 0);
    ASSERT_EQ(player.step, 1);
    EXPECT_EQ(finished, 1);
    StopAll();
    EXPECT_EQ(Tick(1303, 0), 0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(player.step, 2);
    EXPECT_EQ(player.lastTick, 1202u); // not renewed
    EXPECT_TRUE(Restarted().empty());
}

TEST_F(SequencerTest, TheResultIsTheStartOfTheStepsGroupOfSixteen) {
    SetLength(64);
    Song().Music.endStep = 64;
    Song().Music.stepMs = 0;
    EXPECT_EQ(Tick(1000), 0); // not due, step -1
    uint32_t now = 1000;
    for (int32_t step = 0; step < 48; ++step) {
        int result = Tick(++now);
        ASSERT_EQ(player.step, step);
        EXPECT_EQ(result, step < 16 ? 0 : step < 32 ? 16 : 32) << "step " << step;
        EXPECT_EQ(Tick(now), result) << "no step due, the same group";
    }
}

// The time test alone, without a sound device: the virtual clock may jump anywhere.
TEST(SequencerClock, TheDueTimeWrapsAroundAsAnUnsignedSum) {
    ChooseBackend(true);
    std::vector<uint32_t> track(4, 0);
    Song().Music = MusicHeader{};
    Song().Music.stepMs = 100;
    Song().Music.endStep = Song().Music.length = 4;
    MusicPlayer player{-1, 0xFFFFFFF0u};
    int finished = 1;
    auto tick = [&](uint32_t now) {
        HeadlessSetTicks(now);
        return TickMusic(player, track.data(), track.data(), track.data(), track.data(), 1, &finished);
    };
    tick(0xFFFFFFF5u); // 0xFFFFFFF0 + 100 wraps to 0x54, less than the clock: due at once
    EXPECT_EQ(player.step, 0);
    EXPECT_EQ(player.lastTick, 0xFFFFFFF5u);
    tick(0x59u); // 0x59 is not less than 0x59
    EXPECT_EQ(player.step, 0);
    tick(0x5Au);
    EXPECT_EQ(player.step, 1);
    EXPECT_EQ(player.lastTick, 0x5Au);
}

TEST(SequencerClock, WithoutTracksNothingHappens) {
    ChooseBackend(true);
    Song().Music = MusicHeader{};
    Song().Music.endStep = Song().Music.length = 4;
    std::vector<uint32_t> track(4, 1);
    MusicPlayer player{-1, 0};
    int finished = 1;
    HeadlessSetTicks(100000);
    const uint32_t* t = track.data();
    EXPECT_EQ(TickMusic(player, nullptr, nullptr, nullptr, nullptr, 1, &finished), 0);
    EXPECT_EQ(TickMusic(player, t, t, t, nullptr, 1, &finished), 0);
    EXPECT_EQ(player.step, -1);
    EXPECT_EQ(player.lastTick, 0u);
    EXPECT_EQ(finished, 1);
}

TEST(SequencerClock, HeadersAtTheLimitsDoNotOverflow) {
    ChooseBackend(true);
    std::vector<uint32_t> track(4, 0);
    int finished = 1;
    struct Case {
        int32_t endStep, length, loopStart, step;
        int32_t stepAfterFive;
    };
    const Case cases[] = {
        {INT32_MIN, 4, 0, 3, 0},                     // endStep - 1 wraps: only the length ends the steps
        {4, INT32_MIN, 0, 0, 1},                     // length - 1 wraps as well; no track holds a step
        {INT32_MAX, 4, INT32_MAX, 3, INT32_MIN + 3}, // a loop start far outside: the step wraps on
        {4, 4, INT32_MIN, 3, INT32_MIN + 4},
    };
    for (const Case& c : cases) {
        Song().Music = MusicHeader{};
        Song().Music.endStep = c.endStep;
        Song().Music.length = c.length;
        Song().Music.loopStart = c.loopStart;
        MusicPlayer player{c.step, 0};
        for (uint32_t now = 1; now < 6; ++now) {
            HeadlessSetTicks(now);
            TickMusic(player, track.data(), track.data(), track.data(), track.data(), 1, &finished);
        }
        EXPECT_EQ(player.step, c.stepAfterFive) << "endStep " << c.endStep << ", length " << c.length;
    }
}

} // namespace
