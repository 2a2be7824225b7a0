// The store in SQLite: one file in WAL mode, so that the board is read while a verdict is
// written. A write transaction begins IMMEDIATE (it takes the write lock first, so two never
// wait on each other); a busy database is waited for up to 5 s. A full disk (SQLITE_FULL) rolls
// the whole upload back.
#include "scores/digest.h"
#include "scores/store_backend.h"

#include <sqlite3.h>

namespace {

// Each operation prepares Statement objects on the connection it is given, binds, steps and reads
// them, and their destructors finalize them on every way out. Upload and Take need several
// statements and so run inside BEGIN IMMEDIATE; the others are single statements that commit by
// themselves or only read. Errors show up as the code of a step, and the message must be fetched
// from the connection before another call replaces it. This list runs in order with no transaction
// around it, as the journal mode cannot change inside one; IF NOT EXISTS lets a run that stopped
// halfway be repeated.
const char* const TABLES[] = {
    "PRAGMA journal_mode=WAL",
    "CREATE TABLE IF NOT EXISTS players (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " token_hash TEXT NOT NULL, created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS replays (id TEXT PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL,"
    " uploaded INTEGER NOT NULL, size INTEGER NOT NULL, state TEXT NOT NULL, lease TEXT, lease_until INTEGER,"
    " takes INTEGER NOT NULL DEFAULT 0, verifications INTEGER NOT NULL DEFAULT 0, verified_at INTEGER,"
    " reason TEXT, total INTEGER, s1 INTEGER, s2 INTEGER, s3 INTEGER, best INTEGER, frames INTEGER,"
    " pace REAL, slowest_pace REAL, median_reaction INTEGER, recorded_version TEXT, match_json TEXT)",
    "CREATE TABLE IF NOT EXISTS replay_bytes (id TEXT PRIMARY KEY, bytes BLOB NOT NULL)",
    "CREATE INDEX IF NOT EXISTS replays_board ON replays (state, total DESC, uploaded, id)",
};

// A statement prepared on the connection, finalized when it goes.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    // The last parameter bound. SQLite numbers parameters from 1, hence the increment before use,
    // while result columns count from 0.
    int bound = 0;
    // A failed prepare leaves `handle` null and is not reported here: binding then does nothing,
    // and Step answers SQLITE_ERROR.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    // SQLITE_TRANSIENT makes SQLite copy the text. That is needed because some callers bind a
    // temporary string and step in a later statement, as Board does with `state`.
    Statement& Text(const std::string& text) {
        sqlite3_bind_text(handle, ++bound, text.data(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_STATIC saves copying a whole replay, but the string must stay alive and unchanged
    // until the statement is finalized.
    Statement& Blob(const std::string& bytes) {
        sqlite3_bind_blob(handle, ++bound, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        return *this;
    }
    Statement& Int(long long value) {
        sqlite3_bind_int64(handle, ++bound, value);
        return *this;
    }
    Statement& Real(double value) {
        sqlite3_bind_double(handle, ++bound, value);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return handle ? sqlite3_step(handle) : SQLITE_ERROR; }
    // The text is fetched before its length, since sqlite3_column_text may convert the value and
    // change its size. A NULL gives an empty string.
    std::string Column(int i) {
        const unsigned char* text = sqlite3_column_text(handle, i);
        return text
                   ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(handle, i)))
                   : std::string();
    }
    // A NULL reads as 0; ask Null where the difference matters.
    long long Number(int i) { return sqlite3_column_int64(handle, i); }
    double Real(int i) { return sqlite3_column_double(handle, i); }
    // Ask this before reading the column, because the type is undefined once a read has converted
    // the value.
    bool Null(int i) { return sqlite3_column_type(handle, i) == SQLITE_NULL; }
};

sqlite3* Db(void* connection) {
    return static_cast<sqlite3*>(connection);
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void* Open(const StoreConfig& config, std::string* error) {
    sqlite3* db = nullptr;
    // NOMUTEX leaves out the lock on the connection, so two threads must never use the same one at
    // once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite usually gives a handle even when opening fails. It carries the message and still has
    // to be closed, after the message is copied.
    if (sqlite3_open_v2(config.sqlitePath.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        *error = config.sqlitePath + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    // WAL's own safe level: a commit survives a crash of the server; a power cut may lose the last.
    Exec(db, "PRAGMA synchronous=NORMAL");
    Exec(db, "PRAGMA foreign_keys=ON");
    return db;
}

bool MakeTables(void* connection, std::string* error) {
    for (const char* sql : TABLES)
        if (!Exec(Db(connection), sql)) {
            *error = std::string("cannot make the tables: ") + sqlite3_errmsg(Db(connection));
            return false;
        }
    return true;
}

void Close(void* connection) {
    // sqlite3_close refuses while a statement is still open, so no Statement may outlive its
    // connection.
    sqlite3_close(Db(connection));
}

// Copies the message first, as the ROLLBACK replaces it. When BEGIN itself failed there is nothing
// to roll back, and the error from that is ignored.
UploadResult Failed(sqlite3* db, int code, std::string* error) {
    *error = sqlite3_errmsg(db);
    Exec(db, "ROLLBACK");
    // The low byte of an extended code is its primary one: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR. I/O errors of every kind are thus reported as storage trouble,
    // along with a full disk.
    return code == SQLITE_FULL || code == SQLITE_IOERR_WRITE || (code & 0xff) == SQLITE_IOERR
               ? UPLOAD_STORAGE_FULL
               : UPLOAD_FAILED;
}

// The write lock is held from the first line, so what the checks read cannot change before the
// inserts. That is why the inserts need no conflict clauses. Every refusal rolls back. `newPlayer`
// must come in false: nothing here clears it, and the insert of the player depends on it.
UploadResult Upload(void* connection, const UploadRequest& request, bool* newPlayer, std::string* state,
                    std::string* error) {
    sqlite3* db = Db(connection);
    // Called directly and not through Exec, because Failed needs the code itself.
    int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failed(db, code, error);
    {
        Statement known(db, "SELECT state FROM replays WHERE id = ?");
        // A known id is answered with its present state before the name, token or queue is looked
        // at.
        if (known.Text(request.id).Step() == SQLITE_ROW) {
            *state = known.Column(0);
            Exec(db, "ROLLBACK");
            return UPLOAD_KNOWN;
        }
    }
    std::string key = NameKey(request.name);
    {
        Statement player(db, "SELECT token_hash FROM players WHERE name_key = ?");
        code = player.Text(key).Step();
        // A row means that the name is taken and the token must match, DONE that it is free, and
        // anything else that the query failed.
        if (code == SQLITE_ROW) {
            if (request.tokenHash.empty() || !SameDigest(player.Column(0), request.tokenHash)) {
                Exec(db, "ROLLBACK");
                return UPLOAD_BAD_TOKEN;
            }
        } else if (code == SQLITE_DONE) {
            *newPlayer = true;
        } else {
            return Failed(db, code, error);
        }
    }
    {
        Statement waiting(db, "SELECT COUNT(*) FROM replays WHERE state IN ('queued', 'verifying')");
        // With queueMax 100, a count of 99 lets this replay in and 100 refuses it. Replays being
        // verified count too.
        if (waiting.Step() == SQLITE_ROW && waiting.Number(0) >= request.queueMax) {
            Exec(db, "ROLLBACK");
            return UPLOAD_QUEUE_FULL;
        }
    }
    // The name is written only after the token and queue checks have passed.
    if (*newPlayer) {
        Statement insert(db, "INSERT INTO players (name_key, name, token_hash, created) VALUES (?, ?, ?, ?)");
        code = insert.Text(key).Text(request.name).Text(request.newTokenHash).Int(request.now).Step();
        if (code != SQLITE_DONE) return Failed(db, code, error);
    }
    {
        Statement insert(
            db, "INSERT INTO replays (id, name, name_key, uploaded, size, state) VALUES (?, ?, ?, ?, ?, "
                "'queued')");
        code = insert.Text(request.id)
                   .Text(request.name)
                   .Text(key)
                   .Int(request.now)
                   .Int(static_cast<long long>(request.bytes.size()))
                   .Step();
        if (code != SQLITE_DONE) return Failed(db, code, error);
    }
    {
        Statement insert(db, "INSERT INTO replay_bytes (id, bytes) VALUES (?, ?)");
        // The bytes are bound without a copy; `request` outlives the statement.
        code = insert.Text(request.id).Blob(request.bytes).Step();
        if (code != SQLITE_DONE) return Failed(db, code, error);
    }
    // A failed COMMIT can leave the transaction open, so it too goes through Failed, which ends
    // it.
    code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return Failed(db, code, error);
    *state = "queued";
    return UPLOAD_QUEUED;
}

// A failed query gives 0, the same as an empty queue.
int QueueLength(void* connection) {
    Statement waiting(Db(connection), "SELECT COUNT(*) FROM replays WHERE state IN ('queued', 'verifying')");
    return waiting.Step() == SQLITE_ROW ? int(waiting.Number(0)) : 0;
}

// Finding the job and marking it are two statements, so the immediate transaction is what keeps
// two workers from choosing the same one. `job` may be partly filled on failure and counts only
// when this returns true.
bool Take(void* connection, const std::string& lease, long now, int leaseSeconds, Job* job,
          std::string* error) {
    sqlite3* db = Db(connection);
    if (!Exec(db, "BEGIN IMMEDIATE")) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    {
        // The oldest upload goes first, and rowid settles those with the same time. A lease until
        // 1060 can be taken over from 1061, since the comparison is strict.
        Statement next(
            db, "SELECT id FROM replays WHERE state = 'queued' OR (state = 'verifying' AND lease_until < ?)"
                " ORDER BY uploaded, rowid LIMIT 1");
        int code = next.Int(now).Step();
        if (code != SQLITE_ROW) {
            // DONE means an empty queue and leaves `error` untouched, so the caller can tell it
            // from a failure.
            if (code != SQLITE_DONE) *error = sqlite3_errmsg(db);
            Exec(db, "ROLLBACK");
            return false;
        }
        job->id = next.Column(0);
    }
    Statement mark(db, "UPDATE replays SET state = 'verifying', lease = ?, lease_until = ?, takes = takes + 1"
                       " WHERE id = ?");
    Statement bytes(db, "SELECT bytes FROM replay_bytes WHERE id = ?");
    // If the bytes cannot be read, the rollback also undoes the mark, and the job keeps the state
    // and lease it had before.
    if (mark.Text(lease).Int(now + leaseSeconds).Text(job->id).Step() != SQLITE_DONE ||
        bytes.Text(job->id).Step() != SQLITE_ROW) {
        *error = sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
        return false;
    }
    // The pointer belongs to the statement and holds only until it is stepped again or finalized,
    // so the bytes are copied at once.
    const void* blob = sqlite3_column_blob(bytes.handle, 0);
    job->bytes.assign(static_cast<const char*>(blob), size_t(sqlite3_column_bytes(bytes.handle, 0)));
    job->lease = lease;
    if (!Exec(db, "COMMIT")) {
        *error = sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

// The verdict lands only if the replay is still 'verifying' under this job's lease. After a
// RequeueAll, or a new Take under another lease, no row matches and the result is false. An
// expired lease that nobody took over is still accepted.
bool Finish(void* connection, const Job& job, const Verdict& verdict, long now) {
    Statement update(
        Db(connection),
        "UPDATE replays SET state = ?, lease = NULL, lease_until = NULL, verifications = verifications + 1,"
        " verified_at = ?, reason = ?, total = ?, s1 = ?, s2 = ?, s3 = ?, best = ?, frames = ?, pace = ?,"
        " slowest_pace = ?, median_reaction = ?, recorded_version = ?, match_json = ?"
        " WHERE id = ? AND state = 'verifying' AND lease = ?");
    update.Text(VerdictState(verdict))
        .Int(now)
        .Text(verdict.reason)
        .Int(verdict.total)
        .Int(verdict.scores[0])
        .Int(verdict.scores[1])
        .Int(verdict.scores[2])
        .Int(verdict.best)
        .Int(verdict.frames)
        .Real(verdict.pace)
        .Real(verdict.slowestPace)
        .Int(verdict.medianReactionMs)
        .Text(verdict.recordedVersion)
        .Text(verdict.matchJson)
        .Text(job.id)
        .Text(job.lease);
    // sqlite3_changes is asked only after DONE; after a failed update it could still give the
    // count of an earlier statement.
    return update.Step() == SQLITE_DONE && sqlite3_changes(Db(connection)) == 1;
}

// Puts every replay under verification back in the queue, whether or not its lease has run out, so
// it must not run while a worker still holds a job: that worker's Finish would fail. Returns how
// many were put back, or 0 on failure.
int RequeueAll(void* connection) {
    Statement update(Db(connection), "UPDATE replays SET state = 'queued', lease = NULL, lease_until = NULL"
                                     " WHERE state = 'verifying'");
    return update.Step() == SQLITE_DONE ? sqlite3_changes(Db(connection)) : 0;
}

// `count` covers the whole board, while `entries` receives one page. Equal totals are ordered by
// earlier upload and then by id.
bool Board(void* connection, bool apart, int limit, int offset, std::vector<BoardEntry>* entries,
           long* count) {
    const char* state = apart ? "apart" : "verified";
    Statement total(Db(connection), "SELECT COUNT(*) FROM replays WHERE state = ?");
    if (total.Text(state).Step() != SQLITE_ROW) return false;
    *count = long(total.Number(0));
    Statement rows(Db(connection),
                   "SELECT id, name, total, s1, s2, s3, verified_at, pace, median_reaction, frames"
                   " FROM replays WHERE state = ? ORDER BY total DESC, uploaded, id LIMIT ? OFFSET ?");
    rows.Text(state).Int(limit).Int(offset);
    int code;
    while ((code = rows.Step()) == SQLITE_ROW) {
        BoardEntry entry;
        // The rank comes from the entries already present, so `entries` must come in empty: with
        // offset 20 the first row then gets 21.
        entry.rank = offset + long(entries->size()) + 1;
        entry.id = rows.Column(0);
        entry.name = rows.Column(1);
        entry.total = int(rows.Number(2));
        for (int i = 0; i < 3; ++i)
            entry.scores[i] = int(rows.Number(3 + i));
        entry.verifiedAt = long(rows.Number(6));
        entry.pace = rows.Real(7);
        entry.medianReactionMs = int(rows.Number(8));
        entry.frames = long(rows.Number(9));
        entries->push_back(entry);
    }
    // The loop ends on an error as well as on the last row; only DONE means that the page is
    // complete.
    return code == SQLITE_DONE;
}

// False means no such replay or a failed query. While it waits, the verdict's columns are NULL:
// its texts read as empty and its total and paces as 0.
bool Replay(void* connection, const std::string& id, ReplayInfo* info) {
    Statement row(
        Db(connection),
        "SELECT id, name, state, uploaded, size, verified_at, verifications, reason, total, s1, s2, s3,"
        " best, frames, pace, slowest_pace, median_reaction, recorded_version, match_json"
        " FROM replays WHERE id = ?");
    if (row.Text(id).Step() != SQLITE_ROW) return false;
    info->id = row.Column(0);
    info->name = row.Column(1);
    info->state = row.Column(2);
    info->uploadedAt = long(row.Number(3));
    info->size = long(row.Number(4));
    info->verifiedAt = long(row.Number(5));
    info->verifications = int(row.Number(6));
    Verdict& verdict = info->verdict;
    verdict.reason = row.Column(7);
    verdict.total = int(row.Number(8));
    // A score of 0 is possible, so a NULL one is given as -1; the median reaction below is treated
    // alike.
    for (int i = 0; i < 3; ++i)
        verdict.scores[i] = row.Null(9 + i) ? -1 : int(row.Number(9 + i));
    verdict.best = int(row.Number(12));
    verdict.frames = long(row.Number(13));
    verdict.pace = row.Real(14);
    verdict.slowestPace = row.Real(15);
    verdict.medianReactionMs = row.Null(16) ? -1 : int(row.Number(16));
    verdict.recordedVersion = row.Column(17);
    verdict.matchJson = row.Column(18);
    // Turns the state back into the two flags that VerdictState made it from. Both are false for a
    // waiting replay as well as a rejected one.
    verdict.verified = info->state == "verified" || info->state == "apart";
    verdict.falseStart = info->state == "apart";
    return true;
}

// Copies the bytes out before `row` is finalized and its pointer goes.
bool Bytes(void* connection, const std::string& id, std::string* bytes) {
    Statement row(Db(connection), "SELECT bytes FROM replay_bytes WHERE id = ?");
    if (row.Text(id).Step() != SQLITE_ROW) return false;
    const void* blob = sqlite3_column_blob(row.handle, 0);
    bytes->assign(static_cast<const char*>(blob), size_t(sqlite3_column_bytes(row.handle, 0)));
    return true;
}

// The name goes through NameKey as in Upload, so both find the same player. False when there is
// none.
bool ResetToken(void* connection, const std::string& name, const std::string& tokenHash) {
    Statement update(Db(connection), "UPDATE players SET token_hash = ? WHERE name_key = ?");
    return update.Text(tokenHash).Text(NameKey(name)).Step() == SQLITE_DONE &&
           sqlite3_changes(Db(connection)) == 1;
}

} // namespace

// The initializers must follow the order of the fields in StoreBackend; QueueLength and RequeueAll
// share a type, so the compiler would not notice a swap.
const StoreBackend& SqliteBackend() {
    static const StoreBackend backend = {Open,   MakeTables, Close, Upload, QueueLength, Take,
                                         Finish, RequeueAll, Board, Replay, Bytes,       ResetToken};
    return backend;
}
