#include "game/numbers.h"

#include "game/catalogue.h"
#include "game/wipe.h"
#include "graphics/blit.h"

namespace {

// Six digits are all the field has; a larger best total from an old file shows as the most it can.
constexpr int32_t NUMBER_MAX = 999999;

void DrawNumber(int32_t value, int32_t x, int32_t y, int32_t digitWidth, const Rect* digitRects) {
    if (value > NUMBER_MAX) value = NUMBER_MAX;
    bool started = false;
    for (int i = 0; i < 6; ++i) {
        int digit = 0;
        while (value >= PlaceValues[i]) {
            ++digit;
            value -= PlaceValues[i];
            started = true;
        }
        if (started || i == 5)
            BlitClipped(View().ViewRect, x + digitWidth * i, y, digitRects[digit], SHEET_FIGURE);
    }
}

} // namespace

void DrawLargeNumber(int32_t value, int32_t x, int32_t y) {
    DrawNumber(value, x, y, 16, LargeDigitRects);
}

void DrawSmallNumber(int32_t value, int32_t x, int32_t y) {
    DrawNumber(value, x, y, 8, SmallDigitRects);
}
