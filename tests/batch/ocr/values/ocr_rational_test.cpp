/*
 * Checks a fraction type with 32-bit numerator and denominator: construction, rounding,
 * arithmetic, comparison, parsing and decimal output. The tables lean on values near INT_MAX and
 * INT_MIN, where plain int arithmetic would overflow. Results out of range saturate, with
 * INT_MAX/1 and INT_MIN/1 standing for plus and minus infinity, and a denominator too large to
 * store is replaced by a nearby fraction that fits. Most checks compare the stored fields, so they
 * also show whether a result was reduced.
 */
#include "batch/ocr/feature/OcrRational.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using namespace OCR;

namespace {

// A bare pair for the tables. Unlike the class under test it keeps what is written, so it can hold
// unreduced values such as 0/2.
struct Fraction {
    int numerator, denominator;
};

// Compares fields, not values: 3/6 and 1/2 count as different here.
void expectFraction(const OCR_Rational& value, Fraction expected)
{
    EXPECT_EQ(value.numerator, expected.numerator);
    EXPECT_EQ(value.denominator, expected.denominator);
}

// Sets the fields directly, bypassing the reduction done by the constructor, to get zero or
// negative denominators that construction would have replaced.
OCR_Rational raw(int numerator, int denominator)
{
    OCR_Rational value;
    value.numerator = numerator;
    value.denominator = denominator;
    return value;
}

TEST(OcrRational, NormalisesOnConstruction)
{
    struct Case {
        Fraction in, out;
    };
    // Normal form has a positive denominator and no common factor, with zero stored as 0/1.
    // INT_MIN over itself is the hard case for the reduction, because the common divisor 2^31 does
    // not fit in an int.
    const Case cases[] = {
        {{2, 4}, {1, 2}},
        {{3, -6}, {-1, 2}},
        {{-3, -6}, {1, 2}},
        {{0, -5}, {0, 1}},
        {{5, 0}, {INT_MAX, 1}},
        {{-5, 0}, {INT_MIN, 1}},
        {{INT_MIN, 2}, {-1073741824, 1}},
        {{INT_MIN, INT_MIN}, {1, 1}},
        {{INT_MAX, INT_MAX}, {1, 1}},
        {{INT_MIN, -1}, {INT_MAX, 1}}, // 2^31 saturates to plus infinity
        {{6, 1}, {6, 1}},
    };
    for (const Case& c : cases) {
        // The helper's checks report its own lines, so the trace is what names the failing case.
        SCOPED_TRACE(std::to_string(c.in.numerator) + "/" + std::to_string(c.in.denominator));
        expectFraction(OCR_Rational(c.in.numerator, c.in.denominator), c.out);
    }
}

TEST(OcrRational, TinyValueOverMinimumDenominatorStaysTinyAndNegative)
{
    // -1/2^31 has no 32-bit denominator; it becomes the nearest fraction that fits.
    const OCR_Rational value(1, INT_MIN);
    EXPECT_LT(value.numerator, 0);
    EXPECT_GT(value.denominator, 0);
    // The true size is about 4.7e-10, so the replacement must stay tiny without turning into zero,
    // which the sign check above excludes.
    EXPECT_LE(-static_cast<double>(value.numerator) / value.denominator, 1e-9);
}

TEST(OcrRational, RoundsHalvesAwayFromZero)
{
    struct Case {
        Fraction value;
        int rounded;
    };
    // INT_MAX/2 is 1073741823.5 and rounds up to 1073741824; adding half the denominator in 32
    // bits could overflow on such inputs. The negative rows mirror the positive ones, so -5/2
    // gives -3 and not -2.
    const Case cases[] = {
        {{5, 2}, 3},  {{-5, 2}, -3}, {{7, 3}, 2},       {{-7, 3}, -2},       {{8, 3}, 3},
        {{1, 2}, 1},  {{-1, 2}, -1}, {{1, 3}, 0},       {{0, 1}, 0},         {{INT_MIN, 1}, INT_MIN},
        {{INT_MAX, 1}, INT_MAX},     {{INT_MAX, 2}, 1073741824}, {{INT_MIN + 1, 2}, -1073741824},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OCR_Rational(c.value.numerator, c.value.denominator).round(), c.rounded)
            << c.value.numerator << "/" << c.value.denominator;
}

TEST(OcrRational, SumsOverCommonMultipleWithoutReducing)
{
    OCR_Rational sum(1, 6);
    sum += OCR_Rational(1, 3);
    // 1/3 becomes 2/6 over the common multiple 6, and the sum stays 3/6 until normalize() is
    // called.
    expectFraction(sum, {3, 6});
    sum.normalize();
    expectFraction(sum, {1, 2});

    struct Case {
        Fraction a, b, sum;
    };
    // A sum is reduced when it would not fit otherwise: INT_MAX/2 twice has a numerator of
    // 4294967294, and dividing by 2 gives INT_MAX/1. The cases without a reduced form that fits
    // saturate by sign.
    const Case cases[] = {
        {{1, 4}, {1, 6}, {5, 12}},
        {{-1, 2}, {1, 2}, {0, 2}},
        {{1, 2}, {-3, 4}, {-1, 4}},
        {{INT_MAX, 1}, {1, 1}, {INT_MAX, 1}},       // beyond: plus infinity
        {{INT_MIN, 1}, {-1, 1}, {INT_MIN, 1}},      // beyond: minus infinity
        {{INT_MAX, 2}, {INT_MAX, 2}, {INT_MAX, 1}}, // reduced by the gcd, fits
        {{INT_MIN, 1}, {INT_MIN, 1}, {INT_MIN, 1}},
    };
    for (const Case& c : cases) {
        OCR_Rational value(c.a.numerator, c.a.denominator);
        value += OCR_Rational(c.b.numerator, c.b.denominator);
        SCOPED_TRACE(std::to_string(c.a.numerator) + "/" + std::to_string(c.a.denominator) + " + "
                     + std::to_string(c.b.numerator) + "/" + std::to_string(c.b.denominator));
        expectFraction(value, c.sum);
    }
}

// The two denominators are consecutive and share no factor, so their common multiple is near 2^62
// and the exact sum cannot be stored.
TEST(OcrRational, SumWithTooLargeDenominatorIsApproximated)
{
    OCR_Rational value(1, INT_MAX);
    value += OCR_Rational(1, INT_MAX - 1);
    const double exact = 1.0 / INT_MAX + 1.0 / (INT_MAX - 1.0);
    EXPECT_GT(value.denominator, 0);
    EXPECT_NEAR(static_cast<double>(value.numerator) / value.denominator, exact, 1e-9);
}

TEST(OcrRational, MultipliesAndDividesExactly)
{
    struct Case {
        Fraction a, b, product, quotient;
    };
    // Products and quotients come out reduced, unlike sums: 2/3 * 3/4 is 6/12 and is stored as
    // 1/2. Dividing by zero gives the infinity with the sign of the dividend.
    const Case cases[] = {
        {{2, 3}, {3, 4}, {1, 2}, {8, 9}},
        {{-2, 3}, {3, 4}, {-1, 2}, {-8, 9}},
        {{-2, 3}, {-3, 4}, {1, 2}, {8, 9}},
        {{0, 1}, {3, 4}, {0, 1}, {0, 1}},
        {{3, 4}, {0, 1}, {0, 1}, {INT_MAX, 1}},
        {{-3, 4}, {0, 1}, {0, 1}, {INT_MIN, 1}},
        {{INT_MAX, 1}, {2, 1}, {INT_MAX, 1}, {INT_MAX, 2}},
        {{INT_MIN, 1}, {2, 1}, {INT_MIN, 1}, {-1073741824, 1}},
        {{INT_MIN, 1}, {-1, 1}, {INT_MAX, 1}, {INT_MAX, 1}},
        {{INT_MIN, 1}, {INT_MIN, 1}, {INT_MAX, 1}, {1, 1}},
        // 2^-31 has no 32-bit denominator: 1/2147483647 is the nearest fraction.
        {{1, 65536}, {1, 32768}, {1, INT_MAX}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.numerator) + "/" + std::to_string(c.a.denominator) + " and "
                     + std::to_string(c.b.numerator) + "/" + std::to_string(c.b.denominator));
        // The compound operators change their left side, so product and quotient each start from
        // their own copy of a.
        OCR_Rational product(c.a.numerator, c.a.denominator);
        product *= OCR_Rational(c.b.numerator, c.b.denominator);
        OCR_Rational quotient(c.a.numerator, c.a.denominator);
        quotient /= OCR_Rational(c.b.numerator, c.b.denominator);
        expectFraction(product, c.product);
        expectFraction(quotient, c.quotient);
    }
}

