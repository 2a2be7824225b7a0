// The F12 picture: the screen as "morvelin-NNN.png" in the current directory under the next free
// number (three digits at least, and on past 999), made exclusively so that no file already
// there, nor a planted link, is ever written over.
#pragma once

#include <cstdint>

// Saves the 320 x 240 RGB picture; returns the number it took, or 0 when it could not be saved,
// which is then said on standard error with the reason.
int SaveNumberedScreenshot(const uint8_t* rgb);
