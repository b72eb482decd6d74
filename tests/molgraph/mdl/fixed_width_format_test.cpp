/*
 * Checks a formatter that fills fixed-width fields from a marker string, as the lines of a molfile
 * need. Values go in from left to right with the % operator, and str or a stream takes the
 * finished text. The tests cover padding, rounding, blank fields, bad markers and independence
 * from the global locale.
 */
#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include "molgraph/mdl/FixedWidthFormat.h"

using IO::Mdl::FixedWidthFormat;

TEST(FixedWidthFormat, FieldsAreJustifiedAndWidenedByLongValues)
{
    struct Case {
        const char* marker;
        std::string value;
        const char* expected;
    };
    const Case cases[] = {
        {"%>3s", "7", "  7"},
        {"%<3s", "C", "C  "},
        {"%3s", "12", " 12"},
        {"%>3s", "1000", "1000"},     // wider than its field: written in full
        {"%<3s", "Uuo4", "Uuo4"},
        {"%6.6s", " V2000", " V2000"},
        {"%6.6s", "ABCDEFGH", "ABCDEF"}, // text precision cuts
        {"%6.6s", "AB", "    AB"},
        {"%s", "free text", "free text"},
        {"%s", "", ""},
        {"M  SDT %>3s", "1", "M  SDT   1"},
        {"100%%", "", "100%"},
    };
    for (const Case& c : cases) {
        FixedWidthFormat format(c.marker);
        // The marker "100%%" has no field, and giving it a value would count as one too many. An
        // empty value for "%s" is still passed in.
        if (format.fieldCount() > 0)
            format % c.value;
        EXPECT_EQ(format.str(), c.expected) << c.marker << " with '" << c.value << "'";
    }
}

TEST(FixedWidthFormat, NumbersInFixedPointAndIntegerFields)
{
    EXPECT_EQ((FixedWidthFormat("%>10.4fs") % -1.05).str(), "   -1.0500");
    EXPECT_EQ((FixedWidthFormat("%>10.4fs") % 12345.678).str(), "12345.6780");
    EXPECT_EQ((FixedWidthFormat("%>10.4fs") % 123456789.0).str(), "123456789.0000");
    EXPECT_EQ((FixedWidthFormat("%>10.4fs") % 3).str(), "    3.0000");
    // A value that rounds to zero carries no sign.
    EXPECT_EQ((FixedWidthFormat("%>10.4fs") % -0.00001).str(), "    0.0000");
    EXPECT_EQ((FixedWidthFormat("%>10.4fs") % -0.0).str(), "    0.0000");
    // Both fields are three wide, so " -1" and "999" stand side by side with no space between
    // them.
    EXPECT_EQ((FixedWidthFormat("%>3s%>3s") % -1 % 999).str(), " -1999");
    EXPECT_EQ((FixedWidthFormat("%>3s") % 1234L).str(), "1234");
}

TEST(FixedWidthFormat, WholeLinesAsTheWritersUseThem)
{
    FixedWidthFormat counts("%3s%3s%3s%3s%3s%3s%3s%3s%3s%3s%3s%6.6s");
    counts % 3 % 2;
    // Two counts, eight zeros, 999 and the version fill the twelve fields exactly.
    for (int i = 0; i < 8; ++i)
        counts % 0;
    counts % 999 % " V2000";
    EXPECT_EQ(counts.str(), "  3  2  0  0  0  0  0  0  0  0999 V2000");

    FixedWidthFormat atom("%>10.4fs%>10.4fs%>10.4fs %<3s%>2s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s%>3s");
    atom % 1.05 % 0.0 % 0.0 % "Cl" % -1 % 3 % 0 % 0;
    // Eight values are already in, and eight zeros complete the sixteen fields.
    for (int i = 0; i < 8; ++i)
        atom % 0;
    EXPECT_EQ(atom.str(), "    1.0500    0.0000    0.0000 Cl -1  3  0  0  0  0  0  0  0  0  0  0");

    std::ostringstream out;
    out << (FixedWidthFormat("A  %>3s") % 12);
    EXPECT_EQ(out.str(), "A   12");
}

TEST(FixedWidthFormat, UnfilledFieldsAreBlankAndExtraValuesAreRefused)
{
    FixedWidthFormat format("[%>3s|%<2s]");
    EXPECT_EQ(format.str(), "[   |  ]");
    format % 1 % "x";
    // Reading the text early does not use up the format: the same object still takes its values
    // afterwards.
    EXPECT_EQ(format.str(), "[  1|x ]");
    EXPECT_THROW(format % 2, std::out_of_range);
}

TEST(FixedWidthFormat, RejectsMalformedMarkers)
{
    // Among these are a marker that ends too early, a letter other than s, a precision without
    // digits and a width that is too large.
    const char* markers[] = {"%", "%3", "%>3d", "%>10.fs", "%>3.4", "abc%q", "%99999s"};
    for (const char* marker : markers)
        EXPECT_THROW(FixedWidthFormat{marker}, std::invalid_argument) << marker;
}

namespace {

// With these rules an ordinary stream would write 1234.5 to four places as "1.234,5000".
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

} // namespace

TEST(FixedWidthFormat, DecimalPointWhateverTheGlobalLocale)
{
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    std::string fixedPoint = (FixedWidthFormat("%>10.4fs") % 1234.5).str();
    std::string integer = (FixedWidthFormat("%>6s") % 12345).str();
    // The old locale is put back before the checks, so a failed one is reported, and later tests
    // run, under the usual rules.
    std::locale::global(previous);
    EXPECT_EQ(fixedPoint, " 1234.5000");
    EXPECT_EQ(integer, " 12345");
}
