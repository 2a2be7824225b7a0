// Spoken takes rendered by make_speech.sh (espeak-ng and sox) as raw
// signed 16-bit mono at 22050 Hz, fitted here to their exact sample counts.
#pragma once

#include <string>

#include "dsp.h"

namespace sounds {

// False, with the reason in error, when the take is missing, silent or too
// long for count samples.
bool FitSpeech(const std::string& rawPath, int count, Samples& out, std::string& error);

} // namespace sounds
