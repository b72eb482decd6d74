#pragma once

// Whitespace-separated tokens of the recognition data files.

#include <cstddef>
#include <fstream>
#include <istream>
#include <string>

namespace OcrData {

enum class Token { End, Read, TooLong };

// Reads the next token (bytes up to a blank, tab, line end, vertical tab or
// form feed). A token longer than limit is consumed whole but kept only up to
// limit + 1 bytes and answered TooLong.
Token readToken(std::istream& in, std::string& token, std::size_t limit);

// Opens path for reading; on failure writes before, the path and after on
// the error stream and answers false.
bool openData(std::ifstream& in, const char* path, const char* before, const char* after);

// "ERR: bad file format for: <path>.\n" on the error stream; false.
bool badFormat(const char* path);

} // namespace OcrData
