/*
 * Formats a time by converting the format to UTF-8, running strftime and converting the result
 * back to 16-bit characters.
 */
#include "Utf16.h"

#include <vector>
#include <wincompat/WideTime.h>

std::size_t wcsftime(WCHAR* out, std::size_t size, const WCHAR* format, const struct tm* time)
{
    if (!out || size == 0 || !format || !time)
        return 0;
    const std::string narrowFormat = WinCompat::toUtf8(format);
    if (narrowFormat.empty()) {
        out[0] = 0;
        return 0;
    }
    // A UTF-8 character takes at most 4 bytes for each 16-bit one.
    std::vector<char> narrow(size * 4 + 1);
    // Zero can mean an empty result or a buffer too small; both return 0 with out untouched.
    const std::size_t length = std::strftime(narrow.data(), narrow.size(), narrowFormat.c_str(), time);
    if (length == 0)
        return 0;
    const std::u16string wide = WinCompat::fromUtf8(std::string(narrow.data(), length));
    // The terminator needs room too: a four-character year needs size 5.
    if (wide.size() + 1 > size)
        return 0;
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
    return wide.size();
}
