// The journal of a run: a wrapper around the back-end's clock, local seconds, pump and present,
// and around the reads of the best file and the music file. Recording, it notes
// every reading as it passes, with a digest of every picture shown, into a replay file
// (--record) and into memory, from which the replay of a best match is written beside the best
// file as "MorBest.replay". Replaying, the readings come from a replay file instead of the
// outside world, the player's files are never opened, and every picture is checked against the
// one recorded.
#pragma once

#include "replay/replay_tokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr const char* BEST_REPLAY_FILE = "MorBest.replay";
// The best file it lies beside, and agrees with.
constexpr const char* BEST_FILE_BESIDE = "MorBest.dat";

// The settings file's switch for "MorBest.replay": true (the default) keeps the replay of every
// match that raises the best. Set before the game starts.
void SetKeepBestReplay(bool keep);
bool KeepBestReplay();

// How a replay went, as the exit status says it.
enum ReplayStatus {
    REPLAY_MATCHES = 0,    // played to its end, every picture and the final record as recorded
    REPLAY_UNREADABLE = 2, // the file cannot be read or is damaged
    REPLAY_DIVERGES = 3,   // a picture or the final record differs
    REPLAY_CUT_SHORT = 4,  // the recording stops early (a killed run): played up to there
};

// Start-up, before the window opens. Recording: `path` may be null (memory only, for the best
// replay); false, with `error`, when the file cannot be made. Replaying: false, with `error`
// saying where, for a file that cannot be read or is damaged.
bool StartRecording(const char* path, std::string* error);
bool StartReplay(const char* path, std::string* error);
bool JournalRecording();
bool JournalReplaying();

// Puts the journal's table around the chosen back-end, and its gate before the ring of input
// events: once the back-end is chosen, before the window opens. Nothing when neither recording
// nor replaying. Recording, the gate notes each event once; replaying, it lets in only the
// recorded ones.
void InstallJournal();

// The player's files as the game reads them at start. The best file: the bytes read (at most
// `room`), false when there is none. The music file: an open stream, null when there is none.
bool JournalReadBestFile(const char* name, uint8_t* out, size_t room, size_t* got);
std::FILE* JournalOpenMusicFile(const char* name);
// False while a replay plays: nothing of the player's is written.
bool JournalPlayerFilesWritable();
// The instruction-line language chosen at start: recorded, or, replaying, the recorded one.
const char* JournalLanguage(const char* chosen);

// The game's record: a match raised the best (its scores and the 8 bytes of the best record),
// and the record when the run ended.
void JournalNoteBest(const int32_t* scores, const uint8_t* best);
void JournalNoteEnd(const int32_t* scores, const uint8_t* best);

// After the run: ends the recording, or says how the replay went (the record on standard output
// unless `sayRecord` is false, what differed on standard error). Returns the exit status of a
// replay, REPLAY_MATCHES otherwise.
int FinishJournal(bool sayRecord = true);

// What a replay came to, for a report of it: filled by StartReplay when it refuses the file, and
// by FinishJournal.
struct ReplayOutcome {
    bool taken = false;        // the file was read and its run played
    bool versionKnown = false; // recordedVersion is the file's
    std::string recordedVersion;
    int formatVersion = 0;       // its first line's, 0 when that names none this game reads
    uint32_t recordedFrames = 0; // the frames the file holds, once taken
    std::string reason;          // the message said of the failure, "" when none
    int64_t failureFrame = -1;   // where it diverged, was cut short or stopped; -1: none
    int64_t failureByte = -1;    // where it is damaged, when the message names a byte; -1: none
    bool stopped = false;        // ESC or the close in the window
    bool endKnown = false;       // the run noted its record as it ended
    int32_t scores[REPLAY_GAMES] = {-1, -1, -1};
    int32_t best = 0;
};
const ReplayOutcome& JournalReplayOutcome();
// True once the --record file could not take every byte (said on standard error): the run is no
// success, though it played out.
bool JournalRecordingFailed();
// Frames shown while the journal ran.
uint32_t JournalFrames();
