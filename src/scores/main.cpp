// morvelin-scores: the score board's program. Its hidden mode --verify-child is the verifier's
// child (verify_child.h); otherwise it opens the data directory and the database, starts the
// workers and serves until SIGTERM or SIGINT, then lets the verifications under way end.
#include "scores/digest.h"
#include "scores/limits.h"
#include "scores/options.h"
#include "scores/routes.h"
#include "scores/say.h"
#include "scores/store.h"
#include "scores/verify_child.h"
#include "scores/workers.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifndef MORVELIN_VERSION
#define MORVELIN_VERSION "unknown"
#endif

namespace {

constexpr int STATUS_BAD_ARGUMENTS = 2;
constexpr int STATUS_NO_DATA = 3;
constexpr int STATUS_NO_ADDRESS = 4;

// Makes the directory and its parents, as mkdir -p.
bool MakeDirectories(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0750) != 0 && errno != EEXIST) return false;
    }
    return true;
}

void SayPort(int port) {
    std::printf("morvelin-scores: serving on port %d\n", port);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--verify-child") == 0) return RunVerifyChild(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    ServerOptions options;
    std::string error;
    if (!ParseServerOptions(argc, argv, &options, &error)) {
        Say("%s", error.c_str());
        std::fputs("Try 'morvelin-scores --help' for more information.\n", stderr);
        return STATUS_BAD_ARGUMENTS;
    }
    if (options.help) {
        std::fputs(ServerHelpText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("morvelin-scores %s\n", MORVELIN_VERSION);
        return 0;
    }

    StoreConfig storeConfig;
    storeConfig.postgresUrl = options.database;
    storeConfig.connections = options.workers + 8;
    int lockFd = -1;
    if (options.database.empty()) {
        std::string dir = DataDirectory(options);
        if (dir.empty()) {
            Say("no data directory: give --data DIR, or set XDG_DATA_HOME or HOME");
            return STATUS_NO_DATA;
        }
        if (!MakeDirectories(dir)) {
            Say("cannot make %s: %s", dir.c_str(), std::strerror(errno));
            return STATUS_NO_DATA;
        }
        // One server to a SQLite database: it takes back what it was verifying when it stopped.
        lockFd = open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
        if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            Say("%s is in use by another server (or cannot be locked)", dir.c_str());
            return STATUS_NO_DATA;
        }
        storeConfig.sqlitePath = dir + "/scores.sqlite";
    }
    Store* store = OpenStore(storeConfig, &error);
    if (!store) {
        Say("%s", error.c_str());
        return STATUS_NO_DATA;
    }
    if (!options.resetToken.empty()) {
        std::string token = NewToken();
        bool done = !token.empty() && StoreResetToken(store, options.resetToken, Sha256Hex(token));
        CloseStore(store);
        if (!done) {
            Say("no player is named '%s'", options.resetToken.c_str());
            return STATUS_BAD_ARGUMENTS;
        }
        std::printf("%s\n", token.c_str());
        return 0;
    }
    if (!StoreIsPostgres(store)) {
        int again = StoreRequeueAll(store);
        if (again > 0) Say("%d replays being verified when the server stopped are queued again", again);
    }

    // SIGTERM and SIGINT are taken by one thread, which stops the serving; every other thread
    // (those started below inherit the mask) never sees them.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);

    WorkerConfig workerConfig;
    workerConfig.count = options.workers;
    workerConfig.limits = {SCORES_VERIFY_CPU_SECONDS, options.verifySeconds, SCORES_VERIFY_MEMORY_MAX};
    char host[256] = "server";
    gethostname(host, sizeof host - 1);
    workerConfig.serverName = std::string(host) + ":" + std::to_string(getpid());
    workerConfig.quiet = options.quiet;
    Workers* workers = options.workers > 0 ? StartWorkers(store, workerConfig) : nullptr;

    std::thread waiter([&stopping] {
        int signal = 0;
        sigwait(&stopping, &signal);
        StopServing();
    });
    ServeConfig serveConfig;
    serveConfig.address = options.address;
    serveConfig.port = options.port;
    serveConfig.siteDir = options.siteDir;
    serveConfig.httpThreads = options.httpThreads;
    serveConfig.queueMax = options.queueMax;
    serveConfig.uploadsPerMinute = options.uploadsPerMinute;
    bool served = Serve(serveConfig, store, workers, SayPort, &error);
    if (!served) {
        Say("%s", error.c_str());
        // Wakes the waiter, which has nothing left to stop.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    StopWorkers(workers);
    CloseStore(store);
    if (lockFd >= 0) close(lockFd);
    return served ? 0 : STATUS_NO_ADDRESS;
}
