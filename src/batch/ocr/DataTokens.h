#pragma once

// Whitespace-separated tokens and numbers of the recognition data files.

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

// `in >> value` for a stream in the classic locale, with the same value,
// outcome and stream state.
bool readClassicFloat(std::istream& in, float& value);

// The bytes of a data file in memory, read as a stream in the classic locale
// reads them: the same tokens, values and failures. After a failed read
// every later read fails too.
class TextCursor {
public:
    TextCursor() = default;
    explicit TextCursor(std::string bytes) : mBytes(std::move(bytes)) { }

    // Takes the whole file; false when it cannot be opened.
    bool open(const char* path);
    // As readToken on a stream.
    Token readToken(std::string& token, std::size_t limit);
    // As `in >> value`.
    bool readFloat(float& value);

private:
    std::string mBytes;
    std::size_t mPosition = 0;
    bool mFailed = false;
};

// Opens path for reading; on failure writes before, the path and after on
// the error stream and answers false.
bool openData(std::ifstream& in, const char* path, const char* before, const char* after);
bool openData(TextCursor& in, const char* path, const char* before, const char* after);

// "ERR: bad file format for: <path>.\n" on the error stream; false.
bool badFormat(const char* path);

} // namespace OcrData
