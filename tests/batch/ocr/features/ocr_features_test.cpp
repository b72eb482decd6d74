/*
 * Checks the run counts, bars and profiles that OCR_Features derives from small blocks drawn as
 * text. Each picture becomes an OCR_Block through blockFromAscii(), and the features object is
 * built on that block and refers to it, so the block has to live as long as the features are used.
 * Bars come back as rectangles with inclusive corners in the block's own coordinate system;
 * relative() moves them to the block's corner where a test compares them with the drawing.
 * Repeated requests must return the same results without adding to them.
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

// Bars as (left, top, right, bottom) relative to the block's top-left cell.
std::vector<std::vector<int>> relative(const std::vector<OCR_Rectangle>& bars, const OCR::OCR_Block& block)
{
    // With the block's corner subtracted, the expected bars can be read straight off the drawing,
    // wherever the block was placed.
    std::vector<std::vector<int>> out;
    for (const OCR_Rectangle& r : bars)
        out.push_back({r.left() - block.left(), r.top() - block.top(), r.right() - block.left(),
                       r.bottom() - block.top()});
    return out;
}

} // namespace

// hscan() has one entry per column and vscan() one per row. Column 0 has ink in rows 0 and 2 with
// a gap between, so it counts 2; column 3 is inked from row 0 to row 2 without a break and counts
// 1; column 4 is blank and counts 0.
TEST(OcrFeatures, RunScansCountRunsPerColumnAndRow)
{
    // Column 2's only ink is its last cell.
    const OCR::OCR_Block block = blockFromAscii({
        "##.#.",
        "...#.",
        "#..#.",
        "..#..",
    });
    const OCR_Features features(block);
    EXPECT_EQ((std::vector<int>{2, 1, 1, 1, 0}), features.hscan());
    // Row 2, "#..#.", has two runs, while row 1 has one.
    EXPECT_EQ((std::vector<int>{2, 1, 2, 1}), features.vscan());
    // Cached: the same vectors come back.
    EXPECT_EQ(&features.hscan(), &features.hscan());
    EXPECT_EQ(&features.vscan(), &features.vscan());
}

// A cell may belong to bars of both directions: the stem of the T starts at row 0, inside the
// crossbar, and the crossbar of the H spans the columns of both stems. Bars have inclusive
// corners, so {0, 3, 7, 3} is a single row of 8 cells.
TEST(OcrFeatures, BarsOfLetterShapes)
{
    struct Case {
        const char* letter;
        std::vector<std::string> picture;
        std::vector<std::vector<int>> hbars;
        std::vector<std::vector<int>> vbars;
    } cases[] = {
        {"H",
         {"##....##", "##....##", "##....##", "########", "##....##", "##....##", "##....##"},
         {{0, 3, 7, 3}},
         {{0, 0, 1, 6}, {6, 0, 7, 6}}},
        {"E",
         {"######", "##....", "##....", "#####.", "##....", "##....", "######"},
         {{0, 0, 5, 0}, {0, 3, 4, 3}, {0, 6, 5, 6}},
         {{0, 0, 1, 6}}},
        {"T",
         {"#######", "#######", "..###..", "..###..", "..###..", "..###..", "..###..", "..###.."},
         {{0, 0, 6, 1}},
         {{2, 0, 4, 7}}},
        {"L",
         {"##....", "##....", "##....", "##....", "##....", "######", "######"},
         {{0, 5, 5, 6}},
         {{0, 0, 1, 6}}},
    };
    for (const Case& c : cases) {
        const OCR::OCR_Block block = blockFromAscii(c.picture, 20, 30);
        const OCR_Features features(block);
        EXPECT_EQ(static_cast<int>(c.hbars.size()), features.hbars()) << c.letter;
        EXPECT_EQ(static_cast<int>(c.vbars.size()), features.vbars()) << c.letter;
        EXPECT_EQ(c.hbars, relative(features.hbar_rectangles(), block)) << c.letter;
        EXPECT_EQ(c.vbars, relative(features.vbar_rectangles(), block)) << c.letter;
    }
}

// The pictures are three, two and one rows high. At these heights the ink pattern does not matter:
// even a zigzag gives one bar that equals the whole block.
TEST(OcrFeatures, LowBlocksAreOneVerticalBar)
{
    const std::vector<std::vector<std::string>> pictures = {
        {"#...#", ".#.#.", "..#.."},
        {"#.#.#", ".#.#."},
        {"#.#.#.#"},
        {"#"},
    };
    for (const auto& picture : pictures) {
        const OCR::OCR_Block block = blockFromAscii(picture);
        const OCR_Features features(block);
        ASSERT_EQ(1, features.vbars()) << picture.front();
        const OCR_Rectangle& bar = features.vbar_rectangles().front();
        EXPECT_EQ(block.left(), bar.left());
        EXPECT_EQ(block.top(), bar.top());
        EXPECT_EQ(block.right(), bar.right());
        EXPECT_EQ(block.bottom(), bar.bottom());
    }
}

// Of 8 columns, the run of 5 in "#####.##" is more than half and gives a bar; the longest run in
// "##.##.##" is 2 and gives none.
TEST(OcrFeatures, OneRowHasABarOnlyWithARunOverHalfItsExtent)
{
    struct Case {
        const char* row;
        int bars;
    } cases[] = {{"#####.##", 1}, {"##.##.##", 0}, {"########", 1}};
    // The block is a temporary, which lives until the end of the full expression, long enough for
    // the call of hbars().
    for (const Case& c : cases)
        EXPECT_EQ(c.bars, OCR_Features(blockFromAscii({c.row})).hbars()) << c.row;
}

// The stroke is 2 of 10 columns wide and the foot fills the last row. The bar still reaches row 19
// and keeps its width of columns 4 to 5 there.
TEST(OcrFeatures, NarrowFullHeightStrokeIsAVerticalBar)
{
    std::vector<std::string> picture(19, "....##....");
    picture.push_back("##########");
    const OCR::OCR_Block block = blockFromAscii(picture);
    const OCR_Features features(block);
    ASSERT_EQ(1, features.vbars());
    EXPECT_EQ((std::vector<std::vector<int>>{{4, 0, 5, 19}}), relative(features.vbar_rectangles(), block));
}

// The first and last rows have 6 cells of ink against 10 in the middle rows, so the bar keeps the
// full width but only rows 1 and 2.
TEST(OcrFeatures, RoundedBarEndsAreTrimmed)
{
    const OCR::OCR_Block block = blockFromAscii({
        "..######..",
        "##########",
        "##########",
        "..######..",
    });
    const OCR_Features features(block);
    ASSERT_EQ(1, features.hbars());
    EXPECT_EQ((std::vector<std::vector<int>>{{0, 1, 9, 2}}), relative(features.hbar_rectangles(), block));
}

// The list sizes are compared after the second call, because a repeated search that appended to
// the list would double it.
TEST(OcrFeatures, BarsAreComputedOnce)
{
    const OCR::OCR_Block block = blockFromAscii({"######", "##....", "######"});
    const OCR_Features features(block);
    const int first = features.hbars();
    EXPECT_EQ(first, features.hbars());
    EXPECT_EQ(static_cast<std::size_t>(first), features.hbar_rectangles().size());
    const int vertical = features.vbars();
    EXPECT_EQ(vertical, features.vbars());
    EXPECT_EQ(static_cast<std::size_t>(vertical), features.vbar_rectangles().size());
}

// On a diagonal each profile value can be read off directly: row 2 has two blank cells before its
// ink, so left_profile[2] is 2, and row 0 has two after it, so right_profile[0] is 2. The middle
// cell has one blank cell above and one below.
TEST(OcrFeatures, ProfilesFollowTheBlock)
{
    const OCR::OCR_Block block = blockFromAscii({"#..", ".#.", "..#"}, 5, 7);
    const OCR_Features features(block);
    EXPECT_EQ(0, features.left_profile[0]);
    EXPECT_EQ(2, features.left_profile[2]);
    EXPECT_EQ(2, features.right_profile[0]);
    EXPECT_EQ(1, features.top_profile[1]);
    EXPECT_EQ(1, features.bottom_profile[1]);
    EXPECT_EQ(1, features.height_profile[2]);
    EXPECT_EQ(1, features.width_profile[1]);
    // Equal addresses show that the features refer to the caller's block and hold no copy of it.
    EXPECT_EQ(&block, &features.block);
}
