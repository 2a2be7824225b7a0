// The HTML is written out by hand; every outside text passes through HtmlEscaped.
#include "scores/page.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Opens every page, with the style inline: the policy that Page in routes.cpp sends allows inline
// style but no script, image or outside stylesheet, so any of those added here would be blocked.
const char* const HEAD =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
    "<title>Morvelin scores</title><style>"
    "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em;color:#222}"
    "table{border-collapse:collapse;width:100%}th,td{padding:.3em .6em;text-align:right}"
    "th{border-bottom:2px solid #444}tr:nth-child(even){background:#f2f2f2}"
    "td.name{text-align:left}form{margin:1em 0;padding:1em;background:#f7f7f7}"
    "label{display:block;margin:.4em 0}.token{font-family:monospace;font-size:1.1em;"
    "background:#ffd;padding:.4em}.reason{color:#a00}"
    "</style></head><body>\n";
const char* const TAIL = "</body></html>\n";

// The format must take exactly one double; "%.1f" turns 72.349 into "72.3". Text past 63
// characters is cut.
std::string Number(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The id goes into the addresses unescaped, so it must be the hexadecimal digest that Sha256Hex
// makes, never outside text. The same replay path serves as the download's address and as the
// query value that the browser build gets.
std::string Links(const std::string& id, bool canWatch) {
    std::string replay = "/replays/" + id + ".replay";
    std::string links;
    if (canWatch) links += "<a href=\"/play/index.html?replay=" + replay + "\">watch</a> ";
    links += "<a href=\"" + replay + "\" download>download</a>";
    return links;
}

// Builds one row per entry for both the ranked and the apart lists. Cells are matched to the
// headings by order alone, so a column added to one must be added to the other at the same place.
std::string Table(const std::vector<BoardEntry>& entries, bool canWatch) {
    std::string html =
        "<table><tr><th>Rank</th><th class=\"name\">Name</th><th>Total</th><th>Game 1</th>"
        "<th>Game 2</th><th>Game 3</th><th>Pace</th><th>Reaction</th><th>Date</th><th></th></tr>\n";
    for (const BoardEntry& entry : entries) {
        html += "<tr><td>" + std::to_string(entry.rank) + "</td><td class=\"name\">" +
                HtmlEscaped(entry.name) + "</td><td>" + std::to_string(entry.total) + "</td>";
        for (int score : entry.scores)
            html += "<td>" + std::to_string(score) + "</td>";
        // A negative median means there is none and leaves the cell empty, while 0 is still shown
        // as "0 ms".
        html += "<td>" + Number(entry.pace, "%.1f") + "</td><td>" +
                (entry.medianReactionMs >= 0 ? std::to_string(entry.medianReactionMs) + " ms" : "") +
                "</td><td>" + DateText(entry.verifiedAt) + "</td><td>" + Links(entry.id, canWatch) +
                "</td></tr>\n";
    }
    return html + "</table>\n";
}

} // namespace

