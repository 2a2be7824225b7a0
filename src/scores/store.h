// The board's database: the players (a name and the digest of its token), the replays (their
// bytes, their place in the queue of verification and their verdict), in SQLite (a file, WAL) or
// PostgreSQL (shared by any number of servers). The queue lives there, so a restart loses
// nothing: a verification is taken under a lease, and only the holder of the lease records its
// verdict, once. Every statement is prepared with its values bound. The functions may be called
// from any thread: each call takes one of the store's connections for its length.
#pragma once

#include "scores/rules.h"

#include <string>
#include <vector>

struct Store;

struct StoreConfig {
    std::string sqlitePath;  // the database file, when postgresUrl is ""
    std::string postgresUrl; // "postgresql://..." for PostgreSQL
    int connections = 4;
};

// Opens (and makes, the first time) the database; null with `error` when it cannot.
Store* OpenStore(const StoreConfig& config, std::string* error);
void CloseStore(Store* store);
bool StoreIsPostgres(const Store* store);

struct UploadRequest {
    std::string id; // Sha256Hex(bytes)
    std::string name;
    std::string tokenHash;    // of the token given, "" when none was
    std::string newTokenHash; // for the name if it is new
    std::string bytes;
    long now = 0;     // seconds since 1970
    int queueMax = 0; // the queue's bound
};

enum UploadResult {
    UPLOAD_QUEUED,       // stored and queued
    UPLOAD_KNOWN,        // these bytes are already there: nothing changes
    UPLOAD_BAD_TOKEN,    // the name is taken and the token is not its own (or missing)
    UPLOAD_QUEUE_FULL,   // the queue holds queueMax replays
    UPLOAD_STORAGE_FULL, // the disk (or the database's room) is full: nothing was stored
    UPLOAD_FAILED,       // the database failed otherwise
};

// In one transaction: the player (new ones get newTokenHash, and *newPlayer), the replay, its
// place in the queue. *state is the replay's state for UPLOAD_KNOWN.
UploadResult StoreUpload(Store* store, const UploadRequest& request, bool* newPlayer, std::string* state,
                         std::string* error);
// The replays waiting (queued or being verified).
int StoreQueueLength(Store* store);

struct Job {
    std::string id;
    std::string bytes;
    std::string lease; // this taking's own
};

// Takes the oldest replay waiting, or one whose lease ran out, under a new lease of leaseSeconds;
// false when there is none (or the database failed: *error says so).
bool StoreTakeJob(Store* store, const std::string& lease, long now, int leaseSeconds, Job* job,
                  std::string* error);
// Records the verdict if the lease is still the job's; false when it is not (another took the
// replay again) or the database failed.
bool StoreFinishJob(Store* store, const Job& job, const Verdict& verdict, long now);
// At the start of a server that owns its database alone (SQLite): what was being verified when it
// stopped is queued again. Returns how many were.
int StoreRequeueAll(Store* store);

struct BoardEntry {
    long rank = 0;
    std::string id;
    std::string name;
    int total = 0;
    int scores[3] = {0, 0, 0};
    long verifiedAt = 0;
    double pace = 0;
    int medianReactionMs = -1;
    long frames = 0;
};

// Counts the verdicts this process has recorded: a board read before and after the same count
// is the same, as far as this server knows (others on a shared database may have added to it).
long StoreBoardVersion(Store* store);

// The ranked entries (or, apart, the verified ones with a false start), best total first, the
// earlier of two equal totals first; *count is how many there are in all.
bool StoreBoard(Store* store, bool apart, int limit, int offset, std::vector<BoardEntry>* entries,
                long* count);

struct ReplayInfo {
    std::string id;
    std::string name;
    std::string state; // "queued", "verifying", "verified", "apart" (false start) or "rejected"
    long uploadedAt = 0;
    long size = 0;
    long verifiedAt = 0;
    int verifications = 0; // verdicts recorded: 1 once verified
    Verdict verdict;
};

// False when there is no such replay.
bool StoreReplay(Store* store, const std::string& id, ReplayInfo* info);
bool StoreReplayBytes(Store* store, const std::string& id, std::string* bytes);
// The operator's way to a lost token: the name's token becomes the one given (by its digest).
// False when there is no such player.
bool StoreResetToken(Store* store, const std::string& name, const std::string& tokenHash);
