#pragma once

// Whitespace-separated tokens and numbers of plain-text data files, read as
// a stream in the classic locale reads them.

#include <cstddef>
#include <istream>
#include <string>
#include <utility>

namespace Utility {

enum class Token { End, Read, TooLong };

// Reads the next token (bytes up to a blank, tab, line end, vertical tab or
// form feed). A token longer than limit is consumed whole but kept only up to
// limit + 1 bytes and answered TooLong.
Token readToken(std::istream& in, std::string& token, std::size_t limit);

// `in >> value` for a stream in the classic locale, with the same value,
// outcome and stream state.
bool readClassicFloat(std::istream& in, float& value);

// The bytes of a text file in memory, read as a stream in the classic locale
// reads them: the same tokens, values and failures. After a failed read
// every later read fails too.
class TextCursor {
public:
    TextCursor() = default;
    explicit TextCursor(std::string bytes) : mBytes(std::move(bytes)) { }

    // Takes the whole file; false when it cannot be opened.
    bool open(const char* path);
    // False when reading the opened file stopped at an error; the bytes
    // before it are kept.
    bool complete() const { return mComplete; }
    std::size_t size() const { return mBytes.size(); }
    // The byte the next read starts at (after a failed read: where it stopped).
    std::size_t position() const { return mPosition; }
    bool failed() const { return mFailed; }

    // As readToken on a stream.
    Token readToken(std::string& token, std::size_t limit);
    // As `in >> value`.
    bool readFloat(float& value);
    bool readInt(int& value);
    // Skips up to and including the next line feed or carriage return.
    void skipLine();

private:
    std::string mBytes;
    std::size_t mPosition = 0;
    bool mComplete = true;
    bool mFailed = false;
};

} // namespace Utility
