/*
 * Starts the game, either in place of the calling process or as a child whose exit status and
 * output are collected, and gives the tests small file helpers. The helpers report no errors: a
 * file that cannot be read comes back empty, just like one of zero length.
 */
#include "support/run_game_process.h"

#include "support/child_process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir))
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path());
    // A directory iterator promises no order, so the sort makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

void ExecGame(const std::vector<std::string>& args) {
    // The pointers lead into the strings of args, which must stay unchanged until execv; the null
    // pointer ends the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(MORVELIN_EXE));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(MORVELIN_EXE, argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers that fork
    // copied from the parent.
    _exit(127);
}

GameRun RunGameProcess(const std::string& dir, const std::vector<std::string>& args) {
    ChildOptions options;
    options.dir = dir;
    ChildRun run = RunChild(MORVELIN_EXE, args, options);
    return GameRun{run.exitStatus, run.out, run.err};
}
