/*
 * Runs a private sound server for tests, either PulseAudio or PipeWire with its PulseAudio
 * service, with a null sink called morvelin as the default. PulseServerIn only fills in the
 * description; StartPulseServer then makes the directories, starts the processes and waits until
 * pactl gets an answer. Clients reach the server through its socket address, and what they play
 * can be recorded from the sink's monitor with parec. StopPulseServer ends the processes, and a
 * failed start calls it too once processes may be running.
 */
#include "support/pulse_server.h"

#include "support/run_game_process.h"

#include <csignal>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Keeps the server's settings, state and sockets under its own directory, apart from those of the
// user's session. Only PipeWire gets a bus, at the address its dbus-daemon is told to listen on;
// the two must stay the same.
std::vector<std::string> ServerEnvironment(const PulseServer& server) {
    std::string bus =
        server.kind == SoundServerKind::PIPEWIRE ? "unix:path=" + server.dir + "/run/bus" : "disabled:";
    return {"HOME=" + server.dir + "/home",
            "XDG_RUNTIME_DIR=" + server.dir + "/run",
            "XDG_CONFIG_HOME=" + server.dir + "/home/.config",
            "XDG_STATE_HOME=" + server.dir + "/state",
            "PULSE_RUNTIME_PATH=" + server.dir + "/run",
            "PULSE_STATE_PATH=" + server.dir + "/state",
            "DISPLAY=",
            "DBUS_SESSION_BUS_ADDRESS=" + bus};
}

bool WaitUntilAnswering(PulseServer* server) {
    // The 20 seconds are checked between tries, and one pactl may itself take up to 10, so the
    // wait can run somewhat longer.
    long long deadline = MonotonicMicros() + 20 * 1000000LL;
    while (MonotonicMicros() < deadline) {
        if (WaitChild(&server->daemon, 0)) return false; // it gave up
        if (RunPactl(*server, {"info"}) == 0) return true;
        SleepMillis(50);
    }
    return false;
}

