/*
 * Turns text into numbers, converts between narrow and wide strings, and formats, trims, cuts and
 * splits text. The numeric overloads funnel into two small parsers, and the wide conversions share
 * one facet taken from a locale built on first use. Formatting, apart from printn, goes through
 * one file-level buffer, error texts have a second one, and getToken remembers its place in a
 * file-level pointer. None of this state is locked, so returned pointers hold their text just
 * until the next call that uses the same buffer. Token counting and token extraction run the same
 * scanner, which keeps their results in step.
 */
#include "utility/StringHandlers.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <strings.h>

namespace Utility {
namespace Converters {

// ---------------------------------------------------------------- StringConverter

namespace {
// Skips leading white space and stops at the first character that is not part of the number:
// "12abc" gives 12, "abc" gives 0. Null also gives 0, so a result of 0 does not prove that a
// number was present.
long long parseLongLong(const char* text)
{
    if (!text)
        return 0;
    // strtoll sets errno on overflow; restoring it keeps a conversion from disturbing an error the
    // caller has yet to read.
    const int savedErrno = errno;
    const long long value = std::strtoll(text, nullptr, 10); // held at its limits on overflow
    errno = savedErrno;
    return value;
}

// Same null and errno handling as parseLongLong. strtod takes its decimal point from the current C
// locale, so the reading of "1,5" depends on the program's setlocale state.
double parseDouble(const char* text)
{
    if (!text)
        return 0.0;
    const int savedErrno = errno;
    const double value = std::strtod(text, nullptr);
    errno = savedErrno;
    return value;
}

// Makes a terminated copy so that the parsers stop after n bytes: "12345" with n = 3 is read as
// 123. The source needs no NUL of its own, but n bytes must be readable.
std::string firstBytes(const char* text, unsigned long n)
{
    return text ? std::string(text, n) : std::string();
}
} // namespace

// Larger values wrap instead of being clamped: "4294967301" is 2^32 + 5 and gives 5. Text beyond
// the 64-bit maximum is held at that maximum, whose low 32 bits are all ones, and so gives -1.
int StringConverter::convertToInt(const char* text)
{
    return static_cast<int>(static_cast<unsigned long long>(parseLongLong(text)) & 0xFFFFFFFFULL);
}

int StringConverter::convertToInt(const char* text, unsigned long n)
{
    return convertToInt(firstBytes(text, n).c_str());
}

int StringConverter::convertToInt(const std::string& text)
{
    return convertToInt(text.c_str());
}

// Keeps the full 64-bit value where long has 64 bits; a 32-bit long would narrow it.
long StringConverter::convertToLong(const char* text)
{
    return static_cast<long>(parseLongLong(text));
}

long StringConverter::convertToLong(const char* text, unsigned long n)
{
    return convertToLong(firstBytes(text, n).c_str());
}

long StringConverter::convertToLong(const std::string& text)
{
    return convertToLong(text.c_str());
}

double StringConverter::convertToDouble(const char* text)
{
    return parseDouble(text);
}

double StringConverter::convertToDouble(const char* text, unsigned long n)
{
    return parseDouble(firstBytes(text, n).c_str());
}

double StringConverter::convertToDouble(const std::string& text)
{
    return parseDouble(text.c_str());
}

// The float forms parse as double and narrow afterwards, so they accept the same text as the
// double forms.
float StringConverter::convertToFloat(const char* text)
{
    return static_cast<float>(convertToDouble(text));
}

float StringConverter::convertToFloat(const char* text, unsigned long n)
{
    return static_cast<float>(convertToDouble(text, n));
}

float StringConverter::convertToFloat(const std::string& text)
{
    return static_cast<float>(convertToDouble(text));
}

// The whole text must match, so "yes " with a trailing space is false, as is null.
bool StringConverter::convertToBool(const char* text)
{
    return text && strcasecmp(text, "yes") == 0;
}

bool StringConverter::convertToBool(const std::string& text)
{
    return convertToBool(text.c_str());
}

bool StringConverter::convertToChars(const std::string& text, char* buffer, int size)
{
    // The size must be known to be positive before the cast, since a negative one would turn into
    // a huge unsigned limit. With size 4, "abc" fits and "abcd" is refused, because one byte is
    // kept for the NUL.
    if (!buffer || size <= 0 || text.size() >= static_cast<unsigned>(size))
        return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

// Null or a count of zero or less empties out and still returns true, so the result does not tell
// whether there was input.
bool StringConverter::convertToString(const char* source, int n, std::string& out)
{
    if (!source || n <= 0)
        out.clear();
    else
        out.assign(source, static_cast<size_t>(n));
    return true;
}

// ---------------------------------------------------------------- WStringConverter

namespace {
// The environment's locale; the classic one when the environment names a
// locale that cannot be made.
const std::locale& environmentLocale()
{
    // Built once, on the first conversion; later changes to the environment's locale settings have
    // no effect here.
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

// The reference stays usable after return because the static locale keeps the facet alive.
const std::ctype<wchar_t>& wideFacet()
{
    return std::use_facet<std::ctype<wchar_t>>(environmentLocale());
}

// Writes exactly length bytes and no NUL; callers that fill a C buffer add the terminator
// themselves.
void narrowInto(const wchar_t* text, size_t length, char* out)
{
    const std::ctype<wchar_t>& facet = wideFacet();
    for (size_t i = 0; i < length; ++i)
        out[i] = facet.narrow(text[i], '_');
}
} // namespace

// Each byte becomes one wide character, so out has as many elements as text has bytes; a two-byte
// UTF-8 letter turns into two elements.
void WStringConverter::convertToWString(const std::string& text, std::wstring& out)
{
    const std::ctype<wchar_t>& facet = wideFacet();
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = facet.widen(text[i]);
}

void WStringConverter::convertToWString(const char* text, std::wstring& out)
{
    convertToWString(std::string(text ? text : ""), out);
}

std::wstring WStringConverter::convertToWString(const std::string& text)
{
    std::wstring out;
    convertToWString(text, out);
    return out;
}

void WStringConverter::convertToString(const std::wstring& text, std::string& out)
{
    out.resize(text.size());
    if (!text.empty())
        narrowInto(text.data(), text.size(), &out[0]);
}

void WStringConverter::convertToString(const wchar_t* text, std::string& out)
{
    convertToString(std::wstring(text ? text : L""), out);
}

std::string WStringConverter::convertToString(const std::wstring& text)
{
    std::string out;
    convertToString(text, out);
    return out;
}

bool WStringConverter::convertToChars(const std::wstring& text, char* buffer, int size)
{
    if (!buffer || size <= 0 || text.size() >= static_cast<unsigned>(size))
        return false;
    narrowInto(text.data(), text.size(), buffer);
    buffer[text.size()] = '\0';
    return true;
}

bool WStringConverter::convertToChars(const wchar_t* text, char* buffer, int size)
{
    if (!text)
        return false;
    return convertToChars(std::wstring(text), buffer, size);
}

// The caller owns the new array. On failure *out and *outSize keep their earlier values, so the
// result must be tested before the pointer is used or deleted.
bool WStringConverter::convertToChars(const wchar_t* text, char** out, int* outSize)
{
    if (!text || !out || !outSize)
        return false;
    const size_t length = std::wcslen(text);
    // Keeps both the length and the length plus its NUL within int, the type of *outSize.
    if (length > static_cast<size_t>(__INT_MAX__ - 1))
        return false;
    char* copy = new char[length + 1];
    narrowInto(text, length, copy);
    copy[length] = '\0';
    *out = copy;
    *outSize = static_cast<int>(length);
    return true;
}

} // namespace Converters

namespace Handlers {

namespace {
// Holds at most 399 characters and a NUL. print hands out this address, so text that must outlive
// the next formatting call has to be copied.
char gFormatBuffer[StringHandler::FormatBufferSize];
// Kept apart from gFormatBuffer so that a getErrorString result can be passed as an argument to
// print without being overwritten while it is read.
char gErrorBuffer[StringHandler::FormatBufferSize];
char* gTokenPosition = nullptr;

// Longer output is cut to fit. Arguments must not point into gFormatBuffer, because source and
// target of the formatting may not overlap.
void formatShared(const char* format, va_list arguments)
{
    std::vsnprintf(gFormatBuffer, sizeof(gFormatBuffer), format, arguments);
}

// A fixed set instead of isspace, so trimming does not change with the locale.
bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space or a byte 0x80..0xFF.
bool isTrimmed(char c)
{
    // The cast makes bytes from 0x80 up negative even where plain char is unsigned.
    return isWhiteSpace(c) || static_cast<signed char>(c) < 0;
}
} // namespace

// ---------------------------------------------------------------- C-string primitives

void StringHandler::copy(char* destination, const char* source, unsigned long n)
{
    // strncpy fills the rest with NULs when source is shorter than n, but writes no terminator
    // when source has n or more characters; the caller must then add one.
    std::strncpy(destination, source, n);
}

void StringHandler::copy(char* destination, const char* source)
{
    // The extra byte carries the NUL. The two areas must not overlap, and destination needs room
    // for the whole text.
    std::memcpy(destination, source, std::strlen(source) + 1);
}

// n limits the characters appended, not the total size: destination needs room for its present
// text, up to n more characters and a NUL.
char* StringHandler::concatenate(char* destination, const char* source, unsigned long n)
{
    return std::strncat(destination, source, n);
}

int StringHandler::compare(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

int StringHandler::compare(const char* a, const char* b, unsigned long n)
{
    return std::strncmp(a, b, n);
}

int StringHandler::caseCompare(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

// Goes through c_str, so the comparison ends at an embedded NUL.
int StringHandler::caseCompare(const std::string& a, const std::string& b)
{
    return caseCompare(a.c_str(), b.c_str());
}

int StringHandler::caseCompare(const char* a, const char* b, unsigned long n)
{
    return strncasecmp(a, b, n);
}

int StringHandler::caseCompare(const std::string& a, const std::string& b, unsigned long n)
{
    return caseCompare(a.c_str(), b.c_str(), n);
}

// Answers 0 for null; the two-argument find relies on this to turn a null needle into "not found".
unsigned long StringHandler::length(const char* text)
{
    return text ? std::strlen(text) : 0;
}

void StringHandler::toLower(char* text)
{
    // The detour through unsigned char is required: the C library's case functions are undefined
    // for negative values other than EOF.
    for (; text && *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

void StringHandler::toUpper(char* text)
{
    for (; text && *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

void StringHandler::toLower(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void StringHandler::toUpper(std::string& text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Pass the text once, then null for each further token: "a,b" gives "a", "b", then null.
// Delimiters in the text are overwritten with NUL, so it must be writable and stay alive during
// the scan. Starting on another text drops the position in the first.
char* StringHandler::getToken(char* text, const char* delimiters)
{
    if (!text && !gTokenPosition)
        return nullptr;
    return strtok_r(text, delimiters, &gTokenPosition);
}

void StringHandler::replace(char* text, char from, char to)
{
    if (!text)
        return;
    // The length is measured again on each pass, so replacing with '\0' ends the loop at the first
    // match, while the std::string form goes on to the end.
    for (size_t i = 0; i < std::strlen(text); ++i)
        if (text[i] == from)
            text[i] = to;
}

void StringHandler::replace(std::string& text, char from, char to)
{
    for (char& c : text)
        if (c == from)
            c = to;
}

// Works on lengths, so neither text needs a terminator and NUL bytes can be matched. An empty
// needle gives null, unlike strstr, which would return the haystack.
const char* StringHandler::find(const char* haystack, unsigned long haystackLength, const char* needle,
                                unsigned long needleLength)
{
    if (!haystack || !needle || needleLength == 0 || needleLength > haystackLength)
        return nullptr;
    return static_cast<const char*>(memmem(haystack, haystackLength, needle, needleLength));
}

const char* StringHandler::find(const char* haystack, const char* needle)
{
    return find(haystack, length(haystack), needle, length(needle));
}

// ---------------------------------------------------------------- formatting

void StringHandler::printn(char* buffer, unsigned long size, const char* format, ...)
{
    // Writes straight into the caller's buffer and leaves the shared one alone; longer text is cut
    // to size - 1 characters.
    if (!buffer || size == 0)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
}

// Destination must hold the finished text, which can reach 400 bytes with its NUL. It may itself
// be an argument, since formatting is complete before the copy starts.
void StringHandler::printString(char* destination, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatShared(format, arguments);
    va_end(arguments);
    std::strcpy(destination, gFormatBuffer);
}

// Two calls return the same address, so after print("%d", 1) and print("%d", 2) both pointers read
// "2".
char* StringHandler::print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatShared(format, arguments);
    va_end(arguments);
    return gFormatBuffer;
}

void StringHandler::printString(std::string& out, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    formatShared(format, arguments);
    va_end(arguments);
    out = gFormatBuffer;
}

void StringHandler::printInt(std::string& out, int value)
{
    printString(out, "%d", value);
}

char* StringHandler::printInt(int value)
{
    return print("%d", value);
}

// %f gives six decimals, so 1.5 becomes "1.500000".
void StringHandler::printFloat(std::string& out, float value)
{
    printString(out, "%f", static_cast<double>(value));
}

char* StringHandler::printFloat(float value)
{
    return print("%f", static_cast<double>(value));
}

void StringHandler::printDouble(std::string& out, double value)
{
    printString(out, "%f", value);
}

char* StringHandler::printDouble(double value)
{
    return print("%f", value);
}

char* StringHandler::getErrorString(int errorNumber)
{
    // GNU strerror_r may answer a static text instead of filling the buffer.
    char scratch[FormatBufferSize];
    const char* text = strerror_r(errorNumber, scratch, sizeof(scratch));
    // Copied because scratch ends with this call. The "%s" keeps percent signs in the message from
    // being read as conversions.
    std::snprintf(gErrorBuffer, sizeof(gErrorBuffer), "%s", text ? text : "");
    return gErrorBuffer;
}

// ---------------------------------------------------------------- trimming and editing

void StringHandler::copyAsTrimmed(char* destination, char* source, unsigned long n)
{
    // Destination needs n + 1 bytes, and each of them is written. With "  ab " and n = 5, start is
    // 2 and count is 3, so "ab " is copied, three NULs follow, and the last loop clears the
    // trailing space to leave "ab". White space inside the text stays.
    const size_t considered = strnlen(source, n);
    size_t start = 0;
    while (start < considered && isTrimmed(source[start]))
        ++start;
    const size_t count = considered - start;
    std::memcpy(destination, source + start, count);
    std::memset(destination + count, 0, n + 1 - count);
    for (size_t end = count; end > 0 && isTrimmed(destination[end - 1]); --end)
        destination[end - 1] = '\0';
}

// Here n limits the total length, so destination needs n + 1 bytes. The remaining room counts
// source bytes before trimming: "ab" plus "  cd" with n = 5 looks at "  c" and gives "abc".
char* StringHandler::concatenateAsTrimmed(char* destination, char* source, unsigned long n)
{
    const size_t present = std::strlen(destination);
    // Without this test n - present would wrap round to a huge count.
    if (present > n)
        return destination;
    copyAsTrimmed(destination + present, source, n - present);
    return destination;
}

void StringHandler::removeCharacter(std::string& text, char c)
{
    std::string kept;
    kept.reserve(text.size());
    for (char x : text)
        if (x != c)
            kept += x;
    text.swap(kept);
}

void StringHandler::removeRepeatingCharacter(std::string& text, char c)
{
    if (text.size() < 2)
        return;
    std::string kept;
    kept.reserve(text.size());
    // Drops c when another c follows, so the last of each run survives: "a--b---c" becomes
    // "a-b-c". Runs of other characters stay as they are.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == c && i + 1 < text.size() && text[i + 1] == c))
            kept += text[i];
    text.swap(kept);
}

void StringHandler::removeNonprintableCharacters(std::string& text)
{
    // Compacts in place; kept never passes i, so no unread character is overwritten. Tabs and line
    // breaks stay.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!CharacterHandler::isNonPrintable(text[i]))
            text[kept++] = text[i];
    text.erase(kept);
}

// "a(b)(c)" with "(" and ")" gives "c". If the last close mark lies before the last open mark, or
// is absent, the rest after the open mark is returned; with just a close mark, the part before it;
// with neither, the whole text. Null or empty marks count as absent.
std::string StringHandler::lastBetweenDelimiters(const std::string& text, const char* open, const char* close)
{
    const std::string openMark(open ? open : "");
    const std::string closeMark(close ? close : "");
    const std::string::size_type o = openMark.empty() ? std::string::npos : text.rfind(openMark);
    const std::string::size_type c = closeMark.empty() ? std::string::npos : text.rfind(closeMark);
    if (o != std::string::npos) {
        const std::string::size_type begin = o + openMark.size();
        if (c != std::string::npos && c >= begin)
            return text.substr(begin, c - begin);
        return text.substr(begin);
    }
    if (c != std::string::npos)
        return text.substr(0, c);
    return text;
}

// Keeps what follows the first mark or what precedes the last one. For "k=v=w" and "=" with the
// mark dropped, fromFirst gives "v=w" and otherwise "k=v". Returns false and leaves text alone
// when the mark is empty or not found.
bool StringHandler::findAndCut(std::string& text, const std::string& mark, bool fromFirst, bool dropMark)
{
    if (mark.empty() || mark.size() > text.size())
        return false;
    const std::string::size_type at = fromFirst ? text.find(mark) : text.rfind(mark);
    if (at == std::string::npos)
        return false;
    if (fromFirst)
        text.erase(0, dropMark ? at + mark.size() : at);
    else
        text.erase(dropMark ? at : at + mark.size());
    return true;
}

bool StringHandler::findAndCut(std::string& text, const std::string& startMark, const std::string& endMark,
                               bool dropMarks)
{
    // The end mark is sought in what the first cut left: "x[ab]y" becomes "ab]y", then "ab".
    // Separate variables make both cuts run; joining the calls with || would skip the second after
    // a success.
    const bool cutStart = findAndCut(text, startMark, true, dropMarks);
    const bool cutEnd = findAndCut(text, endMark, false, dropMarks);
    return cutStart || cutEnd;
}

namespace {
// Calls found(begin, length) for each maximal run without a delimiter.
template <typename Found>
void forEachToken(const std::string& text, const char* delimiters, Found found)
{
    // Neighbouring delimiters produce no empty tokens: ",a,,b" reports (1, 1) and (4, 1). With a
    // null or empty set, a non-empty text is one token.
    const std::string delimiterSet(delimiters ? delimiters : "");
    std::string::size_type begin = text.find_first_not_of(delimiterSet);
    while (begin != std::string::npos) {
        std::string::size_type end = text.find_first_of(delimiterSet, begin);
        const std::string::size_type stop = end == std::string::npos ? text.size() : end;
        found(begin, stop - begin);
        if (end == std::string::npos)
            break;
        begin = text.find_first_not_of(delimiterSet, end);
    }
}
} // namespace

// Empty text counts as one token, yet text made of delimiters alone, such as ",,", counts as none.
int StringHandler::tokenCount(const std::string& text, const char* delimiters)
{
    if (text.empty())
        return 1;
    int count = 0;
    forEachToken(text, delimiters, [&count](size_t, size_t) { ++count; });
    return count;
}

void StringHandler::getTokens(const std::string& text, const char* delimiters, std::vector<std::string>& tokens)
{
    // Sized by the same scan that fills it below, so index stays in range. Empty text yields one
    // empty token.
    tokens.resize(static_cast<size_t>(tokenCount(text, delimiters)));
    if (text.empty()) {
        tokens[0].clear();
        return;
    }
    size_t index = 0;
    forEachToken(text, delimiters,
                 [&](size_t begin, size_t length) { tokens[index++] = text.substr(begin, length); });
}

// ---------------------------------------------------------------- CharacterHandler

bool CharacterHandler::isNonPrintable(char c)
{
    const signed char value = static_cast<signed char>(c);
    return value < 0 || value <= 0x08 || (value >= 0x0E && value <= 0x1F);
}

bool CharacterHandler::isCaseInvertible(char c)
{
    // strchr also finds the terminating NUL of its list, so '\0' has to be ruled out first.
    return c != '\0' && std::strchr("CJOPSUVWXYZcjopsuvwxyz", c) != nullptr;
}

} // namespace Handlers
} // namespace Utility
