// The server's command line: what it serves, where its data lies, how many workers verify, and
// the operator's one other task (a new token for a player who lost theirs). Reads no file.
#pragma once

#include <string>

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 8080;
    std::string dataDir;  // "" : $XDG_DATA_HOME/morvelin-scores (or ~/.local/share/...)
    std::string database; // "postgresql://..." or "" for SQLite in the data directory
    std::string siteDir;  // the browser build served under /play/; "" : none
    int workers = -1;     // -1 : one a core; 0 : none (a server that only takes uploads and serves)
    int uploadsPerMinute = 0;
    int queueMax = 0;
    int httpThreads = 0;
    int verifySeconds = 0;
    std::string resetToken; // a player's name: print a new token for it and end
    bool help = false;
    bool version = false;
    bool quiet = false;
};

// False, with a sentence in `error`, for a command line that cannot be used. Fills in defaults.
bool ParseServerOptions(int argc, char** argv, ServerOptions* options, std::string* error);
// The --help text.
const char* ServerHelpText();
// The data directory the options name or the environment gives; "" when there is none.
std::string DataDirectory(const ServerOptions& options);
