#include "utility/TextCursor.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>
#include <system_error>
#include <type_traits>

namespace Utility {

namespace {

const int kEnd = std::char_traits<char>::eof();

bool isSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// A plain decimal ("-0.12669") at first, ending at a blank or at last,
// whose digits make an integer of at most 2^24 and that has at most ten of
// them after the point: that integer and the power of ten are exact floats,
// so one division rounds the value as the full conversion does. Answers
// its end, or null for anything else.
const char* shortDecimalAt(const char* first, const char* last, float& value)
{
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    uint32_t mantissa = 0;
    // Digits up to the end or the first other character; false once the
    // integer before a digit is past 2^24.
    auto takeDigits = [&]() {
        for (; p != last; ++p) {
            const uint32_t digit = static_cast<uint32_t>(static_cast<unsigned char>(*p)) - '0';
            if (digit > 9)
                return true;
            if (mantissa > (1u << 24))
                return false;
            mantissa = mantissa * 10 + digit;
        }
        return true;
    };
    const char* integerStart = p;
    if (!takeDigits())
        return nullptr;
    const long integerDigits = p - integerStart;
    long decimals = -1;
    if (p != last && *p == '.') {
        const char* fractionStart = ++p;
        if (!takeDigits())
            return nullptr;
        decimals = p - fractionStart;
    }
    if ((p != last && !isSpace(static_cast<unsigned char>(*p))) || integerDigits + std::max(0L, decimals) == 0 ||
        mantissa > (1u << 24) || decimals > 10)
        return nullptr;
    const float magnitude = static_cast<float>(mantissa) / kPowersOfTen[decimals < 0 ? 0 : decimals];
    value = negative ? -magnitude : magnitude;
    return p;
}

// The characters a number read took, [first, last), converted as the number
// facet converts them; false where the stream read fails (value then as the
// stream leaves it).
template <typename T>
bool convertClassic(const char* first, const char* last, T& value)
{
    const char* digits = first != last && *first == '+' ? first + 1 : first;
    if constexpr (std::is_same<T, float>::value)
        if (digits != last && shortDecimalAt(digits, last, value) == last)
            return true;
    T parsed = 0;
    const std::from_chars_result result = std::from_chars(digits, last, parsed);
    if (digits != last && result.ec == std::errc() && result.ptr == last) {
        value = parsed;
        return true;
    }
    if (first == last) {
        value = 0;
        return false;
    }
    std::istringstream rest(std::string(first, last));
    rest.imbue(std::locale::classic());
    rest >> value;
    return !rest.fail();
}

// The characters a float read takes; a short number is kept in place, a
// longer one goes on in a string.
class NumberText {
public:
    void keep(char c)
    {
        if (mLength < sizeof(mText)) {
            mText[mLength++] = c;
            return;
        }
        if (mLonger.empty())
            mLonger.assign(mText, mLength);
        mLonger += c;
    }
    const char* begin() const { return mLonger.empty() ? mText : mLonger.data(); }
    const char* end() const { return begin() + (mLonger.empty() ? mLength : mLonger.size()); }

private:
    char mText[32];
    std::size_t mLength = 0;
    std::string mLonger;
};

// Gathers what the number facet takes for a float, by its rules: sign,
// digits with one point, an exponent after a digit. source.current() is the
// next character (kEnd at the end), source.advance() moves on and answers
// the new one.
template <typename Source>
void gatherFloat(Source& source, NumberText& text)
{
    int next = source.current();
    auto take = [&]() { next = source.advance(); };
    if (next == '+' || next == '-') {
        text.keep(static_cast<char>(next));
        take();
    }
    bool mantissa = false;
    while (next == '0') {
        if (!mantissa)
            text.keep('0');
        mantissa = true;
        take();
    }
    bool point = false;
    bool exponent = false;
    while (next != kEnd) {
        if (next >= '0' && next <= '9') {
            text.keep(static_cast<char>(next));
            mantissa = true;
        } else if (next == '.' && !point && !exponent) {
            text.keep('.');
            point = true;
        } else if ((next == 'e' || next == 'E') && !exponent && mantissa) {
            text.keep('e');
            exponent = true;
            take();
            if (next == '+' || next == '-')
                text.keep(static_cast<char>(next));
            else
                continue;
        } else {
            break;
        }
        take();
    }
}

std::size_t afterBlanks(const std::string& bytes, std::size_t position)
{
    while (position < bytes.size() && isSpace(static_cast<unsigned char>(bytes[position])))
        ++position;
    return position;
}

// Skips blanks before a number; the read fails when nothing follows them.
bool numberAhead(const std::string& bytes, std::size_t& position, bool& failed)
{
    if (failed)
        return false;
    position = afterBlanks(bytes, position);
    failed = position == bytes.size();
    return !failed;
}

struct BufferSource {
    std::streambuf& buffer;
    int current() { return buffer.sgetc(); }
    int advance() { return buffer.snextc(); }
};

struct MemorySource {
    const std::string& bytes;
    std::size_t& position;
    int current() const
    {
        return position < bytes.size() ? static_cast<unsigned char>(bytes[position]) : kEnd;
    }
    int advance()
    {
        ++position;
        return current();
    }
};

// Skips blanks, then takes the bytes up to the next blank or the end; of a
// token longer than limit only limit + 1 bytes are kept. token starts empty.
template <typename Source>
Token gatherToken(Source& source, std::string& token, std::size_t limit)
{
    int c = source.current();
    while (c != kEnd && isSpace(c))
        c = source.advance();
    if (c == kEnd)
        return Token::End;
    std::size_t length = 0;
    while (c != kEnd && !isSpace(c)) {
        if (length <= limit)
            token.push_back(static_cast<char>(c));
        ++length;
        c = source.advance();
    }
    return length > limit ? Token::TooLong : Token::Read;
}

} // namespace

Token readToken(std::istream& in, std::string& token, std::size_t limit)
{
    token.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return Token::End;
    BufferSource source{*buffer};
    const Token read = gatherToken(source, token, limit);
    if (source.current() == kEnd)
        in.setstate(std::ios::eofbit);
    return read;
}

bool readClassicFloat(std::istream& in, float& value)
{
    const std::istream::sentry sentry(in);
    if (!sentry)
        return false;
    BufferSource source{*in.rdbuf()};
    NumberText text;
    gatherFloat(source, text);
    if (source.current() == kEnd)
        in.setstate(std::ios_base::eofbit);
    if (!convertClassic(text.begin(), text.end(), value))
        in.setstate(std::ios_base::failbit);
    return !in.fail();
}

bool TextCursor::open(const char* path)
{
    mBytes.clear();
    mPosition = 0;
    mComplete = true;
    mFailed = false;
    std::ifstream in;
    if (path)
        in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open())
        return false;
    char chunk[65536];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
        mBytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    mComplete = !in.bad();
    return true;
}

