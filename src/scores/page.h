// The board's pages, made on the server: plain HTML and a little CSS, no script. Every text that
// came from outside (names, reasons, versions) is escaped.
#pragma once

#include "scores/store.h"

#include <string>
#include <vector>

// Text made safe inside HTML, in an element or a quoted attribute.
std::string HtmlEscaped(const std::string& text);

struct BoardView {
    std::vector<BoardEntry> ranked;
    long rankedCount = 0;
    std::vector<BoardEntry> apart; // verified with a false start
    long apartCount = 0;
    int offset = 0;
    int limit = 0;
    bool canWatch = false; // the browser build is served under /play/
};

// The board: the table (each entry with "watch" and "download"), the entries listed apart, the
// upload form.
std::string BoardPage(const BoardView& view);

// The answer to the form's upload: what happened, the id and, for a new name, its token once.
struct UploadAnswer {
    int status = 0;
    std::string message; // a sentence
    std::string id;
    std::string state;
    std::string token; // "" unless the name is new
};
std::string UploadPage(const UploadAnswer& answer);

// A replay's verdict, as a page.
std::string ReplayPage(const ReplayInfo& info, bool canWatch);

// "2026-12-21 05:18 UTC" for seconds since 1970.
std::string DateText(long seconds);
