/*
 * Runs the title, play and result scenes one frame at a time on a headless screen and checks the
 * state they leave. A test sets the keys for the coming frame, calls the scene's frame function
 * and reads scene, scores and wipe mode from match, while the view rectangle and the best total
 * are shared state outside it. Play and result need their start function before the first frame.
 * SPACE acts only as a new press, so tests release it or reset the input words first.
 */
#include "game/best_file.h"
#include "game/catalogue.h"
#include "game/random.h"
#include "game/scenes.h"
#include "game/wipe.h"
#include "graphics/display.h"
#include "platform/clock.h"
#include "platform/run_options.h"
#include "shell/input.h"
#include "support/headless_start.h"

#include <gtest/gtest.h>

namespace {

// The scenes frame by frame, without sheets, sounds or music: only their state is looked at.
class ScenesTest : public ::testing::Test {
  protected:
    MatchState match{};

    void SetUp() override {
        ASSERT_TRUE(StartHeadlessScreen());
        ResetView();
        // The best total lives outside match and would keep what an earlier test in the same run
        // left there.
        BestRecord().bestTotal = 0;
        match.scene = SCENE_TITLE;
        match.titleCounter = -19;
        match.musicPlayer.step = -1;
        match.musicLoop = 1;
        match.musicPlaying = 1;
        const uint32_t keys[3] = {KEY_PAD1, KEY_PAD2, KEY_PAD3};
        for (int i = 0; i < 3; ++i)
            match.lanes[i].keyMask = keys[i];
        // A score of 0 ends the match, so a game not yet played needs a mark of its own.
        for (int32_t& score : match.gameScores)
            score = SCORE_NOT_PLAYED;
    }
    void TearDown() override { ReleaseDisplay(); }

    // Keys held in the coming frame; a key that was up before shows in its KeyTrigger.
    static void Hold(uint32_t keys) { Input().KeyBits = keys; }

