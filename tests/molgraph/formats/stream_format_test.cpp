/*
 * Pins the lookups between numeric stream formats and their short names and file extensions, in
 * both directions.
 */
#include <gtest/gtest.h>

#include <string>

#include "molgraph/formats/MolCTStreamFormat.h"

using IO::MolCTStreamFormatInfo;

TEST(MolCTStreamFormatInfo, ShortNamesAndExtensionsByValue)
{
    struct Case {
        int format;
        const char* shortName;
        const char* extension;
    };
    // Values outside 0 to 7 fall back to mol, so they do not survive a round trip: 8 gives "mol",
    // and "mol" gives 1.
    const Case cases[] = {
        {0, "sdf", ".sdf"},     {1, "mol", ".mol"},   {2, "rg", ".rg"},   {3, "cdx", ".cdx"},
        {4, "inchi", ".inchi"}, {5, "skc", ".skc"},   {6, "qln", ".qln"}, {7, "cml", ".cml"},
        {8, "mol", ".mol"},     {-1, "mol", ".mol"},  {99, "mol", ".mol"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(MolCTStreamFormatInfo::getShortName(c.format), c.shortName) << c.format;
        EXPECT_STREQ(MolCTStreamFormatInfo::getExtension(c.format), c.extension) << c.format;
    }
}

TEST(MolCTStreamFormatInfo, FormatFromShortNameIgnoresCaseAndOneLeadingDot)
{
    struct Case {
        const char* name;
        int format;
    };
    // 8 is the answer for no match. One dot is dropped before comparing, so ".CdX" gives 3, while
    // "..sdf" still starts with a dot and gives 8.
    const Case cases[] = {
        {"sdf", 0},  {"MOL", 1},    {".rg", 2},   {".CdX", 3}, {"inchi", 4}, {"Skc", 5},
        {"qln", 6},  {"cml", 7},    {"xml", 8},   {"", 8},     {".", 8},     {"..sdf", 8},
        {"sdf ", 8}, {"sd", 8},     {"sdfx", 8},  {"txt", 8},  {"ps", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MolCTStreamFormatInfo::getFormatFromShortName(c.name), c.format) << c.name;
        EXPECT_EQ(MolCTStreamFormatInfo::getFormatFromShortName(std::string(c.name)), c.format)
            << c.name;
    }
    // The cast selects the pointer overload.
    EXPECT_EQ(MolCTStreamFormatInfo::getFormatFromShortName(static_cast<const char*>(nullptr)), 8);
}
