// Where the files of an installed game are: its read-only data beside the program's install
// prefix, and the player's own directory where the best score is kept.
#pragma once

#include <string>

// The installed copy of a read-only data file: the program's own directory joined with
// MORVELIN_DATA_FROM_PROGRAM (../share/games/morvelin when installed by the build) and `name`,
// so any install prefix works. "" when the program cannot tell where it lies. In the browser
// build, `name` at the root of its file system, where the page's data is built in.
std::string InstalledDataFile(const char* name);

enum DataHomeResult {
    DATA_HOME_ENTERED, // the current directory is now the player's data directory
    DATA_HOME_UNKNOWN, // neither XDG_DATA_HOME nor HOME names an absolute directory
    DATA_HOME_FAILED,  // it could not be made or entered; `error` says why
};

// Makes $XDG_DATA_HOME/morvelin (or $HOME/.local/share/morvelin when XDG_DATA_HOME is unset,
// empty or relative), with the directories missing on the way, private to the player, and makes
// it the current directory. HOME itself must be a directory already. `path` gets the directory,
// `error` the reason it failed.
DataHomeResult EnterDataHome(std::string* path, std::string* error);