    // Lane 0 alone makes the score: Settle(150) puts it at y 150 * 256, while the other two stay
    // at 300 * 256, the height that adds nothing.
    void Settle(int32_t score) {
        // All three caught, at a height that gives the score.
        for (Lane& lane : match.lanes) {
            lane.state = LANE_CAUGHT;
            lane.mark = MARK_CAUGHT;
            lane.y = 300 * 256;
        }
        match.lanes[0].y = (300 - score) * 256;
    }
    // Result frames until the closing wipe has finished.
    int CloseResult() {
        int frames = 0;
        ResetInputWords(); // so that SPACE is a new press
        Hold(KEY_SPACE);
        while (match.scene == SCENE_RESULT && frames < 100) {
            ResultFrame(match);
            Hold(0);
            ++frames;
        }
        return frames;
    }
};

// The counter starts at -19 and gains 1 a frame, so the darts come as it reaches 0, 20 and 40. It
// stops at 45 in frame 64, and the frames up to 100 show that the title waits for a key.
TEST_F(ScenesTest, TitleDartsComeInFrames19_39_59) {
    for (int frame = 1; frame <= 100; ++frame) {
        TitleFrame(match);
        for (int d = 0; d < 3; ++d)
            ASSERT_EQ(match.titleDarts[d], frame >= 19 + 20 * d ? 1 : 0) << frame;
        ASSERT_EQ(match.titleCounter, std::min(-19 + frame, 45)) << frame;
        ASSERT_EQ(match.scene, SCENE_TITLE);
    }
}

TEST_F(ScenesTest, SpaceOnTheTitleStartsTheFirstGameAtOnce) {
    TitleFrame(match);
    Hold(KEY_SPACE);
    TitleFrame(match);
    EXPECT_EQ(match.scene, SCENE_PLAY);
    EXPECT_EQ(match.titleDarts[0], 0);
}

TEST_F(ScenesTest, GameStartResetsTheGameAndKeepsOrClearsTheMatch) {
    match.gameScores[0] = 300;
    match.scene = SCENE_NEXT_GAME;
    match.gameIndex = 1;
    match.bestAnnounced = 1;
    match.particles[7].active = 1;
    match.lanes[2].mark = MARK_FOUL;
    StartGame(match);
    EXPECT_EQ(match.scene, SCENE_PLAY);
    EXPECT_EQ(match.gameScores[0], 300);
    EXPECT_EQ(match.wipeMode, WIPE_OPEN);
    EXPECT_EQ(View().ViewRect, WIPE_CENTRE_RECT);
    EXPECT_EQ(match.bestAnnounced, 0);
    EXPECT_EQ(match.particles[7].active, 0);
    EXPECT_EQ(match.lanes[2].mark, MARK_NONE);
    EXPECT_EQ(match.lanes[0].countdown, 71); // lanes 0, 1, 2 draw in order
    // 18467 % 371 is 288, so lane 1 gets 318; drawing for the lanes in another order would change
    // both numbers.
    EXPECT_EQ(match.lanes[1].countdown, 30 + 18467 % 371);
    EXPECT_EQ(match.lanes[2].keyMask, KEY_PAD3);

    match.scene = SCENE_NEW_MATCH;
    match.gameIndex = 0;
    StartGame(match);
    for (int32_t score : match.gameScores)
        EXPECT_EQ(score, SCORE_NOT_PLAYED);
}

TEST_F(ScenesTest, SpaceDuringPlayWaitsForEveryLane) {
    StartGame(match);
    match.lanes[0].mark = MARK_CAUGHT;
    match.lanes[1].mark = MARK_FOUL;
    // SPACE goes down anew in every second frame, and 30 frames outlast the opening wipe, so a
    // press that was taken would show in the scene or the wipe mode.
    for (int frame = 0; frame < 30; ++frame) {
        Hold(frame % 2 ? KEY_SPACE : 0);
        PlayFrame(match);
    }
    EXPECT_EQ(match.scene, SCENE_PLAY);
    EXPECT_EQ(match.wipeMode, WIPE_NONE);
    EXPECT_EQ(match.gameScores[0], SCORE_NOT_PLAYED);

    Settle(150);
    // The last frame of the loop held SPACE. This one releases it, so that the next press is new,
    // and also records the score.
    Hold(0);
    PlayFrame(match);
    EXPECT_EQ(match.gameScores[0], 150);
    Hold(KEY_SPACE);
    int frames = 0;
    while (match.scene == SCENE_PLAY && frames < 100) {
        PlayFrame(match);
        ++frames;
    }
    // Twenty frames shrink the full view to the centre and one more reports the end; the frame of
    // the press already makes the first step.
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(match.scene, SCENE_RESULT);
}

TEST_F(ScenesTest, SpaceWhileTheTableOpensClosesItAtOnce) {
    match.gameIndex = 0;
    match.gameScores[0] = 100;
    match.scene = SCENE_RESULT;
    StartResult(match);
    for (int k = 0; k < 5; ++k)
        ResultFrame(match);
    // Five steps of 8 by 6 from the centre: 160 - 40 = 120 and 120 - 30 = 90. Five closing steps
    // undo them and the sixth frame ends the scene.
    EXPECT_EQ(View().ViewRect, (Rect{120, 90, 200, 150}));
    EXPECT_EQ(CloseResult(), 6);
    EXPECT_EQ(match.scene, SCENE_NEXT_GAME);
    EXPECT_EQ(match.gameIndex, 1);
}

struct EndCase {
    const char* name;
    int8_t gameIndex;
    int32_t scores[3];
    int8_t scene;
    int8_t nextGame;
};

TEST_F(ScenesTest, ResultLeadsToTheNextGameOrANewMatch) {
    const EndCase cases[] = {
        {"game 0 scored", 0, {1, -1, -1}, SCENE_NEXT_GAME, 1},
        {"game 1 scored", 1, {300, 600, -1}, SCENE_NEXT_GAME, 2},
        {"game 0 scored nothing", 0, {0, -1, -1}, SCENE_NEW_MATCH, 0},
        {"game 1 scored nothing", 1, {600, 0, -1}, SCENE_NEW_MATCH, 0},
        {"game 2", 2, {600, 600, 600}, SCENE_NEW_MATCH, 0},
        {"game 2 scored nothing", 2, {600, 600, 0}, SCENE_NEW_MATCH, 0},
    };
    // The cases share one match, so StartResult must cope with what the case before left. A game
    // of 0 ends the match early, while a single point is enough to go on.
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        match.gameIndex = c.gameIndex;
        std::copy(c.scores, c.scores + 3, match.gameScores);
        match.scene = SCENE_RESULT;
        StartResult(match);
        CloseResult();
        EXPECT_EQ(match.scene, c.scene);
        EXPECT_EQ(match.gameIndex, c.nextGame);
    }
}

TEST_F(ScenesTest, BestIsRaisedOnceAfterTheThirdGameOnly) {
    // After game 1 a total above the best changes nothing.
    match.gameIndex = 1;
    match.gameScores[0] = 500;
    match.gameScores[1] = 500;
    StartResult(match);
    ResultFrame(match);
    EXPECT_EQ(BestRecord().bestTotal, 0);
    EXPECT_EQ(match.matchTotal, 1000);

    // Equal to the best: not raised.
    match.gameIndex = 2;
    match.gameScores[2] = 0;
    BestRecord().bestTotal = 1000;
    StartResult(match);
    ResultFrame(match);
    EXPECT_EQ(match.bestAnnounced, 0);
    EXPECT_EQ(BestRecord().bestTotal, 1000);

    // Above it, also with a third game of 0: raised in the first frame, once.
    BestRecord().bestTotal = 999;
    ResultFrame(match);
    EXPECT_EQ(BestRecord().bestTotal, 1000);
    EXPECT_EQ(match.bestAnnounced, 1);
    // If the total were compared again, 1000 would replace this 10.
    BestRecord().bestTotal = 10;
    ResultFrame(match);
    EXPECT_EQ(BestRecord().bestTotal, 10); // announced already in this scene
}

} // namespace
