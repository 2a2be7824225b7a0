/*
 * Returns four sheets as MakeSheet leaves them, without any art; link either these or the painting
 * builders, never both.
 */
#include "builders.h"
Sheet BuildTitle(const ArtSources &) { return MakeSheet("TITLE", 200, 80, BackColours); }
bool BuildMsg(const ArtSources &, Sheet &s) { s = MakeSheet("MSG", 240, 32, BackColours); s.bitCount=1; s.colourCount=2; s.colours[1]={128,255,0}; return true; }
Sheet BuildBack(const ArtSources &) { return MakeSheet("BACK", 320, 240, BackColours); }
Sheet BuildRank(const ArtSources &) { return MakeSheet("RANK", 64, 160, RankColours); }
