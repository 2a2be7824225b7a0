// The command line and the headless input script.
#pragma once

#include "platform/platform.h"

#include <string>

// Fills the options from argv. False, with a message in `error`, for unusable arguments.
bool ParseCommandLine(int argc, char** argv, PlatformOptions* options, std::string* error);
// Reads the lines of an input script ("FRAME down KEY", "FRAME up KEY", "FRAME tap KEY",
// "FRAME close", "#" comments; with `pads`, also "FRAME pad attach", "FRAME pad detach" and
// "FRAME pad down|up|tap BUTTON"). False, with the line number in `error`, for a malformed line.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error,
                      std::vector<PadScriptEvent>* pads = nullptr);
// "1,19,60-62" into ranges.
bool ParseFrameList(const std::string& text, std::vector<FrameRange>* ranges);
