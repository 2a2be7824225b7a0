// The score board's tests drive the real server: morvelin-scores started as a child on
// 127.0.0.1 (a free port it picks and prints), asked over real HTTP, and fed replays the real
// game recorded headless.
#pragma once

#include "support/child_process.h"
#include "support/match_script.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

struct ScoresServer {
    Child child;
    int port = 0;
    std::string outPath, errPath;
};

// A board for one test: its own data directory, two workers and these arguments; at the end of
// its scope stopped in order and checked to end with status 0, its directory kept if the test
// failed.
struct TestBoard {
    std::string dir;
    ScoresServer server;
    explicit TestBoard(std::vector<std::string> args = {});
    ~TestBoard();
    int port() const { return server.port; }
};

// Starts the server with these arguments (--port 0 is added) and waits for it to serve; false
// when it ended or said nothing within a minute (its standard error is then in *err).
bool StartScores(const std::vector<std::string>& args, const std::string& dir, ScoresServer* server,
                 std::string* err);
// The same, the server started through a program that runs it (`before` and then the server's
// path and arguments).
bool StartScoresThrough(const std::vector<std::string>& before, const std::vector<std::string>& args,
                        const std::string& dir, ScoresServer* server, std::string* err);
// SIGTERM, and the wait for it to end; false when it had to be killed.
bool StopScores(ScoresServer* server);
std::string ServerErrors(const ScoresServer& server);

struct Reply {
    int status = 0; // 0 when no answer came
    std::string body;
    std::map<std::string, std::string> headers;
};

// The reply's body as JSON; a discarded value when it is none.
nlohmann::json JsonOf(const Reply& reply);

Reply Get(int port, const std::string& path);
// The replay's bytes as the body, the name in the query, the token as a header when not empty.
Reply PostReplay(int port, const std::string& bytes, const std::string& name, const std::string& token = "");
// The page's form: multipart with the fields replay, name and token.
Reply PostForm(int port, const std::string& bytes, const std::string& name, const std::string& token = "");
// Waits (up to ten minutes) for the replay's verdict; the last answer of /api/replays/ID.
Reply WaitVerdict(int port, const std::string& id);

// A match played headless by the script and recorded: the whole run ("match.replay", `extra`
// frames past the script's last) or the replay of its best ("MorBest.replay"). `native` gets
// what the game itself prints replaying that file.
struct Recorded {
    std::string run;
    std::string best;
    std::string nativeBest; // morvelin --headless --replay MorBest.replay: its standard output
};
// With `plantedBest`, the run starts from a best of 9,999 that it never raises: no best mark.
Recorded RecordMatch(const ScriptedMatch& match, int extra = 0, bool plantedBest = false);
// A replay without best marks written again: under another version's name ("" keeps its own), and with every
// frame after the first `slowMs` longer by its clock (as if the machine drew slowly).
std::string Rewritten(const std::string& bytes, const std::string& version, uint32_t slowMs);
// A short run of `frames` frames of nothing but the title, recorded: a valid replay without a match.
std::string RecordTitle(int frames);

// A PostgreSQL server of the test's own, in a temporary directory, listening on a Unix socket
// there only; as the user nobody when the test runs as root (PostgreSQL refuses root).
struct Postgres {
    std::string dir;
    std::string url; // postgresql://... for --database
    std::string why; // why it could not start
    bool started = false;
};
bool StartPostgres(Postgres* postgres);
void StopPostgres(Postgres* postgres);
