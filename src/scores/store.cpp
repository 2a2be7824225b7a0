// The store: a handful of connections to one database, each lent to one call at a time, and the
// choice of the database by the configuration.
#include "scores/store.h"

#include "scores/store_backend.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// Spreads calls from many threads over a fixed set of database connections and passes each call to
// the backend picked at opening. OpenStore fills both lists; after that a Store function that
// needs the database makes a Lent, which takes a connection out of idle and puts it back on
// return. The lock guards idle alone, since connections and backend no longer change once the
// store is open. The verdict counter is atomic and read without a connection.
struct Store {
    const StoreBackend* backend = nullptr;
    bool postgres = false;
    std::vector<void*> connections;
    std::vector<void*> idle;
    std::mutex lock;
    std::condition_variable returned;
    std::atomic<long> verdicts{0};
};

namespace {

// Lends a connection for the length of one call.
struct Lent {
    Store* store;
    void* connection;
    explicit Lent(Store* s) : store(s) {
        std::unique_lock<std::mutex> hold(store->lock);
        // Waits while all connections are lent; the predicate also covers spurious wake-ups. A
        // thread holding a Lent must not call another Store function that lends: with a single
        // connection it would wait for itself forever.
        store->returned.wait(hold, [&] { return !store->idle.empty(); });
        connection = store->idle.back();
        store->idle.pop_back();
    }
    ~Lent() {
        {
            std::lock_guard<std::mutex> hold(store->lock);
            store->idle.push_back(connection);
        }
        // Notified after the lock is released, so the woken thread need not block on it. One
        // connection came back, so one waiter is enough.
        store->returned.notify_one();
    }
};

} // namespace

Store* OpenStore(const StoreConfig& config, std::string* error) {
    Store* store = new Store;
    store->postgres = !config.postgresUrl.empty();
    store->backend = store->postgres ? &PostgresBackend() : &SqliteBackend();
    // Zero or a negative count gives one connection, as with none each call would wait forever.
    int count = config.connections < 1 ? 1 : config.connections;
    for (int i = 0; i < count; ++i) {
        void* connection = store->backend->open(config, error);
        // Tables are made once, through the first connection, before the others are opened.
        if (!connection || (i == 0 && !store->backend->makeTables(connection, error))) {
            // This connection is not in the list yet, so CloseStore would miss it; those opened
            // earlier are closed there.
            if (connection) store->backend->close(connection);
            CloseStore(store);
            return nullptr;
        }
        store->connections.push_back(connection);
    }
    store->idle = store->connections;
    return store;
}

// Closes lent connections too, without waiting, so every other call on the store must have ended
// first.
void CloseStore(Store* store) {
    if (!store) return;
    for (void* connection : store->connections)
        store->backend->close(connection);
    delete store;
}

bool StoreIsPostgres(const Store* store) {
    return store->postgres;
}

UploadResult StoreUpload(Store* store, const UploadRequest& request, bool* newPlayer, std::string* state,
                         std::string* error) {
    Lent lent(store);
    *newPlayer = false;
    return store->backend->upload(lent.connection, request, newPlayer, state, error);
}

int StoreQueueLength(Store* store) {
    Lent lent(store);
    return store->backend->queueLength(lent.connection);
}

bool StoreTakeJob(Store* store, const std::string& lease, long now, int leaseSeconds, Job* job,
                  std::string* error) {
    Lent lent(store);
    return store->backend->take(lent.connection, lease, now, leaseSeconds, job, error);
}

bool StoreFinishJob(Store* store, const Job& job, const Verdict& verdict, long now) {
    Lent lent(store);
    bool kept = store->backend->finish(lent.connection, job, verdict, now);
    // Counted only once the backend has recorded the verdict, so whoever sees the new count can
    // already read the new board. A refused verdict leaves the count alone.
    if (kept) ++store->verdicts;
    return kept;
}

long StoreBoardVersion(Store* store) {
    return store->verdicts;
}

int StoreRequeueAll(Store* store) {
    Lent lent(store);
    return store->backend->requeueAll(lent.connection);
}

bool StoreBoard(Store* store, bool apart, int limit, int offset, std::vector<BoardEntry>* entries,
                long* count) {
    Lent lent(store);
    entries->clear();
    return store->backend->board(lent.connection, apart, limit, offset, entries, count);
}

bool StoreReplay(Store* store, const std::string& id, ReplayInfo* info) {
    Lent lent(store);
    return store->backend->replay(lent.connection, id, info);
}

bool StoreReplayBytes(Store* store, const std::string& id, std::string* bytes) {
    Lent lent(store);
    return store->backend->bytes(lent.connection, id, bytes);
}

bool StoreResetToken(Store* store, const std::string& name, const std::string& tokenHash) {
    Lent lent(store);
    return store->backend->resetToken(lent.connection, name, tokenHash);
}
