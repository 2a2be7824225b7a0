/*
 * A plain rectangle value with exact, edge-by-edge equality.
 */
#pragma once

#include <cstdint>

// Right and bottom are exclusive.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Empty rectangles with different edges compare unequal.
inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
