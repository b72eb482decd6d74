#include "batch/ocr/DataTokens.h"

#include <iostream>

namespace OcrData {

namespace {
bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
} // namespace

Token readToken(std::istream& in, std::string& token, std::size_t limit)
{
    token.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return Token::End;
    const int eof = std::char_traits<char>::eof();
    int c = buffer->sgetc();
    while (c != eof && isSpace(c))
        c = buffer->snextc();
    if (c == eof) {
        in.setstate(std::ios::eofbit);
        return Token::End;
    }
    std::size_t length = 0;
    while (c != eof && !isSpace(c)) {
        if (length <= limit)
            token.push_back(static_cast<char>(c));
        ++length;
        c = buffer->snextc();
    }
    if (c == eof)
        in.setstate(std::ios::eofbit);
    return length > limit ? Token::TooLong : Token::Read;
}

bool openData(std::ifstream& in, const char* path, const char* before, const char* after)
{
    if (path)
        in.open(path, std::ios::in | std::ios::binary);
    if (in.is_open())
        return true;
    std::cerr << before << (path ? path : "") << after;
    return false;
}

bool badFormat(const char* path)
{
    std::cerr << "ERR: bad file format for: <" << (path ? path : "") << ">.\n";
    return false;
}

} // namespace OcrData
