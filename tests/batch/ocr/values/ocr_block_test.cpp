/*
 * Checks how a block finds, numbers, drops and copies the blank areas enclosed by its ink, using
 * small pictures where '#' is ink and '.' is blank. A picture is placed at a left column and a top
 * row, find_holes() runs, and the holes are then read by index or through id(), which gives 1 for
 * ink, 0 for background and -(i + 1) for hole i. Filling a hole or moving an edge afterwards can
 * shorten that list and renumber what is left. The last test compares the search with an
 * independent flood fill on random pictures.
 */
#include "batch/ocr/feature/OcrBlock.h"

#include "batch/ocr/support/OcrPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace OCR;
using OcrTest::fromPicture;
using OcrTest::toPicture;

namespace {

using Picture = std::vector<std::string>;

// A ring of ink around a blank area of the given size.
Picture ringAround(int blankRows, int blankColumns)
{
    // The ring adds one cell on every side, so a 3 x 4 blank area gives a picture of 5 rows by 6
    // columns.
    Picture rows;
    rows.push_back(std::string(blankColumns + 2, '#'));
    for (int i = 0; i < blankRows; ++i)
        rows.push_back("#" + std::string(blankColumns, '.') + "#");
    rows.push_back(std::string(blankColumns + 2, '#'));
    return rows;
}

// Places the picture's first cell at column left and row top, then runs the search. The explicit
// call matters because construction alone does not look for holes.
OCR_Block blockWithHoles(const Picture& picture, int left = 0, int top = 0)
{
    OCR_Block block = fromPicture<OCR_Block>(picture, left, top);
    block.find_holes();
    return block;
}

// Pins the size limit from both sides. A 2 x 2 area is dropped although it has 4 cells, while a 1
// x 4 area with the same 4 cells is kept, so the cell count alone does not decide.
TEST(OcrBlock, KeepsHolesThatAreNotTooSmall)
{
    struct Case {
        int blankRows, blankColumns, holes;
    };
    const Case cases[] = {
        {1, 1, 0}, // the single cell of a 3 x 3 ring
        {2, 2, 0}, {1, 3, 0}, {3, 1, 0}, // at most 3 cells
        {2, 3, 1}, {3, 2, 1}, {1, 4, 1}, {4, 1, 1}, {3, 3, 1}, {5, 1, 1}, {6, 9, 1},
    };
    for (const Case& c : cases) {
        // Left and top differ, so a mix-up of rows and columns would show in the edge checks
        // below.
        const OCR_Block block = blockWithHoles(ringAround(c.blankRows, c.blankColumns), 20, 30);
        ASSERT_EQ(block.holes(), c.holes) << c.blankRows << " x " << c.blankColumns;
        if (c.holes == 1) {
            const OCR_Bitmap* hole = block.hole(0);
            ASSERT_NE(hole, nullptr);
            // Hole coordinates are absolute and inclusive. The ring's ink is on column 20 and row
            // 30, so the blank area starts at 21 and 31; with 3 blank columns it ends at column
            // 23.
            EXPECT_EQ(hole->left(), 21);
            EXPECT_EQ(hole->top(), 31);
            EXPECT_EQ(hole->right(), 20 + c.blankColumns);
            EXPECT_EQ(hole->bottom(), 30 + c.blankRows);
            EXPECT_EQ(hole->area(), c.blankRows * c.blankColumns);
        }
    }
}

// Blank cells connected to the block's border are background, however far inside they reach. The
// last picture needs the whole path followed: its area looks closed near the top and only meets
// the bottom edge after two turns.
TEST(OcrBlock, BlankAreaTouchingAnEdgeIsNoHole)
{
    const std::vector<Picture> pictures = {
        {"##.##", "#...#", "#...#", "#####"},                    // open at the top
        {"#####", "#...#", "....#", "#####"},                    // open on the left
        {"#####", "#...#", "#....", "#####"},                    // open on the right
        {"#####", "#...#", "#...#", "#.###"},                    // open at the bottom
        {"######", "#..#.#", "#..#..", "######"},                // one closed (too small), one open
        {"#######", "#.....#", "#####.#", "#.....#", "#.#####", "#.#####"}, // reaches the bottom round a bend
    };
    for (const Picture& picture : pictures) {
        const OCR_Block block = blockWithHoles(picture);
        EXPECT_EQ(block.holes(), 0) << testing::PrintToString(picture);
    }
}

// Blank cells connect through their sides, not their corners. The cell at row 3, column 3 touches
// the blank cell at row 4, column 4 only diagonally; if that counted, the 3 x 3 area would leak
// out through the right edge and vanish.
TEST(OcrBlock, DiagonalContactDoesNotOpenAHole)
{
    const Picture picture = {
        "######",
        "#...##",
        "#...##",
        "#...##",
        "####..",
        "######",
    };
    const OCR_Block block = blockWithHoles(picture);
    ASSERT_EQ(block.holes(), 1);
    EXPECT_EQ(block.hole(0)->area(), 9);
}

// With two rows or two columns each cell lies on an edge, so nothing can be enclosed whatever its
// size: the 8 blank cells of the first picture still give no hole.
TEST(OcrBlock, ThinBlocksHaveNoHoles)
{
    const std::vector<Picture> pictures = {
        {"##########", "#........#"},
        {"##", "#.", "#.", "#.", "##"},
    };
    for (const Picture& picture : pictures)
        EXPECT_EQ(blockWithHoles(picture).holes(), 0);
}

TEST(OcrBlock, MergedBlankAreasKeepTheHigherStartedHole)
{
    // Hole A (right of middle) starts on row 1, hole B to its right also on
    // row 1, region C on the left only on row 2. C meets A on row 4 and ends
    // in A, so the merged hole keeps A's place before B.
    const Picture picture = {
        "#################",
        "#######...##...##",
        "#...###...##...##",
        "#...###...##...##",
        "#.........#######",
        "#################",
    };
    const OCR_Block block = blockWithHoles(picture);
    ASSERT_EQ(block.holes(), 2);
    // Three areas add up here: 9 cells of A on rows 1 to 3, 6 cells of C on rows 2 and 3, and the
    // 9 cells of row 4 that join them.
    EXPECT_EQ(block.hole(0)->area(), 24);
    EXPECT_EQ(block.hole(0)->left(), 1);
    EXPECT_EQ(block.hole(0)->top(), 1);
    EXPECT_EQ(block.hole(1)->area(), 9);
    // Both arms must carry the same id after the merge. Cells of C that were numbered before the
    // two met have to be renumbered as well.
    EXPECT_EQ(block.id(2, 1), -1);
    EXPECT_EQ(block.id(1, 8), -1);
    EXPECT_EQ(block.id(2, 13), -2);
    // An index outside 0 to holes() - 1 gives a null pointer, on either side of the range.
    EXPECT_EQ(block.hole(2), nullptr);
    EXPECT_EQ(block.hole(-1), nullptr);
}

// The arms look like separate areas on rows 1 and 2 and are joined by row 3, so the count must
// fall back to one.
TEST(OcrBlock, TwoAreasMeetingLowerDownEndAsOneHole)
{
    // A U-shaped blank area closed at the top: two arms that join below.
    const Picture picture = {
        "#########",
        "#..###..#",
        "#..###..#",
        "#.......#",
        "#########",
    };
    const OCR_Block block = blockWithHoles(picture);
    ASSERT_EQ(block.holes(), 1);
    // Two rows with 4 blank cells and one with 7 make 15; area() counts the hole's own cells, not
    // its 3 x 7 box, which would be 21.
    EXPECT_EQ(block.hole(0)->area(), 15);
    // A hole is a bitmap of its own in which the blank cells are the set ones, so the picture
    // comes out inverted and cut to the hole's box.
    EXPECT_EQ(toPicture(*block.hole(0)), (Picture{"##...##", "##...##", "#######"}));
}

TEST(OcrBlock, IdTellsInkHoleAndBackground)
{
    const Picture picture = {
        "..#####",
        "..#...#",
        "..#...#",
        "..#...#",
        "..#####",
    };
    const OCR_Block block = blockWithHoles(picture, 10, 20);
    ASSERT_EQ(block.holes(), 1);
    struct Case {
        int row, column, id;
    };
    // The block covers rows 20 to 24 and columns 10 to 16. The first four cells are ink, two hole
    // cells and inner background; the last three lie just above, right of and below the block,
    // where id() must answer 0 as well.
    const Case cases[] = {
        {20, 12, 1}, {22, 14, -1}, {21, 13, -1}, {22, 10, 0}, {19, 14, 0}, {22, 17, 0}, {25, 14, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(block.id(c.row, c.column), c.id) << c.row << "," << c.column;
}

// Indexes stay dense after a fill: the second hole moves from index 0 + 1 to index 0, and its
// cells change from -2 to -1 to match.
TEST(OcrBlock, FillHoleInksItAndRenumbersTheRest)
{
    const Picture picture = {
        "#########",
        "#...#...#",
        "#...#...#",
        "#...#...#",
        "#########",
    };
    OCR_Block block = blockWithHoles(picture);
    ASSERT_EQ(block.holes(), 2);
    EXPECT_EQ(block.id(2, 6), -2);
    block.fill_hole(0);
    ASSERT_EQ(block.holes(), 1);
    EXPECT_EQ(block.id(2, 2), 1);
    EXPECT_EQ(block.id(2, 6), -1);
    EXPECT_EQ(block.hole(0)->left(), 5);
    // Ink was 27 of the 45 cells; filling adds the hole's 9 cells, and the other hole's 9 stay
    // blank.
    EXPECT_EQ(block.area(), 45 - 9);
    block.fill_hole(5); // out of range: nothing
    EXPECT_EQ(block.holes(), 1);
}

// Two 3 x 3 holes in a 9 x 5 block, on columns 1 to 3 and 5 to 7, both on rows 1 to 3. The
// expected columns and edges in the tests below depend on this layout.
const Picture kTwoHoles = {
    "#########",
    "#...#...#",
    "#...#...#",
    "#...#...#",
    "#########",
};

// A hole stays only while it lies strictly inside the block. With left(1) the first hole begins on
// the new edge column and is dropped, though none of its cells are cut off; the second, starting
// at column 5, survives until left(5). Growing the block outwards keeps both.
TEST(OcrBlock, MovingAnEdgeInwardsDropsHolesNoLongerInside)
{
    struct Case {
        const char* change;
        void (*apply)(OCR_Block&);
        // Left columns 1 and 5 identify the holes, so the list checks which ones remain as well as
        // their order.
        std::vector<int> keptLefts; // left columns of the holes kept, in order
    };
    const Case cases[] = {
        {"left(1)", [](OCR_Block& b) { b.left(1); }, {5}},
        {"left(2)", [](OCR_Block& b) { b.left(2); }, {5}},
        {"left(5)", [](OCR_Block& b) { b.left(5); }, {}},
        {"right(7)", [](OCR_Block& b) { b.right(7); }, {1}},
        {"top(1)", [](OCR_Block& b) { b.top(1); }, {}},
        {"bottom(3)", [](OCR_Block& b) { b.bottom(3); }, {}},
        {"height(4)", [](OCR_Block& b) { b.height(4); }, {}},
        {"width(8)", [](OCR_Block& b) { b.width(8); }, {1}},
        {"left(-3) outwards", [](OCR_Block& b) { b.left(-3); }, {1, 5}},
        {"bottom(9) outwards", [](OCR_Block& b) { b.bottom(9); }, {1, 5}},
        {"add_point outside", [](OCR_Block& b) { b.add_point(-4, 12); }, {1, 5}},
    };
    for (const Case& c : cases) {
        // Each change modifies the block, so every case needs a fresh one.
        OCR_Block block = blockWithHoles(kTwoHoles);
        ASSERT_EQ(block.holes(), 2);
        c.apply(block);
        std::vector<int> lefts;
        for (int i = 0; i < block.holes(); ++i)
            lefts.push_back(block.hole(i)->left());
        EXPECT_EQ(lefts, c.keptLefts) << c.change;
    }
}

// The blank rows added above and below are trimmed away again, moving the edges from 0 and 6 to 1
// and 5. The holes, on rows 2 to 4, remain strictly inside and must survive both edge moves.
TEST(OcrBlock, AdjustHeightKeepsEnclosedHoles)
{
    Picture picture = kTwoHoles;
    picture.insert(picture.begin(), ".........");
    picture.push_back(".........");
    OCR_Block block = fromPicture<OCR_Block>(picture);
    block.find_holes();
    ASSERT_EQ(block.holes(), 2);
    EXPECT_TRUE(block.adjust_height());
    EXPECT_EQ(block.top(), 1);
    EXPECT_EQ(block.bottom(), 5);
    EXPECT_EQ(block.holes(), 2);
}

// A search starts from an empty list. The filled hole is ink by then and is not found again, and a
// repeated search on unchanged cells must report one hole, not two.
TEST(OcrBlock, FindingAgainReplacesTheHoles)
{
    OCR_Block block = blockWithHoles(kTwoHoles);
    block.fill_hole(1);
    block.find_holes();
    ASSERT_EQ(block.holes(), 1);
    EXPECT_EQ(block.hole(0)->left(), 1);
    block.find_holes();
    EXPECT_EQ(block.holes(), 1);
}

// Each block owns its holes: equal contents at different addresses, with changes to a copy leaving
// the source as it was.
TEST(OcrBlock, CopiesAreDeep)
{
    const OCR_Block original = blockWithHoles(kTwoHoles, 3, 4);

    OCR_Block copy(original);
    ASSERT_EQ(copy.holes(), 2);
    EXPECT_NE(copy.hole(0), original.hole(0));
    copy.fill_hole(0);
    copy.left(6);
    EXPECT_EQ(original.holes(), 2);
    EXPECT_EQ(original.left(), 3);
    // Row 6, column 5 is cell (2, 2) of the picture, inside the hole that was filled in the copy;
    // here it must still be a hole cell.
    EXPECT_EQ(original.id(6, 5), -1);

    // The target already has a hole of its own, which the assignment must replace rather than add
    // to.
    OCR_Block assigned = blockWithHoles(ringAround(3, 3));
    assigned = original;
    ASSERT_EQ(assigned.holes(), 2);
    EXPECT_EQ(toPicture(assigned), toPicture(original));
    EXPECT_EQ(toPicture(*assigned.hole(1)), toPicture(*original.hole(1)));
    EXPECT_NE(assigned.hole(1), original.hole(1));

    // Assigning through a reference to the same object is a self-assignment; releasing the old
    // holes before copying would lose them.
    OCR_Block& same = assigned;
    assigned = same;
    ASSERT_EQ(assigned.holes(), 2);
    EXPECT_EQ(assigned.hole(0)->area(), 9);
    EXPECT_EQ(assigned.id(6, 9), -2);

    // Only the destination is examined, as the test relies on nothing about the moved-from block.
    const OCR_Block moved(std::move(assigned));
    EXPECT_EQ(moved.holes(), 2);
}

TEST(OcrBlock, BuildsFromABitmap)
{
    const OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>(ringAround(3, 4), 7, 8);
    OCR_Block block(bitmap);
    // Taking over a bitmap copies cells and position but does not search for holes.
    EXPECT_EQ(block.holes(), 0);
    block.find_holes();
    ASSERT_EQ(block.holes(), 1);
    EXPECT_EQ(block.hole(0)->area(), 12);
    EXPECT_EQ(toPicture(block), toPicture(bitmap));
}

// The blank areas of a picture, 4-connected, that touch no edge and are not
// too small, each as its set of (row, column) cells: found by flooding.
std::set<std::set<std::pair<int, int>>> enclosedAreas(const Picture& picture)
{
    const int height = static_cast<int>(picture.size());
    const int width = static_cast<int>(picture.front().size());
    std::vector<std::vector<bool>> seen(height, std::vector<bool>(width, false));
    std::set<std::set<std::pair<int, int>>> areas;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (picture[y][x] == '#' || seen[y][x])
                continue;
            std::set<std::pair<int, int>> area;
            std::vector<std::pair<int, int>> stack = {{y, x}};
            // Cells are marked when pushed, not when popped, so a cell reachable from two
            // neighbours enters the stack once.
            seen[y][x] = true;
            bool touchesEdge = false;
            int top = y, bottom = y, left = x, right = x;
            while (!stack.empty()) {
                const auto [r, c] = stack.back();
                stack.pop_back();
                area.insert({r, c});
                // The flood goes on after reaching an edge, so that the rest of the area is marked
                // as seen and cannot be taken for a separate enclosed area later.
                touchesEdge = touchesEdge || r == 0 || c == 0 || r == height - 1 || c == width - 1;
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                left = std::min(left, c);
                right = std::max(right, c);
                const std::pair<int, int> next[] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
                for (const auto& [nr, nc] : next) {
                    if (nr < 0 || nc < 0 || nr >= height || nc >= width || seen[nr][nc] || picture[nr][nc] == '#')
                        continue;
                    seen[nr][nc] = true;
                    stack.push_back({nr, nc});
                }
            }
            // The differences are one less than the extents. A 2 x 2 area gives 1 and 1 and is
            // small; a 1 x 4 area gives 0 and 3 with 4 cells and is not; a 1 x 3 area is small by
            // its cell count.
            const bool small = bottom - top <= 3 && right - left <= 3
                               && ((bottom - top <= 1 && right - left < 2) || area.size() <= 3);
            if (!touchesEdge && !small)
                areas.insert(area);
        }
    }
    return areas;
}

TEST(OcrBlock, HolesMatchFloodedEnclosedAreasOnRandomPictures)
{
    // The fixed seed repeats the same pictures on every run, so a failure can be reproduced.
    std::mt19937 random(20260613);
    int picturesWithHoles = 0;
    for (int round = 0; round < 600; ++round) {
        // Sides run from 3 to 14 cells and ink from 45 to 74 percent, which mixes open, enclosed
        // and too small areas.
        const int height = 3 + static_cast<int>(random() % 12);
        const int width = 3 + static_cast<int>(random() % 12);
        const unsigned inkPercent = 45 + random() % 30;
        Picture picture(height, std::string(width, '.'));
        for (std::string& row : picture)
            for (char& cell : row)
                cell = random() % 100 < inkPercent ? '#' : '.';

        const OCR_Block block = blockWithHoles(picture, 5, 7);
        std::set<std::set<std::pair<int, int>>> found;
        for (int i = 0; i < block.holes(); ++i) {
            const OCR_Bitmap& hole = *block.hole(i);
            EXPECT_TRUE(block.strictly_includes(hole));
            std::set<std::pair<int, int>> cells;
            for (int y = hole.top(); y <= hole.bottom(); ++y)
                for (int x = hole.left(); x <= hole.right(); ++x)
                    if (hole.cell(y, x) != 0) {
                        // Back to picture coordinates, undoing the top row 7 and left column 5
                        // given above, to match the flood fill.
                        cells.insert({y - 7, x - 5});
                        // The sets compared below ignore order and would hide a hole listed twice;
                        // this ties each cell to one index.
                        EXPECT_EQ(block.id(y, x), -(i + 1));
                    }
            found.insert(cells);
        }
        const auto expected = enclosedAreas(picture);
        EXPECT_EQ(found, expected) << testing::PrintToString(picture);
        if (!expected.empty())
            ++picturesWithHoles;
    }
    // Guards against an empty comparison: if hardly any picture had a hole, the rounds would agree
    // without testing much.
    EXPECT_GT(picturesWithHoles, 50) << "the pictures should exercise holes";
}

} // namespace
