// The verifying child, a hidden mode of the server's own program (`morvelin-scores
// --verify-child CPU MEMORY PATH`, started by verifier.cpp only): it closes itself in (limits on
// CPU seconds, address space, core dumps and file sizes; a seccomp filter that refuses the
// network, starting programs or processes, making or writing files, and signals to others), then
// runs the game's own program body on the replay, headless, with its report on standard output.
#pragma once

// The limits and the filter, in force for the rest of the process: false when any cannot be set
// (nothing should run then). `memoryBytes` 0: no address-space limit.
bool EnterVerifierSandbox(unsigned long cpuSeconds, unsigned long long memoryBytes);

// argv: the program, "--verify-child", CPU seconds, address-space bytes (0: none), the replay's
// path. Returns the game's exit status; 1 when the child cannot close itself in (it then plays
// nothing).
int RunVerifyChild(int argc, char** argv);
