/*
 * Checks the character side of the recogniser: the tolerance comparison of numbers, the set of
 * enabled charsets, the classification, composition and encoding of character codes, and the error
 * function. Most tests run a table of inputs through one function and name the failing input.
 * Codes are plain integers, and 0 or an empty string is the answer for a code with no result. The
 * charset tests depend on call order, because enabling a name changes what later queries on the
 * same object return.
 */
#include "batch/ocr/feature/OcrCharset.h"

#include <gtest/gtest.h>

#include <string>

using namespace OCR;

namespace {

// The rule these cases follow is |a - b| * 100 <= percent * max(|a|, |b|), with a difference
// inside the margin accepted too, unless percent is 0. For 10 and 12 at 10 percent that is 200
// against 120, so they differ.
TEST(OcrSimilar, ComparesWithinMarginOrPercentage)
{
    struct Case {
        int a, b, percent, margin;
        bool expected;
    };
    // The last two rows need arithmetic wider than 32 bits. The difference is 4294967295, so the
    // left side is 429496729500; 200 percent of 2147483648 gives 429496729600 and just passes. The
    // larger magnitude must therefore be taken as 2^31, which an int cannot hold.
    const Case cases[] = {
        {100, 80, 20, 2, true},   // 2000 <= 20 * 100
        {100, 79, 20, 2, false},  // 2100 > 2000
        {10, 12, 10, 1, false},   // beyond the margin and 200 > 120
        {10, 11, 10, 1, true},    // within the margin
        {0, 0, 0, 5, true},       // percent 0 ignores the margin; 0 <= 0
        {3, 5, 0, 5, false},      // percent 0 ignores the margin
        {-100, -80, 20, 0, true}, // magnitudes count
        {-10, 10, 100, 0, false}, // 2000 > 1000
        {2147483647, -2147483647 - 1, 100, 0, false},
        {2147483647, -2147483647 - 1, 200, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(similar(c.a, c.b, c.percent, c.margin), c.expected)
            << c.a << " " << c.b << " " << c.percent << " " << c.margin;
}

// With nothing enabled, iso_8859_15 acts as the default, and only() agrees with enabled() about
// it.
TEST(OcrCharset, EmptySetBehavesAsIso885915)
{
    const OCR_Charset charset;
    EXPECT_TRUE(charset.enabled(OCR_Charset::iso_8859_15));
    EXPECT_FALSE(charset.enabled(OCR_Charset::iso_8859_9));
    EXPECT_FALSE(charset.enabled(OCR_Charset::ascii));
    EXPECT_TRUE(charset.only(OCR_Charset::iso_8859_15));
    EXPECT_FALSE(charset.only(OCR_Charset::ascii));
}

TEST(OcrCharset, EnablesOnlyExactNames)
{
    OCR_Charset charset;
    // Names must match in full: upper case, a trailing space and a null pointer are each refused
    // with false.
    EXPECT_FALSE(charset.enable("ISO-8859-15"));
    EXPECT_FALSE(charset.enable("ascii "));
    EXPECT_FALSE(charset.enable(nullptr));
    EXPECT_TRUE(charset.only(OCR_Charset::iso_8859_15)) << "failed names change nothing";

    EXPECT_TRUE(charset.enable("ascii"));
    EXPECT_TRUE(charset.only(OCR_Charset::ascii));
    // The default applies only while the set is empty, so the first successful enable() ends it.
    EXPECT_FALSE(charset.enabled(OCR_Charset::iso_8859_15));

    // Enabling adds to the set. From here two charsets are on, so only() is false even for one
    // that is enabled.
    EXPECT_TRUE(charset.enable("iso-8859-9"));
    EXPECT_TRUE(charset.enabled(OCR_Charset::ascii));
    EXPECT_TRUE(charset.enabled(OCR_Charset::iso_8859_9));
    EXPECT_FALSE(charset.only(OCR_Charset::ascii));
}

// The name "help" is treated as a request for the list and leaves out the complaint line. Reading
// the captured text also ends the capture, so the second call needs a new one.
TEST(OcrCharset, ShowErrorListsValidNames)
{
    testing::internal::CaptureStderr();
    OCR_Charset::show_error("talvo", "latin");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "talvo: bad charset 'latin'\nValid charset names are:  ascii  iso-8859-9  iso-8859-15\n");

    testing::internal::CaptureStderr();
    OCR_Charset::show_error("talvo", "help");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Valid charset names are:  ascii  iso-8859-9  iso-8859-15\n");
}

// The table covers accented letters only: plain 'A' gives 0 just as unknown and negative codes do.
// Ligatures such as 198 and 230 also give 0, having no single base letter, while dotless i (305)
// counts as 'i'.
TEST(OcrUcs, BaseLettersFollowTheTable)
{
    struct Case {
        int code, base;
    };
    const Case cases[] = {
        {191, 0},   {192, 'A'}, {197, 'A'}, {198, 0},   {199, 'C'}, {208, 0},   {209, 'N'},
        {215, 0},   {216, 0},   {221, 'Y'}, {223, 0},   {230, 0},   {231, 'c'}, {240, 0},
        {246, 'o'}, {247, 0},   {248, 0},   {253, 'y'}, {254, 0},   {255, 'y'}, {256, 0},
        {286, 'G'}, {287, 'g'}, {304, 'I'}, {305, 'i'}, {350, 'S'}, {351, 's'}, {352, 0},
        {'A', 0},   {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UCS::base_letter(c.code), c.base) << c.code;
}

TEST(OcrUcs, ClassifiesCodes)
{
    struct Case {
        int code;
        bool alpha, alnum, lower, upper, vowel, space;
    };
    // Codes above ASCII take their class from the base letter: 233 is a lower case vowel through
    // 'e', and 230, with no base, is no letter at all. The no-break space 160 does not count as a
    // space, and 'Y' is not a vowel.
    const Case cases[] = {
        {'a', true, true, true, false, true, false},
        {'Y', true, true, false, true, false, false},
        {'7', false, true, false, false, false, false},
        {' ', false, false, false, false, false, true},
        {'\t', false, false, false, false, false, true},
        {192, true, true, false, true, true, false},   // A grave
        {233, true, true, true, false, true, false},   // e acute
        {230, false, false, false, false, false, false}, // ae has no base letter
        {304, true, true, false, true, true, false},   // dotted I
        {351, true, true, true, false, false, false},  // s cedilla
        {160, false, false, false, false, false, false},
        {8364, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UCS::isalpha(c.code), c.alpha) << c.code;
        EXPECT_EQ(UCS::isalnum(c.code), c.alnum) << c.code;
        EXPECT_EQ(UCS::islower(c.code), c.lower) << c.code;
        EXPECT_EQ(UCS::isupper(c.code), c.upper) << c.code;
        EXPECT_EQ(UCS::isvowel(c.code), c.vowel) << c.code;
        EXPECT_EQ(UCS::isspace(c.code), c.space) << c.code;
    }
}

TEST(OcrUcs, SmallLowerCaseSets)
{
    const std::string small = "acemnorsuvwxz";
    const std::string ambiguous = "cosuvwxz";
    for (int c = 0; c < 400; ++c) {
        // Without the limit of 128 the cast to char could wrap: 353 would become 97, which is 'a',
        // and be expected in the set by mistake.
        const bool inSmall = c < 128 && c > 0 && small.find(static_cast<char>(c)) != std::string::npos;
        const bool inAmbiguous = c < 128 && c > 0 && ambiguous.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(UCS::islower_small(c), inSmall) << c;
        EXPECT_EQ(UCS::islower_small_ambiguous(c), inAmbiguous) << c;
    }
}

TEST(OcrUcs, UpperCasesAsciiAndLatinLetters)
{
    struct Case {
        int code, upper;
    };
    // Accented Latin-1 letters move by 32, as in 224 to 192, and the pairs 287/286 and 351/350 by
    // 1. Codes outside the handled pairs, such as 230, 255 and 353, come back unchanged.
    const Case cases[] = {
        {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {224, 192}, {229, 197}, {230, 230},
        {231, 199}, {239, 207}, {240, 240}, {241, 209}, {246, 214}, {247, 247}, {248, 248},
        {249, 217}, {253, 221}, {255, 255}, {287, 286}, {305, 305}, {351, 350}, {353, 353},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UCS::toupper(c.code), c.upper) << c.code;
}

// The letter is a recognised shape and may stand for another one: 'V' composes as U (218), '|' and
// 'l' as i (238, 239), and '9' as g (287). For 'g' and 'G' the cases get the breve letter from
// different accent marks. A result of 0 means the pair has no composed letter.
TEST(OcrUcs, ComposesAccentedLetters)
{
    struct Case {
        int letter, accent, composed;
    };
    const Case cases[] = {
        {'e', ':', 235},  {'n', ':', 0},    {'g', '^', 287},  {'x', '\'', 0},  {'A', '`', 192},
        {'V', '\'', 218}, {'|', '^', 238},  {'l', ':', 239},  {'y', '`', 0},   {'y', ':', 255},
        {'N', '~', 209},  {'n', '\'', 241}, {'G', '?', 286},  {'9', ':', 287}, {'S', '^', 352},
        {'s', '`', 353},  {'Z', '\'', 381}, {'z', ':', 382},  {'a', '~', 0},   {'o', ':', 246},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UCS::compose(c.letter, c.accent), c.composed)
            << static_cast<char>(c.letter) << static_cast<char>(c.accent);
}

TEST(OcrUcs, MapsCodesToOutputBytes)
{
    struct Case {
        int code;
        int byte;
    };
    // Single bytes serve two charsets here. The Turkish letters get their ISO-8859-9 positions,
    // such as 286 at 0xD0, while 352, 353, 381, 382 and the euro sign get those of ISO-8859-15. A
    // result of 0 means the code has no byte.
    const Case cases[] = {
        {'a', 'a'}, {233, 233}, {255, 255}, {256, 0},    {286, 0xD0}, {287, 0xF0}, {304, 0xDD},
        {305, 0xFD}, {350, 0xDE}, {351, 0xFE}, {352, 0xA6}, {353, 0xA8}, {381, 0xB4}, {382, 0xB8},
        {8364, 0xA4}, {9999, 0}, {-5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UCS::map_to_byte(c.code), c.byte) << c.code;
}

// One code for each length from one to four bytes. 233 is 0xE9: its top bits give 0xC0 + 3 = 0xC3
// and its low six bits 0x80 + 0x29 = 0xA9. Values below 0 or past 0x10FFFF give an empty string.
TEST(OcrUcs, EncodesUtf8)
{
    EXPECT_EQ(UCS::ucs_to_utf8('A'), "A");
    EXPECT_EQ(UCS::ucs_to_utf8(233), "\xC3\xA9");
    EXPECT_EQ(UCS::ucs_to_utf8(8364), "\xE2\x82\xAC");
    EXPECT_EQ(UCS::ucs_to_utf8(0x1F600), "\xF0\x9F\x98\x80");
    EXPECT_EQ(UCS::ucs_to_utf8(-1), "");
    EXPECT_EQ(UCS::ucs_to_utf8(0x110000), "");
}

TEST(OcrError, WritesTheMessageAndThrowsThePrivateError)
{
    testing::internal::CaptureStderr();
    try {
        OCR::error("broken vrhomboid");
        // Reached only if error() returns normally, which would let callers carry on after a fatal
        // problem.
        ADD_FAILURE() << "error returned";
    } catch (const OCR::Error& e) {
        EXPECT_STREQ(e.what(), "broken vrhomboid");
    }
    // The line break belongs to the printed text alone; what() above carries the bare message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "broken vrhomboid\n");
}

} // namespace
