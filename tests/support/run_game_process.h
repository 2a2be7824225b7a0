// Runs the real game executable in a directory of its own and collects what it left.
#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

struct GameRun {
    int exitStatus; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The regular files of a directory, hidden ones left out, in name order; none when it is missing.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir);
// In a child process: becomes the game with these arguments (exits 127 when it cannot).
[[noreturn]] void ExecGame(const std::vector<std::string>& args);
// Runs the game with the arguments in directory `dir`.
GameRun RunGameProcess(const std::string& dir, const std::vector<std::string>& args);