TEST(OcrRational, ComparesExactly)
{
    struct Case {
        Fraction a, b;
        bool less;
    };
    // The two rows with INT_MAX - 1 over INT_MAX need exact cross products. With N = INT_MAX these
    // are (N - 1)^2 and N * (N - 2), which differ by just 1; a comparison in double would see the
    // fractions as equal.
    const Case cases[] = {
        {{2, 3}, {3, 4}, true},  {{3, 4}, {2, 3}, false}, {{1, 2}, {1, 2}, false},
        {{-1, 2}, {0, 1}, true}, {{0, 1}, {0, 1}, false}, {{0, 1}, {1, 3}, true},
        {{1, 3}, {0, 1}, false}, {{0, 1}, {-1, 3}, false}, {{-3, 4}, {-2, 3}, true},
        {{-2, 3}, {-3, 4}, false}, {{5, 2}, {7, 3}, false}, {{7, 3}, {5, 2}, true},
        {{INT_MIN, 1}, {INT_MAX, 1}, true}, {{INT_MAX - 1, INT_MAX}, {INT_MAX - 2, INT_MAX - 1}, false},
        {{INT_MAX - 2, INT_MAX - 1}, {INT_MAX - 1, INT_MAX}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OCR_Rational(c.a.numerator, c.a.denominator) < OCR_Rational(c.b.numerator, c.b.denominator),
                  c.less)
            << c.a.numerator << "/" << c.a.denominator << " < " << c.b.numerator << "/" << c.b.denominator;
}

// The swap must move the sign back to the numerator, so -2/3 gives -3/2 and not 3/-2. Inverting
// zero gives plus infinity.
TEST(OcrRational, InvertsWithSignOnTheNumerator)
{
    struct Case {
        Fraction value, inverse;
    };
    const Case cases[] = {
        {{-2, 3}, {-3, 2}}, {{2, 3}, {3, 2}}, {{0, 1}, {INT_MAX, 1}}, {{4, 2}, {1, 2}}, {{INT_MAX, 1}, {1, INT_MAX}},
    };
    for (const Case& c : cases)
        expectFraction(OCR_Rational(c.value.numerator, c.value.denominator).inverse(), c.inverse);

    // The exact inverse needs the denominator 2^31, one more than fits, so only its sign and scale
    // are checked.
    const OCR_Rational tiny = OCR_Rational(INT_MIN, 1).inverse();
    EXPECT_LT(tiny.numerator, 0);
    EXPECT_GT(tiny.denominator, 1000000);
}

// parse() returns the number of characters used, counting leading blanks, the sign and a percent
// sign but not what follows: " -3/4x" uses 5. A slash is not taken after a decimal, so "1.5/2"
// stops after 3 characters.
TEST(OcrRational, ParsesIntegersDecimalsFractionsAndPercentages)
{
    struct Case {
        const char* text;
        int read;
        Fraction value; // unused when nothing is read
    };
    // Text that is malformed or does not fit yields 0 instead of a saturated value. In
    // "1/21474837%" the percent sign multiplies the denominator to 2147483700, just past INT_MAX,
    // and "1.2345678901" would need a denominator of 10^10.
    const Case cases[] = {
        {"0.5", 3, {1, 2}},
        {" -3/4x", 5, {-3, 4}},
        {"12.5%", 5, {1, 8}},
        {"50%", 3, {1, 2}},
        {"200%", 4, {2, 1}},
        {"7%", 2, {7, 100}},
        {"1/3%", 4, {1, 300}},
        {".25", 3, {1, 4}},
        {"+7", 2, {7, 1}},
        {"-0", 2, {0, 1}},
        {"\t 42 ", 4, {42, 1}},
        {"1.5/2", 3, {3, 2}},
        {"2147483647", 10, {INT_MAX, 1}},
        {"-2147483647", 11, {-INT_MAX, 1}},
        {"1.234567891", 11, {1234567891, 1000000000}},
        {"6/4", 3, {3, 2}},
        {"5.", 0, {}},
        {".", 0, {}},
        {"-.", 0, {}},
        {"", 0, {}},
        {"   ", 0, {}},
        {"abc", 0, {}},
        {"--1", 0, {}},
        {"2147483648", 0, {}},
        {"1.2345678901", 0, {}},
        {"0.00000000001", 0, {}},
        {"3/0", 0, {}},
        {"3/", 0, {}},
        {"1/21474837%", 0, {}},
        {"10/214748365%", 0, {}},
        {"1/99999999999", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // 9/7 is already reduced and is no case's result, so finding it again proves that a failed
        // parse left the value alone.
        OCR_Rational value(9, 7);
        EXPECT_EQ(value.parse(c.text), c.read);
        if (c.read > 0)
            expectFraction(value, c.value);
        else
            expectFraction(value, {9, 7});
    }
    OCR_Rational value(9, 7);
    EXPECT_EQ(value.parse(nullptr), 0);
    expectFraction(value, {9, 7});
}

// A positive digits value asks for exactly that many decimals, a negative one for at most that
// many with trailing zeros dropped. Digits are cut, not rounded: 2/3 with 2 digits is 0.66.
TEST(OcrRational, WritesDecimalText)
{
    struct Case {
        OCR_Rational value;
        int width, digits;
        const char* text;
    };
    // The width applies to the integer part, so -1/2 at width 4 is "  -0" followed by ".5", and a
    // negative width puts the padding between the two. The sign must be written separately from
    // the integer part, which is 0 here. With a zero denominator the width is ignored.
    const Case cases[] = {
        {OCR_Rational(3, 4), 0, 3, "0.750"},
        {OCR_Rational(3, 4), 0, -3, "0.75"},
        {OCR_Rational(2, 1), 0, -3, "2"},
        {OCR_Rational(2, 1), 0, 2, "2.00"},
        {OCR_Rational(-1, 2), 0, -3, "-0.5"},
        {OCR_Rational(-1, 2), 0, 3, "-0.500"},
        {OCR_Rational(-1, 2), 4, -1, "  -0.5"},
        {OCR_Rational(-1, 2), -4, -1, "-0  .5"},
        {OCR_Rational(-3, 2), 0, -3, "-1.5"},
        {OCR_Rational(2, 3), 0, 2, "0.66"},
        {OCR_Rational(1, 3), 0, 0, "0"},
        {OCR_Rational(1, 3), 0, -4, "0.3333"},
        {OCR_Rational(5, 1), 4, 0, "   5"},
        {OCR_Rational(INT_MIN, 1), 0, 0, "-2147483648"},
        {raw(0, 0), 5, 3, "NAN"},
        {raw(5, 0), 5, 3, "+INF"},
        {raw(-5, 0), 5, 3, "-INF"},
        {raw(3, -4), 0, -3, "-0.75"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.value.to_decimal(c.width, c.digits), c.text)
            << c.value.numerator << "/" << c.value.denominator << " " << c.width << " " << c.digits;
}

TEST(OcrRational, DecimalTextNeverExceedsItsBuffer)
{
    const OCR_Rational third(1, 3);
    const std::string many = third.to_decimal(0, 1000);
    // The cap is 79 characters, here "0." and 77 decimals, however many are asked for.
    EXPECT_EQ(many.size(), 79u);
    EXPECT_EQ(many.substr(0, 5), "0.333");
    // INT_MIN has no positive counterpart in an int, so the digit count cannot simply be negated.
    EXPECT_EQ(std::string(third.to_decimal(0, INT_MIN)).size(), 79u);
    EXPECT_EQ(std::string(third.to_decimal(INT_MAX, 5)).size(), 79u);
    // A wide integer part leaves no room for decimals.
    EXPECT_EQ(std::string(third.to_decimal(-79, 5)).size(), 79u);
    // The integer part takes 78 characters and the point the 79th, which leaves the text ending in
    // a bare point.
    EXPECT_EQ(std::string(third.to_decimal(78, 5)), std::string(77, ' ') + "0.");
}

} // namespace
