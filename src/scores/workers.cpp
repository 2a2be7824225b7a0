// The workers' threads and the one lock and condition they wait on. A worker's verification runs
// outside every lock; the store lends each call its own connection.
#include "scores/workers.h"

#include "scores/digest.h"
#include "scores/limits.h"
#include "scores/say.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

// Shared by pointer with the threads: store and config are set before the first thread starts and
// then only read, so they need no lock.
struct Workers {
    Store* store = nullptr;
    WorkerConfig config;
    std::vector<std::thread> threads;
    std::mutex lock;
    std::condition_variable wake;
    long wakeups = 0; // under lock: uploads since the last look
    bool stopping = false;
};

namespace {

// One look per pass: a taken job is finished and the next look follows at once, so a worker sleeps
// only after a look that brought none.
void Work(Workers* workers) {
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(workers->lock);
            if (workers->stopping) return;
        }
        Job job;
        std::string error;
        // A fresh token for each attempt keeps two takes by one server apart.
        std::string lease = workers->config.serverName + "/" + NewToken().substr(0, 16);
        if (StoreTakeJob(workers->store, lease, long(std::time(nullptr)), SCORES_LEASE_SECONDS, &job,
                         &error)) {
            Verdict verdict = JudgeReport(VerifyReplay(job.bytes, workers->config.limits));
            bool kept = StoreFinishJob(workers->store, job, verdict, long(std::time(nullptr)));
            if (!workers->config.quiet)
                Say("%s %s%s%s", job.id.c_str(),
                    verdict.verified ? (verdict.falseStart ? "verified, a false start" : "verified")
                                     : "rejected: ",
                    verdict.reason.c_str(), kept ? "" : " (not kept: its lease had gone)");
            continue;
        }
        // An empty queue also ends here, with error left empty and nothing said.
        if (!error.empty()) Say("cannot take a replay from the queue: %s", error.c_str());
        std::unique_lock<std::mutex> hold(workers->lock);
        // An upload counted between the look and this lock skips the sleep, so its notice is not
        // lost.
        if (workers->wakeups == 0)
            workers->wake.wait_for(hold, std::chrono::seconds(1),
                                   [&] { return workers->stopping || workers->wakeups > 0; });
        // Only a look without a job spends a wakeup: three uploads drained by one worker leave
        // three quick empty looks.
        if (workers->wakeups > 0) --workers->wakeups;
    }
}

} // namespace

// A count of 0 or less starts no thread.
Workers* StartWorkers(Store* store, const WorkerConfig& config) {
    Workers* workers = new Workers;
    workers->store = store;
    workers->config = config;
    for (int i = 0; i < config.count; ++i)
        workers->threads.emplace_back(Work, workers);
    return workers;
}

void WakeWorkers(Workers* workers) {
    {
        std::lock_guard<std::mutex> hold(workers->lock);
        ++workers->wakeups;
    }
    workers->wake.notify_one();
}

void StopWorkers(Workers* workers) {
    if (!workers) return;
    {
        std::lock_guard<std::mutex> hold(workers->lock);
        // Set under the lock, so that no worker can test it and then sleep past the notice.
        workers->stopping = true;
    }
    workers->wake.notify_all();
    for (std::thread& thread : workers->threads)
        thread.join();
    // The threads use this object until they are joined; the caller's pointer is dead afterwards.
    delete workers;
}
