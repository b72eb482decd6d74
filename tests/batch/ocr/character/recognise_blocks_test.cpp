// The recognisers for characters of two and three blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/support/GlyphCharacter.h"

using OCR::OCR_Character;
using OCR::OCR_Charset;
using OCR::OCR_Rectangle;
using Guesses = std::vector<OCR_Character::Guess>;
using Rows = std::vector<std::string>;

namespace {

// The letter under the marks in the accent cases: 13 columns by 15 rows with one closed hole. The
// indents given to markOver() place each mark within these 13 columns; the circumflex, 10 wide at
// indent 2, covers columns 2 to 11.
const Rows ringO = {
    "....#####....",
    "..#########..",
    ".####...####.",
    "####.....####",
    "####.....####",
    "###.......###",
    "###.......###",
    "###.......###",
    "###.......###",
    "###.......###",
    "####.....####",
    "####.....####",
    ".####...####.",
    "..#########..",
    "....#####....",
};

// The mark rows, two blank rows, then the letter, the mark indented.
Rows markOver(const Rows& mark, const Rows& letter, int indent)
{
    // The rows come out with unequal lengths: a mark row ends with its last drawn cell and the two
    // separating rows are empty strings. The empty rows keep the mark from touching the letter, so
    // that the two stay separate blocks and the block counts in the cases hold.
    Rows rows;
    for (const std::string& r : mark)
        rows.push_back(std::string(static_cast<size_t>(indent), '.') + r);
    rows.push_back("");
    rows.push_back("");
    rows.insert(rows.end(), letter.begin(), letter.end());
    return rows;
}

// Enabling "ascii" narrows the answers: a grave over the ring reads as 242 with a default charset,
// but as plain 'o' with this one.
OCR_Charset asciiOnly()
{
    OCR_Charset charset;
    charset.enable("ascii");
    return charset;
}

// The charset stands last with a default, so a case names one only when it wants something other
// than the unrestricted set.
struct Case {
    const char* name;
    Rows rows;
    int blocks;
    Guesses expected;
    OCR_Charset charset = OCR_Charset();
};

// A failed ASSERT leaves this helper at once, so the remaining cases of the table are not run,
// though the calling test goes on. The block count is asserted before recognition, because a wrong
// count would mean that another recogniser is being exercised.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& k : cases) {
        auto g = GlyphTest::characterFromAscii(k.rows);
        ASSERT_TRUE(g.character) << k.name;
        OCR_Character& c = *g.character;
        ASSERT_EQ(c.block_count(), k.blocks) << k.name;
        // Only the rectangles are kept, taken before recognition, to compare with the blocks
        // afterwards.
        std::vector<OCR_Rectangle> before;
        for (int i = 0; i < c.block_count(); ++i)
            before.push_back(c.block(i));
        c.recognize1(k.charset, g.charbox);
        EXPECT_EQ(c.guesses(), k.expected) << k.name << ": " << GlyphTest::describeGuesses(c.guesses());
        // Each part is read alone from a copy: the character keeps its blocks.
        ASSERT_EQ(c.block_count(), k.blocks) << k.name;
        for (int i = 0; i < c.block_count(); ++i) {
            EXPECT_EQ(c.block(i).left(), before[static_cast<size_t>(i)].left()) << k.name;
            EXPECT_EQ(c.block(i).bottom(), before[static_cast<size_t>(i)].bottom()) << k.name;
        }
    }
}

} // namespace

// Shape and position decide between the answers: 4 by 4 squares above each other give ':', the
// same squares side by side give '=', and so do stacked bars 10 wide and 2 high. Bars 2 wide and 6
// high, or parts with a hole, give no guess at all.
TEST(RecognizeBlocksTest, EqualPartsAreColonOrEquals)
{
    runCases({
        {"stacked squares", {"####", "####", "####", "####", "", "", "", "", "####", "####", "####", "####"},
         2, {{':', 0}}},
        {"squares side by side", {"####....####", "####....####", "####....####", "####....####"},
         2, {{'=', 0}}},
        {"stacked bars", {"##########", "##########", "", "", "", "##########", "##########"},
         2, {{'=', 0}}},
        {"stacked tall bars", {"##", "##", "##", "##", "##", "##", "", "", "##", "##", "##", "##", "##", "##"},
         2, {}},
        {"stacked rings",
         {"#####", "#...#", "#...#", "#...#", "#####", "", "", "#####", "#...#", "#...#", "#...#", "#####"},
         2, {}},
    });
}

