#include "game/best_file.h"
#include "game/catalogue.h"
#include "game/numbers.h"
#include "game/scenes.h"
#include "game/wipe.h"
#include "graphics/blit.h"
#include "graphics/display.h"
#include "journal/journal.h"
#include "music/music_file.h"
#include "platform/clock.h"
#include "shell/input.h"
#include "sound/sound_table.h"

namespace {

constexpr int32_t RANK_PAIR_POINTS = 200;
constexpr int RANK_PAIR_LAST = RANK_FACE_COUNT / 2 - 1;
constexpr int32_t RANK_FACE_STEPS = 3; // music steps per face of a pair
constexpr int LAST_GAME = GAME_COUNT - 1;

} // namespace

int RankFaceIndex(int32_t matchTotal, int32_t musicStep) {
    // 1800, all nine lanes caught at GO, would be one pair past the table: it keeps the top face.
    int32_t pair = matchTotal / RANK_PAIR_POINTS;
    if (pair > RANK_PAIR_LAST) pair = RANK_PAIR_LAST;
    if (pair < 0) pair = 0;
    // A step below -2 (a music file looping before its start) would give column -1.
    int32_t column = (musicStep / RANK_FACE_STEPS) % 2;
    if (column < 0) column = 1;
    return static_cast<int>(2 * pair + column);
}

void StartResult(MatchState& match) {
    View().ViewRect = WIPE_CENTRE_RECT;
    match.wipeMode = WIPE_OPEN;
    SetPaletteFromBitmap(match.gameIndex == LAST_GAME ? "RANK" : "MORVELIN");
}

void ResultFrame(MatchState& match) {
    TickMusic(match.musicPlayer, Song().MusicTracks[0], Song().MusicTracks[1], Song().MusicTracks[2],
              Song().MusicTracks[3], match.musicLoop, &match.musicPlaying);
    match.frameStart = GetTickCount();
    UpdateInputEdges();

    const int32_t* scores = match.gameScores;
    int32_t playedTotal = scores[0] + scores[1] + scores[2];
    if (scores[LAST_GAME] != SCORE_NOT_PLAYED && playedTotal > BestRecord().bestTotal &&
        match.bestAnnounced == 0) {
        match.bestAnnounced = 1;
        BestRecord().bestTotal = playedTotal;
        PlaySoundSlot(SOUND_BEST, PLAY_RESTART);
        // The journal keeps the replay of the match that made it.
        uint8_t best[8];
        BestRecordBytes(best);
        JournalNoteBest(scores, best);
    }

    BlitClipped(View().ViewRect, 0, 0, FullScreenRect, SHEET_BACK);
    BlitClipped(View().ViewRect, 120, 8, BestLabelRect, SHEET_FIGURE);
    DrawSmallNumber(BestRecord().bestTotal, 160, 8);
    match.matchTotal = 0;
    for (int i = 0; i < GAME_COUNT; ++i) {
        int32_t y = 64 + 24 * i;
        BlitClipped(View().ViewRect, 120, y, GameNumberRects[i], SHEET_FIGURE);
        if (scores[i] == SCORE_NOT_PLAYED) {
            BlitClipped(View().ViewRect, 176, y, DashesRect, SHEET_FIGURE);
        } else {
            DrawSmallNumber(scores[i], 160, y);
            match.matchTotal += scores[i];
        }
    }
    BlitClipped(View().ViewRect, 104, 136, TotalLabelRect, SHEET_FIGURE);
    DrawSmallNumber(match.matchTotal, 160, 136);
    BlitClipped(View().ViewRect, 88, 180, PressSpaceRect, SHEET_MSG);
    BlitClipped(View().ViewRect, 112, 200, ExitHelpRect, SHEET_MSG);

    if (match.gameIndex == LAST_GAME)
        BlitClipped(View().ViewRect, 144, 32,
                    RankFaceRects[RankFaceIndex(match.matchTotal, match.musicPlayer.step)], SHEET_RANK);

    // SPACE closes at once, even while the table is still opening.
    if (Input().KeyTrigger & KEY_SPACE) match.wipeMode = WIPE_CLOSE;
    if (StepWipe(match.wipeMode) == WIPE_CLOSE) {
        match.scene = SCENE_NEXT_GAME;
        ++match.gameIndex;
        // A game that scores nothing ends the match as the third game does.
        if (match.gameIndex > LAST_GAME || scores[match.gameIndex - 1] == 0) {
            match.gameIndex = 0;
            match.scene = SCENE_NEW_MATCH;
        }
    }
}
