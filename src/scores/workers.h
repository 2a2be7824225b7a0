// The pool of verifying workers: each takes the oldest replay waiting from the store, plays it
// through the game in a child (verifier.h), judges the report (rules.h) and records the verdict
// under its lease. Workers look for work when woken by an upload, and every second besides (for
// the uploads other servers on a shared database queue).
#pragma once

#include "scores/store.h"
#include "scores/verifier.h"

#include <string>

struct Workers;

struct WorkerConfig {
    int count = 1;
    VerifierLimits limits;
    std::string serverName; // begins each lease, so that a database shows who holds what
    bool quiet = false;     // no line on standard error per verdict
};

Workers* StartWorkers(Store* store, const WorkerConfig& config);
// An upload has been queued.
void WakeWorkers(Workers* workers);
// Lets every verification under way end, then stops the threads.
void StopWorkers(Workers* workers);