// The stem is 20 rows high, so its last row is stemTop + 19. With the line's bottom at stemTop +
// 10 the stem hangs 9 rows below it and reads as 'j'; at stemTop + 17 only 2 rows hang below,
// which still reads as 'i'.
TEST(RecognizeBlocksTest, DotOverStemIsIOrJByTheLine)
{
    Rows rows = {"###", "###", "###", "", ""};
    for (int i = 0; i < 20; ++i)
        rows.push_back("###");
    const OCR_Charset charset;
    struct LineCase {
        const char* name;
        int lineBottomBelowStemTop; // -1: the character's own box
        int expected;
    };
    for (const LineCase& k : std::vector<LineCase>{{"stem on the line", -1, 'i'},
                                                    {"stem below the line", 10, 'j'},
                                                    {"line near the stem's end", 17, 'i'}}) {
        auto g = GlyphTest::characterFromAscii(rows);
        ASSERT_EQ(g.character->block_count(), 2);
        OCR_Rectangle cb = g.charbox;
        // Only the bottom edge of the line box moves; its other sides stay those of the
        // character's own box.
        if (k.lineBottomBelowStemTop >= 0) {
            const int stemTop = g.character->block(1).top();
            cb = OCR_Rectangle(cb.left(), cb.top(), cb.right(), stemTop + k.lineBottomBelowStemTop);
        }
        g.character->recognize1(charset, cb);
        EXPECT_EQ(g.character->guesses(), (Guesses{{k.expected, 0}}))
            << k.name << ": " << GlyphTest::describeGuesses(g.character->guesses());
    }
}

// The expected numbers are Latin-1 codes: 242 to 244 are o with grave, acute and circumflex, and
// 246 is o with diaeresis. The two dots of the diaeresis are separate blocks, hence three blocks
// there and two elsewhere. With ASCII alone the mark is dropped and the letter remains.
TEST(RecognizeBlocksTest, AccentsOverALetter)
{
    const Rows acute = {"...##", "..##.", ".##..", "##..."};
    const Rows longAcute = {"......##", ".....##.", "....##..", "...##...", "..##....", ".##.....", "##......"};
    const Rows grave = {"##......", ".##.....", "..##....", "...##...", "....##..", ".....##.", "......##"};
    const Rows circumflex = {"....##....", "...####...", "..##..##..", ".##....##.", "##......##"};
    const Rows dots = {"###....###", "###....###", "###....###"};
    runCases({
        {"small acute", markOver(acute, ringO, 5), 2, {{243, 0}}},
        {"long acute", markOver(longAcute, ringO, 3), 2, {{243, 0}}},
        {"grave", markOver(grave, ringO, 3), 2, {{242, 0}}},
        {"circumflex", markOver(circumflex, ringO, 2), 2, {{244, 0}}},
        {"diaeresis", markOver(dots, ringO, 2), 3, {{246, 0}}},
        {"grave, ascii only", markOver(grave, ringO, 3), 2, {{'o', 0}}, asciiOnly()},
        {"circumflex, ascii only", markOver(circumflex, ringO, 2), 2, {{'o', 0}}, asciiOnly()},
        {"diaeresis, ascii only", markOver(dots, ringO, 2), 3, {{'o', 0}}, asciiOnly()},
    });
}

// Code 247 is the division sign, which lies outside ASCII; under the restricted charset the same
// three blocks are expected to give '%' instead of an empty guess list.
TEST(RecognizeBlocksTest, ThreePartSymbols)
{
    const Rows percent = {
        ".###.......##",
        "#...#.....##.",
        "#...#....##..",
        "#...#...##...",
        ".###...##....",
        "......##.....",
        ".....##......",
        "....##.......",
        "...##...###..",
        "..##...#...#.",
        ".##....#...#.",
        "##.....#...#.",
        "........###..",
    };
    const Rows divide = {
        "....###....",
        "....###....",
        "....###....",
        "",
        "###########",
        "###########",
        "",
        "....###....",
        "....###....",
        "....###....",
    };
    runCases({
        {"percent", percent, 3, {{'%', 0}}},
        {"division sign", divide, 3, {{247, 0}}},
        {"division sign, ascii only", divide, 3, {{'%', 0}}, asciiOnly()},
    });
}
