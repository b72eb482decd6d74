// Shapes with one hole: 4 A D Q o °, 6 a b d ó, 4 9 A R e g p q.

#include <gtest/gtest.h>

#include "batch/ocr/feature/OcrFeatures.h"
#include "ShapeBlock.h"

#include <string>
#include <vector>

using namespace OCR;
using ShapeTest::blockFromPicture;
using ShapeTest::boxOf;
using ShapeTest::charboxCentredAt;
using ShapeTest::charsetOf;
using ShapeTest::codeName;

namespace {

using Picture = std::vector<std::string>;

// Liberation Sans, 24 px.
const Picture letterO = {
    "...#####...", "..########.", ".##.....##.", "###......##", "##.......##", "##.......##",
    "##.......##", "##.......##", "##.......##", "###......##", ".##.....###", ".####..###.",
    "...######.."};
const Picture smallD = {
    ".........##", ".........##", ".........##", ".........##", "...####..##", ".##########",
    ".##....####", "###.....###", "##......###", "##.......##", "##.......##", "##.......##",
    "##......###", "###.....###", ".##.....###", ".###..#####", "..#####..##"};
const Picture letterP = {
    "#...####..", "#########.", "###....###", "##......##", "##......##", "##......##",
    "##......##", "##......##", "##......##", "##......##", "###....###", "####..###.",
    "##.#####..", "##........", "##........", "##........", "##........", "##........"};

// An o with an acute accent touching its top, the accent left of the hole's
// right edge.
const Picture touchingAcute = {
    ".......##..", "......##...", ".....##....", "....##.....", "###########",
    "###########", "##.......##", "##.......##", "##.......##", "##.......##",
    "##.......##", "###########", "###########"};

std::string setsName(const std::vector<const char*>& sets)
{
    std::string text = "{";
    for (const char* name : sets)
        text += std::string(" ") + name;
    return text + " }";
}

} // namespace

TEST(OcrShapesHole, RingIsOUnlessTheLineMiddleIsBelowEightyPercent)
{
    const OCR_Block block = blockFromPicture(letterO);
    ASSERT_EQ(1, block.holes());
    const OCR_Features features(block);
    const int y0 = block.top(), y1 = block.bottom();
    const int eighty = y0 + (y1 - y0) * 80 / 100;
    struct Case {
        int middleRow;
        int expected;
    };
    const Case cases[] = {
        {y0 - 6, 'o'}, {y0, 'o'}, {(y0 + y1) / 2, 'o'}, {eighty, 'o'},
        {eighty + 1, 176}, {y1, 176}, {y1 + 10, 176},
    };
    for (const Case& c : cases) {
        const OCR_Rectangle charbox = charboxCentredAt(block, c.middleRow);
        ASSERT_EQ(c.middleRow, (charbox.top() + charbox.bottom()) / 2);
        EXPECT_EQ(codeName(c.expected), codeName(features.test_4ADQao(OCR_Charset(), charbox)))
            << "line middle at row " << c.middleRow << ", block rows " << y0 << ".." << y1;
    }
}

TEST(OcrShapesHole, AcuteOBecomesDWithAsciiOnly)
{
    struct Case {
        std::vector<const char*> sets;
        int touching;
        int plainD;
    };
    const Case cases[] = {
        {{}, 243, 'd'},
        {{"ascii"}, 'd', 'd'},
        {{"iso-8859-9"}, 243, 'd'},
        {{"iso-8859-15"}, 243, 'd'},
        {{"ascii", "iso-8859-9"}, 243, 'd'},
    };
    const OCR_Block accented = blockFromPicture(touchingAcute);
    const OCR_Block plain = blockFromPicture(smallD);
    ASSERT_EQ(1, accented.holes());
    ASSERT_EQ(1, plain.holes());
    const OCR_Features accentedFeatures(accented);
    const OCR_Features plainFeatures(plain);
    for (const Case& c : cases) {
        const OCR_Charset charset = charsetOf(c.sets);
        EXPECT_EQ(codeName(c.touching), codeName(accentedFeatures.test_6abd(charset)))
            << setsName(c.sets);
        EXPECT_EQ(codeName(c.plainD), codeName(plainFeatures.test_6abd(charset)))
            << setsName(c.sets);
    }
}

TEST(OcrShapesHole, StrokeUnderTheHoleDownToTheBottomGivesNothing)
{
    // Below the hole the ink runs to the bottom row in the hole's centre
    // column and in its left column.
    const Picture thickBase = {
        "##########", "##########", "##......##", "##......##", "##......##", "##########",
        "##########", "##########", "##########", "##########"};
    const OCR_Block block = blockFromPicture(thickBase);
    ASSERT_EQ(1, block.holes());
    EXPECT_EQ(0, OCR_Features(block).test_49ARegpq(boxOf(block)));

    // With white below the bowl the same test reads the descender.
    const OCR_Block p = blockFromPicture(letterP);
    ASSERT_EQ(1, p.holes());
    EXPECT_EQ(codeName('p'), codeName(OCR_Features(p).test_49ARegpq(boxOf(p))));
}

TEST(OcrShapesHole, BlocksWithoutHoleGetNoAnswer)
{
    const OCR_Block block = blockFromPicture({"###", "#..", "###", "..#", "###"});
    ASSERT_EQ(0, block.holes());
    const OCR_Features features(block);
    EXPECT_EQ(0, features.test_4ADQao(OCR_Charset(), boxOf(block)));
    EXPECT_EQ(0, features.test_6abd(OCR_Charset()));
    EXPECT_EQ(0, features.test_49ARegpq(boxOf(block)));
}
