// The sound of a headless run (--audio FILE) read back: the one reader of recordings in the tests.
#pragma once

#include "formats/wave_format.h"

#include <string>

// Not valid when the file is missing or not a 16-bit PCM WAV whose sizes agree with its length.
PcmRecording ReadRecording(const std::string& path);
