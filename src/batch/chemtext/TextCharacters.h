#pragma once

// Character classes of the C locale and a bounded number reader, shared by
// the condensed-formula and R-group text readers.

#include <algorithm>

namespace TextCharacters {

inline bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
inline bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool isLetter(char c)
{
    return isUpper(c) || isLower(c);
}

// The value of the leading digits, held at limit so that long runs of
// digits cannot overflow.
inline int leadingNumber(const char* text, int limit = 100000000)
{
    int value = 0;
    for (; isDigit(*text); ++text)
        value = std::min(value * 10 + (*text - '0'), limit);
    return value;
}

} // namespace TextCharacters
