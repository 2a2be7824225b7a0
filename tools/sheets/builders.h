// One builder per sheet; each returns the finished picture with its colour
// table.
#pragma once

#include "art.h"
#include "sheet.h"

#include <string>

struct ArtSources {
    ArtFile fontLarge;
    ArtFile fontSmall;
    ArtFile morvelin;
    ArtFile props; // chain, dart, blood
    ArtFile title;
    ArtFile rank;
    ArtFile back;
    std::string unifontPath;
};

Sheet BuildMorvelin(const ArtSources& art);
Sheet BuildChain(const ArtSources& art);
Sheet BuildDart(const ArtSources& art);
Sheet BuildBlood(const ArtSources& art);
Sheet BuildFigure(const ArtSources& art);
Sheet BuildTitle(const ArtSources& art);
// Returns false when the font file cannot be read.
bool BuildMsg(const ArtSources& art, Sheet& sheet);
// "MSG.en": the instruction lines in English, for the setting language = en.
bool BuildMsgEnglish(const ArtSources& art, Sheet& sheet);
Sheet BuildBack(const ArtSources& art);
Sheet BuildRank(const ArtSources& art);
