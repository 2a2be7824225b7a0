// make_sheets: paints the nine sprite sheets of Morvelin from the art
// sources, and the English instruction lines, checks them and writes them
// as bitmaps into assets/.
//
//   make_sheets [--root DIR] [--contacts]
//
// DIR is the top of the source tree (default: the current directory). With
// --contacts it also writes PNG contact sheets and screen mock-ups into
// docs/sheets/.
#include "builders.h"
#include "checks.h"
#include "contacts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static bool LoadSources(const std::string& root, ArtSources& art) {
    const std::string dir = root + "/tools/sheets/art/";
    bool ok = LoadArtFile(dir + "font_large.txt", art.fontLarge);
    ok = LoadArtFile(dir + "font_small.txt", art.fontSmall) && ok;
    ok = LoadArtFile(dir + "morvelin.txt", art.morvelin) && ok;
    ok = LoadArtFile(dir + "props.txt", art.props) && ok;
    ok = LoadArtFile(dir + "title.txt", art.title) && ok;
    ok = LoadArtFile(dir + "rank.txt", art.rank) && ok;
    ok = LoadArtFile(dir + "back.txt", art.back) && ok;
    art.unifontPath = "/usr/share/unifont/unifont.hex";
    return ok;
}

int main(int argc, char** argv) {
    std::string root = ".";
    bool contacts = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--contacts") == 0) {
            contacts = true;
        } else {
            std::fprintf(stderr, "usage: make_sheets [--root DIR] [--contacts]\n");
            return 2;
        }
    }
    ArtSources art;
    if (!LoadSources(root, art)) return 1;
    std::vector<Sheet> sheets;
    sheets.push_back(BuildMorvelin(art));
    sheets.push_back(BuildChain(art));
    sheets.push_back(BuildDart(art));
    sheets.push_back(BuildBlood(art));
    sheets.push_back(BuildFigure(art));
    sheets.push_back(BuildTitle(art));
    Sheet msg;
    if (!BuildMsg(art, msg)) return 1;
    sheets.push_back(msg);
    if (!BuildMsgEnglish(art, msg)) return 1;
    sheets.push_back(msg);
    sheets.push_back(BuildBack(art));
    sheets.push_back(BuildRank(art));

    int failures = CheckSheets(sheets);
    if (failures > 0) {
        std::fprintf(stderr, "make_sheets: %d check(s) failed, nothing written\n", failures);
        return 1;
    }
    for (const Sheet& sheet : sheets) {
        std::string path = root + "/assets/" + sheet.name + ".bmp";
        if (!WriteBmp(sheet, path)) {
            std::fprintf(stderr, "make_sheets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    failures = CheckWrittenFiles(sheets, root + "/assets/");
    if (failures > 0) {
        std::fprintf(stderr, "make_sheets: %d check(s) of the files failed\n", failures);
        return 1;
    }
    if (contacts && !WriteContactSheets(sheets, root + "/docs/sheets")) return 1;
    std::printf("make_sheets: %zu sheets written and checked\n", sheets.size());
    return 0;
}
