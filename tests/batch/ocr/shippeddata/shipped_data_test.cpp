// The character recognition files kept in data/ read back as the program
// reads them: sizes, counts and the meanings the generator gave them.

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharCompare.h"
#include "batch/ocr/CharFilter.h"
#include "batch/ocr/CharRules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <string>

namespace {

std::string dataPath(const char* name)
{
    return std::string(TALVO_SOURCE_DIR) + "/data/" + name;
}

// Init fixes the matrix dimensions before Load, which is given only a path. The files are then
// counted independently, because a successful load alone would not show surplus numbers at the
// end.
TEST(ShippedOcrDataTest, MatricesHaveTheirSizesAndDistinctPrototypes)
{
    CharBitmap attributes, prototypes;
    attributes.Init(96, 24);
    prototypes.Init(32, 60);
    ASSERT_TRUE(attributes.Load(dataPath("OCR_CharAttr.matrix").c_str()));
    ASSERT_TRUE(prototypes.Load(dataPath("OCR_SideFuncTypes.matrix").c_str()));
    // Exactly the numbers the matrices hold: nothing left over.
    for (const auto& file : {std::make_pair("OCR_CharAttr.matrix", 96 * 24), std::make_pair("OCR_SideFuncTypes.matrix", 32 * 60)}) {
        // The loop stops at the first failed extraction. At the real end of the file eof is set,
        // while a token that is not a number stops it earlier with eof unset. The expected counts
        // are 96 * 24 = 2304 and 32 * 60 = 1920.
        std::ifstream in(dataPath(file.first));
        int count = 0;
        float value;
        while (in >> value)
            ++count;
        EXPECT_TRUE(in.eof()) << file.first;
        EXPECT_EQ(file.second, count) << file.first;
    }
    int minDist[33] = {};
    prototypes.CalcMinDist_of_MatrixRows(minDist, 33);
    // The array has 33 entries but there are 32 prototypes, so only indices 0 to 31 are checked.
    for (int r = 0; r < 32; ++r)
        EXPECT_GT(minDist[r], 0) << "prototype " << r;
    // A capital A was measured; the unmeasured group character '%' never passes.
    float anything[12] = {};
    // Attribute rows are indexed by code minus 32: 'A' (65) is row 33 and '%' (37) is row 5. An
    // unmeasured row holds -1, and even an all-zero measurement must not match it.
    EXPECT_GE(attributes.value('A' - 32, 12), 0.0f);
    EXPECT_FLOAT_EQ(-1.0f, attributes.value('%' - 32, 0));
    EXPECT_FALSE(attributes.CharIsIn_AttrDistance('%' - 32, anything));
}

// Loads each file through the program's own reader and again through a stream, then compares the
// stored bits, so even a difference in the last digit of rounding fails.
TEST(ShippedOcrDataTest, MatricesFromAFileHoldTheValuesAStreamReads)
{
    const struct {
        const char* name;
        int rows, columns;
    } matrices[] = {{"OCR_CharAttr.matrix", 96, 24}, {"OCR_SideFuncTypes.matrix", 32, 60}};
    for (const auto& m : matrices) {
        CharBitmap fromFile(m.rows, m.columns), fromStream(m.rows, m.columns);
        ASSERT_TRUE(fromFile.Load(dataPath(m.name).c_str()));
        std::ifstream in(dataPath(m.name));
        // A new stream takes the global locale, which may expect a decimal comma. The classic
        // locale fixes the point as separator.
        in.imbue(std::locale("C"));
        // The file runs row by row while cells is indexed column first, so x has to be the inner
        // loop to put the numbers in their places.
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.columns; ++x)
                ASSERT_TRUE(static_cast<bool>(in >> fromStream.cells[x][y]));
        // Each column is compared as one contiguous run of m.rows floats. memcmp also tells 0.0
        // from -0.0, which == would treat as equal.
        for (int x = 0; x < m.columns; ++x)
            EXPECT_EQ(0, std::memcmp(fromStream.cells[x].data(), fromFile.cells[x].data(), sizeof(float) * m.rows))
                << m.name << " column " << x;
    }
    // The templates: every record's values, bit for bit.
    CharCompare templates;
    ASSERT_TRUE(templates.Load(dataPath("OCR_CharComp_times.matrix").c_str(),
                               dataPath("OCR_CharComp_helvetica.matrix").c_str()));
    // The second number is added to the character code to find the template: the first file's
    // records start at the code itself, the second file's at the code plus SansOffset.
    for (const auto& file : {std::make_pair("OCR_CharComp_times.matrix", 0),
                             std::make_pair("OCR_CharComp_helvetica.matrix", int(CharCompare::SansOffset))}) {
        std::ifstream in(dataPath(file.first));
        in.imbue(std::locale("C"));
        std::string token;
        int records = 0;
        while (in >> token) {
            // The record's leading token names the character, and the size of the loaded template
            // tells how many values follow. The cast keeps the index from going negative where
            // char is signed.
            const CharBitmap& loaded = templates.templates[static_cast<unsigned char>(token[0]) + file.second];
            for (int y = 0; y < loaded.rows; ++y)
                for (int x = 0; x < loaded.columns; ++x) {
                    float value = 0.0f;
                    ASSERT_TRUE(static_cast<bool>(in >> value)) << file.first;
                    ASSERT_EQ(0, std::memcmp(&value, &loaded.cells[x][y], sizeof(float)))
                        << file.first << " record " << token << " cell " << x << "," << y;
                }
            ++records;
        }
        EXPECT_EQ(94, records) << file.first;
    }
}

