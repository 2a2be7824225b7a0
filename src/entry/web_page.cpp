// The page's own calls into the game (the browser build only): the best saved the moment it is
// raised and when the tab goes, since a tab is closed, not quit; and the end of main() told to
// the page with its exit status, since the page's run ends long after main() first gave way.
#ifdef __EMSCRIPTEN__
#include "entry/web_page.h"

#include "journal/journal.h"
#include "shell/shell.h"

#include <emscripten.h>

extern "C" {
void morvelin_web_ended(int status); // web_library.js
}

void StartPageSaves() {
    SetBestListener(SaveNow);
}

void TellPageTheEnd(int status) {
    morvelin_web_ended(status);
}

// The page's pagehide and hidden tab: saved as the close would save it. Nothing during a replay,
// or before the game has read the best file.
extern "C" EMSCRIPTEN_KEEPALIVE void morvelin_page_save() {
    SaveNow();
}
#endif
