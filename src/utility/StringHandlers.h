#pragma once

#include <string>
#include <vector>

namespace Utility {
namespace Converters {

class StringConverter {
public:
    // strtol-like decimal parse as 64 bits, narrowed to the low 32 bits.
    static int convertToInt(const char* text);
    static int convertToInt(const char* text, unsigned long n);
    static int convertToInt(const std::string& text);
    static long convertToLong(const char* text);
    static long convertToLong(const char* text, unsigned long n);
    static long convertToLong(const std::string& text);
    static double convertToDouble(const char* text);
    static double convertToDouble(const char* text, unsigned long n);
    static double convertToDouble(const std::string& text);
    static float convertToFloat(const char* text);
    static float convertToFloat(const char* text, unsigned long n);
    static float convertToFloat(const std::string& text);
    // True only for "yes" in any case.
    static bool convertToBool(const char* text);
    static bool convertToBool(const std::string& text);
    // False, buffer untouched, when the text and its NUL do not fit.
    static bool convertToChars(const std::string& text, char* buffer, int size);
    // out = the first n bytes of source, NUL bytes included.
    static bool convertToString(const char* source, int n, std::string& out);
};

// Byte-for-character conversion through the environment locale's
// std::ctype<wchar_t>; no multi-byte decoding.
class WStringConverter {
public:
    static void convertToWString(const std::string& text, std::wstring& out);
    static void convertToWString(const char* text, std::wstring& out);
    static std::wstring convertToWString(const std::string& text);
    // A character without a one-byte form becomes '_'.
    static void convertToString(const std::wstring& text, std::string& out);
    static void convertToString(const wchar_t* text, std::string& out);
    static std::string convertToString(const std::wstring& text);
    static bool convertToChars(const std::wstring& text, char* buffer, int size);
    static bool convertToChars(const wchar_t* text, char* buffer, int size);
    // *out becomes a new narrow copy (free with delete[]), *outSize its
    // length without the NUL. False for null arguments.
    static bool convertToChars(const wchar_t* text, char** out, int* outSize);
};

} // namespace Converters

namespace Handlers {

class StringHandler {
public:
    enum { FormatBufferSize = 400 };

    // C-string primitives
    static void copy(char* destination, const char* source, unsigned long n);
    static void copy(char* destination, const char* source);
    static char* concatenate(char* destination, const char* source, unsigned long n);
    static int compare(const char* a, const char* b);
    static int compare(const char* a, const char* b, unsigned long n);
    static int caseCompare(const char* a, const char* b);
    static int caseCompare(const std::string& a, const std::string& b);
    static int caseCompare(const char* a, const char* b, unsigned long n);
    static int caseCompare(const std::string& a, const std::string& b, unsigned long n);
    static unsigned long length(const char* text);
    static void toLower(char* text);
    static void toUpper(char* text);
    static void toLower(std::string& text);
    static void toUpper(std::string& text);
    // strtok with one process-wide position.
    static char* getToken(char* text, const char* delimiters);
    static void replace(char* text, char from, char to);
    static void replace(std::string& text, char from, char to);
    static const char* find(const char* haystack, unsigned long haystackLength, const char* needle,
                            unsigned long needleLength);
    static const char* find(const char* haystack, const char* needle);

    // Formatting into caller buffers or the shared 400-byte buffer.
    static void printn(char* buffer, unsigned long size, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void printString(char* destination, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static char* print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void printString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void printInt(std::string& out, int value);
    static char* printInt(int value);
    static void printFloat(std::string& out, float value);
    static char* printFloat(float value);
    static void printDouble(std::string& out, double value);
    static char* printDouble(double value);
    static char* getErrorString(int errorNumber);

    // Trimming, editing, searching and tokenising
    static void copyAsTrimmed(char* destination, char* source, unsigned long n);
    static char* concatenateAsTrimmed(char* destination, char* source, unsigned long n);
    static void removeCharacter(std::string& text, char c);
    static void removeRepeatingCharacter(std::string& text, char c);
    static void removeNonprintableCharacters(std::string& text);
    static std::string lastBetweenDelimiters(const std::string& text, const char* open, const char* close);
    static bool findAndCut(std::string& text, const std::string& mark, bool fromFirst, bool dropMark);
    static bool findAndCut(std::string& text, const std::string& startMark, const std::string& endMark,
                           bool dropMarks);
    // Keeps two literal marks from picking the one-mark form (pointer to bool).
    static bool findAndCut(std::string& text, const char* startMark, const char* endMark, bool dropMarks)
    {
        return findAndCut(text, std::string(startMark ? startMark : ""), std::string(endMark ? endMark : ""),
                          dropMarks);
    }
    static int tokenCount(const std::string& text, const char* delimiters);
    static void getTokens(const std::string& text, const char* delimiters, std::vector<std::string>& tokens);
};

class CharacterHandler {
public:
    // 0x00-0x08, 0x0E-0x1F and 0x80-0xFF.
    static bool isNonPrintable(char c);
    // C, J, O, P, S, U, V, W, X, Y and Z in either case: letters whose two
    // cases differ in size only.
    static bool isCaseInvertible(char c);
};

} // namespace Handlers
} // namespace Utility
