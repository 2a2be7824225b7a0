// "MORVELIN": the creature's frames and the three game labels.
#include "builders.h"
#include "lettering.h"

struct FramePlace {
    const char* block;
    int x, y;
};

// Where each frame of the lane animation is cut from.
static const FramePlace CreatureFrames[] = {
    {"swing_left", 0, 0},   {"swing_mid", 32, 0},    {"swing_right", 64, 0}, {"wounded", 0, 64},
    {"still_open", 0, 128}, {"still_half", 32, 128}, {"still_shut", 64, 128}};

static const char* const GameLabels[3] = {"1ST.GAME", "2ND.GAME", "3RD.GAME"};

Sheet BuildMorvelin(const ArtSources& art) {
    Sheet sheet = MakeSheet("MORVELIN", 96, 196, MorvelinColours);
    for (const FramePlace& frame : CreatureFrames) {
        const ArtBlock& block = FindBlock(art.morvelin, frame.block);
        PaintBlock(sheet, block, frame.x, frame.y);
    }
    for (int g = 0; g < 3; ++g)
        PaintLabel(sheet, art.fontSmall, "small", GameLabels[g], {32, 64 + 16 * g, 96, 80 + 16 * g}, 8, 0, 0,
                   2, {false});
    return sheet;
}
