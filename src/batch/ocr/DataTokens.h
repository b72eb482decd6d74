#pragma once

// Whitespace-separated tokens of the recognition data files.

#include <cstddef>
#include <istream>
#include <string>

namespace OcrData {

enum class Token { End, Read, TooLong };

// Reads the next token (bytes up to a blank, tab, line end, vertical tab or
// form feed). A token longer than limit is consumed whole but kept only up to
// limit + 1 bytes and answered TooLong.
Token readToken(std::istream& in, std::string& token, std::size_t limit);

// "ERR: bad file format for: <path>.\n" on the error stream; false.
bool badFormat(const char* path);

} // namespace OcrData
