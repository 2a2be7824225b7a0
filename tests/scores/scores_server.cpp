/*
 * Runs the programs the score board's tests need and talks to them: the server, the game that
 * records replays, and a PostgreSQL cluster. A server is started with its output sent to files,
 * and its port is read from there; requests then go to that port, each over a client of its own,
 * and come back as a plain Reply. Stopping must come before the child's exit status is read.
 * Temporary directories hold all the state, and several are kept after a failure so that their
 * logs can be read.
 */
#include "scores_server.h"

#include "replay/replay_reader.h"
#include "support/crafted_replay.h"
#include "support/run_game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

httplib::Client Client(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(60);
    client.set_write_timeout(60);
    return client;
}

// Every byte but letters and digits as %XX, for a query.
std::string Escaped(const std::string& text) {
    std::string out;
    // Unsigned, because isalnum is undefined for the negative values a plain char can give for
    // bytes above 127.
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += char(c);
        } else {
            // Room for the percent sign, two digits and the closing zero: a space becomes %20, the
            // byte 0xE9 becomes %E9.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

Reply ReplyOf(const httplib::Result& result) {
    Reply reply;
    // No answer at all leaves status 0, which callers can tell from any HTTP status.
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    // A header sent more than once keeps only its last value here, and names must be looked up in
    // the case the server sent.
    for (const auto& [key, value] : result->headers)
        reply.headers[key] = value;
    return reply;
}

} // namespace

bool StartScores(const std::vector<std::string>& args, const std::string& dir, ScoresServer* server,
                 std::string* err) {
    return StartScoresThrough({}, args, dir, server, err);
}

bool StartScoresThrough(const std::vector<std::string>& before, const std::vector<std::string>& args,
                        const std::string& dir, ScoresServer* server, std::string* err) {
    server->outPath = dir + "/server.out";
    server->errPath = dir + "/server.err";
    // Gone before the child makes it anew, so that a port printed by an earlier server is not read.
    std::filesystem::remove(server->outPath);
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--port", "0", "--listen", "127.0.0.1"});
    std::string program = MORVELIN_SCORES_EXE;
    if (!before.empty()) {
        // The server's path goes in front first, then the wrapper's own arguments before it:
        // {"wrap", "-x"} runs wrap with -x, the server's path and the server's arguments.
        all.insert(all.begin(), program);
        all.insert(all.begin(), before.begin() + 1, before.end());
        program = before[0];
    }
    if (!StartChild(program, all, dir, {}, server->outPath, server->errPath, &server->child)) return false;
    for (int waited = 0; waited < 60000; waited += 20) {
        std::string out = ReadFile(server->outPath);
        size_t at = out.find("serving on port ");
        // The line must be complete: without the newline a half-written port, 41 of 41873, could
        // be read.
        if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
            // 16 is the length of "serving on port ", so the digits start there.
            server->port = std::atoi(out.c_str() + at + 16);
            return true;
        }
        // A wait of 0 only looks whether the child has ended; if so, there is no point in waiting
        // out the minute.
        if (WaitChild(&server->child, 0)) break;
        SleepMillis(20);
    }
    *err = ReadFile(server->errPath);
    if (!server->child.ended) KillChild(&server->child);
    return false;
}

bool StopScores(ScoresServer* server) {
    // Nothing to stop counts as success. The pid check also matters because kill() with 0 or a
    // negative pid would signal whole groups of processes.
    if (server->child.ended || server->child.pid <= 0) return true;
    kill(server->child.pid, SIGTERM);
    if (WaitChild(&server->child, 120000)) return true;
    KillChild(&server->child);
    return false;
}

std::string ServerErrors(const ScoresServer& server) {
    return ReadFile(server.errPath);
}

Reply Get(int port, const std::string& path) {
    httplib::Client client = Client(port);
    return ReplyOf(client.Get(path.c_str()));
}

Reply PostReplay(int port, const std::string& bytes, const std::string& name, const std::string& token) {
    httplib::Client client = Client(port);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("X-Morvelin-Token", token);
    std::string path = "/api/replays?name=" + Escaped(name);
    return ReplyOf(client.Post(path.c_str(), headers, bytes, "application/octet-stream"));
}

Reply PostForm(int port, const std::string& bytes, const std::string& name, const std::string& token) {
    httplib::Client client = Client(port);
    httplib::MultipartFormDataItems items = {{"replay", bytes, "MorBest.replay", "application/octet-stream"},
                                             {"name", name, "", ""},
                                             {"token", token, "", ""}};
    return ReplyOf(client.Post("/upload", items));
}

// Asks every 50 ms while the state is queued or verifying. Any other answer ends the wait at once,
// an error status or a body that is not JSON included, so callers must check what they got. When
// time runs out they get the last pending answer.
Reply WaitVerdict(int port, const std::string& id) {
    Reply reply;
    for (int waited = 0; waited < 600000; waited += 50) {
        reply = Get(port, "/api/replays/" + id);
        nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        if (reply.status != 200 || body.is_discarded()) return reply;
        std::string state = body.value("state", "");
        if (state != "queued" && state != "verifying") return reply;
        SleepMillis(50);
    }
    return reply;
}

