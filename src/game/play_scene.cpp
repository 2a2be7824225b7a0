/*
 * Sets up one game of a match and then runs it a frame at a time. StartGame resets the lanes,
 * particles and wipe; PlayFrame reads input, moves and draws the lanes, judges the darts and shows
 * the score once every lane is settled. Space then closes the wipe, whose end hands over to the
 * result scene.
 */
#include "game/catalogue.h"
#include "game/numbers.h"
#include "game/random.h"
#include "game/scenes.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "music/music_file.h"
#include "platform/clock.h"
#include "shell/input.h"
#include "sound/sound_table.h"

namespace {

// Where a wounded creature bleeds from: 12 px right of and 4 px below its top-left corner.
constexpr int32_t BLEED_X = 12 * 256;
constexpr int32_t BLEED_Y = 4 * 256;

} // namespace

void StartGame(MatchState& match) {
    for (int i = 0; i < LANE_COUNT; ++i)
        ResetLane(match.lanes[i], i);
    // Must be tested before the scene is overwritten below; the later games of a match keep the
    // scores already made.
    if (match.scene == SCENE_NEW_MATCH)
        for (int32_t& score : match.gameScores)
            score = SCORE_NOT_PLAYED;
    ClearParticles(match.particles);
    View().ViewRect = WIPE_CENTRE_RECT;
    match.wipeMode = WIPE_OPEN;
    match.scene = SCENE_PLAY;
    SetPaletteFromBitmap("BACK");
    if (match.gameIndex == 0) PlaySoundSlot(SOUND_READY, PLAY_RESTART);
    match.bestAnnounced = 0;
}

void PlayFrame(MatchState& match) {
    TickMusic(match.musicPlayer, Song().MusicTracks[0], Song().MusicTracks[1], Song().MusicTracks[2],
              Song().MusicTracks[3], match.musicLoop, &match.musicPlaying);
    match.frameStart = GetTickCount();
    // Comes before the dart and space tests, which both read KeyTrigger.
    UpdateInputEdges();
    BlitClipped(View().ViewRect, 0, 0, FullScreenRect, SHEET_BACK);
    for (int i = 0; i < LANE_COUNT; ++i) {
        Lane& lane = match.lanes[i];
        UpdateLaneFall(lane, match.gameIndex, i);
        DrawLane(lane);
        // Darts are judged later in the frame, so bleeding starts one frame after the foul, then
        // adds a particle each frame while the pool has room.
        if (lane.state == LANE_FOUL) SpawnParticle(lane.x + BLEED_X, lane.y + BLEED_Y, match.particles);
    }
    UpdateParticles(match.particles);
    for (int i = 0; i < LANE_COUNT; ++i)
        UpdateLaneShot(match.lanes[i], i);
    DrawPointsRow(match.lanes);
    // Unclipped, so the label shows whole while the wipe still hides the rest.
    BlitFast(128, 8, GameLabelRects[match.gameIndex], SHEET_MORVELIN);
    // Follows the dart loop, so the press that settles the last lane is scored in the same frame.
    if (LanesSettled(match.lanes)) {
        int32_t& score = match.gameScores[match.gameIndex];
        score = GameScore(match.lanes);
        DrawLargeNumber(score, 40, 24);
        BlitClipped(View().ViewRect, 152, 24, PointLabelRect, SHEET_FIGURE);
        BlitClipped(View().ViewRect, 88, 160, PressSpaceRect, SHEET_MSG);
        BlitClipped(View().ViewRect, 112, 180, ExitHelpRect, SHEET_MSG);
        if (Input().KeyTrigger & KEY_SPACE) match.wipeMode = WIPE_CLOSE;
    }
    if (StepWipe(match.wipeMode) == WIPE_CLOSE) match.scene = SCENE_RESULT;
}