// Counts come first and are fatal when wrong, because the checks after them index the filters
// directly: up to 137 in the main set, 7 in the help set and 5 in the line set.
TEST(ShippedOcrDataTest, FilterFilesHoldTheirFilters)
{
    FilterSet main, help, line;
    ASSERT_TRUE(main.Load(dataPath("OCR_CharFilter.txt").c_str()));
    ASSERT_TRUE(help.Load(dataPath("OCR_CharFilter_help.txt").c_str()));
    ASSERT_TRUE(line.Load(dataPath("OCR_CharFilter_line.txt").c_str()));
    ASSERT_GE(main.GetFilterNum(), 180);
    ASSERT_EQ(10, help.GetFilterNum());
    ASSERT_EQ(9, line.GetFilterNum());
    for (int unused : {0, 32, 64, 96})
        EXPECT_TRUE(main.filters[unused].IsEmpty()) << unused;
    // One contour, two, three: C, O, B.
    EXPECT_TRUE(main.filters[128].IsInFilter('C'));
    EXPECT_TRUE(main.filters[129].IsInFilter('O'));
    EXPECT_TRUE(main.filters[130].IsInFilter('B'));
    // Filter 130 must also reject something, since a filter that let every code through would pass
    // the positive checks.
    EXPECT_FALSE(main.filters[130].IsInFilter('-'));
    // Wide and flat glyphs: '-' but never 'H'.
    EXPECT_TRUE(main.filters[131].IsInFilter('-'));
    EXPECT_TRUE(main.filters[137].IsInFilter('-'));
    EXPECT_FALSE(main.filters[137].IsInFilter('H'));
    // Position classes: 0 restricts nothing; x-height letters, descenders,
    // capitals.
    EXPECT_TRUE(help.filters[0].IsEmpty());
    EXPECT_TRUE(help.filters[5].IsInFilter('x'));
    EXPECT_TRUE(help.filters[6].IsInFilter('p'));
    EXPECT_TRUE(help.filters[7].IsInFilter('H'));
    // 'H' belongs to class 7 and must be missing from class 5, which shows that the position
    // classes really separate capitals from x-height letters.
    EXPECT_FALSE(help.filters[5].IsInFilter('H'));
    // Font-size filters: 0..4 empty, x-height letters in 5.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(line.filters[i].IsEmpty()) << i;
    EXPECT_TRUE(line.filters[5].IsInFilter('o'));
    EXPECT_FALSE(line.filters[5].IsInFilter('H'));
}