Recorded RecordMatch(const ScriptedMatch& match, int extra, bool plantedBest) {
    Recorded recorded;
    std::string dir = MakeTempDir();
    // The lengths are given because the bytes contain zeros, which would otherwise end the
    // strings. 0F 27 00 00 is 0x270F with the low byte first, 9999.
    if (plantedBest)
        WriteFile(dir + "/MorBest.dat", std::string("Mor\0", 4) + std::string("\x0F\x27\0\0", 4));
    WriteFile(dir + "/Morvelin.sqm", ReadFile(std::string(MORVELIN_SOURCE_DIR) + "/assets/Morvelin.sqm"));
    WriteFile(dir + "/input.txt", match.script);
    GameRun run = RunGameProcess(dir, {"--headless", "--frames", std::to_string(match.last + extra),
                                       "--input", "input.txt", "--record", "match.replay"});
    // A failed run gives three empty strings and leaves its directory in place.
    if (run.exitStatus != 0) return recorded;
    recorded.run = ReadFile(dir + "/match.replay");
    recorded.best = ReadFile(dir + "/MorBest.replay");
    // The best is replayed in an empty directory, so no file of the recording run can influence
    // what the game prints.
    std::string elsewhere = MakeTempDir();
    recorded.nativeBest = RunGameProcess(elsewhere, {"--headless", "--replay", dir + "/MorBest.replay"}).out;
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(elsewhere);
    return recorded;
}

std::string RecordTitle(int frames) {
    std::string dir = MakeTempDir();
    GameRun run =
        RunGameProcess(dir, {"--headless", "--frames", std::to_string(frames), "--record", "t.replay"});
    // Empty when the game failed; callers test for that.
    std::string bytes = run.exitStatus == 0 ? ReadFile(dir + "/t.replay") : "";
    std::filesystem::remove_all(dir);
    return bytes;
}

namespace {

const char* const POSTGRES_BIN = "/usr/lib/postgresql/15/bin";

// As nobody when root: the child gives up root before the program starts.
ChildRun RunAsOwner(const std::string& program, const std::vector<std::string>& args) {
    ChildOptions options;
    options.timeoutMs = 120000;
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (geteuid() == 0) options.prepare = [] { return setgid(65534) == 0 && setuid(65534) == 0; };
    return RunChild(program, args, options);
}

} // namespace

bool StartPostgres(Postgres* postgres) {
    std::string initdb = std::string(POSTGRES_BIN) + "/initdb";
    if (access(initdb.c_str(), X_OK) != 0) {
        postgres->why = "PostgreSQL 15 is not installed (apt-get install postgresql-15)";
        return false;
    }
    // Set before the steps that can fail, so StopPostgres can remove the directory even after a
    // failed start.
    postgres->dir = MakeTempDir();
    // The cluster is made by nobody, who could not write in a directory owned by root.
    if (geteuid() == 0 && chown(postgres->dir.c_str(), 65534, 65534) != 0) {
        postgres->why = "cannot give the directory to nobody";
        return false;
    }
    ChildRun made = RunAsOwner(initdb, {"-D", postgres->dir + "/cluster", "-U", "postgres", "--auth=trust",
                                        "-E", "UTF8", "--no-sync"});
    if (made.exitStatus != 0) {
        postgres->why = "initdb failed: " + made.err;
        return false;
    }
    // -w returns only once the server is ready. The empty listen_addresses closes TCP and -k puts
    // the socket in the test's directory; fsync is off because the data need not outlive the test.
    ChildRun started = RunAsOwner(
        std::string(POSTGRES_BIN) + "/pg_ctl",
        {"-D", postgres->dir + "/cluster", "-l", postgres->dir + "/server.log", "-w", "-o",
         "-k " + postgres->dir + " -c listen_addresses='' -c fsync=off -c max_connections=200", "start"});
    if (started.exitStatus != 0) {
        postgres->why = "pg_ctl start failed: " + started.err + ReadFile(postgres->dir + "/server.log");
        return false;
    }
    postgres->started = true;
    // No host before the path: the host parameter is a directory, which the client library takes
    // as the place of the Unix socket.
    postgres->url = "postgresql:///postgres?host=" + postgres->dir + "&user=postgres";
    return true;
}

void StopPostgres(Postgres* postgres) {
    // Immediate mode skips the orderly shutdown, as the data is thrown away.
    if (postgres->started)
        RunAsOwner(std::string(POSTGRES_BIN) + "/pg_ctl",
                   {"-D", postgres->dir + "/cluster", "-m", "immediate", "-w", "stop"});
    postgres->started = false;
    if (!postgres->dir.empty() && !::testing::Test::HasFailure()) std::filesystem::remove_all(postgres->dir);
}

std::string Rewritten(const std::string& bytes, const std::string& version, uint32_t slowMs) {
    ReplayData data;
    std::string error;
    // Only a replay that reads whole is rewritten; any other gives an empty string.
    if (ReadReplay(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &data, &error) !=
        ReplayLoad::Whole)
        return "";
    ReplayEdits edits;
    edits.version = version;
    edits.slowMs = slowMs;
    return Rewritten(data, edits);
}

// EXPECT rather than ASSERT, whose return is not allowed in a constructor: after a failed start
// the test body still runs, with port 0.
TestBoard::TestBoard(std::vector<std::string> args) : dir(MakeTempDir()) {
    args.insert(args.end(), {"--data", dir + "/data", "--workers", "2"});
    std::string err;
    EXPECT_TRUE(StartScores(args, dir, &server, &err)) << err;
}

TestBoard::~TestBoard() {
    EXPECT_TRUE(StopScores(&server)) << ServerErrors(server);
    // The status is known only after StopScores has waited for the child, hence the order.
    EXPECT_EQ(server.child.status, 0) << ServerErrors(server);
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

nlohmann::json JsonOf(const Reply& reply) {
    // The false turns a parse error into a discarded value instead of an exception.
    return nlohmann::json::parse(reply.body, nullptr, false);
}
