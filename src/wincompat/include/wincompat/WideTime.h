#pragma once

// wcsftime on the stand-in's 16-bit characters: the C library's strftime
// over UTF-8. Returns the characters written without the NUL, or 0 when
// the result does not fit in size characters.

#include <cstddef>
#include <ctime>
#include <wtypes.h>

std::size_t wcsftime(WCHAR* out, std::size_t size, const WCHAR* format, const struct tm* time);
