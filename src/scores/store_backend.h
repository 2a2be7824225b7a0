// The face each database gives the store: one table of functions over one connection, as the
// platform's back-ends give theirs. The store keeps a few connections and hands each call one.
// Private to the layer.
#pragma once

#include "scores/store.h"

struct StoreBackend {
    // One connection, null with `error` when it cannot be made.
    void* (*open)(const StoreConfig& config, std::string* error);
    // Makes the tables when they are missing; once, on the first connection.
    bool (*makeTables)(void* connection, std::string* error);
    void (*close)(void* connection);
    UploadResult (*upload)(void* connection, const UploadRequest& request, bool* newPlayer,
                           std::string* state, std::string* error);
    int (*queueLength)(void* connection);
    bool (*take)(void* connection, const std::string& lease, long now, int leaseSeconds, Job* job,
                 std::string* error);
    bool (*finish)(void* connection, const Job& job, const Verdict& verdict, long now);
    int (*requeueAll)(void* connection);
    bool (*board)(void* connection, bool apart, int limit, int offset, std::vector<BoardEntry>* entries,
                  long* count);
    bool (*replay)(void* connection, const std::string& id, ReplayInfo* info);
    bool (*bytes)(void* connection, const std::string& id, std::string* bytes);
    bool (*resetToken)(void* connection, const std::string& name, const std::string& tokenHash);
};

const StoreBackend& SqliteBackend();
const StoreBackend& PostgresBackend();

// The state a verdict leaves a replay in.
inline const char* VerdictState(const Verdict& verdict) {
    if (!verdict.verified) return "rejected";
    return verdict.falseStart ? "apart" : "verified";
}
