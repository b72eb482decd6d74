/*
 * Feeds small hand-drawn pictures to the mark tests of OCR_Features and compares the character
 * code they answer, with 0 for no mark. A picture is a list of equally long strings, either
 * written out or built by solid, stroke and overlay, and blockFromAscii turns it into a block that
 * starts at a chosen top row. test_solid, test_easy and test_line also get the shared charbox,
 * because the same shape reads differently above, across and below its middle row. test_comma
 * judges the block alone.
 */
#include "batch/ocr/feature/OcrFeatures.h"

#include "AsciiBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OCR::OCR_Features;
using OCR::OCR_Rectangle;
using FeatureTest::blockFromAscii;

namespace {

// The charbox of every case: rows 0..39, so its middle row vc is 19.
const OCR_Rectangle charbox(0, 0, 60, 39);

std::vector<std::string> solid(int rows, int columns)
{
    return std::vector<std::string>(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '#'));
}

// A stroke of the given thickness from (0, fromColumn) to (rows - 1, toColumn).
std::vector<std::string> stroke(int rows, int columns, int fromColumn, int toColumn, int thickness)
{
    std::vector<std::string> picture(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), '.'));
    for (int r = 0; r < rows; ++r) {
        // rows must be at least 2, since the slope divides by rows - 1. The division truncates
        // towards zero: from column 10 to 0 over 20 rows, row 1 stays at 10 (10 / 19 is 0) and row
        // 2 moves to 9.
        const int c = fromColumn + (toColumn - fromColumn) * r / (rows - 1);
        for (int t = 0; t < thickness; ++t) {
            // The thickness grows in the direction of the slant, so two strokes leaving column 6
            // to either side stay symmetric and cover columns 5 to 7 in the top row.
            const int x = toColumn >= fromColumn ? c + t : c - t;
            // Cells beside the picture are dropped: a stroke of thickness 2 that ends in column 0
            // keeps one cell in its last row.
            if (x >= 0 && x < columns)
                picture[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] = '#';
        }
    }
    return picture;
}

// Both pictures laid over each other.
std::vector<std::string> overlay(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // The result keeps the size of a; whatever b has outside it is lost. a is a copy, so the
    // caller's picture stays as it was.
    for (std::size_t r = 0; r < a.size() && r < b.size(); ++r)
        for (std::size_t c = 0; c < a[r].size() && c < b[r].size(); ++c)
            if (b[r][c] == '#')
                a[r][c] = '#';
    return a;
}

const std::vector<std::string> ring = {
    "..####..",
    ".######.",
    "###..###",
    "##....##",
    "##....##",
    "###..###",
    ".######.",
    "..####..",
};

const std::vector<std::string> comma = {
    ".###",
    "####",
    "####",
    ".###",
    "..##",
    "..#.",
    ".#..",
};

// Slanting from the top left down to the right, and its mirror image.
const std::vector<std::string> grave = {
    "##...",
    "###..",
    ".##..",
    ".###.",
    "..##.",
    "..###",
    "...##",
};
const std::vector<std::string> acute = {
    "...##",
    "..###",
    "..##.",
    ".###.",
    ".##..",
    "###..",
    "##...",
};

// expected is an int so that one type holds a character code, 0 for no mark, and the true or false
// of the comma test.
struct Case {
    const char* what;
    std::vector<std::string> picture;
    int top;
    int expected;
};

} // namespace

TEST(OcrMarkTests, SolidBlocksByShapeAndPlace)
{
    // Width separates '_' from '-' near the bottom: 30 columns against 12. The bar at top 0 covers
    // rows 0 to 19, so it ends on the middle row and still counts as above it. The round dot
    // passes with 52 of its 64 cells set, while the ring has only 40 and gets no answer.
    const Case cases[] = {
        {"2 x 2 dot", solid(2, 2), 30, '.'},
        {"2 x 2 dot high up", solid(2, 2), 2, '.'},
        {"5 x 6 dot", solid(5, 6), 33, '.'},
        {"8 x 8 round dot",
         {"..####..", ".######.", "########", "########", "########", "########", ".######.", "..####.."},
         30, '.'},
        {"10 x 10 round dot with a gap",
         {"...####...", ".########.", ".########.", "##########", "####..####", "##########", "##########",
          ".########.", ".########.", "...####..."},
         28, '.'},
        {"3 x 30 near the bottom", solid(3, 30), 36, '_'},
        {"3 x 30 near the middle", solid(3, 30), 18, '-'},
        {"3 x 12 near the bottom", solid(3, 12), 36, '-'},
        {"3 x 12 near the middle", solid(3, 12), 18, '-'},
        {"20 x 3 across the middle", solid(20, 3), 10, '|'},
        {"20 x 3 above the middle", solid(20, 3), 0, '\''},
        {"20 x 3 below the middle", solid(20, 3), 20, ','},
        {"ring", ring, 25, 0},
        {"comma", comma, 30, 0},
        {"square frame", {"######", "#....#", "#....#", "#....#", "#....#", "######"}, 30, 0},
    };
    for (const Case& c : cases) {
        const OCR::OCR_Block block = blockFromAscii(c.picture, 10, c.top);
        EXPECT_EQ(c.expected, OCR_Features(block).test_solid(charbox)) << c.what;
    }
}

