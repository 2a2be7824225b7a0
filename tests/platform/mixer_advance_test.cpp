// The mixer's advance without a mix: every buffer ends where MixStereo leaves it (position,
// playing, a sound played once stopped and rewound at its end, a loop wrapped as often as it
// must), over steps shorter and longer than the mix's blocks and the buffers themselves.
#include "platform/sound_mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Sound {
    uint32_t length;
    uint32_t start; // frames played (looping) before the steps, to place the position
    bool looping;
    bool playing;
};

struct Case {
    const char* name;
    std::vector<Sound> sounds;
    std::vector<uint32_t> steps; // frames of each call
};

// The sounds as the case sets them up, then moved on by the steps, mixed or not.
std::vector<SoundBufferState> Outcome(const Case& c, bool mixed) {
    MixerReleaseAll();
    std::vector<SoundBufferId> ids;
    for (const Sound& sound : c.sounds) {
        SoundBufferId id = MixerCreate(sound.length);
        EXPECT_NE(id, NO_SOUND_BUFFER);
        ids.push_back(id);
    }
    // Each sound alone, so that the others keep their place meanwhile.
    std::vector<int16_t> out(2 * 70000);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (c.sounds[i].start == 0) continue;
        MixerPlay(ids[i], true);
        MixStereo(out.data(), c.sounds[i].start);
        MixerStop(ids[i]);
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        MixerSetVolume(ids[i], -int32_t(i % 3) * 3000);
        if (c.sounds[i].playing) MixerPlay(ids[i], c.sounds[i].looping);
    }
    for (uint32_t step : c.steps) {
        if (mixed)
            MixStereo(out.data(), step);
        else
            MixerAdvance(step);
    }
    std::vector<SoundBufferState> states;
    for (SoundBufferId id : ids)
        states.push_back(MixerQuery(id));
    MixerReleaseAll();
    return states;
}

TEST(MixerAdvance, EveryBufferEndsWhereTheMixLeavesIt) {
    const Case cases[] = {
        {"no step", {{100, 30, false, true}}, {0}},
        {"inside a sound", {{100, 30, false, true}}, {1, 20}},
        {"to a sound's last frame", {{100, 30, false, true}}, {69}},
        {"to a sound's end", {{100, 30, false, true}}, {70}},
        {"past a sound's end", {{100, 30, false, true}}, {71}},
        {"far past a sound's end", {{100, 0, false, true}}, {5000, 3}},
        {"a loop inside", {{100, 30, true, true}}, {69}},
        {"a loop to its end", {{100, 30, true, true}}, {70}},
        {"a loop wrapped", {{100, 30, true, true}}, {71}},
        {"a loop wrapped many times", {{7, 3, true, true}}, {1000, 1023, 1}},
        {"a loop of one frame", {{1, 0, true, true}}, {5, 512, 513}},
        {"a sound of one frame", {{1, 0, false, true}}, {1}},
        {"steps longer than the mix's block",
         {{3000, 100, true, true}, {3000, 100, false, true}},
         {513, 1024, 2000}},
        {"a stopped sound keeps its place", {{100, 30, false, false}, {100, 30, true, false}}, {500}},
        {"many at once",
         {{100, 0, false, true},
          {100, 99, false, true},
          {5000, 4000, true, true},
          {22050, 17, true, true},
          {64, 63, true, true},
          {10, 0, false, false}},
         {1, 255, 256, 1024, 22050, 13, 287}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SoundBufferState> mixed = Outcome(c, true);
        std::vector<SoundBufferState> advanced = Outcome(c, false);
        ASSERT_EQ(mixed.size(), advanced.size());
        for (size_t i = 0; i < mixed.size(); ++i) {
            SCOPED_TRACE("sound " + std::to_string(i));
            EXPECT_TRUE(advanced[i].exists);
            EXPECT_EQ(advanced[i].playing, mixed[i].playing);
            EXPECT_EQ(advanced[i].looping, mixed[i].looping);
            EXPECT_EQ(advanced[i].position, mixed[i].position);
            EXPECT_EQ(advanced[i].length, mixed[i].length);
            EXPECT_EQ(advanced[i].volume, mixed[i].volume);
        }
    }
}

// Where the mix leaves them, told by hand: the mix and the advance cannot be wrong together.
TEST(MixerAdvance, APositionIsWhereTheFramesTakeIt) {
    struct Expected {
        Sound sound;
        uint32_t frames;
        bool playing;
        uint32_t position;
    };
    const Expected cases[] = {
        {{100, 30, false, true}, 69, true, 99},  {{100, 30, false, true}, 70, false, 0},
        {{100, 30, false, true}, 900, false, 0}, {{100, 30, true, true}, 70, true, 0},
        {{100, 30, true, true}, 275, true, 5},   {{100, 30, false, false}, 50, false, 30},
    };
    for (const Expected& e : cases) {
        Case c{"by hand", {e.sound}, {e.frames}};
        for (bool mixed : {true, false}) {
            SCOPED_TRACE(std::string(mixed ? "mixed " : "advanced ") + std::to_string(e.frames));
            SoundBufferState state = Outcome(c, mixed)[0];
            EXPECT_EQ(state.playing, e.playing);
            EXPECT_EQ(state.position, e.position);
        }
    }
}

} // namespace
