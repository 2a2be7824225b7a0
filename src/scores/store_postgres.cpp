// The store in PostgreSQL, through libpq: any number of servers share one database and its
// queue. A worker takes a job with FOR UPDATE SKIP LOCKED, so that two servers never take the
// same replay while its lease holds; the tables are made under an advisory lock, so that servers
// started together do not race. A connection that broke is reset before its next call.
#include "scores/digest.h"
#include "scores/store_backend.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <memory>
#include <string_view>

namespace {

// Each operation here is a short run of SQL on the connection it is given: Params collects the
// values, Run sends them, and Ok, Rows and the Field readers take the answer apart. A replay
// enters as 'queued', becomes 'verifying' under a lease in Take, and leaves that state through
// Finish; the bytes stay in replay_bytes under the same id throughout. No state is kept in the
// process, so what servers share is in the tables alone. The partial index replays_waiting repeats
// the condition of the two queue counts, so a change to the waiting states belongs in all three
// places.
const char* const TABLES =
    "BEGIN;"
    "SELECT pg_advisory_xact_lock(7215531);"
    "CREATE TABLE IF NOT EXISTS players (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " token_hash TEXT NOT NULL, created BIGINT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS replays (seq BIGSERIAL, id TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " name_key TEXT NOT NULL, uploaded BIGINT NOT NULL, size BIGINT NOT NULL, state TEXT NOT NULL, lease "
    "TEXT,"
    " lease_until BIGINT, takes INTEGER NOT NULL DEFAULT 0, verifications INTEGER NOT NULL DEFAULT 0,"
    " verified_at BIGINT, reason TEXT, total INTEGER, s1 INTEGER, s2 INTEGER, s3 INTEGER, best INTEGER,"
    " frames BIGINT, pace DOUBLE PRECISION, slowest_pace DOUBLE PRECISION, median_reaction INTEGER,"
    " recorded_version TEXT, match_json TEXT);"
    "CREATE TABLE IF NOT EXISTS replay_bytes (id TEXT PRIMARY KEY, bytes BYTEA NOT NULL);"
    "CREATE INDEX IF NOT EXISTS replays_board ON replays (state, total DESC, uploaded, id);"
    "CREATE INDEX IF NOT EXISTS replays_waiting ON replays (seq) WHERE state IN ('queued', 'verifying');"
    "COMMIT;";

// Lets unique_ptr free a PGresult on each path out, so the early returns below need no cleanup of
// their own.
struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

PGconn* Pg(void* connection) {
    return static_cast<PGconn*>(connection);
}

// One statement with its values bound as text, or as bytes where `binary` says so; the answer in
// text, or in bytes when binaryResult.
struct Params {
    // Values and their formats run in parallel: entry i of `binary` belongs to parameter $i+1, 0
    // for text and 1 for raw bytes. The order of the calls is therefore the order of the
    // placeholders in the SQL.
    std::vector<std::string> values;
    std::vector<int> binary;
    Params& Text(std::string value) {
        values.push_back(std::move(value));
        binary.push_back(0);
        return *this;
    }
    Params& Number(long long value) { return Text(std::to_string(value)); }
    // std::to_string writes six decimals, so 0.5 is sent as "0.500000" and anything finer is
    // rounded away.
    Params& Real(double value) { return Text(std::to_string(value)); }
    // Raw bytes may hold zeros, at which a text parameter would end; the binary format goes by the
    // length instead.
    Params& Bytes(const std::string& value) {
        values.push_back(value);
        binary.push_back(1);
        return *this;
    }
};

// Every statement but the two in MakeTables goes through here. A null Result is possible when
// libpq has no memory, which is why Ok checks for it. The reset opens a new session, so a
// transaction begun on the broken one is gone; callers must stop at the first failed step.
Result Run(void* connection, const char* sql, const Params& params = {}, bool binaryResult = false) {
    PGconn* pg = Pg(connection);
    if (PQstatus(pg) != CONNECTION_OK) PQreset(pg);
    // These arrays only point into params.values, which the caller's temporary keeps alive until
    // the call returns.
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string& value : params.values) {
        values.push_back(value.data());
        lengths.push_back(int(value.size()));
    }
    // With no parameter types given, the server infers each from its place in the statement, which
    // lets numbers travel as text.
    return Result(PQexecParams(pg, sql, int(values.size()), nullptr, values.data(), lengths.data(),
                               params.binary.data(), binaryResult ? 1 : 0));
}

// A statement without rows answers COMMAND_OK and one with rows TUPLES_OK, even when it found
// none. Use Rows where a row must exist.
bool Ok(const Result& result) {
    ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

bool Rows(const Result& result) {
    return Ok(result) && PQntuples(result.get()) > 0;
}

// Copies by length, so binary values with zeros in them come through whole. The row must exist, so
// check Rows first; a NULL has length 0 and gives an empty string.
std::string Field(const Result& result, int column, int row = 0) {
    return std::string(PQgetvalue(result.get(), row, column), size_t(PQgetlength(result.get(), row, column)));
}

// A NULL reads as -1, which keeps a score not yet known apart from a real 0. The column must have
// been asked for in text.
long long NumberField(const Result& result, int column, int row = 0) {
    return PQgetisnull(result.get(), row, column) ? -1 : std::atoll(PQgetvalue(result.get(), row, column));
}

// A NULL comes from libpq as an empty string, which atof turns into 0.
double RealField(const Result& result, int column, int row = 0) {
    return std::atof(PQgetvalue(result.get(), row, column));
}

// Class 53 is "insufficient resources": a full disk, no memory.
bool StorageFull(const Result& result) {
    // The first two characters of an SQLSTATE are its class: "53100", disk full, gives "53". A
    // lost connection may leave no SQLSTATE at all, and that counts as not full.
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state && std::string_view(state).substr(0, 2) == "53";
}

void* Open(const StoreConfig& config, std::string* error) {
    PGconn* pg = PQconnectdb(config.postgresUrl.c_str());
    // PQconnectdb returns an object even when it fails, holding the reason. The message must be
    // copied before PQfinish frees it; PQfinish accepts null.
    if (!pg || PQstatus(pg) != CONNECTION_OK) {
        *error = std::string("cannot connect to the database: ") + (pg ? PQerrorMessage(pg) : "no memory");
        PQfinish(pg);
        return nullptr;
    }
    return pg;
}

bool MakeTables(void* connection, std::string* error) {
    // PQexec is used directly because TABLES holds several statements, and PQexecParams accepts
    // just one. It stops at the first that fails and returns that result.
    Result result(PQexec(Pg(connection), TABLES));
    if (!Ok(result)) {
        *error = std::string("cannot make the tables: ") + PQerrorMessage(Pg(connection));
        // After a failure the session stays in the aborted transaction and would refuse further
        // work, so it is ended here, once the message has been copied.
        Result rollback(PQexec(Pg(connection), "ROLLBACK"));
        return false;
    }
    return true;
}

void Close(void* connection) {
    PQfinish(Pg(connection));
}

// The common way out of a failed Upload. The message is copied before the ROLLBACK, since the next
// command on the connection replaces it; the SQLSTATE is read from `result`, which keeps its own.
UploadResult Abandon(void* connection, const Result& result, std::string* error) {
    *error = PQerrorMessage(Pg(connection));
    bool full = StorageFull(result);
    Run(connection, "ROLLBACK");
    return full ? UPLOAD_STORAGE_FULL : UPLOAD_FAILED;
}

// One transaction covers the player, the replay and its bytes, so each refusal leaves nothing
// behind, not even a newly taken name. A known id is answered first and needs neither a token nor
// room in the queue. `newPlayer` is only ever set to true, and before the queue check, so it
// should come in false and counts only with UPLOAD_QUEUED.
UploadResult Upload(void* connection, const UploadRequest& request, bool* newPlayer, std::string* state,
                    std::string* error) {
    Result begin = Run(connection, "BEGIN");
    if (!Ok(begin)) return Abandon(connection, begin, error);
    Result known = Run(connection, "SELECT state FROM replays WHERE id = $1", Params().Text(request.id));
    if (!Ok(known)) return Abandon(connection, known, error);
    if (Rows(known)) {
        *state = Field(known, 0);
        Run(connection, "ROLLBACK");
        return UPLOAD_KNOWN;
    }
    std::string key = NameKey(request.name);
    // A new name is taken here or by whoever took it first, at once.
    Result made = Run(connection,
                      "INSERT INTO players (name_key, name, token_hash, created) VALUES ($1, $2, $3, $4)"
                      " ON CONFLICT (name_key) DO NOTHING RETURNING name_key",
                      Params().Text(key).Text(request.name).Text(request.newTokenHash).Number(request.now));
    if (!Ok(made)) return Abandon(connection, made, error);
    // RETURNING gives a row only when this call inserted it. No row means that the name exists, so
    // the upload must prove itself with the stored token hash.
    if (Rows(made)) {
        *newPlayer = true;
    } else {
        Result player =
            Run(connection, "SELECT token_hash FROM players WHERE name_key = $1", Params().Text(key));
        if (!Rows(player)) return Abandon(connection, player, error);
        // An upload without a token is refused before any comparison.
        if (request.tokenHash.empty() || !SameDigest(Field(player, 0), request.tokenHash)) {
            Run(connection, "ROLLBACK");
            return UPLOAD_BAD_TOKEN;
        }
    }
    Result waiting = Run(connection, "SELECT COUNT(*) FROM replays WHERE state IN ('queued', 'verifying')");
    if (!Rows(waiting)) return Abandon(connection, waiting, error);
    // With queueMax 100, a count of 99 lets this replay in and a count of 100 refuses it.
    if (NumberField(waiting, 0) >= request.queueMax) {
        Run(connection, "ROLLBACK");
        return UPLOAD_QUEUE_FULL;
    }
    // The SELECT above cannot see another server's uncommitted row. This insert waits for such a
    // rival to end, then either wins the id or returns no row.
    Result replay = Run(connection,
                        "INSERT INTO replays (id, name, name_key, uploaded, size, state)"
                        " VALUES ($1, $2, $3, $4, $5, 'queued') ON CONFLICT (id) DO NOTHING RETURNING id",
                        Params()
                            .Text(request.id)
                            .Text(request.name)
                            .Text(key)
                            .Number(request.now)
                            .Number(static_cast<long long>(request.bytes.size())));
    if (!Ok(replay)) return Abandon(connection, replay, error);
    if (!Rows(replay)) {
        // The same bytes came through another server a moment ago.
        Run(connection, "ROLLBACK");
        *state = "queued";
        return UPLOAD_KNOWN;
    }
    // No conflict clause is needed: the id was just won in `replays` within this same transaction.
    Result bytes = Run(connection, "INSERT INTO replay_bytes (id, bytes) VALUES ($1, $2)",
                       Params().Text(request.id).Bytes(request.bytes));
    if (!Ok(bytes)) return Abandon(connection, bytes, error);
    // Every earlier step had to be checked before this one, because COMMIT on a failed transaction
    // rolls back and still answers COMMAND_OK.
    Result commit = Run(connection, "COMMIT");
    if (!Ok(commit)) return Abandon(connection, commit, error);
    *state = "queued";
    return UPLOAD_QUEUED;
}

// A replay being verified still counts as waiting. A failed query gives 0, the same as an empty
// queue.
int QueueLength(void* connection) {
    Result waiting = Run(connection, "SELECT COUNT(*) FROM replays WHERE state IN ('queued', 'verifying')");
    return Rows(waiting) ? int(NumberField(waiting, 0)) : 0;
}

// Choosing and marking are one UPDATE, so no transaction is opened around them. With now 1000 and
// leaseSeconds 60 the lease runs until 1060, and another worker can take the job from 1061. Lower
// seq goes first, also for a job whose lease ran out.
bool Take(void* connection, const std::string& lease, long now, int leaseSeconds, Job* job,
          std::string* error) {
    Result taken =
        Run(connection,
            "UPDATE replays SET state = 'verifying', lease = $1, lease_until = $2, takes = takes + 1"
            " WHERE id = (SELECT id FROM replays WHERE state = 'queued' OR (state = 'verifying'"
            " AND lease_until < $3) ORDER BY seq LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING id",
            Params().Text(lease).Number(now + leaseSeconds).Number(now));
    if (!Ok(taken)) {
        *error = PQerrorMessage(Pg(connection));
        return false;
    }
    // Nothing to take: `error` is left untouched, which tells an idle queue from a failure.
    if (!Rows(taken)) return false;
    job->id = Field(taken, 0);
    job->lease = lease;
    // Binary results give the stored bytes themselves; in text a BYTEA would arrive escaped.
    Result bytes =
        Run(connection, "SELECT bytes FROM replay_bytes WHERE id = $1", Params().Text(job->id), true);
    if (!Rows(bytes)) {
        // Left under its lease: taken again when it runs out.
        *error = PQerrorMessage(Pg(connection));
        return false;
    }
    job->bytes = Field(bytes, 0);
    return true;
}

// Writes the verdict only while the job is still held under the same lease. If the job was taken
// again under another lease, no row matches and the late verdict is dropped with false. The time
// is not checked, so an expired lease that nobody took over still counts. Clearing the lease makes
// a second Finish fail too.
bool Finish(void* connection, const Job& job, const Verdict& verdict, long now) {
    Result done =
        Run(connection,
            "UPDATE replays SET state = $1, lease = NULL, lease_until = NULL,"
            " verifications = verifications + 1, verified_at = $2, reason = $3, total = $4, s1 = $5,"
            " s2 = $6, s3 = $7, best = $8, frames = $9, pace = $10, slowest_pace = $11,"
            " median_reaction = $12, recorded_version = $13, match_json = $14"
            " WHERE id = $15 AND state = 'verifying' AND lease = $16",
            Params()
                .Text(VerdictState(verdict))
                .Number(now)
                .Text(verdict.reason)
                .Number(verdict.total)
                .Number(verdict.scores[0])
                .Number(verdict.scores[1])
                .Number(verdict.scores[2])
                .Number(verdict.best)
                .Number(verdict.frames)
                .Real(verdict.pace)
                .Real(verdict.slowestPace)
                .Number(verdict.medianReactionMs)
                .Text(verdict.recordedVersion)
                .Text(verdict.matchJson)
                .Text(job.id)
                .Text(job.lease));
    // PQcmdTuples gives the number of changed rows as text; "0" means that the lease no longer
    // held.
    return Ok(done) && std::string(PQcmdTuples(done.get())) == "1";
}

// With a shared database no server may take back another's work: leases do that.
int RequeueAll(void*) {
    return 0;
}

// `count` is the size of the whole board, not of the page, and `entries` is appended to. Equal
// totals are ordered by earlier upload and then by id, so the order is fixed and pages do not
// overlap while the board stands still.
bool Board(void* connection, bool apart, int limit, int offset, std::vector<BoardEntry>* entries,
           long* count) {
    const char* state = apart ? "apart" : "verified";
    Result total = Run(connection, "SELECT COUNT(*) FROM replays WHERE state = $1", Params().Text(state));
    if (!Rows(total)) return false;
    *count = long(NumberField(total, 0));
    Result rows =
        Run(connection,
            "SELECT id, name, total, s1, s2, s3, verified_at, pace, median_reaction, frames FROM replays"
            " WHERE state = $1 ORDER BY total DESC, uploaded, id LIMIT $2 OFFSET $3",
            Params().Text(state).Number(limit).Number(offset));
    if (!Ok(rows)) return false;
    for (int row = 0; row < PQntuples(rows.get()); ++row) {
        BoardEntry entry;
        // Ranks go on across pages: with offset 20 the first row gets 21.
        entry.rank = offset + row + 1;
        entry.id = Field(rows, 0, row);
        entry.name = Field(rows, 1, row);
        entry.total = int(NumberField(rows, 2, row));
        for (int i = 0; i < 3; ++i)
            entry.scores[i] = int(NumberField(rows, 3 + i, row));
        entry.verifiedAt = long(NumberField(rows, 6, row));
        entry.pace = RealField(rows, 7, row);
        entry.medianReactionMs = int(NumberField(rows, 8, row));
        entry.frames = long(NumberField(rows, 9, row));
        entries->push_back(entry);
    }
    return true;
}

// False means no such replay or a failed query. For one still waiting, the verdict's columns are
// NULL, so numbers read as -1, texts as empty and paces as 0.
bool Replay(void* connection, const std::string& id, ReplayInfo* info) {
    Result row =
        Run(connection,
            "SELECT id, name, state, uploaded, size, verified_at, verifications, reason, total, s1, s2, s3,"
            " best, frames, pace, slowest_pace, median_reaction, recorded_version, match_json"
            " FROM replays WHERE id = $1",
            Params().Text(id));
    if (!Rows(row)) return false;
    info->id = Field(row, 0);
    info->name = Field(row, 1);
    info->state = Field(row, 2);
    info->uploadedAt = long(NumberField(row, 3));
    info->size = long(NumberField(row, 4));
    info->verifiedAt = long(NumberField(row, 5));
    info->verifications = int(NumberField(row, 6));
    Verdict& verdict = info->verdict;
    verdict.reason = Field(row, 7);
    verdict.total = int(NumberField(row, 8));
    for (int i = 0; i < 3; ++i)
        verdict.scores[i] = int(NumberField(row, 9 + i));
    verdict.best = int(NumberField(row, 12));
    verdict.frames = long(NumberField(row, 13));
    verdict.pace = RealField(row, 14);
    verdict.slowestPace = RealField(row, 15);
    verdict.medianReactionMs = int(NumberField(row, 16));
    verdict.recordedVersion = Field(row, 17);
    verdict.matchJson = Field(row, 18);
    // Undoes VerdictState: "apart" is verified with a false start. A waiting replay also gives
    // verified false, so only `state` tells it from a rejected one.
    verdict.verified = info->state == "verified" || info->state == "apart";
    verdict.falseStart = info->state == "apart";
    return true;
}

bool Bytes(void* connection, const std::string& id, std::string* bytes) {
    Result row = Run(connection, "SELECT bytes FROM replay_bytes WHERE id = $1", Params().Text(id), true);
    if (!Rows(row)) return false;
    *bytes = Field(row, 0);
    return true;
}

// The name goes through NameKey as in Upload, so both find the same row. False when no player has
// that key or the update failed.
bool ResetToken(void* connection, const std::string& name, const std::string& tokenHash) {
    Result done = Run(connection, "UPDATE players SET token_hash = $1 WHERE name_key = $2",
                      Params().Text(tokenHash).Text(NameKey(name)));
    return Ok(done) && std::string(PQcmdTuples(done.get())) == "1";
}

} // namespace

// The initializers follow the order of the fields in StoreBackend. QueueLength and RequeueAll have
// the same type, so swapping them would still compile.
const StoreBackend& PostgresBackend() {
    static const StoreBackend backend = {Open,   MakeTables, Close, Upload, QueueLength, Take,
                                         Finish, RequeueAll, Board, Replay, Bytes,       ResetToken};
    return backend;
}
