// The page's own calls into the game (the browser build only, web_page.cpp).
#pragma once

#ifdef __EMSCRIPTEN__
// Before the game starts: every new best saved at once, as the close would save it.
void StartPageSaves();
// At the end of main(): the page learns the exit status.
void TellPageTheEnd(int status);
#endif
