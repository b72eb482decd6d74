/*
 * Keeps the enabled character sets as bits and provides the character-code tables and the
 * tolerance comparison. Both queries read an empty mask as iso-8859-15, so that default disappears
 * as soon as one set is enabled. isalpha, islower, isupper and isvowel reduce codes from 128 up
 * through base_letter, which folds an accented letter to its ASCII letter, so a code it does not
 * know is no letter to them. Zero stands for no answer in the folding, composing and byte tables.
 */
#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace OCR {

Error::Error(std::string message) : mMessage(std::move(message)) {}

const char* Error::what() const noexcept { return mMessage.c_str(); }

// A null message becomes an empty text, since a std::string must not be built from a null pointer.
void error(const char* message)
{
    const char* text = message ? message : "";
    std::fprintf(stderr, "%s\n", text);
    throw Error(text);
}

namespace {

struct CharsetName {
    const char* name;
    OCR_Charset::Value value;
};

const CharsetName kCharsetNames[] = {
    {"ascii", OCR_Charset::ascii},
    {"iso-8859-9", OCR_Charset::iso_8859_9},
    {"iso-8859-15", OCR_Charset::iso_8859_15},
};

} // namespace

// The match is case-sensitive, and sets add up, so naming one twice changes nothing. A null or
// unknown name returns false and leaves the mask as it was.
bool OCR_Charset::enable(const char* name)
{
    if (!name)
        return false;
    for (const CharsetName& entry : kCharsetNames) {
        if (std::strcmp(name, entry.name) == 0) {
            mSets |= entry.value;
            return true;
        }
    }
    return false;
}

bool OCR_Charset::enabled(Value v) const
{
    if (mSets == 0)
        return v == iso_8859_15;
    return (mSets & v) != 0;
}

// True when v is the sole enabled set: with ascii and iso-8859-15 both enabled the mask is 5,
// which equals neither 1 nor 4.
bool OCR_Charset::only(Value v) const
{
    if (mSets == 0)
        return v == iso_8859_15;
    return mSets == v;
}

void OCR_Charset::show_error(const char* program, const char* name)
{
    if (name && std::strcmp(name, "help") != 0)
        std::fprintf(stderr, "%s: bad charset '%s'\n", program ? program : "", name);
    std::fprintf(stderr, "Valid charset names are:");
    for (const CharsetName& entry : kCharsetNames)
        std::fprintf(stderr, "  %s", entry.name);
    std::fprintf(stderr, "\n");
}

