// The physical screen: 320 x 240 palette indices shown through 256 colours. Headless, the
// picture stays in memory.
#pragma once

#include "platform/palette.h"

#include <cstdint>

// False when no display can be had.
bool OpenScreen(int width, int height);
// Shows a picture of palette indices through the palette; waits for the vertical blank where the
// display offers it. `isFrame` is false for the blanking flips at release, which are not frames.
// A frame's indices are its page on screen: they stay as they are until the next call.
void PresentScreen(const uint8_t* indices, const PaletteEntry* palette, bool isFrame);
// The palette changed: the picture on screen takes the new colours at once.
void RefreshScreenPalette(const PaletteEntry* palette);
void CloseScreen();

// A modal message box; headless, and wherever no box can be shown, the text goes to standard error.
void ShowMessageBox(const char* text, const char* caption);

// The picture last shown, as RGB (320 x 240 x 3), for tests and screenshots: headless its
// indices and palette are kept at every flip, in a window only when a screenshot is taken; the
// colours are worked out at the first call after the flip. Valid until the next flip.
const uint8_t* ShownPictureRgb();
// The same picture's palette indices (320 x 240), for the back-ends.
const uint8_t* ShownPictureIndices();