// Goes over the input once, so the '&' of an entity just written is not escaped again: "<b>"
// becomes "&lt;b&gt;". Escape a text only once, or the reader sees the entities. UTF-8 letters
// beyond ASCII pass through unchanged.
std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DateText(long seconds) {
    std::time_t when = seconds;
    std::tm parts{};
    // gmtime_r fills the caller's own struct; gmtime's shared one could be overwritten by another
    // request's thread. Zero seconds gives "1970-01-01 00:00 UTC".
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

std::string BoardPage(const BoardView& view) {
    std::string html = HEAD;
    html += "<h1>Morvelin scores</h1>\n<p>Every entry is a replay the server played through the game and "
            "verified: the scores are the game's own. Pace is frames a second by the recorded clock; "
            "reaction is the median time from a lane's GO to its key.</p>\n";
    if (view.ranked.empty())
        html += "<p>No verified replay yet.</p>\n";
    else
        html += Table(view.ranked, view.canWatch);
    // Clamped at the first page: offset 30 with limit 50 leads to 0, not to -20, which the query
    // check would refuse.
    if (view.offset > 0)
        html +=
            "<a href=\"/?offset=" + std::to_string(std::max(0, view.offset - view.limit)) + "\">better</a> ";
    // Counts the rows really shown: at offset 50 with 50 rows of 120, 100 is below 120 and the
    // link appears; at offset 100 with 20 rows it does not.
    if (view.offset + long(view.ranked.size()) < view.rankedCount)
        html += "<a href=\"/?offset=" + std::to_string(view.offset + view.limit) + "\">more</a>";
    // This list has no page links: Board fetches it from its start whatever the offset of the
    // ranked table.
    if (!view.apart.empty()) {
        html += "<h2>Listed apart: a throw within 100 ms of GO (a false start)</h2>\n";
        html += Table(view.apart, view.canWatch);
    }
    // The field names replay, name and token are those Upload reads, and the file's bytes arrive
    // only with the multipart encoding. The browser's checks merely help the player, since the
    // server checks size and name again. The limits are written out here and must follow limits.h.
    html +=
        "<h2>Upload a replay</h2>\n"
        "<form method=\"post\" action=\"/upload\" enctype=\"multipart/form-data\">"
        "<label>Replay (MorBest.replay, at most 4 MiB) <input type=\"file\" name=\"replay\" required></label>"
        "<label>Name (1 to 16 letters, digits, spaces, - and _) <input type=\"text\" name=\"name\" "
        "maxlength=\"16\" pattern=\"[A-Za-z0-9 _\\-]{1,16}\" required></label>"
        "<label>Token (leave empty the first time: you get one) <input type=\"password\" name=\"token\" "
        "autocomplete=\"off\"></label><button type=\"submit\">Upload</button></form>\n";
    return html + TAIL;
}

// Serves refusals as well as accepted uploads: Refuse fills in only the status and the message, so
// the parts for the id and the token drop out.
std::string UploadPage(const UploadAnswer& answer) {
    std::string html = HEAD;
    html += "<h1>Upload</h1>\n<p>" + HtmlEscaped(answer.message) + "</p>\n";
    if (!answer.id.empty())
        html += "<p>Replay <a href=\"/replay/" + HtmlEscaped(answer.id) + "\">" + HtmlEscaped(answer.id) +
                "</a>: " + HtmlEscaped(answer.state) + ".</p>\n";
    // Upload sets the token only for a new name. The store gets just its hash, so no later page
    // could show it again.
    if (!answer.token.empty())
        html +=
            "<p>Your token for this name, shown this once: keep it, later uploads under the name need it.</p>"
            "<p class=\"token\" id=\"token\">" +
            HtmlEscaped(answer.token) + "</p>\n";
    html += "<p><a href=\"/\">Back to the board</a></p>\n";
    return html + TAIL;
}

// Chooses the text by the state's name. Whatever is not queued, verifying or rejected is shown as
// verified, so a new state needs a branch of its own here.
std::string ReplayPage(const ReplayInfo& info, bool canWatch) {
    std::string html = HEAD;
    html += "<h1>Replay of " + HtmlEscaped(info.name) + "</h1>\n<p>" + HtmlEscaped(info.id) + "</p>\n<p>";
    if (info.state == "queued" || info.state == "verifying")
        html += "Waiting for its verification (" + HtmlEscaped(info.state) + ").";
    else if (info.state == "rejected")
        html += "Rejected: <span class=\"reason\">" + HtmlEscaped(info.verdict.reason) + "</span>.";
    else
        html += "Verified: " + std::to_string(info.verdict.scores[0]) + ", " +
                std::to_string(info.verdict.scores[1]) + ", " + std::to_string(info.verdict.scores[2]) +
                ", total " + std::to_string(info.verdict.total) +
                (info.state == "apart" ? " (a false start: listed apart)" : "") + ".";
    // The links are given in every state, so a waiting or rejected replay can be downloaded too.
    html += "</p>\n<p>" + Links(info.id, canWatch) + " &middot; <a href=\"/\">the board</a></p>\n";
    return html + TAIL;
}
