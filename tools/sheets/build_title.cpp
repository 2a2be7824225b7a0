// "TITLE": the title picture, painted straight from its grid.
#include "builders.h"

Sheet BuildTitle(const ArtSources& art) {
    Sheet sheet = MakeSheet("TITLE", 200, 80, BackColours);
    PaintBlock(sheet, FindBlock(art.title, "title"), 0, 0);
    return sheet;
}