// PipeWire's pieces one after the other, each given a moment to come up, then the null sink
// through its PulseAudio service.
bool StartPipeWire(PulseServer* server, std::string* error) {
    const std::string& dir = server->dir;
    // All four are looked up before the first one starts, so a missing program leaves nothing
    // running.
    for (const char* program : {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse"})
        if (FindProgram(program).empty()) {
            *error =
                std::string(program) + " is not installed (packages pipewire, pipewire-pulse, wireplumber)";
            return false;
        }
    struct Piece {
        const char* program;
        std::vector<std::string> args;
    };
    // The order matters: the bus must be there for the others, and WirePlumber connects to
    // pipewire.
    const Piece pieces[] = {
        {"dbus-daemon", {"--session", "--nofork", "--address=unix:path=" + dir + "/run/bus"}},
        {"pipewire", {}},
        {"wireplumber", {}}};
    for (const Piece& piece : pieces) {
        Child child;
        if (!StartChild(FindProgram(piece.program), piece.args, dir, ServerEnvironment(*server), "",
                        dir + "/" + piece.program + ".log", &child)) {
            *error = std::string("cannot start ") + piece.program;
            return false;
        }
        // Noted at once, so that StopPulseServer finds this piece even if a later one fails. It is
        // a copy: from here on the entry in `behind` is the one to wait on.
        server->behind.push_back(child);
        SleepMillis(300);
    }
    // This one becomes `daemon`, as it is the one that answers pactl; the others only stand behind
    // it.
    if (!StartChild(FindProgram("pipewire-pulse"), {}, dir, ServerEnvironment(*server), "",
                    dir + "/pipewire-pulse.log", &server->daemon) ||
        !WaitUntilAnswering(server)) {
        *error = "pipewire-pulse did not start: " + ReadFile(dir + "/pipewire-pulse.log");
        return false;
    }
    if (RunPactl(*server, {"load-module", "module-null-sink", "sink_name=morvelin",
                           "rate=" + std::to_string(server->sinkRate), "channels=2"}) != 0) {
        *error = "pipewire-pulse made no null sink";
        return false;
    }
    // WirePlumber takes the new sink as the default once it has seen it.
    long long deadline = MonotonicMicros() + 10 * 1000000LL;
    while (MonotonicMicros() < deadline) {
        std::string info;
        // The result is ignored, as the request may come too early. What counts is the name that
        // get-default-sink reports, and both are tried again every 100 ms for 10 seconds.
        RunPactl(*server, {"set-default-sink", "morvelin"});
        if (RunPactl(*server, {"get-default-sink"}, &info) == 0 && info.find("morvelin") != std::string::npos)
            return true;
        SleepMillis(100);
    }
    *error = "the null sink did not become PipeWire's default";
    return false;
}

} // namespace

PulseServer PulseServerIn(const std::string& dir, int sinkRate, SoundServerKind kind) {
    PulseServer server;
    server.kind = kind;
    server.dir = dir;
    server.sinkRate = sinkRate;
    server.address = "unix:" + dir + "/run/native"; // both follow PULSE_RUNTIME_PATH
    return server;
}

bool StartPulseServer(PulseServer* server, std::string* error) {
    const std::string dir = server->dir;
    const int sinkRate = server->sinkRate;
    std::string program = FindProgram("pulseaudio");
    if (program.empty() || FindProgram("pactl").empty()) {
        *error = "pulseaudio and pactl are not installed (packages pulseaudio, pulseaudio-utils)";
        return false;
    }
    // The empty name is the directory itself. The mode is set separately because
    // create_directories leaves it to the umask, and a runtime directory has to belong to its user
    // alone.
    for (const char* sub : {"", "/run", "/home", "/home/.config", "/state"}) {
        std::filesystem::create_directories(dir + sub);
        chmod((dir + sub).c_str(), 0700);
    }
    // A socket left by an earlier server in this directory would otherwise stand where the new one
    // has to be made.
    std::filesystem::remove(dir + "/run/native");
    if (server->kind == SoundServerKind::PIPEWIRE) {
        if (StartPipeWire(server, error)) return true;
        // Ends the pieces that did start; `error` already says what went wrong.
        StopPulseServer(server, SIGKILL);
        return false;
    }
    // Only what the tests need: the null sink as the default, and the socket the clients use.
    WriteFile(dir + "/server.pa",
              "load-module module-null-sink sink_name=morvelin rate=" + std::to_string(sinkRate) +
                  " channels=2\n"
                  "set-default-sink morvelin\n"
                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                  dir + "/run/native\n");
    // As a desktop runs it: at high priority, real-time where the system allows it.
    std::vector<std::string> args = {"--daemonize=no",
                                     "-n",
                                     "-F",
                                     dir + "/server.pa",
                                     "--exit-idle-time=-1",
                                     "--use-pid-file=no",
                                     "--system=no",
                                     "--high-priority=yes",
                                     "--realtime=yes",
                                     "--log-target=stderr"};
    if (!StartChild(program, args, dir, ServerEnvironment(*server), "", dir + "/server.log",
                    &server->daemon)) {
        *error = "cannot start pulseaudio";
        return false;
    }
    // WaitUntilAnswering also returns false as soon as the daemon has ended, so a bad start does
    // not cost the full 20 seconds.
    if (WaitUntilAnswering(server)) return true;
    *error = "pulseaudio did not start: " + ReadFile(dir + "/server.log");
    StopPulseServer(server, SIGKILL);
    return false;
}

// Asks with `signal`, then after 10 seconds uses SIGKILL. A second call finds the daemon ended and
// `behind` empty, and does nothing.
void StopPulseServer(PulseServer* server, int signal) {
    if (server->daemon.pid > 0 && !server->daemon.ended) {
        kill(server->daemon.pid, signal);
        if (!WaitChild(&server->daemon, 10000)) KillChild(&server->daemon);
    }
    // In reverse order of starting, so WirePlumber goes before pipewire and the bus goes last.
    for (auto piece = server->behind.rbegin(); piece != server->behind.rend(); ++piece) {
        if (piece->pid <= 0 || piece->ended) continue;
        kill(piece->pid, signal);
        if (!WaitChild(&*piece, 10000)) KillChild(&*piece);
    }
    server->behind.clear();
}

// With /dev/null as its configuration, the client does not pick up the user's client.conf.
std::vector<std::string> PulseClientEnvironment(const PulseServer& server) {
    // A server named outright: libpulse never autospawns one of its own.
    return {"PULSE_SERVER=" + server.address, "PULSE_CLIENTCONFIG=/dev/null"};
}

// Returns pactl's exit status, or -1 when it is not installed, cannot be started, is ended by a
// signal or takes more than 10 seconds.
int RunPactl(const PulseServer& server, const std::vector<std::string>& args, std::string* out) {
    std::string program = FindProgram("pactl");
    if (program.empty()) return -1;
    std::vector<std::string> all = {"--server=" + server.address};
    all.insert(all.end(), args.begin(), args.end());
    // One file for each server directory, emptied by every call, so calls for the same server must
    // not overlap.
    std::string outPath = server.dir + "/pactl.out";
    Child tool;
    if (!StartChild(program, all, "", {"PULSE_CLIENTCONFIG=/dev/null"}, outPath, "", &tool)) return -1;
    if (!WaitChild(&tool, 10000)) {
        KillChild(&tool);
        return -1;
    }
    // Filled even when pactl reports a failure; after a timeout it is left as it was.
    if (out) *out = ReadFile(outPath);
    return tool.status;
}

bool StartMonitorRecording(const PulseServer& server, const std::string& path, int rate,
                           MonitorRecording* out) {
    std::string program = FindProgram("parec");
    if (program.empty()) return false;
    out->path = path;
    out->rate = rate;
    // The device is the monitor of the sink named morvelin, so the two names go together. Raw
    // 16-bit stereo without a header is what ReadMonitorRecording expects.
    std::vector<std::string> args = {"--server=" + server.address,
                                     "--device=morvelin.monitor",
                                     "--format=s16le",
                                     "--rate=" + std::to_string(rate),
                                     "--channels=2",
                                     "--raw",
                                     "--latency-msec=5"};
    return StartChild(program, args, "", {"PULSE_CLIENTCONFIG=/dev/null"}, path, "", &out->parec);
}

void StopMonitorRecording(MonitorRecording* recording) {
    // Nothing to do when the recording never started or has already been stopped.
    if (recording->parec.pid <= 0 || recording->parec.ended) return;
    // SIGTERM lets parec end by itself; SIGKILL follows only after 5 seconds.
    kill(recording->parec.pid, SIGTERM);
    if (!WaitChild(&recording->parec, 5000)) KillChild(&recording->parec);
}

std::vector<int16_t> ReadMonitorRecording(const MonitorRecording& recording) {
    std::string bytes = ReadFile(recording.path);
    // Four bytes make one stereo frame, and an unfinished frame at the end is dropped: 4003 bytes
    // give 1000 frames, so 2000 samples, left and right in turn.
    std::vector<int16_t> samples(bytes.size() / 4 * 2);
    // The low byte comes first. Going through uint8_t keeps a negative char from spreading its
    // sign into the high byte: 00 80 becomes 0x8000, which is -32768.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return samples;
}
