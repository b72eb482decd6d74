/*
 * Wraps the two Windows conversion functions for std::string and std::u16string, measuring first
 * and converting second; malformed input is replaced because no strict flag is passed.
 */
#pragma once

// UTF-16 and UTF-8 for the stand-in's calls into the C library.

#include <string>
#include <winnls.h>

namespace WinCompat {

inline std::string toUtf8(const WCHAR* text)
{
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    // The size counts the terminator that -1 brings in: "ab" measures 3 and is cut back to 2.
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

inline std::u16string fromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    // The explicit size keeps embedded zeros and leaves no terminator to remove.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0)
        return {};
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(&out[0]),
                        size);
    return out;
}

// A Windows path as a POSIX one: backslashes become slashes.
inline std::string toPosixPath(const WCHAR* path)
{
    std::string out = toUtf8(path);
    // Going byte by byte is enough, since the bytes of multi-byte UTF-8 characters are 0x80 or
    // higher and cannot equal a backslash.
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace WinCompat
