// "CHAIN", "DART" and "BLOOD": small sheets painted straight from their
// grids.
#include "builders.h"

// CheckTable expects the grey and black table for all three sheets here.
Sheet BuildChain(const ArtSources& art) {
    Sheet sheet = MakeSheet("CHAIN", 32, 64, BackColoursGreyBlack());
    PaintBlock(sheet, FindBlock(art.props, "chain"), 0, 0);
    return sheet;
}

// The grid may fill only the top-left 32 x 32 pixels; CheckLayouts rejects anything painted
// beyond.
Sheet BuildDart(const ArtSources& art) {
    Sheet sheet = MakeSheet("DART", 64, 64, BackColoursGreyBlack());
    PaintBlock(sheet, FindBlock(art.props, "dart"), 0, 0);
    return sheet;
}

// CheckLayouts compares every pixel of this sheet.
Sheet BuildBlood(const ArtSources& art) {
    Sheet sheet = MakeSheet("BLOOD", 8, 4, BackColoursGreyBlack());
    PaintBlock(sheet, FindBlock(art.props, "blood"), 0, 0);
    return sheet;
}
