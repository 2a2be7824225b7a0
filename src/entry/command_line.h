// The command line and the headless input script.
#pragma once

#include "platform/run_options.h"

#include <string>
#include <string_view>

// Fills the options from argv; reads no file. False, with a message in `error`, for unusable
// arguments.
bool ParseCommandLine(int argc, char** argv, PlatformOptions* options, std::string* error);
// Reads and parses the --input script (at most 64 MiB) into the options' script; true when none.
bool LoadInputScript(PlatformOptions* options, std::string* error);
// True when --help or -h stands where an option may stand (not as another option's value), up to
// the first fault of the line.
bool AsksForHelp(int argc, char** argv);
// True when the option `name` ("--version" or "-V", "--data-home") stands there, the same way.
bool HasOption(int argc, char** argv, std::string_view name);
// The usage lines, and the help that follows them for --help; both fit 80 columns.
const char* UsageLines();
const char* HelpText();
// Reads the lines of an input script ("FRAME down KEY", "FRAME up KEY", "FRAME tap KEY",
// "FRAME close", "#" comments; frames count from 1; with `pads`, also "FRAME pad attach", "FRAME
// pad detach" and "FRAME pad down|up|tap BUTTON"). False, with the line number in `error`, for a
// malformed line (quoted, at most 80 characters of it) or a line over 4096 characters.
bool ParseInputScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error,
                      std::vector<PadScriptEvent>* pads = nullptr);
// "1,19,60-62" into ranges; every item between commas is a frame or a range.
bool ParseFrameList(const std::string& text, std::vector<FrameRange>* ranges, std::string* error = nullptr);
// Before the first frame: the --out directory made when missing (its parent must be there), and
// it and the --audio file found writable, and the --report file found not to be the replay.
// False, with the reason in `error`, when they are not.
bool PrepareOutputs(const PlatformOptions& options, std::string* error);