// Checks the raw token count of both files first, then that each printable code has a loaded
// template in both ranges.
TEST(ShippedOcrDataTest, TemplatesCoverThePrintableCodes)
{
    for (const char* name : {"OCR_CharComp_times.matrix", "OCR_CharComp_helvetica.matrix"}) {
        std::ifstream in(dataPath(name));
        std::string token;
        int records = 0, values = 0;
        while (in >> token) {
            // A single character that is not a digit must be a record's name. The names '0' to '9'
            // cannot be told from values, so they land in the other counter and only the sum is
            // reliable: 94 * (1 + 120) = 11374.
            if (token.size() == 1 && (token[0] < '0' || token[0] > '9'))
                ++records;
            else
                ++values;
        }
        // Digit records read as numbers here: 94 records of 120 values.
        EXPECT_EQ(94 * 121, records + values) << name;
    }
    CharCompare templates;
    ASSERT_TRUE(templates.Load(dataPath("OCR_CharComp_times.matrix").c_str(),
                               dataPath("OCR_CharComp_helvetica.matrix").c_str()));
    for (int c = 33; c <= 126; ++c) {
        // Twelve rows with 120 values per record make ten columns.
        EXPECT_EQ(12, templates.templates[c].rows) << static_cast<char>(c);
        EXPECT_EQ(12, templates.templates[c + CharCompare::SansOffset].rows) << static_cast<char>(c);
    }
}

// The same ambiguous set is resolved by its neighbours alone: '1' between the digits 2 and 3, 'l'
// between the letters a and b.
TEST(ShippedOcrDataTest, RulesSettleOneAndEll)
{
    CharRules rules;
    ASSERT_TRUE(rules.Load(dataPath("OCR_CharRules.txt").c_str()));
    CharFilter oneOrEll;
    oneOrEll.Load("1l");
    EXPECT_EQ('1', rules.SolveProblem('2', oneOrEll, '3', -1));
    EXPECT_EQ('l', rules.SolveProblem('a', oneOrEll, 'b', -1));
    // Each printable code must have a definition number that is not negative.
    for (int c = 33; c <= 126; ++c)
        EXPECT_GE(rules.GetDefNumberForChar(static_cast<char>(c)), 0) << static_cast<char>(c);
    NonStd_CharSet_Handler symbols;
    ASSERT_TRUE(symbols.Load(dataPath("OCR_NonStd_CharSet.txt").c_str()));
    // In Latin-1, 177 is the plus-minus sign and 176 the degree sign. Both sides are cast to char,
    // so where char is signed 177 becomes -79 on both and the comparison still holds.
    EXPECT_EQ(static_cast<char>(177), symbols.Internal_to_ASCII(static_cast<char>(12)));
    EXPECT_EQ(static_cast<char>(176), symbols.Internal_to_ASCII(static_cast<char>(14)));
}

// Both files hold a token and two numbers per record, floats in one and integers in the other. The
// floats flag must agree with the format, because fscanf writes through the pointers the format
// implies.
TEST(ShippedOcrDataTest, ConfigurationFilesParseFully)
{
    struct File {
        const char* name;
        const char* format;
        bool floats;
    };
    for (const File& file : {File{"OCR_FontConf.txt", "%127s%f%f", true}, File{"OCR_LineConf.txt", "%127s%d%d", false}}) {
        FILE* in = std::fopen(dataPath(file.name).c_str(), "r");
        ASSERT_NE(nullptr, in) << file.name;
        // Room for the 127 characters that the format's width allows, plus the terminator.
        char token[128];
        int records = 0, read = 0;
        float a = 0, b = 0;
        int i = 0, j = 0;
        std::string codes;
        while ((read = file.floats ? std::fscanf(in, file.format, token, &a, &b)
                                   : std::fscanf(in, file.format, token, &i, &j)) == 3) {
            ++records;
            codes += token[0];
        }
        // fscanf returns EOF only when the input ends before a new record. A malformed record
        // returns 0, 1 or 2 and fails here.
        EXPECT_EQ(EOF, read) << file.name;
        std::fclose(in);
        EXPECT_EQ(94, records) << file.name;
        // Together with the count of 94, the first and last tokens tie the file to the range '!'
        // (33) to '~' (126).
        EXPECT_EQ('!', codes.front()) << file.name;
        EXPECT_EQ('~', codes.back()) << file.name;
    }
}

} // namespace
