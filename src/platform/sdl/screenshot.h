// The F12 picture: the screen as "morvelin-NNN.png" in the current directory under the next free
// number (three digits at least, and on past 999), and beside it "morvelin-NNN-4x.png", the same
// picture at the window's whole factor (4 here), the one players share. Both are made
// exclusively, so that no file already there, nor a planted link, is ever written over.
#pragma once

#include <cstdint>

// Saves the 320 x 240 RGB picture, and at `scale` beside it when `scale` is 2 or more; returns
// the number it took, or 0 when the picture could not be saved, which is then said on standard
// error with the reason. A number is taken only when both of its names are free.
int SaveNumberedScreenshot(const uint8_t* rgb, int scale = 1);

// The names of picture `n`: "morvelin-NNN.png", or "morvelin-NNN-Sx.png" for a scale of 2 or more.
void ScreenshotName(int n, int scale, char* name, int size);