Token TextCursor::readToken(std::string& token, std::size_t limit)
{
    token.clear();
    if (mFailed)
        return Token::End;
    MemorySource source{mBytes, mPosition};
    return gatherToken(source, token, limit);
}

bool TextCursor::readFloat(float& value)
{
    if (!numberAhead(mBytes, mPosition, mFailed))
        return false;
    const std::size_t size = mBytes.size();
    // Most values are plain decimals followed by a blank.
    const char* first = mBytes.data() + mPosition;
    if (const char* end = shortDecimalAt(first, mBytes.data() + size, value)) {
        mPosition += static_cast<std::size_t>(end - first);
        return true;
    }
    MemorySource source{mBytes, mPosition};
    NumberText text;
    gatherFloat(source, text);
    if (!convertClassic(text.begin(), text.end(), value))
        mFailed = true;
    return !mFailed;
}

bool TextCursor::readInt(int& value)
{
    if (!numberAhead(mBytes, mPosition, mFailed))
        return false;
    const std::size_t size = mBytes.size();
    // The sign and digits the number facet would take.
    const std::size_t start = mPosition;
    const bool negative = mBytes[mPosition] == '-';
    if (negative || mBytes[mPosition] == '+')
        ++mPosition;
    const std::size_t digits = mPosition;
    int magnitude = 0;
    while (mPosition < size && mBytes[mPosition] >= '0' && mBytes[mPosition] <= '9') {
        magnitude = mPosition - digits < 9 ? magnitude * 10 + (mBytes[mPosition] - '0') : 0;
        ++mPosition;
    }
    // Up to nine digits cannot overflow: most values, read here at once.
    const std::size_t digitCount = mPosition - digits;
    if (digitCount > 0 && digitCount <= 9) {
        value = negative ? -magnitude : magnitude;
        return true;
    }
    if (!convertClassic(mBytes.data() + start, mBytes.data() + mPosition, value))
        mFailed = true;
    return !mFailed;
}

void TextCursor::skipLine()
{
    if (mFailed)
        return;
    while (mPosition < mBytes.size()) {
        const char c = mBytes[mPosition++];
        if (c == '\n' || c == '\r')
            return;
    }
}

} // namespace Utility
