// The program finds its installed data from its own place (/proc/self/exe), not from a path
// fixed at build time, so a package, a prefix under the home and a test install all work.
#include "platform/data_dirs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MORVELIN_DATA_FROM_PROGRAM
#define MORVELIN_DATA_FROM_PROGRAM "../share/games/morvelin"
#endif

namespace {

// An absolute path from the environment, "" for an unset, empty or relative one (XDG base
// directories must be absolute; a relative one would land wherever the game was started).
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// mkdir -p with mode 0700 for what it makes; true when `path` is a directory at the end.
bool MakeDirectories(const std::string& path, std::string* error) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = path + " is not a directory";
        return false;
    }
    return true;
}

} // namespace

std::string InstalledDataFile(const char* name) {
#ifdef __EMSCRIPTEN__
    // The page's data is built into its file system, at the root; the player's files lie apart.
    return std::string("/") + name;
#else
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return std::string();
    std::string path(program, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1) + MORVELIN_DATA_FROM_PROGRAM + "/" + name;
#endif
}

DataHomeResult EnterDataHome(std::string* path, std::string* error) {
    std::string dataHome = AbsoluteVariable("XDG_DATA_HOME");
    if (dataHome.empty()) {
        std::string home = AbsoluteVariable("HOME");
        if (home.empty()) return DATA_HOME_UNKNOWN;
        // A home is never made: HOME=/nonexistent of a system account must not become a directory.
        struct stat info;
        if (stat(home.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            *error = "HOME names no directory: " + home;
            return DATA_HOME_FAILED;
        }
        dataHome = home + "/.local/share";
    }
    *path = dataHome + "/morvelin";
    if (!MakeDirectories(*path, error)) return DATA_HOME_FAILED;
    if (chdir(path->c_str()) != 0) {
        *error = "cannot enter " + *path + ": " + std::strerror(errno);
        return DATA_HOME_FAILED;
    }
    return DATA_HOME_ENTERED;
}
