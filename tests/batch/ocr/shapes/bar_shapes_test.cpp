// Bars and brackets: 7 1 l I T F { } ( ), and J L v T + E F ¬ z I l [ ] C 1.

#include <gtest/gtest.h>

#include "batch/ocr/feature/OcrFeatures.h"
#include "ShapeBlock.h"

#include <string>
#include <vector>

using namespace OCR;
using ShapeTest::blockFromPicture;
using ShapeTest::charsetOf;
using ShapeTest::codeName;

namespace {

using Picture = std::vector<std::string>;

// A bracket stroke two cells wide, `height` rows, bowed by `depth` columns;
// bowed to the left it is a '(' and mirrored a ')'.
Picture bracket(int height, bool opening, int depth = 3)
{
    Picture rows;
    for (int y = 0; y < height; ++y) {
        // Parabola through the ends, rounded to the nearest column.
        const int t2 = (2 * y - (height - 1)) * (2 * y - (height - 1));
        const int scale = (height - 1) * (height - 1);
        const int offset = (2 * depth * t2 + scale) / (2 * scale);
        std::string row(static_cast<std::size_t>(depth + 2), '.');
        row[static_cast<std::size_t>(offset)] = '#';
        row[static_cast<std::size_t>(offset + 1)] = '#';
        if (!opening)
            row = std::string(row.rbegin(), row.rend());
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(OcrShapesBar, MiscGivesNothingForBlocksShorterThanThreeWidestRows)
{
    for (bool opening : {true, false}) {
        for (int height : {5, 6, 7, 8, 12}) {
            const OCR_Block block = blockFromPicture(bracket(height, opening));
            const OCR_Features features(block);
            const bool isShort = block.bottom() - block.top() < 3 * features.width_profile.max();
            // Strokes two cells wide: short below seven rows.
            ASSERT_EQ(height < 7, isShort) << height;
            const int expected = isShort ? 0 : (opening ? '(' : ')');
            EXPECT_EQ(codeName(expected), codeName(features.test_misc()))
                << (opening ? "( " : ") ") << height << " rows";
        }
    }

    // The bar rules come before the height check.
    const OCR_Block seven = blockFromPicture(
        {"######", "....##", "...##.", "...#..", "..##..", "..#...", ".##...", ".#...."});
    const OCR_Features sevenFeatures(seven);
    ASSERT_LT(seven.bottom() - seven.top(), 3 * sevenFeatures.width_profile.max());
    EXPECT_EQ(codeName('7'), codeName(sevenFeatures.test_misc()));
}

TEST(OcrShapesBar, NotSignNeedsALatinCharset)
{
    // Liberation Sans, 24 px.
    const Picture notSign = {"############", "############", "..........##", "..........##",
                             "..........##", "..........##", "..........##"};
    struct Case {
        std::vector<const char*> sets;
        int expected;
    };
    const Case cases[] = {
        {{}, 172},
        {{"ascii"}, 0},
        {{"iso-8859-9"}, 172},
        {{"iso-8859-15"}, 172},
        {{"ascii", "iso-8859-9"}, 172},
    };
    const OCR_Block block = blockFromPicture(notSign);
    const OCR_Features features(block);
    for (const Case& c : cases)
        EXPECT_EQ(codeName(c.expected), codeName(features.test_CEFIJLlT(charsetOf(c.sets))))
            << c.sets.size() << " sets enabled";

    // Taller than wide, the same stem under a bar is no '¬' in any charset.
    Picture tall = notSign;
    for (int i = 0; i < 8; ++i)
        tall.push_back("..........##");
    const OCR_Block tallBlock = blockFromPicture(tall);
    EXPECT_EQ(0, OCR_Features(tallBlock).test_CEFIJLlT(OCR_Charset()));
}
