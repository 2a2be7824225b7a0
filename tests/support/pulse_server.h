// A private sound server for the tests and benchmarks that play through a real one: Debian's
// pulseaudio, or PipeWire with its PulseAudio service (pipewire, wireplumber, pipewire-pulse and
// the D-Bus session WirePlumber wants), started as our own children with a runtime directory and
// home of their own, no system daemon and no autospawn; one null sink as the default output, and
// the sink's monitor recorded with parec. Uses nothing of GoogleTest, so the benchmarks share it.
#pragma once

#include "support/x_display.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SoundServerKind { PULSEAUDIO, PIPEWIRE };

struct PulseServer {
    SoundServerKind kind = SoundServerKind::PULSEAUDIO;
    Child daemon;              // pulseaudio, or pipewire-pulse
    std::vector<Child> behind; // PipeWire: the bus, pipewire and wireplumber
    std::string dir;           // its runtime directory, home and logs
    std::string address;       // for PULSE_SERVER
    int sinkRate = 48000;
};

// A server to live in `dir`, not started yet: its address is known before it runs.
PulseServer PulseServerIn(const std::string& dir, int sinkRate,
                          SoundServerKind kind = SoundServerKind::PULSEAUDIO);
// Starts the server (again, after a stop) with a null sink "morvelin" as the default output and
// waits until it answers. False with a reason when the program is missing or will not start.
bool StartPulseServer(PulseServer* server, std::string* error);
// Kills the server with `signal` (SIGKILL: as a crash would) and reaps it.
void StopPulseServer(PulseServer* server, int signal);
// "PULSE_SERVER=..." and what else a client of this server needs, for a child's environment.
std::vector<std::string> PulseClientEnvironment(const PulseServer& server);
// Runs pactl against the server; its exit status, or -1.
int RunPactl(const PulseServer& server, const std::vector<std::string>& args, std::string* out = nullptr);

// parec of the sink's monitor: raw 16-bit stereo at `rate` Hz, written to `path` as it comes.
struct MonitorRecording {
    Child parec;
    std::string path;
    int rate = 0;
};
bool StartMonitorRecording(const PulseServer& server, const std::string& path, int rate,
                           MonitorRecording* out);
void StopMonitorRecording(MonitorRecording* recording);
// What has been recorded so far, interleaved left, right.
std::vector<int16_t> ReadMonitorRecording(const MonitorRecording& recording);