namespace UCS {

namespace {

bool asciiUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool asciiLower(int c) { return c >= 'a' && c <= 'z'; }

} // namespace

// Gaps between the ranges, such as 198, 215 and 247, fall through to 0. The first test sets the
// lower bound of 192, which lets the 'A' line check just its upper end.
int base_letter(int c)
{
    if (c < 192 || c > 351)
        return 0;
    if (c <= 197) return 'A';
    if (c == 199) return 'C';
    if (c >= 200 && c <= 203) return 'E';
    if (c >= 204 && c <= 207) return 'I';
    if (c == 209) return 'N';
    if (c >= 210 && c <= 214) return 'O';
    if (c >= 217 && c <= 220) return 'U';
    if (c == 221) return 'Y';
    if (c >= 224 && c <= 229) return 'a';
    if (c == 231) return 'c';
    if (c >= 232 && c <= 235) return 'e';
    if (c >= 236 && c <= 239) return 'i';
    if (c == 241) return 'n';
    if (c >= 242 && c <= 246) return 'o';
    if (c >= 249 && c <= 252) return 'u';
    if (c == 253 || c == 255) return 'y';
    switch (c) {
    case 286: return 'G';
    case 287: return 'g';
    case 304: return 'I';
    case 305: return 'i';
    case 350: return 'S';
    case 351: return 's';
    default: return 0;
    }
}

bool isalpha(int c)
{
    if (c < 128)
        return asciiUpper(c) || asciiLower(c);
    return base_letter(c) != 0;
}

bool isalnum(int c) { return isalpha(c) || (c >= '0' && c <= '9'); }

bool islower(int c)
{
    if (c < 128)
        return asciiLower(c);
    return asciiLower(base_letter(c));
}

bool isupper(int c)
{
    if (c < 128)
        return asciiUpper(c);
    return asciiUpper(base_letter(c));
}

bool islower_small(int c)
{
    switch (c) {
    case 'a': case 'c': case 'e': case 'm': case 'n': case 'o': case 'r':
    case 's': case 'u': case 'v': case 'w': case 'x': case 'z':
        return true;
    default:
        return false;
    }
}

bool islower_small_ambiguous(int c)
{
    switch (c) {
    case 'c': case 'o': case 's': case 'u': case 'v': case 'w': case 'x': case 'z':
        return true;
    default:
        return false;
    }
}

bool isvowel(int c)
{
    if (c > 127)
        c = base_letter(c);
    if (asciiUpper(c))
        c = c - 'A' + 'a';
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

bool isspace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int toupper(int c)
{
    if (c >= 0 && c < 128)
        return asciiLower(c) ? c - 'a' + 'A' : c;
    // These lower-case codes sit 32 above their capitals. 247 and 255 are left out because 215 is
    // the multiplication sign and 223 the sharp s.
    if ((c >= 224 && c <= 229) || c == 231 || (c >= 232 && c <= 239) || (c >= 241 && c <= 246)
        || (c >= 249 && c <= 253))
        return c - 32;
    if (c == 287 || c == 351)
        return c - 1;
    return c;
}

// 'l' and '|' are composed as 'i', 'V' as 'U' and '9' as 'g'. For N, any accent but ':' gives the
// tilde form; G, S and Z ignore the accent.
int compose(int letter, int accent)
{
    // Accented forms in the order acute, grave, circumflex, diaeresis.
    auto pick = [accent](int acute, int grave, int circumflex, int diaeresis) {
        switch (accent) {
        case '\'': return acute;
        case '`': return grave;
        case '^': return circumflex;
        case ':': return diaeresis;
        default: return 0;
        }
    };
    switch (letter) {
    case 'A': return pick(193, 192, 194, 196);
    case 'E': return pick(201, 200, 202, 203);
    case 'I': return pick(205, 204, 206, 207);
    case 'O': return pick(211, 210, 212, 214);
    case 'U': case 'V': return pick(218, 217, 219, 220);
    case 'a': return pick(225, 224, 226, 228);
    case 'e': return pick(233, 232, 234, 235);
    case 'i': case 'l': case '|': return pick(237, 236, 238, 239);
    case 'o': return pick(243, 242, 244, 246);
    case 'u': case 'v': return pick(250, 249, 251, 252);
    case 'y': return pick(253, 0, 0, 255);
    case 'N': return accent == ':' ? 0 : 209;
    case 'n': return accent == ':' ? 0 : 241;
    case 'G': return 286;
    case '9': case 'g': return 287;
    case 'S': return 352;
    case 's': return 353;
    case 'Z': return 381;
    case 'z': return 382;
    default: return 0;
    }
}

// Codes below 256 pass unchanged, so the mapping cannot be reversed: 208 and 286 both give 0xD0. A
// result of 0 also comes from code 0 itself.
unsigned char map_to_byte(int c)
{
    if (c >= 0 && c < 256)
        return static_cast<unsigned char>(c);
    switch (c) {
    case 286: return 0xD0;
    case 287: return 0xF0;
    case 304: return 0xDD;
    case 305: return 0xFD;
    case 350: return 0xDE;
    case 351: return 0xFE;
    case 352: return 0xA6;
    case 353: return 0xA8;
    case 381: return 0xB4;
    case 382: return 0xB8;
    case 8364: return 0xA4;
    default: return 0;
    }
}

// Surrogates and codes outside 0 to 0x10FFFF give an empty string. Code 233 (0xE9) takes two
// bytes: 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9.
std::string ucs_to_utf8(int c)
{
    std::string out;
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return out;
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

} // namespace UCS

// Subtracting in 64 bits keeps far-apart ints from overflowing. With percent 20 and margin 1, the
// values 10 and 12 differ by 2, beyond the margin, but 200 <= 20 * 12 holds. With percent 0 the
// margin is skipped and only equal values pass.
bool similar(int a, int b, int percent, int margin)
{
    const std::int64_t difference = std::llabs(static_cast<std::int64_t>(a) - b);
    if (percent > 0 && difference <= margin)
        return true;
    const std::int64_t larger = std::max(std::llabs(a), std::llabs(b));
    return 100 * difference <= static_cast<std::int64_t>(percent) * larger;
}

} // namespace OCR
