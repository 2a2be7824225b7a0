// The whole program behind main(): for the game's own executable, and for a program that links
// the entry to run the game's very code path (a verifier playing `--headless --replay FILE
// --report -` in a child of its own).
#pragma once

// The command line as main() has it; returns the exit status (docs/command-line.txt lists them).
// Once per process: the run's options, the journal and the game's records are the process's own
// and are not made afresh for a second call.
int MorvelinMain(int argc, char** argv);
