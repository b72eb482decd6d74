/*
 * Does fraction arithmetic, comparison, parsing and decimal output with wide intermediates, then
 * brings each result back to two 32-bit terms. The operators copy both operands with positive
 * denominators, cancel common factors, and pass the result to storeNormalized() or, for sums,
 * straight to store(). storeNormalized() settles zero, a zero denominator and the sign before
 * store() deals with the range. Infinity is no separate state but an extreme integer over 1, so
 * later arithmetic treats it as an ordinary number.
 */
#include "batch/ocr/feature/OcrRational.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace OCR {

namespace {

// Wide enough for every product and sum of two 32-bit fractions.
__extension__ typedef __int128 Wide;

const int kPlusInfinity = INT_MAX;
const int kMinusInfinity = INT_MIN;

Wide absolute(Wide value) { return value < 0 ? -value : value; }

// Euclid's algorithm on magnitudes, so the result is never negative and dividing by it keeps the
// signs. gcd(0, n) is |n|, which turns a zero numerator into 0/1; gcd(0, 0) is 0 and must not be
// used as a divisor.
Wide gcd(Wide a, Wide b)
{
    a = absolute(a);
    b = absolute(b);
    while (b != 0) {
        const Wide rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

bool fits(Wide value) { return value >= INT_MIN && value <= INT_MAX; }

// Stores num/den (den > 0) into a 32-bit fraction. Unless both already fit,
// the fraction is reduced; a value beyond the 32-bit range becomes the
// matching infinity, and a value within it whose terms are still too large is
// approximated by scaling both terms down.
void store(OCR_Rational& out, Wide num, Wide den)
{
    if (!fits(num) || !fits(den)) {
        const Wide divisor = gcd(num, den);
        if (divisor > 1) {
            num /= divisor;
            den /= divisor;
        }
    }
    if (!fits(num) || !fits(den)) {
        if (num / den > INT_MAX || (num / den == INT_MAX && num % den != 0)) {
            out.numerator = kPlusInfinity;
            out.denominator = 1;
            return;
        }
        if (num / den < INT_MIN || (num / den == INT_MIN && num % den != 0)) {
            out.numerator = kMinusInfinity;
            out.denominator = 1;
            return;
        }
        // The value fits but its terms do not: approximate it over the largest
        // denominator that keeps both terms within 32 bits.
        Wide target = den < INT_MAX ? den : INT_MAX;
        // Caps the denominator where |num| * target / den would pass INT_MAX. num cannot be 0
        // here, since the reduction above would have left 0/1. Example: -1/2147483648 gets target
        // 2147483647, its numerator rounds to -1, and -1/2147483647 is stored.
        const Wide limit = den * INT_MAX / absolute(num);
        if (limit < target)
            target = limit;
        if (target < 1)
            target = 1;
        const Wide scaled = num * target;
        // Integer division truncates, so half of den is added in the direction of the sign first.
        // A tiny value can still round to 0, which is then stored as 0/1.
        num = scaled >= 0 ? (scaled + den / 2) / den : (scaled - den / 2) / den;
        den = target;
        const Wide common = gcd(num, den);
        if (num == 0) {
            den = 1;
        } else if (common > 1) {
            num /= common;
            den /= common;
        }
    }
    out.numerator = static_cast<int>(num);
    out.denominator = static_cast<int>(den);
}

// Normalises num/den with wide terms into out.
void storeNormalized(OCR_Rational& out, Wide num, Wide den)
{
    // Zero is tested before the denominator, so 0/0 becomes 0/1 and only a nonzero numerator over
    // 0 becomes an infinity.
    if (num == 0) {
        out.numerator = 0;
        out.denominator = 1;
        return;
    }
    if (den == 0) {
        out.numerator = num > 0 ? kPlusInfinity : kMinusInfinity;
        out.denominator = 1;
        return;
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (den != 1) {
        const Wide divisor = gcd(num, den);
        num /= divisor;
        den /= divisor;
    }
    store(out, num, den);
}

// A copy with a positive denominator, for operations defined on normal values.
OCR_Rational proper(OCR_Rational const& value)
{
    if (value.denominator > 0)
        return value;
    OCR_Rational copy = value;
    copy.normalize();
    return copy;
}

} // namespace

OCR_Rational::OCR_Rational(int numerator_, int denominator_)
    : numerator(numerator_), denominator(denominator_)
{
    normalize();
}

void OCR_Rational::normalize() { storeNormalized(*this, numerator, denominator); }

OCR_Rational& OCR_Rational::operator+=(OCR_Rational const& other)
{
    const OCR_Rational x = proper(*this);
    const OCR_Rational y = proper(other);
    const Wide a = x.numerator, b = x.denominator, c = y.numerator, d = y.denominator;
    // Least common denominator. For 1/6 + 1/4 it is 6 / 2 * 4 = 12, and the numerator is 1 * 2 + 3
    // * 1 = 5. store() reduces only when a term is too large, so 1/4 + 1/4 stays 2/4.
    const Wide common = absolute((b / gcd(b, d)) * d);
    store(*this, a * (common / b) + (common / d) * c, common);
    return *this;
}

OCR_Rational& OCR_Rational::operator*=(OCR_Rational const& other)
{
    const OCR_Rational x = proper(*this);
    const OCR_Rational y = proper(other);
    const Wide a = x.numerator, b = x.denominator, c = y.numerator, d = y.denominator;
    // Denominators are positive, so neither divisor is 0.
    const Wide g1 = gcd(a, d);
    const Wide g2 = gcd(c, b);
    storeNormalized(*this, (a / g1) * (c / g2), (b / g2) * (d / g1));
    return *this;
}

OCR_Rational& OCR_Rational::operator/=(OCR_Rational const& other)
{
    const OCR_Rational x = proper(*this);
    const OCR_Rational y = proper(other);
    const Wide a = x.numerator, b = x.denominator, c = y.numerator, d = y.denominator;
    // A zero dividend is settled before a zero divisor, so 0 divided by 0 answers 0.
    if (a == 0) {
        numerator = 0;
        denominator = 1;
        return *this;
    }
    if (c == 0) {
        numerator = a > 0 ? kPlusInfinity : kMinusInfinity;
        denominator = 1;
        return *this;
    }
    const Wide g1 = gcd(a, c);
    const Wide g2 = gcd(b, d);
    storeNormalized(*this, (a / g1) * (d / g2), (b / g2) * (c / g1));
    return *this;
}

bool OCR_Rational::operator<(OCR_Rational const& other) const
{
    const OCR_Rational x = proper(*this);
    const OCR_Rational y = proper(other);
    const Wide a = x.numerator, b = x.denominator, c = y.numerator, d = y.denominator;
    if (a < 0 && c >= 0)
        return true;
    if (a >= 0 && c <= 0)
        return false;
    // Both values are now nonzero with the same sign, so g1 below cannot be 0. Whole parts decide
    // first; 5/2 and 8/3 both have 2, so the cross products 5 * 3 < 2 * 8 decide.
    const Wide quotientA = a / b;
    const Wide quotientC = c / d;
    if (quotientA != quotientC)
        return quotientA < quotientC;
    const Wide g1 = gcd(a, c);
    const Wide g2 = gcd(b, d);
    return (a / g1) * (d / g2) < (b / g2) * (c / g1);
}

OCR_Rational OCR_Rational::inverse() const
{
    const OCR_Rational x = proper(*this);
    OCR_Rational result;
    if (x.numerator == 0) {
        result.numerator = kPlusInfinity;
        result.denominator = 1;
    } else if (x.numerator > 0) {
        storeNormalized(result, x.denominator, x.numerator);
    } else {
        // Negating both terms keeps the new denominator positive. The cast comes first because
        // -INT_MIN does not fit an int.
        storeNormalized(result, -static_cast<Wide>(x.denominator), -static_cast<Wide>(x.numerator));
    }
    return result;
}

int OCR_Rational::round() const
{
    const OCR_Rational x = proper(*this);
    const Wide a = x.numerator, b = x.denominator;
    Wide quotient = a / b;
    const Wide rest = absolute(a) % b;
    // A half rounds away from zero: 5/2 leaves rest 1 >= 2 - 1 and gives 3, and -5/2 gives -3.
    if (rest > 0 && rest >= b - rest)
        quotient += a >= 0 ? 1 : -1;
    return fits(quotient) ? static_cast<int>(quotient) : (quotient > 0 ? INT_MAX : INT_MIN);
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits into value under the 32-bit overflow rule; false on overflow.
bool readDigits(const char*& p, long long& value, int& count)
{
    count = 0;
    while (isDigit(*p)) {
        const int digit = *p - '0';
        // Tests before multiplying. At 214748364 a next digit 7 is accepted and gives INT_MAX,
        // while 8 is refused.
        if (value > (INT_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
        ++count;
        ++p;
    }
    return true;
}

} // namespace

int OCR_Rational::parse(const char* text)
{
    if (!text || !*text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!isDigit(*p) && *p != '.')
        return 0;

    long long num = 0;
    long long den = 1;
    int count = 0;
    if (!readDigits(p, num, count))
        return 0;
    if (*p == '.') {
        ++p;
        if (!isDigit(*p))
            return 0;
        // The fraction digits continue the same number: "12.5" goes from 12 to 125 with count 1,
        // so den becomes 10. More than nine digits are refused because 10^10 exceeds 32 bits.
        if (!readDigits(p, num, count) || count > 9)
            return 0;
        for (int i = 0; i < count; ++i)
            den *= 10;
    } else if (*p == '/') {
        ++p;
        if (!isDigit(*p))
            return 0;
        den = 0;
        if (!readDigits(p, den, count) || den == 0)
            return 0;
    }
    if (*p == '%') {
        ++p;
        // Divides by 100, taking zeros from num where possible so that den grows less. "50%"
        // becomes 5/10 and is stored as 1/2. The limits on den keep its product within INT_MAX.
        if (num % 100 == 0) {
            num /= 100;
        } else if (num % 10 == 0) {
            num /= 10;
            if (den > 214748364)
                return 0;
            den *= 10;
        } else {
            if (den > 21474836)
                return 0;
            den *= 100;
        }
    }
    storeNormalized(*this, negative ? -num : num, den);
    return static_cast<int>(p - text);
}

namespace {

char decimalText[80];

} // namespace

const char* OCR_Rational::to_decimal(int width, int digits) const
{
    if (denominator == 0) {
        if (numerator == 0)
            return "NAN";
        return numerator > 0 ? "+INF" : "-INF";
    }
    Wide num = numerator;
    Wide den = denominator;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const size_t capacity = sizeof decimalText;
    // Wider fields than the buffer change nothing but the time taken.
    width = width > 79 ? 79 : (width < -79 ? -79 : width);
    const Wide integerPart = num / den;
    // Truncation loses the sign of values between -1 and 0, so -1/2 needs "-0" written out before
    // its ".5".
    if (integerPart == 0 && num < 0)
        std::snprintf(decimalText, capacity, "%*s", width, "-0");
    else
        std::snprintf(decimalText, capacity, "%*lld", width, static_cast<long long>(integerPart));

    const long long wanted = digits < 0 ? -static_cast<long long>(digits) : digits;
    size_t length = std::strlen(decimalText);
    if (wanted == 0 || length > 78)
        return decimalText;
    Wide rest = absolute(num) % den;
    if (digits < 0 && rest == 0)
        return decimalText;
    decimalText[length++] = '.';
    for (long long written = 0; written < wanted && length < capacity - 1; ++written) {
        // Long division, one digit per turn; further digits are cut off, not rounded. For 1/4,
        // digits 4 gives "0.2500", while -4 stops at remainder 0 with "0.25".
        rest *= 10;
        decimalText[length++] = static_cast<char>('0' + static_cast<int>(rest / den));
        rest %= den;
        if (digits < 0 && rest == 0)
            break;
    }
    decimalText[length] = '\0';
    return decimalText;
}

} // namespace OCR
