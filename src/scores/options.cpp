// Each option is a word and a value; numbers are checked against their range.
#include "scores/options.h"

#include "scores/limits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef MORVELIN_DEFAULT_SITE
// With no path from the build, siteDir stays empty unless --site names one, and then nothing is
// mounted under /play/.
#define MORVELIN_DEFAULT_SITE ""
#endif

namespace {

// The whole text must be a decimal number: "12x" leaves the end at 'x' and is refused. Empty text
// needs its own test, since strtol then stops at the terminating zero as if it had read
// everything. The range is checked on the long, before the cast to int could cut it, and the value
// is left alone on failure.
bool Number(const char* text, int low, int high, int* value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (!*text || *end || number < low || number > high) return false;
    *value = int(number);
    return true;
}

} // namespace

// The defaults named here are plain text, not taken from limits.h or ServerOptions: a default
// changed there must be changed here too.
const char* ServerHelpText() {
    return "Usage: morvelin-scores [OPTION]...\n"
           "A score board of verified Morvelin replays: each upload is played through the game\n"
           "headless, and only what the game verified is ranked.\n"
           "\n"
           "  --listen ADDRESS    the address to serve on (127.0.0.1)\n"
           "  --port N            the port (8080; 0 picks a free one and says which)\n"
           "  --data DIR          the data directory ($XDG_DATA_HOME/morvelin-scores)\n"
           "  --database URL      postgresql://... : PostgreSQL instead of SQLite in DIR\n"
           "  --site DIR          the browser build served under /play/ (the build's\n"
           "                      build-web/site when there is one)\n"
           "  --workers N         verifications at once (one a core; 0: this server only\n"
           "                      takes uploads and serves, others verify)\n"
           "  --uploads-per-minute N  uploads an address may make in a minute (10)\n"
           "  --queue N           replays waiting at most (1000); past it uploads get 503\n"
           "  --http-threads N    connections served at once (400)\n"
           "  --verify-seconds N  wall-clock seconds a verification may take (180)\n"
           "  --reset-token NAME  give the player NAME a new token, print it and end\n"
           "  --quiet             no line on standard error per verdict\n"
           "  --help              this text\n"
           "  --version           the version\n"
           "\n"
           "Exit status: 0 stopped by SIGTERM or SIGINT, 2 a command line that cannot be used,\n"
           "3 the data directory or the database cannot be used, 4 the address cannot be served.\n"
           "docs/scores.md tells the endpoints, the checks and every limit.\n";
}

// Reads the words from left to right, so an option given twice keeps its last value. Defaults that
// depend on the machine or on limits.h are filled in only after the loop; on failure the options
// may be partly set.
bool ParseServerOptions(int argc, char** argv, ServerOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // The three switches without a value are tested before a value is asked for; otherwise
        // "--help" as the last word would be refused as missing one.
        if (!std::strcmp(word, "--help") || !std::strcmp(word, "-h")) {
            options->help = true;
            continue;
        }
        if (!std::strcmp(word, "--version")) {
            options->version = true;
            continue;
        }
        if (!std::strcmp(word, "--quiet")) {
            options->quiet = true;
            continue;
        }
        // Whatever reaches this point needs a value. A last word without one may be a known option
        // or not, so the message covers both.
        if (i + 1 >= argc) {
            *error = std::string("unknown option or missing value: ") + word;
            return false;
        }
        // Steps past the value, so it is never read as an option: "--data --quiet" names a
        // directory "--quiet".
        const char* value = argv[++i];
        bool ok = true;
        // Zero is a real choice for --port (a free port) and --workers (none). The other numbers
        // start at 1 or 2, which leaves 0 free to mean "not given" below.
        if (!std::strcmp(word, "--listen"))
            options->address = value;
        else if (!std::strcmp(word, "--port"))
            ok = Number(value, 0, 65535, &options->port);
        else if (!std::strcmp(word, "--data"))
            options->dataDir = value;
        else if (!std::strcmp(word, "--database"))
            options->database = value;
        else if (!std::strcmp(word, "--site"))
            options->siteDir = value;
        else if (!std::strcmp(word, "--workers"))
            ok = Number(value, 0, 256, &options->workers);
        else if (!std::strcmp(word, "--uploads-per-minute"))
            ok = Number(value, 1, 1000000, &options->uploadsPerMinute);
        else if (!std::strcmp(word, "--queue"))
            ok = Number(value, 1, 1000000, &options->queueMax);
        else if (!std::strcmp(word, "--http-threads"))
            ok = Number(value, 2, 4096, &options->httpThreads);
        else if (!std::strcmp(word, "--verify-seconds"))
            ok = Number(value, 1, 3600, &options->verifySeconds);
        else if (!std::strcmp(word, "--reset-token"))
            options->resetToken = value;
        else {
            *error = std::string("unknown option: ") + word;
            return false;
        }
        if (!ok) {
            *error = std::string("not a number in range for ") + word + ": " + value;
            return false;
        }
    }
    // rfind from position 0 matches only at the very start, so this is a prefix test. An empty
    // address passes and means SQLite.
    if (!options->database.empty() && options->database.rfind("postgresql://", 0) != 0 &&
        options->database.rfind("postgres://", 0) != 0) {
        *error = "--database takes a postgresql://... address";
        return false;
    }
    // Only the untouched -1 is replaced; an explicit 0 stays. hardware_concurrency may return 0
    // when it cannot tell, and max makes that one worker.
    if (options->workers < 0) options->workers = std::max(1u, std::thread::hardware_concurrency());
    // A zero here can only be the struct's initial value, since the parser accepts none for these
    // four options.
    if (options->uploadsPerMinute == 0) options->uploadsPerMinute = SCORES_UPLOADS_PER_MINUTE;
    if (options->queueMax == 0) options->queueMax = SCORES_QUEUE_DEFAULT;
    if (options->httpThreads == 0) options->httpThreads = SCORES_HTTP_THREADS_DEFAULT;
    if (options->verifySeconds == 0) options->verifySeconds = SCORES_VERIFY_WALL_SECONDS;
    if (options->siteDir.empty()) options->siteDir = MORVELIN_DEFAULT_SITE;
    return true;
}

// Tries --data, then XDG_DATA_HOME, then HOME: with only HOME=/srv/board set it gives
// "/srv/board/.local/share/morvelin-scores". Nothing is created here, and main ends with status 3
// on "".
std::string DataDirectory(const ServerOptions& options) {
    if (!options.dataDir.empty()) return options.dataDir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over as if unset, so the data cannot land in a place
    // that depends on the working directory.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/morvelin-scores";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/morvelin-scores";
    return "";
}
