/*
 * Turns the four inclusive edges of a box into sizes, overlaps and gaps. The row and column
 * measures each pass one axis of two boxes to the shared range functions. boxOf converts a box
 * with left, top, right and bottom into the BasicBox form that holdsBox compares.
 */
#pragma once

// Measures of character boxes with inclusive pixel extents.

#include <algorithm>

#include "batch/geometry/BasicBox.h"
#include "batch/ocr/MI_CharBox.h"

namespace CharBoxGeometry {

template <class Box> int heightOf(const Box& b)
{
    // Both edge rows count: top 3 and bottom 7 give 5.
    return b.bottom - b.top + 1;
}
template <class Box> int widthOf(const Box& b)
{
    return b.right - b.left + 1;
}
// Shared pixels of two inclusive ranges, 0 when apart.
inline int rangeOverlap(int lowA, int highA, int lowB, int highB)
{
    return std::max(0, std::min(highA, highB) - std::max(lowA, lowB) + 1);
}
// Pixels strictly between two inclusive ranges, 0 when they overlap or touch.
inline int rangeGap(int lowA, int highA, int lowB, int highB)
{
    // Ranges 2..5 and 8..9 give 8 - 5 - 1 = 2, the pixels 6 and 7.
    return std::max(0, std::max(lowA, lowB) - std::min(highA, highB) - 1);
}
template <class Box> int rowOverlap(const Box& a, const Box& b)
{
    return rangeOverlap(a.top, a.bottom, b.top, b.bottom);
}
template <class Box> int columnOverlap(const Box& a, const Box& b)
{
    return rangeOverlap(a.left, a.right, b.left, b.right);
}
template <class Box> int columnGap(const Box& a, const Box& b)
{
    return rangeGap(a.left, a.right, b.left, b.right);
}
template <class Box> int rowGap(const Box& a, const Box& b)
{
    return rangeGap(a.top, a.bottom, b.top, b.bottom);
}
template <class Box> BasicBox<int> boxOf(const Box& b)
{
    BasicBox<int> box;
    box.xMin = b.left;
    box.xMax = b.right;
    box.yMin = b.top;
    box.yMax = b.bottom;
    return box;
}
inline bool holdsBox(const BasicBox<int>& outer, const BasicBox<int>& inner)
{
    // Shared edges count as inside, so a box holds itself.
    return outer.xMin <= inner.xMin && inner.xMax <= outer.xMax && outer.yMin <= inner.yMin
           && inner.yMax <= outer.yMax;
}

} // namespace CharBoxGeometry
