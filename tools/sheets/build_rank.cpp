// "RANK": ten faces in five rows, from crying to delighted; the right face
// of each row is the other phase of its bob.
#include "builders.h"

static const char* const RankRows[5] = {"crying", "uneasy", "plain", "smiling", "delighted"};

Sheet BuildRank(const ArtSources& art) {
    Sheet sheet = MakeSheet("RANK", 64, 160, RankColours);
    for (int row = 0; row < 5; ++row)
        for (int phase = 0; phase < 2; ++phase) {
            std::string name = std::string(RankRows[row]) + "_" + static_cast<char>('0' + phase);
            PaintBlock(sheet, FindBlock(art.rank, name), 32 * phase, 32 * row);
        }
    return sheet;
}
