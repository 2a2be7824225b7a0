// The routes, the per-address rate limit and the answers. Before an upload's body is read (the
// pre-routing handler) the address's rate and the queue's length are checked, and the library
// refuses a body past SCORES_BODY_MAX by its Content-Length, or as it streams in, with 413.
#include "scores/routes.h"

#include "scores/digest.h"
#include "scores/limits.h"
#include "scores/page.h"
#include "scores/rules.h"
#include "scores/say.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <httplib.h>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/stat.h>

using nlohmann::json;

namespace {

// An answer of /api/scores kept for the board's version it was made at: the board changes only
// with a verdict. A server on a shared database sees the others' verdicts within
// SCORES_BOARD_CACHE_MS.
struct CachedBoard {
    long version = -1;
    long long madeMs = 0;
    std::string body;
    bool refreshing = false; // a request is making it again
};

struct Routes {
    Store* store = nullptr;
    Workers* workers = nullptr;
    ServeConfig config;
    bool canWatch = false;
    httplib::Server* server = nullptr;
    std::mutex lock;                                 // the rate's record
    std::map<std::string, std::deque<long>> uploads; // an address's uploads in the last minute
    std::mutex boardLock;                            // the answers of /api/scores
    std::map<std::string, CachedBoard> boards;
};

Routes routes;
std::mutex serverLock;

long Now() {
    return long(std::time(nullptr));
}

// Counts the upload; false when the address made its SCORES_UPLOADS_PER_MINUTE already.
bool WithinRate(const std::string& address) {
    std::lock_guard<std::mutex> hold(routes.lock);
    long now = Now();
    // Forget the addresses that went quiet, so that the record cannot grow without end.
    if (routes.uploads.size() > 100000)
        for (auto it = routes.uploads.begin(); it != routes.uploads.end();)
            it = (it->second.empty() || it->second.back() <= now - 60) ? routes.uploads.erase(it)
                                                                       : std::next(it);
    std::deque<long>& times = routes.uploads[address];
    while (!times.empty() && times.front() <= now - 60)
        times.pop_front();
    if (int(times.size()) >= routes.config.uploadsPerMinute) return false;
    times.push_back(now);
    return true;
}

bool WantsPage(const httplib::Request& request) {
    return request.path == "/upload";
}

// JSON as text; bytes of a replay's own text that are not UTF-8 (its version) become U+FFFD
// rather than an exception.
std::string Text(const json& body) {
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// One of the board's own pages: no script at all may run on it. The browser build under /play/
// is served without this policy, which its script and WebAssembly would not pass.
void Page(httplib::Response& response, const std::string& html) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    response.set_content(html, "text/html; charset=utf-8");
}

void Answer(httplib::Response& response, int status, json body) {
    response.status = status;
    response.set_content(Text(body), "application/json");
}

void Refuse(const httplib::Request& request, httplib::Response& response, int status,
            const std::string& message) {
    if (WantsPage(request)) {
        UploadAnswer answer;
        answer.status = status;
        answer.message = message;
        response.status = status;
        Page(response, UploadPage(answer));
        return;
    }
    Answer(response, status, json{{"error", message}});
}

bool IsUpload(const httplib::Request& request) {
    return request.method == "POST" && (request.path == "/api/replays" || request.path == "/upload");
}

httplib::Server::HandlerResponse BeforeBody(const httplib::Request& request, httplib::Response& response) {
    if (!IsUpload(request)) return httplib::Server::HandlerResponse::Unhandled;
    if (!WithinRate(request.remote_addr)) {
        response.set_header("Retry-After", "60");
        Refuse(request, response, 429,
               "too many uploads from this address: at most " +
                   std::to_string(routes.config.uploadsPerMinute) + " a minute");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (StoreQueueLength(routes.store) >= routes.config.queueMax) {
        response.set_header("Retry-After", std::to_string(SCORES_RETRY_AFTER_SECONDS));
        Refuse(request, response, 503, "the queue of verification is full: try again later");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

std::string Field(const httplib::Request& request, const char* form, const char* header) {
    if (request.is_multipart_form_data())
        return request.has_file(form) ? request.get_file_value(form).content : "";
    if (request.has_param(form)) return request.get_param_value(form);
    return request.get_header_value(header);
}

void Upload(const httplib::Request& request, httplib::Response& response) {
    std::string bytes = request.is_multipart_form_data() ? Field(request, "replay", "") : request.body;
    std::string name = Field(request, "name", "X-Morvelin-Name");
    std::string token = Field(request, "token", "X-Morvelin-Token");
    std::string why;
    if (bytes.empty()) return Refuse(request, response, 400, "no replay in the upload");
    if (bytes.size() > SCORES_REPLAY_MAX) return Refuse(request, response, 413, "a replay has at most 4 MiB");
    if (!ValidName(name, &why)) return Refuse(request, response, 400, why);
    UploadRequest upload;
    upload.id = Sha256Hex(bytes);
    upload.name = name;
    upload.tokenHash = token.empty() ? "" : Sha256Hex(token);
    std::string newToken = NewToken();
    if (upload.id.empty() || newToken.empty())
        return Refuse(request, response, 500, "the server has no digest");
    upload.newTokenHash = Sha256Hex(newToken);
    upload.bytes = std::move(bytes);
    upload.now = Now();
    upload.queueMax = routes.config.queueMax;
    bool newPlayer = false;
    std::string state, error;
    UploadResult result = StoreUpload(routes.store, upload, &newPlayer, &state, &error);
    switch (result) {
    case UPLOAD_BAD_TOKEN:
        return Refuse(request, response, 403, "this name is taken: its token is needed");
    case UPLOAD_QUEUE_FULL:
        response.set_header("Retry-After", std::to_string(SCORES_RETRY_AFTER_SECONDS));
        return Refuse(request, response, 503, "the queue of verification is full: try again later");
    case UPLOAD_STORAGE_FULL:
        Say("an upload refused, the storage is full: %s", error.c_str());
        return Refuse(request, response, 507, "the server's storage is full: nothing was kept");
    case UPLOAD_FAILED:
        Say("an upload failed: %s", error.c_str());
        return Refuse(request, response, 500, "the database failed: nothing was kept");
    case UPLOAD_KNOWN:
    case UPLOAD_QUEUED:
        break;
    }
    if (result == UPLOAD_QUEUED && routes.workers) WakeWorkers(routes.workers);
    int status = result == UPLOAD_QUEUED ? 202 : 200;
    std::string message =
        result == UPLOAD_QUEUED ? "queued for verification" : "this replay is already there";
    if (WantsPage(request)) {
        UploadAnswer answer{status, message, upload.id, state, newPlayer ? newToken : ""};
        response.status = status;
        Page(response, UploadPage(answer));
        return;
    }
    json body = {{"id", upload.id}, {"state", state}, {"message", message}};
    if (newPlayer) body["token"] = newToken;
    Answer(response, status, body);
}

// A number of the query within its range; false when it is there and not one.
bool QueryNumber(const httplib::Request& request, const char* key, int low, int high, int* value) {
    if (!request.has_param(key)) return true;
    std::string text = request.get_param_value(key);
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || number < low || number > high) return false;
    *value = int(number);
    return true;
}

json EntryJson(const BoardEntry& entry) {
    json item = {{"rank", entry.rank},
                 {"id", entry.id},
                 {"name", entry.name},
                 {"total", entry.total},
                 {"games", {entry.scores[0], entry.scores[1], entry.scores[2]}},
                 {"date", DateText(entry.verifiedAt)},
                 {"verified_at", entry.verifiedAt},
                 {"pace", entry.pace},
                 {"frames", entry.frames},
                 {"replay", "/replays/" + entry.id + ".replay"}};
    item["median_reaction_ms"] = entry.medianReactionMs >= 0 ? json(entry.medianReactionMs) : json(nullptr);
    return item;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Scores(const httplib::Request& request, httplib::Response& response) {
    int limit = SCORES_PAGE_DEFAULT, offset = 0, apart = 0;
    if (!QueryNumber(request, "limit", 1, SCORES_PAGE_MAX, &limit) ||
        !QueryNumber(request, "offset", 0, 1000000000, &offset) ||
        !QueryNumber(request, "apart", 0, 1, &apart))
        return Answer(response, 400, {{"error", "limit is 1 to 500, offset 0 or more, apart 0 or 1"}});
    std::string key = std::to_string(limit) + "/" + std::to_string(offset) + "/" + std::to_string(apart);
    long version = StoreBoardVersion(routes.store);
    {
        // One server alone on its database knows every verdict: its answer holds until the next.
        // On a shared one it is made again after SCORES_BOARD_CACHE_MS, by one request while the
        // others are served the answer it replaces.
        bool shared = StoreIsPostgres(routes.store);
        std::lock_guard<std::mutex> hold(routes.boardLock);
        auto it = routes.boards.find(key);
        if (it != routes.boards.end() && it->second.version == version) {
            CachedBoard& cached = it->second;
            if (!shared || cached.refreshing || NowMs() - cached.madeMs < SCORES_BOARD_CACHE_MS) {
                response.set_content(cached.body, "application/json");
                return;
            }
            cached.refreshing = true;
        }
    }
    std::vector<BoardEntry> entries;
    long count = 0;
    if (!StoreBoard(routes.store, apart == 1, limit, offset, &entries, &count)) {
        std::lock_guard<std::mutex> hold(routes.boardLock);
        routes.boards.erase(key);
        return Answer(response, 500, {{"error", "the database failed"}});
    }
    json list = json::array();
    for (const BoardEntry& entry : entries)
        list.push_back(EntryJson(entry));
    std::string body = Text(json{{"count", count}, {"offset", offset}, {"limit", limit}, {"entries", list}});
    {
        std::lock_guard<std::mutex> hold(routes.boardLock);
        // Only the first pages are asked often; the others are made afresh.
        if (routes.boards.size() > 1000) routes.boards.clear();
        routes.boards[key] = CachedBoard{version, NowMs(), body, false};
    }
    response.set_content(body, "application/json");
}

// The id of /api/replays/ID or /replay/ID, checked before it is used.
bool IdOf(const httplib::Request& request, httplib::Response& response, std::string* id) {
    *id = request.matches.size() > 1 ? std::string(request.matches[1]) : "";
    if (ValidId(*id)) return true;
    if (request.path.rfind("/api/", 0) == 0)
        Answer(response, 400, {{"error", "an id is 64 lower-case hexadecimal digits"}});
    else
        Refuse(request, response, 400, "an id is 64 lower-case hexadecimal digits");
    return false;
}

void ReplayVerdict(const httplib::Request& request, httplib::Response& response) {
    std::string id;
    if (!IdOf(request, response, &id)) return;
    ReplayInfo info;
    if (!StoreReplay(routes.store, id, &info)) return Answer(response, 404, {{"error", "no such replay"}});
    json body = {{"id", info.id},       {"name", info.name},
                 {"state", info.state}, {"uploaded_at", info.uploadedAt},
                 {"size", info.size},   {"replay", "/replays/" + info.id + ".replay"}};
    if (info.state != "queued" && info.state != "verifying") {
        const Verdict& verdict = info.verdict;
        body["verdict"] = verdict.verified ? "verified" : "rejected";
        body["reason"] = verdict.reason;
        body["false_start"] = verdict.falseStart;
        body["verified_at"] = info.verifiedAt;
        body["verifications"] = info.verifications;
        body["recorded_version"] = verdict.recordedVersion;
        if (verdict.verified) {
            body["scores"] = {verdict.scores[0], verdict.scores[1], verdict.scores[2]};
            body["total"] = verdict.total;
            body["best"] = verdict.best;
            body["frames"] = verdict.frames;
            body["pace"] = verdict.pace;
            body["slowest_pace"] = verdict.slowestPace;
            body["median_reaction_ms"] =
                verdict.medianReactionMs >= 0 ? json(verdict.medianReactionMs) : json(nullptr);
            json match = json::parse(verdict.matchJson, nullptr, false);
            if (!match.is_discarded()) body["match"] = match;
        }
    }
    Answer(response, 200, body);
}

void ReplayHtml(const httplib::Request& request, httplib::Response& response) {
    std::string id;
    if (!IdOf(request, response, &id)) return;
    ReplayInfo info;
    if (!StoreReplay(routes.store, id, &info)) return Refuse(request, response, 404, "no such replay");
    Page(response, ReplayPage(info, routes.canWatch));
}

void ReplayBytes(const httplib::Request& request, httplib::Response& response) {
    std::string id = request.matches.size() > 1 ? std::string(request.matches[1]) : "";
    std::string bytes;
    if (!ValidId(id) || !StoreReplayBytes(routes.store, id, &bytes)) {
        response.status = 404;
        response.set_content("no such replay\n", "text/plain");
        return;
    }
    response.set_header("Content-Disposition", "attachment; filename=\"" + id + ".replay\"");
    response.set_content(bytes, "application/octet-stream");
}

void Board(const httplib::Request& request, httplib::Response& response) {
    BoardView view;
    view.limit = SCORES_PAGE_DEFAULT;
    view.canWatch = routes.canWatch;
    if (!QueryNumber(request, "offset", 0, 1000000000, &view.offset)) view.offset = 0;
    if (!StoreBoard(routes.store, false, view.limit, view.offset, &view.ranked, &view.rankedCount) ||
        !StoreBoard(routes.store, true, SCORES_PAGE_DEFAULT, 0, &view.apart, &view.apartCount)) {
        response.status = 500;
        response.set_content("the database failed\n", "text/plain");
        return;
    }
    Page(response, BoardPage(view));
}

// A page that came from nowhere, or an error the library found (413 among them), says so in words.
void Error(const httplib::Request& request, httplib::Response& response) {
    if (!response.body.empty()) return;
    const char* message = response.status == 413   ? "the upload is larger than 4 MiB"
                          : response.status == 404 ? "no such page"
                          : response.status == 400 ? "the request cannot be read"
                                                   : "the request cannot be served";
    Refuse(request, response, response.status, message);
}

} // namespace

bool Serve(const ServeConfig& config, Store* store, Workers* workers, void (*onListening)(int port),
           std::string* error) {
    httplib::Server server;
    routes.store = store;
    routes.workers = workers;
    routes.config = config;
    struct stat site;
    routes.canWatch = !config.siteDir.empty() && stat((config.siteDir + "/index.html").c_str(), &site) == 0;
    int threads = config.httpThreads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // An answer goes out in two writes (head, body): without this, Nagle's wait and the client's
    // delayed acknowledgement would hold each answer some 40 ms.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(SCORES_BODY_MAX);
    server.set_read_timeout(SCORES_IO_TIMEOUT_SECONDS, 0);
    server.set_write_timeout(SCORES_IO_TIMEOUT_SECONDS, 0);
    server.set_keep_alive_timeout(SCORES_KEEP_ALIVE_SECONDS);
    server.set_keep_alive_max_count(100);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "same-origin"}});
    // The library listens with a backlog of 5: a burst of connections on a busy machine would see
    // its SYNs dropped and wait a second each. The socket is kept to listen again with room.
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    server.set_pre_routing_handler(BeforeBody);
    server.set_error_handler(Error);
    server.set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
            Refuse(request, response, 500, "the request cannot be served");
        });
    server.Post("/api/replays", Upload);
    server.Post("/upload", Upload);
    server.Get("/api/scores", Scores);
    server.Get(R"(/api/replays/([^/]*))", ReplayVerdict);
    server.Get(R"(/replay/([^/]*))", ReplayHtml);
    server.Get(R"(/replays/([0-9a-f]{64})\.replay)", ReplayBytes);
    server.Get("/", Board);
    if (routes.canWatch) server.set_mount_point("/play", config.siteDir);
    int port = config.port;
    if (port == 0) {
        port = server.bind_to_any_port(config.address);
        if (port < 0) {
            *error = "cannot serve on " + config.address;
            return false;
        }
    } else if (!server.bind_to_port(config.address, port)) {
        *error = "cannot serve on " + config.address + " port " + std::to_string(port);
        return false;
    }
    if (listening >= 0) listen(listening, SOMAXCONN);
    {
        std::lock_guard<std::mutex> hold(serverLock);
        routes.server = &server;
    }
    onListening(port);
    server.listen_after_bind();
    std::lock_guard<std::mutex> hold(serverLock);
    routes.server = nullptr;
    return true;
}

void StopServing() {
    std::lock_guard<std::mutex> hold(serverLock);
    if (routes.server) routes.server->stop();
}
