// The journal in the browser build, which has no zlib: no run is recorded or replayed there, and
// every reading goes straight to the back-end. The player's files are read and written as the
// native game's are when it keeps no journal.
#include "journal/journal.h"

#include "platform/saved_file.h"

bool StartRecording(const char*, std::string* error) {
    *error = "the browser build keeps no replays";
    return false;
}
bool StartReplay(const char*, std::string* error) {
    *error = "the browser build plays no replays";
    return false;
}
void SetKeepBestReplay(bool) {}
bool KeepBestReplay() {
    return false;
}
bool JournalRecording() {
    return false;
}
bool JournalReplaying() {
    return false;
}
void InstallJournal() {}
bool JournalReadBestFile(const char* name, uint8_t* out, size_t room, size_t* got) {
    if (ReadSavedFile(name, out, room, got) == SavedFileRead::Read) return true;
    *got = 0;
    return false;
}
std::FILE* JournalOpenMusicFile(const char* name) {
    return std::fopen(name, "rb");
}
bool JournalPlayerFilesWritable() {
    return true;
}
const char* JournalLanguage(const char* chosen) {
    return chosen;
}
void JournalNoteBest(const int32_t*, const uint8_t*) {}
void JournalNoteEnd(const int32_t*, const uint8_t*) {}
int FinishJournal(bool) {
    return REPLAY_MATCHES;
}
const ReplayOutcome& JournalReplayOutcome() {
    static const ReplayOutcome none;
    return none;
}
uint32_t JournalFrames() {
    return 0;
}
bool JournalRecordingFailed() {
    return false;
}
