#ifndef TALVO_OCR_FEATURE_OCRCHARSET_H
#define TALVO_OCR_FEATURE_OCRCHARSET_H

#include <exception>
#include <string>

namespace OCR {

// Raised by OCR::error; the glyph's calling sequence catches it and answers
// as for a glyph that was not recognised.
class Error : public std::exception {
public:
    explicit Error(std::string message);
    const char* what() const noexcept override;

private:
    std::string mMessage;
};

// Writes the message to standard error and leaves the recogniser by throwing
// OCR::Error. Callers write their own values before calling it.
[[noreturn]] void error(const char* message);

// Character sets a recogniser may answer in. No set enabled behaves as
// iso-8859-15 alone.
class OCR_Charset {
public:
    enum Value { ascii = 1, iso_8859_9 = 2, iso_8859_15 = 4 };

    OCR_Charset() = default;

    // Adds the set named exactly "ascii", "iso-8859-9" or "iso-8859-15".
    bool enable(const char* name);
    bool enabled(Value v) const;
    bool only(Value v) const;

    static void show_error(const char* program, const char* name);

private:
    int mSets = 0;
};

// Character codes of the UCS repertoire as plain ints.
namespace UCS {
int base_letter(int c);
bool isalpha(int c);
bool isalnum(int c);
bool islower(int c);
bool isupper(int c);
bool islower_small(int c);
bool islower_small_ambiguous(int c);
bool isvowel(int c);
bool isspace(int c);
int toupper(int c);
// accent: '\'' acute, '`' grave, '^' circumflex, ':' diaeresis.
int compose(int letter, int accent);
// The output byte of a code; 0 when the code has none.
unsigned char map_to_byte(int c);
std::string ucs_to_utf8(int c);
} // namespace UCS

// Tolerance test: within margin when percent > 0, else within percent of the
// larger magnitude.
bool similar(int a, int b, int percent, int margin);

} // namespace OCR

#endif
