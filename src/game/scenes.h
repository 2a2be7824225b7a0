// The scenes of a run: the title once, then game after game with its result table. Each frame
// function does the frame's work up to the flip; the caller closes the frame with EndFrame.
#pragma once

#include "game/match.h"

void TitleFrame(MatchState& match);
// Before the first play frame of every game.
void StartGame(MatchState& match);
void PlayFrame(MatchState& match);
// After the last play frame of a game.
void StartResult(MatchState& match);
void ResultFrame(MatchState& match);

// The entry of RankFaceRects for a match total: the pair by steps of 200 points, the face within
// the pair alternating every three music steps. Always inside the table.
int RankFaceIndex(int32_t matchTotal, int32_t musicStep);
