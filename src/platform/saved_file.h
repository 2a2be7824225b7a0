// The player's small files (the best score): read without ever waiting on something that is not
// a file, and replaced whole, so that neither a crash nor a planted link nor an odd directory
// costs what was stored. Every save that does not go as it should says so on standard error.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SavedFileRead {
    Missing,    // no such file, or it cannot be opened
    NotRegular, // a FIFO, device, directory or socket: never opened for reading
    Read,
};

// Reads at most `room` bytes of the file `name` into `out` and sets `*got` to the number read.
// Links are followed; anything that is not a regular file is left alone.
SavedFileRead ReadSavedFile(const char* name, uint8_t* out, size_t room, size_t* got);

// Replaces the contents of `name` by `count` bytes. A link keeps its place and the file it points
// to takes the bytes. The new contents go into a fresh uniquely named file beside the target
// (never through a link), which then takes the target's name, mode and, where the process may
// set it, owner. Where no such file can be made (a directory the player cannot write) the
// target is written in place. A target that is not a regular file, or that is read-only, is
// never touched. True when the bytes were stored. With `syncNow` false the bytes are not waited
// onto the disk (the caller syncs them later, where a wait costs no frame).
bool StoreSavedFile(const char* name, const uint8_t* bytes, size_t count, bool syncNow = true);

// How a save goes where StoreSavedFile's way is not enough.
struct SavedFileWay {
    bool syncNow = true;
    // Never written in place, where a kill could leave a torn file: where no fresh file can be
    // made beside it the save fails, and a file of several names takes the new bytes under this
    // name alone (its other names keep the old ones).
    bool wholeOnly = false;
    // Asked at the last moment, once the new bytes wait beside the target, with the file there
    // then open for reading (-1 when there is none): false leaves it as it is.
    bool (*mayReplace)(int current, void* context) = nullptr;
    void* context = nullptr;
};

enum class SavedFileStore {
    Stored,
    Failed,   // said on standard error
    Declined, // `mayReplace` said no; nothing was said
};

// StoreSavedFile, the way `way` says.
SavedFileStore StoreSavedFileWay(const char* name, const uint8_t* bytes, size_t count,
                                 const SavedFileWay& way);

// `stored` is called with the name of every file stored, once it is in place (the page then
// keeps it in the browser's storage); null, the default, calls nothing.
void SetSavedFileListener(void (*stored)(const char* name));
