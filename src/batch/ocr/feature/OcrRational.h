#ifndef TALVO_OCR_FEATURE_OCRRATIONAL_H
#define TALVO_OCR_FEATURE_OCRRATIONAL_H

namespace OCR {

// Exact fraction of two 32-bit integers. 2147483647/1 and -2147483648/1 stand
// for plus and minus infinity. Results that do not fit 32 bits after reduction
// saturate to those values.
class OCR_Rational {
public:
    OCR_Rational() = default;
    OCR_Rational(int numerator, int denominator = 1);

    void normalize();

    OCR_Rational& operator+=(OCR_Rational const& other);
    OCR_Rational& operator*=(OCR_Rational const& other);
    OCR_Rational& operator/=(OCR_Rational const& other);
    bool operator<(OCR_Rational const& other) const;

    OCR_Rational inverse() const;
    int round() const;

    // Answers the number of characters read, 0 (value unchanged) on failure.
    int parse(const char* text);

    // Text in a buffer shared by all fractions, valid until the next call.
    const char* to_decimal(int width, int digits) const;

    // Plain value fields; normalize() restores the invariant after a direct write.
    int numerator = 0;
    int denominator = 1;
};

} // namespace OCR

#endif
