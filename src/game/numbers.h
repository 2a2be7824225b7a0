// Numbers in digit sprites of the "FIGURE" sheet: right-aligned in a field of six digits,
// without leading zeros, clipped to the view like every sprite.
#pragma once

#include <cstdint>

// 16 x 32 digits; the field is 96 px wide, its last digit at x + 80.
void DrawLargeNumber(int32_t value, int32_t x, int32_t y);
// 8 x 16 digits; the field is 48 px wide, its last digit at x + 40.
void DrawSmallNumber(int32_t value, int32_t x, int32_t y);
