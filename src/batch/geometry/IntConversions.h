#pragma once

// Conversions to int and short that never have undefined behaviour.

#include <climits>
#include <cmath>

namespace Geometry {

// Saturates a wide integer into the int range.
inline int clampToInt(long long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Saturates a wide integer into the short range.
inline short clampToShort(long long value)
{
    if (value > SHRT_MAX)
        return SHRT_MAX;
    if (value < SHRT_MIN)
        return SHRT_MIN;
    return static_cast<short>(value);
}

// Truncates toward zero; values beyond the int range saturate and NaN gives 0,
// so a conversion never has undefined behaviour.
inline int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

// The rounding of every computed coordinate: add 0.5, truncate toward zero.
inline int roundToInt(double value)
{
    return truncateToInt(value + 0.5);
}

} // namespace Geometry
