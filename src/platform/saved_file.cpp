// Reading and replacing the player's small files with the file system's own guarantees: every
// name is looked up relative to a directory handle, so a link followed once stays followed, and
// nothing is created where a link could redirect it.
#include "platform/saved_file.h"

#include "platform/warn.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_LINKS = 40; // as the kernel's own bound on a chain of links
constexpr int TEMP_TRIES = 100;

// A file as a directory handle and a name inside that directory.
struct Place {
    int dir = -1;
    char name[PATH_MAX] = {};
};

// Told of every file stored: the page keeps its files in the browser's storage.
void (*StoredListener)(const char* name) = nullptr;

void ClosePlace(Place* place) {
    if (place->dir >= 0) close(place->dir);
    place->dir = -1;
}

// Points `place` at `path`, taken relative to the directory `place->dir` already names.
bool MoveTo(Place* place, const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    if (*base == '\0' || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
        errno = EISDIR;
        return false;
    }
    if (slash) {
        char dirPart[PATH_MAX];
        size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
        std::memcpy(dirPart, path, length);
        dirPart[length] = '\0';
        int dir = openat(place->dir, dirPart, O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return false;
        close(place->dir);
        place->dir = dir;
    }
    std::snprintf(place->name, sizeof place->name, "%s", base);
    return true;
}

// Follows `path` through its links to the file that takes the bytes (which need not exist yet).
bool ResolveTarget(const char* path, Place* place) {
    place->dir = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (place->dir < 0 || std::strlen(path) >= sizeof place->name || !MoveTo(place, path)) return false;
    for (int hop = 0; hop < MAX_LINKS; ++hop) {
        char link[PATH_MAX];
        ssize_t length = readlinkat(place->dir, place->name, link, sizeof link);
        if (length < 0) return errno == EINVAL || errno == ENOENT; // not a link, or nothing there yet
        if (static_cast<size_t>(length) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[length] = '\0';
        if (!MoveTo(place, link)) return false;
    }
    errno = ELOOP;
    return false;
}

bool WriteAllAt(int fd, const uint8_t* bytes, size_t count) {
    off_t at = 0;
    while (count > 0) {
        ssize_t written = pwrite(fd, bytes, count, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes += written;
        at += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// Six letters of a fresh name; the kernel's random numbers, or the clock where they are short.
void FillUniqueSuffix(char* out) {
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint8_t random[6] = {};
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32);
        for (uint8_t& byte : random) {
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<uint8_t>(mix >> 56);
        }
    }
    for (int i = 0; i < 6; ++i)
        out[i] = Letters[random[i] % (sizeof Letters - 1)];
    out[6] = '\0';
}

// Creates a new file "<name>.XXXXXX" beside the target, exclusively and never through a link.
int CreateTempBeside(const Place& target, char* tempName, size_t room, mode_t mode) {
    for (int attempt = 0; attempt < TEMP_TRIES; ++attempt) {
        char suffix[7];
        FillUniqueSuffix(suffix);
        if (std::snprintf(tempName, room, "%s.%s", target.name, suffix) >= static_cast<int>(room)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        int fd = openat(target.dir, tempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The original's way: the old file opened for writing and overwritten. Not atomic, but the only
// way into a file whose directory the player cannot write.
bool StoreInPlace(const Place& target, const struct stat& old, const uint8_t* bytes, size_t count,
                  bool syncNow) {
    int fd = openat(target.dir, target.name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat now {};
    bool same =
        fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_ino == old.st_ino && now.st_dev == old.st_dev;
    if (!same) errno = EAGAIN; // replaced under our feet: leave it
    // The new bytes first, then the length: at no moment is the file shorter than the record.
    bool ok = same && WriteAllAt(fd, bytes, count) && ftruncate(fd, static_cast<off_t>(count)) == 0 &&
              (!syncNow || fsync(fd) == 0);
    int saved = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) errno = saved;
    return ok;
}

void SayNotSaved(const char* name, const char* why) {
    Warn("%s was not saved: %s", name, why);
}

// The caller's last look at the target before the new bytes take its place.
bool MayReplace(const Place& target, const SavedFileWay& way) {
    if (!way.mayReplace) return true;
    int fd = openat(target.dir, target.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    bool may = way.mayReplace(fd, way.context);
    if (fd >= 0) close(fd);
    return may;
}

} // namespace

SavedFileRead ReadSavedFile(const char* name, uint8_t* out, size_t room, size_t* got) {
    *got = 0;
    // Looked at before it is opened: opening a FIFO waits for a writer, a device may act on it.
    struct stat info {};
    if (stat(name, &info) != 0) return SavedFileRead::Missing;
    if (!S_ISREG(info.st_mode)) return SavedFileRead::NotRegular;
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return SavedFileRead::Missing;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return SavedFileRead::NotRegular;
    }
    while (*got < room) {
        ssize_t count = read(fd, out + *got, room - *got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        *got += static_cast<size_t>(count);
    }
    close(fd);
    return SavedFileRead::Read;
}

bool StoreSavedFile(const char* name, const uint8_t* bytes, size_t count, bool syncNow) {
    SavedFileWay way;
    way.syncNow = syncNow;
    return StoreSavedFileWay(name, bytes, count, way) == SavedFileStore::Stored;
}

SavedFileStore StoreSavedFileWay(const char* name, const uint8_t* bytes, size_t count,
                                 const SavedFileWay& way) {
    bool syncNow = way.syncNow;
    Place target;
    if (!ResolveTarget(name, &target)) {
        SayNotSaved(name, std::strerror(errno));
        ClosePlace(&target);
        return SavedFileStore::Failed;
    }
    struct stat old {};
    bool exists = fstatat(target.dir, target.name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    const char* refusal = nullptr;
    if (!exists && errno != ENOENT)
        refusal = std::strerror(errno);
    else if (exists && !S_ISREG(old.st_mode))
        refusal = "it is not a regular file";
    // A file the player made read-only stays as it is, as it always did (root included).
    else if (exists &&
             ((old.st_mode & 0222) == 0 || faccessat(target.dir, target.name, W_OK, AT_EACCESS) != 0))
        refusal = "the file is read-only";
    if (refusal) {
        SayNotSaved(name, refusal);
        ClosePlace(&target);
        return SavedFileStore::Failed;
    }

    SavedFileStore result = SavedFileStore::Failed;
    // A file of several names keeps them all only when it is written where it is.
    bool inPlace = exists && old.st_nlink > 1 && !way.wholeOnly;
    if (!inPlace) {
        char tempName[PATH_MAX];
        int fd = CreateTempBeside(target, tempName, sizeof tempName, exists ? 0600 : 0666);
        if (fd >= 0) {
            if (exists) {
                // Owner first: a change of owner clears the set-id bits that the mode restores.
                (void)!fchown(fd, old.st_uid, old.st_gid);
                (void)!fchmod(fd, old.st_mode & 07777);
            }
            bool ok = WriteAllAt(fd, bytes, count) && (!syncNow || fsync(fd) == 0);
            int saved = errno;
            ok = close(fd) == 0 && ok;
            if (ok && !MayReplace(target, way)) {
                unlinkat(target.dir, tempName, 0);
                ClosePlace(&target);
                return SavedFileStore::Declined;
            }
            if (ok)
                ok = renameat(target.dir, tempName, target.dir, target.name) == 0;
            else
                errno = saved;
            if (!ok) {
                saved = errno;
                unlinkat(target.dir, tempName, 0);
                SayNotSaved(name, std::strerror(saved));
            } else if (int dir = syncNow ? openat(target.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
                       dir >= 0) {
                fsync(dir);
                close(dir);
            }
            if (ok) result = SavedFileStore::Stored;
        } else if (!exists) {
            SayNotSaved(name, std::strerror(errno));
        } else if (way.wholeOnly) {
            char why[160];
            std::snprintf(why, sizeof why, "no file can be made beside it to replace it whole (%s)",
                          std::strerror(errno));
            SayNotSaved(name, why);
        } else {
            Warn("no temporary file can be made beside %s (%s): written in place, not atomically", name,
                 std::strerror(errno));
            inPlace = true;
        }
    }
    if (inPlace) {
        if (!MayReplace(target, way)) {
            ClosePlace(&target);
            return SavedFileStore::Declined;
        }
        if (StoreInPlace(target, old, bytes, count, syncNow))
            result = SavedFileStore::Stored;
        else
            SayNotSaved(name, std::strerror(errno));
    }
    ClosePlace(&target);
    if (result == SavedFileStore::Stored && StoredListener) StoredListener(name);
    return result;
}

void SetSavedFileListener(void (*stored)(const char* name)) {
    StoredListener = stored;
}
