#pragma once

// Small point measures shared by the graph, vector and fixer code.

#include "batch/geometry/BasicBox.h"

namespace Vectorizers {

inline long long squaredPointDistance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Integer halves of the coordinate sums.
inline BasicPoint<int> midpointOf(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    return BasicPoint<int>(static_cast<int>((static_cast<long long>(a.x) + b.x) / 2),
                           static_cast<int>((static_cast<long long>(a.y) + b.y) / 2));
}

} // namespace Vectorizers
