// The board over HTTP (cpp-httplib): the upload, the board in JSON and as a page, a replay's
// verdict and bytes, and the browser build. Every answer's status is told in docs/scores.md.
#pragma once

#include "scores/store.h"
#include "scores/workers.h"

#include <string>

struct ServeConfig {
    std::string address;
    int port = 0;
    std::string siteDir; // served under /play/ when it holds index.html
    int httpThreads = 0;
    int queueMax = 0;
    int uploadsPerMinute = 0;
};

// Serves until StopServing; returns false with `error` when the address cannot be bound. Once
// bound, `onListening` gets the port (the one picked for port 0).
bool Serve(const ServeConfig& config, Store* store, Workers* workers, void (*onListening)(int port),
           std::string* error);
// Ends Serve from another thread (not from a signal handler).
void StopServing();
