// The program: the whole of it is MorvelinMain, which other programs linking the entry call too.
// The page learns how it ended (the browser build only).
#include "entry/morvelin_main.h"
#include "entry/web_page.h"

int main(int argc, char** argv) {
    int status = MorvelinMain(argc, argv);
#ifdef __EMSCRIPTEN__
    TellPageTheEnd(status);
#endif
    return status;
}
