// The replay's report in the browser build, which plays no replays: nothing is watched, and a
// report asked for is said to be impossible.
#include "report/replay_report.h"

#include "platform/warn.h"

void StartReplayReport() {}
std::string ReplayReportText(int, const char*) {
    return "";
}
bool WriteReplayReport(const std::string&, int, const char*) {
    Warn("the browser build writes no replay reports");
    return false;
}
