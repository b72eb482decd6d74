#pragma once

// Small measures shared by the table operations.

#include "batch/geometry/BasicBox.h"

#include <cmath>
#include <cstdio>

namespace TableMeasures {

inline long long squaredDistance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Straight-line distance truncated to an integer.
inline int distance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    return static_cast<int>(std::sqrt(static_cast<double>(squaredDistance(a, b))));
}

// The message of a row outside a table, on standard output.
inline void printRowRange(int row, int count)
{
    std::printf("ChemStrucTable::GetAtom row(%d) out of range (nr_atoms:%d).", row, count);
    std::fflush(stdout);
}

} // namespace TableMeasures
