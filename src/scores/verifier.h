// The verification of one replay, in a child process of its own: the server starts itself again
// in its hidden verifying mode (verify_child.h), hands it the replay's bytes in memory (a memfd
// as its descriptor 3, never a file on disk) and reads its report from a pipe, killing it at the
// wall-clock limit. Whatever the child does (a crash, a hang, a flood of output) ends that one
// verification only.
#pragma once

#include "scores/rules.h"

#include <cstddef>
#include <string>

struct VerifierLimits {
    int cpuSeconds = 0;
    int wallSeconds = 0;
    size_t memoryBytes = 0; // the child's address space; 0: no limit
};

// Plays the bytes through the game in a child and says how it ended, with what it printed (at
// most SCORES_REPORT_MAX bytes; more kills it). Safe to call from several threads at once.
VerifierEnd VerifyReplay(const std::string& bytes, const VerifierLimits& limits);