TEST(OcrMarkTests, SquareStrokeIsNoMark)
{
    // As wide as tall but not dot-like: a thin plus sign.
    const OCR::OCR_Block block = blockFromAscii({"..#..", "..#..", "#####", "..#..", "..#.."}, 10, 30);
    // Only 9 of the 25 cells are set.
    EXPECT_EQ(0, OCR_Features(block).test_solid(charbox));
}

TEST(OcrMarkTests, CommaHasAFilledHeadAboveAThinnerTail)
{
    // The 2 x 4 picture has two blank rows and is still a comma, so at that size the cells do not
    // matter. The open head fails because its first six rows have just 2 of 6 cells set.
    const Case cases[] = {
        {"comma", comma, 30, true},
        {"2 x 4 without looking at the cells", {"##", "..", "..", "##"}, 30, true},
        {"ring", ring, 30, false},
        {"tail above the head", {".#..", "..#.", "..##", ".###", "####", "####", ".###"}, 30, false},
        {"as wide as tall", solid(4, 4), 30, false},
        {"too tall for its width", solid(13, 4), 20, false},
        {"open head", {"#....#", "#....#", "#....#", "#....#", "#....#", "#....#", "######", "....##", "...#..", "..#..."}, 25, false},
    };
    for (const Case& c : cases) {
        const OCR::OCR_Block block = blockFromAscii(c.picture, 10, c.top);
        EXPECT_EQ(c.expected != 0, OCR_Features(block).test_comma()) << c.what;
    }
}

TEST(OcrMarkTests, EasyMarks)
{
    // Both slanted marks start at row 2, so only the direction of the slant tells '\'' from 96,
    // the character code of the grave accent.
    const Case cases[] = {
        {"dot", solid(4, 4), 34, '.'},
        {"dash", solid(3, 10), 18, '-'},
        {"bar", solid(30, 3), 5, '|'},
        {"comma below the middle", comma, 33, ','},
        {"quote above the middle", solid(8, 3), 2, '\''},
        {"slanted mark above the middle", acute, 2, '\''},
        {"grave accent above the middle", grave, 2, 96},
        {"ring", ring, 25, 0},
        {"tall ring", {".####.", "##..##", "#....#", "#....#", "#....#", "#....#", "##..##", ".####."}, 25, 0},
    };
    for (const Case& c : cases) {
        const OCR::OCR_Block block = blockFromAscii(c.picture, 10, c.top);
        EXPECT_EQ(c.expected, OCR_Features(block).test_easy(charbox)) << c.what;
    }
}

TEST(OcrMarkTests, LinesBySlantAndPlace)
{
    const std::vector<std::string> slash = stroke(20, 12, 10, 0, 2);
    // 16 rows fit on either side of middle row 19: top 1 covers rows 1 to 16, top 20 covers rows
    // 20 to 35.
    const std::vector<std::string> shortSlash = stroke(16, 12, 10, 0, 2);
    const std::vector<std::string> backslash = stroke(20, 12, 0, 10, 2);
    const std::vector<std::string> steep = stroke(30, 8, 6, 0, 2);
    const std::vector<std::string> caret = overlay(stroke(12, 13, 6, 0, 2), stroke(12, 13, 6, 12, 2));
    const std::vector<std::string> less = {
        "..........##",
        "........####",
        "......####..",
        "....####....",
        "..####......",
        "###.........",
        "..####......",
        "....####....",
        "......####..",
        "........####",
        "..........##",
    };
    // Reversing each row mirrors the sign, so both directions are tested with the same
    // proportions.
    std::vector<std::string> greater;
    for (std::string row : less)
        greater.emplace_back(row.rbegin(), row.rend());
    // The steep strokes are not treated alike: the one leaning like a slash, widened to three
    // cells by the overlay, reads as 'l', while the one leaning like a backslash gets no answer.
    const Case cases[] = {
        {"slash across the middle", slash, 10, '/'},
        {"slash above the middle", shortSlash, 1, '\''},
        {"slash below the middle", shortSlash, 20, ','},
        {"backslash across the middle", backslash, 10, '\\'},
        {"backslash above the middle", backslash, 0, 96},
        {"steep backslash", stroke(30, 8, 0, 6, 2), 5, 0},
        {"steep thick slash", overlay(steep, stroke(30, 8, 7, 1, 2)), 5, 'l'},
        {"caret", caret, 2, '^'},
        {"less than", less, 14, '<'},
        {"greater than", greater, 14, '>'},
        {"ring", ring, 15, 0},
    };
    for (const Case& c : cases) {
        const OCR::OCR_Block block = blockFromAscii(c.picture, 10, c.top);
        EXPECT_EQ(c.expected, OCR_Features(block).test_line(charbox)) << c.what;
    }
}
