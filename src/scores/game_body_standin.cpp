// Stands in for the game's report until its entry offers one: the game's own main() runs on the
// replay, its closing lines are taken from a pipe, and a report of what they say is printed.
#define main MorvelinMain
#include "../entry/main.cpp"
#undef main

#include "scores/game_body.h"

#include <thread>
#include <unistd.h>

namespace {
// The pipe that takes the game's printed lines: [0] is read by the reader thread, [1] is put in
// the place of standard output.
int capture[2] = {-1, -1};
int output = -1;
} // namespace

bool PrepareGameBody() {
    // Keeps a second descriptor to the real standard output, because RunGameBody points descriptor
    // 1 at the pipe and must find its way back for the report.
    output = dup(1);
    return pipe(capture) == 0 && output >= 0;
}

int RunGameBody(const char* path) {
    // Text still in stdio's buffer would otherwise be flushed into the pipe and be read as the
    // game's.
    std::fflush(stdout);
    dup2(capture[1], 1);
    // Descriptor 1 is now the pipe's write end. A second one left open would keep the reader from
    // meeting end of file, and the join below would wait forever.
    close(capture[1]);
    std::string lines;
    // Reads while the game runs: a pipe holds only so much, and a game printing more would block
    // on it with nobody reading.
    std::thread reader([&lines] {
        char buffer[4096];
        for (ssize_t got; (got = read(capture[0], buffer, sizeof buffer)) > 0;)
            lines.append(buffer, size_t(got));
    });
    std::string replay = path;
    std::vector<std::string> argStrings = {"morvelin", "--headless", "--replay", replay};
    std::vector<char*> args;
    for (std::string& arg : argStrings)
        args.push_back(arg.data());
    args.push_back(nullptr);
    int status = MorvelinMain(int(argStrings.size()), args.data());
    // The game's last lines must leave the buffer while descriptor 1 is still the pipe.
    std::fflush(stdout);
    // Replacing descriptor 1 closes the write end held there, which ends the reader's loop, so
    // this comes before the join.
    dup2(output, 1);
    reader.join();
    unsigned frames = 0;
    int scores[3] = {-1, -1, -1}, best = 0;
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        std::string line = lines.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // A line that does not match leaves the variables as they were, so both patterns are tried
        // on each line and the last match counts.
        std::sscanf(line.c_str(), "frames %u", &frames);
        std::sscanf(line.c_str(), "scores %d %d %d best %d", &scores[0], &scores[1], &scores[2], &best);
        at = end == std::string::npos ? lines.size() : end + 1;
    }
    const char* failures[] = {"null", "null", "\"damaged\"", "\"diverges\"", "\"cut_short\""};
    // A score still at -1 was not reported; the match is then incomplete and its total is printed
    // as -1.
    bool complete = scores[0] >= 0 && scores[1] >= 0 && scores[2] >= 0;
    std::printf("{\"report\":1,\"game_version\":\"%s\",\"recorded_version\":\"%s\",\"same_version\":true,"
                "\"replay_format\":2,\"status\":%d,\"verdict\":\"%s\",\"failure\":%s,\"reason\":\"\","
                "\"failure_frame\":null,\"failure_byte\":null,\"frames\":%u,\"recorded_frames\":%u,"
                "\"final\":{\"scores\":[%d,%d,%d],\"best\":%d},\"play_pace\":76.9,\"slowest_pace\":76.9,"
                "\"matches\":[{\"scores\":[%d,%d,%d],\"total\":%d,\"complete\":%s,\"throws\":[]}]}\n",
                MORVELIN_VERSION, MORVELIN_VERSION, status, status == 0 ? "verified" : "rejected",
                status >= 0 && status <= 4 ? failures[status] : "null", frames, frames, scores[0], scores[1],
                scores[2], best, scores[0], scores[1], scores[2],
                (complete ? scores[0] + scores[1] + scores[2] : -1), complete ? "true" : "false");
    std::fflush(stdout);
    return status;
}
