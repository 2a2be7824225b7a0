// The board's rules: which names and ids are acceptable, and what a verification's report makes
// of a replay (verified and ranked, verified but listed apart, or rejected with a reason in
// words). Plain functions of their inputs: no files, no database, no clock.
#pragma once

#include <string>

// A name is 1 to SCORES_NAME_MAX of ASCII letters, digits, space, '-' and '_', neither starting
// nor ending with a space. False, with a sentence for the player, otherwise.
bool ValidName(const std::string& name, std::string* why);
// The name as the board tells names apart: ASCII letters in lower case, so that nobody posts as
// "ALICE" beside "alice".
std::string NameKey(const std::string& name);
// A replay's id: 64 lower-case hexadecimal digits (a SHA-256), nothing else.
bool ValidId(const std::string& id);

// How the child that played a replay ended.
struct VerifierEnd {
    int exitStatus = -1;   // -1 when it did not exit
    int signal = 0;        // the signal that ended it, 0 when none
    bool timedOut = false; // killed at the wall-clock limit
    bool tooMuch = false;  // killed for printing more than SCORES_REPORT_MAX
    std::string report;    // what it printed on standard output
};

// What the board keeps of a verification.
struct Verdict {
    bool verified = false;
    bool falseStart = false; // verified, but a throw came within SCORES_REACTION_MIN_MS of GO
    std::string reason;      // why it is rejected, in words; "" when verified
    int scores[3] = {-1, -1, -1};
    int total = 0;
    int best = 0;
    long frames = 0;
    double pace = 0;        // frames a second during play, by the recorded clock
    double slowestPace = 0; // the lowest over any second of play
    int medianReactionMs = -1;
    std::string recordedVersion;
    std::string matchJson; // the ranked match as the report gave it ("" when none)
};

// The report of a replay's verification judged by the board's rules: only a run the game verified
// (status 0), recorded by this version, at a plausible pace, with a complete match; the best
// complete match is the one ranked.
Verdict JudgeReport(const VerifierEnd& end);
