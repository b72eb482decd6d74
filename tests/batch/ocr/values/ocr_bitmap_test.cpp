/*
 * Checks a grid of ink cells that sits at absolute coordinates and includes its edge rows and
 * columns. Glyphs are drawn as strings, "#" for ink and "." for blank; fromPicture turns them into
 * bitmaps, with an optional left column and top row, and results are compared through toPicture or
 * single cells. Rectangles are given as left, top, right, bottom, but cells, points and probes
 * take the row first. Edge setters and the add calls change the grid in place, so later
 * expectations in a test build on earlier calls. The seek, escape, follow and hook probes only
 * read it.
 */
#include "batch/ocr/feature/OcrBitmap.h"
#include "batch/ocr/feature/OcrCharset.h"

#include "batch/ocr/support/OcrPictures.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace OCR;
using OcrTest::fromPicture;
using OcrTest::toPicture;

namespace {

using Picture = std::vector<std::string>;

// Ink per row is 5 + 4 + 2 + 2 + 4 + 5 = 22. Of the 20 blank cells 16 are enclosed and 4 are the
// outer corners; tests below rely on both numbers.
const Picture kRing = {
    ".#####.",
    "##...##",
    "#.....#",
    "#.....#",
    "##...##",
    ".#####.",
};

const Picture kOpenRight = {
    ".#####",
    "##....",
    "#.....",
    "#.....",
    "##....",
    ".#####",
};

const Picture kU = {
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "##...##",
    ".#####.",
};

// The rows of kU in reverse order, so the top hook tests mirror the bottom hook ones.
const Picture kN = {
    ".#####.",
    "##...##",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
    "#.....#",
};

TEST(OcrBitmap, StartsBlankAndCountsInk)
{
    // Both edges count: columns 3 to 7 are 5 wide, rows 4 to 6 are 3 high.
    const OCR_Bitmap blank(3, 4, 7, 6);
    EXPECT_EQ(blank.width(), 5);
    EXPECT_EQ(blank.height(), 3);
    EXPECT_EQ(blank.area(), 0);
    EXPECT_EQ(fromPicture<OCR_Bitmap>(kRing).area(), 22);
}

TEST(OcrBitmap, RefusesReversedRectangle)
{
    // The error is reported twice, as an exception and as text on stderr; capturing lets the exact
    // message with the refused coordinates be compared.
    testing::internal::CaptureStderr();
    EXPECT_THROW(OCR_Bitmap(5, 0, 4, 0), OCR::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "l = 5, t = 0, r = 4, b = 0\nbad parameter building a OCR_Rectangle\n");
}

TEST(OcrBitmap, OctagonSizeAndFullInkAgree)
{
    struct Case {
        int width, height, size;
    };
    // An octagon with corner cut c loses c(c + 1) / 2 cells at each corner. 10 x 10 has c = 2 and
    // loses 4 * 3 = 12, leaving 88; 20 x 4 has c = 1 and leaves 76; 3 x 3 is not cut at all. The
    // shorter side decides: 20 x 4 and 4 x 4 both lose 4.
    const Case cases[] = {{10, 10, 88}, {3, 3, 9}, {1, 1, 1}, {20, 4, 76}, {7, 20, 128}, {4, 4, 12}};
    for (const Case& c : cases) {
        OCR_Bitmap full(0, 0, c.width - 1, c.height - 1);
        EXPECT_EQ(full.size_octagon(), c.size) << c.width << "x" << c.height;
        // The size depends on the rectangle alone, the area on the ink inside the octagon, so a
        // blank bitmap has size but no area.
        EXPECT_EQ(full.area_octagon(), 0);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                full.set_cell(y, x, 1);
        EXPECT_EQ(full.area_octagon(), c.size) << c.width << "x" << c.height;
    }
}

TEST(OcrBitmap, OctagonLeavesCornersOut)
{
    OCR_Bitmap bitmap(10, 20, 19, 29); // 10 x 10, corner cut c = 2
    // With c = 2 the outermost rows lose two cells at each end and the next rows one. These eight
    // and the two set below are all corner cells, so the octagon's area stays 0.
    for (int y : {20, 29})
        for (int x : {10, 11, 18, 19})
            bitmap.set_cell(y, x, 1);
    bitmap.set_cell(21, 10, 1);
    bitmap.set_cell(28, 19, 1);
    EXPECT_EQ(bitmap.area_octagon(), 0);
    // From here on the cells lie just inside: row 20 starts at column 12, rows 21 and 28 at 11,
    // and rows 22 to 27 at the full left edge, column 10.
    bitmap.set_cell(20, 12, 1); // first covered cell of the top row
    bitmap.set_cell(21, 11, 1);
    bitmap.set_cell(28, 11, 1); // row bottom - 1 starts one column in
    bitmap.set_cell(24, 10, 1);
    EXPECT_EQ(bitmap.area_octagon(), 4);
}

TEST(OcrBitmap, EdgeSettersInsertAndDropCells)
{
    const Picture start = {
        "#.#",
        ".#.",
        "#..",
    };
    OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>(start, 10, 20);
    // The picture covers columns 10 to 12 and rows 20 to 22. Going out to 8, 19, 13 and 23 adds
    // blank cells around it, and the ink keeps its coordinates.
    bitmap.left(8);
    bitmap.top(19);
    bitmap.right(13);
    bitmap.bottom(23);
    EXPECT_EQ(toPicture(bitmap), (Picture{
                                     "......",
                                     "..#.#.",
                                     "...#..",
                                     "..#...",
                                     "......",
                                 }));
    // Shrinks to column 11, rows 21 and 22. The ink at row 21, column 11 was the middle of the
    // picture and must survive; the cells outside are dropped.
    bitmap.left(11);
    bitmap.top(21);
    bitmap.right(11);
    bitmap.bottom(22);
    EXPECT_EQ(toPicture(bitmap), (Picture{"#", "."}));
    EXPECT_EQ(bitmap.left(), 11);
    EXPECT_EQ(bitmap.top(), 21);

    // The size setters hold the left and top edges and move the right and bottom ones, so the new
    // blank cells appear on the right and below.
    bitmap.height(3);
    bitmap.width(2);
    EXPECT_EQ(toPicture(bitmap), (Picture{"#.", "..", ".."}));
}

TEST(OcrBitmap, RowCellsMatchCellAcrossEdgeChanges)
{
    OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>(kRing, 10, 20);
    // Compares the raw row pointer with cell() after each kind of edge change, since index 0 of
    // the pointer must follow the current left edge. The pointer is fetched anew for each row, not
    // kept across a change.
    auto rowsMatch = [&bitmap](const char* step) {
        SCOPED_TRACE(step);
        // Starts one row above and ends one below, so the null result outside is checked too.
        for (int y = bitmap.top() - 1; y <= bitmap.bottom() + 1; ++y) {
            const char* cells = bitmap.row_cells(y);
            if (y < bitmap.top() || y > bitmap.bottom()) {
                EXPECT_EQ(nullptr, cells) << y;
                continue;
            }
            ASSERT_NE(nullptr, cells) << y;
            for (int x = bitmap.left(); x <= bitmap.right(); ++x)
                EXPECT_EQ(bitmap.cell(y, x), cells[x - bitmap.left()]) << x << "," << y;
        }
    };
    rowsMatch("picture");
    bitmap.left(7);
    bitmap.top(18);
    rowsMatch("grown left and up");
    // Row 27, column 19 lies beyond the bottom and the right edge, so one call moves both.
    bitmap.add_point(27, 19);
    rowsMatch("grown to a point");
    bitmap.right(14);
    bitmap.bottom(23);
    bitmap.left(11);
    rowsMatch("cut on every side");
    // The top is at row 18 here, and INT_MIN - 18 does not fit an int: the range has to be checked
    // before a row offset is computed.
    EXPECT_EQ(nullptr, bitmap.row_cells(INT_MIN));
    EXPECT_EQ(nullptr, bitmap.row_cells(INT_MAX));
}

TEST(OcrBitmap, RefusedEdgeLeavesCellsUnchanged)
{
    OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>(kRing);
    testing::internal::CaptureStderr();
    // The ring covers columns 0 to 6 and rows 0 to 5, so 7 is one past the right edge, -1 is one
    // above the top, and height 0 would leave no row. A refusal must come before cells are moved,
    // which the last comparison confirms.
    EXPECT_THROW(bitmap.left(7), OCR::Error);
    EXPECT_THROW(bitmap.bottom(-1), OCR::Error);
    EXPECT_THROW(bitmap.height(0), OCR::Error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "left, bad parameter resizing a OCR_Rectangle\n"
              "bottom, bad parameter resizing a OCR_Rectangle\n"
              "height, bad parameter resizing a OCR_Rectangle\n");
    EXPECT_EQ(toPicture(bitmap), kRing);
}

TEST(OcrBitmap, GrowsToPointsRectanglesAndBitmaps)
{
    OCR_Bitmap bitmap(0, 0, 0, 0);
    // A point is row 2, column -1: the grid grows down and to the left, and the point itself
    // becomes ink.
    bitmap.add_point(2, -1);
    EXPECT_EQ(toPicture(bitmap), (Picture{"..", "..", "#."}));
    EXPECT_EQ(bitmap.left(), -1);

    // A rectangle adds room but no ink. Its bottom, 1, is above the current 2, and the grid does
    // not shrink to it.
    bitmap.add_rectangle(OCR_Rectangle(-2, -1, 1, 1));
    EXPECT_EQ(toPicture(bitmap), (Picture{"....", "....", "....", ".#.."}));

    // Covers columns 2 to 3 and rows 3 to 4, touching the grid only at a corner. The sum is the
    // box around both, with the cells between them blank.
    const OCR_Bitmap other = fromPicture<OCR_Bitmap>({"##", "#."}, 2, 3);
    bitmap.add_bitmap(other);
    EXPECT_EQ(bitmap.left(), -2);
    EXPECT_EQ(bitmap.top(), -1);
    EXPECT_EQ(bitmap.right(), 3);
    EXPECT_EQ(bitmap.bottom(), 4);
    EXPECT_EQ(toPicture(bitmap), (Picture{
                                     "......",
                                     "......",
                                     "......",
                                     ".#....",
                                     "....##",
                                     "....#.",
                                 }));
}

TEST(OcrBitmap, CopiesPartOfAnotherBitmap)
{
    const OCR_Bitmap ring = fromPicture<OCR_Bitmap>(kRing, 10, 20);
    const OCR_Bitmap part(ring, OCR_Rectangle(10, 20, 12, 21));
    EXPECT_EQ(toPicture(part), (Picture{".##", "##."}));
    // A part reaching past the source reads the cells there as blank.
    const OCR_Bitmap wider(ring, OCR_Rectangle(8, 24, 11, 26));
    EXPECT_EQ(toPicture(wider), (Picture{"..##", "...#", "...."}));

    // Any part, inside, overlapping a side or corner, around or away from the
    // source: each cell is the source's cell there.
    const OCR_Rectangle parts[] = {{10, 20, 15, 25}, {7, 17, 11, 22}, {12, 23, 19, 29}, {5, 15, 20, 30},
                                   {16, 20, 18, 22}, {0, 0, 3, 3},    {10, 26, 15, 26}, {9, 21, 9, 24}};
    // The source spans columns 10 to 16 and rows 20 to 25. The comparison also works for parts
    // beyond it, because cell() reads blank outside on either bitmap.
    for (const OCR_Rectangle& r : parts) {
        const OCR_Bitmap copy(ring, r);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                EXPECT_EQ(ring.cell(y, x), copy.cell(y, x)) << r.left() << "," << r.top() << " at " << x << "," << y;
    }
}

TEST(OcrBitmap, AdjustHeightTrimsBlankRows)
{
    OCR_Bitmap blank(0, 0, 4, 4);
    // Without ink there would be no row left to keep, so the call reports false and leaves the
    // edges alone.
    EXPECT_FALSE(blank.adjust_height());
    EXPECT_EQ(blank.top(), 0);
    EXPECT_EQ(blank.bottom(), 4);

    // Rows 10 to 14 shrink to 11 to 13. Only blank rows at the ends go: the one at 12 stays, and
    // so does the blank last column.
    OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>({"...", ".#.", "...", "#..", "..."}, 0, 10);
    EXPECT_TRUE(bitmap.adjust_height());
    EXPECT_EQ(bitmap.top(), 11);
    EXPECT_EQ(bitmap.bottom(), 13);
    EXPECT_EQ(toPicture(bitmap), (Picture{".#.", "...", "#.."}));
}

TEST(OcrBitmap, SeeksAlongRows)
{
    // Columns 10 to 17 of row 20.
    const OCR_Bitmap row = fromPicture<OCR_Bitmap>({"..##..#."}, 10, 20);
    struct Case {
        const char* probe;
        int column;
        bool ink;
        int expected;
    };
    // Ink is at columns 12, 13 and 16. A seek looks at the next cell, not at the one it starts on,
    // and stops just before the wanted kind: left from 15 passes the blank 14, sees ink at 13 and
    // returns 14. Without a match it ends on the bitmap's edge, or at the start column if that is
    // already at or past the edge.
    const Case cases[] = {
        {"left", 17, true, 17},  // the neighbour is already ink
        {"left", 15, true, 14},
        {"left", 12, true, 10},  // no ink: the left edge
        {"left", 10, true, 10},  // on the edge: the start column
        {"left", 5, true, 5},
        {"left", 14, false, 12},
        {"right", 10, true, 11},
        {"right", 13, true, 15},
        {"right", 16, true, 17}, // no ink: the right edge
        {"right", 17, true, 17},
        {"right", 12, false, 13},
        {"right", 13, false, 13},
        {"left", 25, true, 17},  // outside on the right: cells there are blank
        {"left", 25, false, 25},
        {"right", 2, true, 11},
        {"right", 2, false, 2},
    };
    for (const Case& c : cases) {
        const int found = std::string(c.probe) == "left" ? row.seek_left(20, c.column, c.ink)
                                                          : row.seek_right(20, c.column, c.ink);
        EXPECT_EQ(found, c.expected) << c.probe << " from " << c.column << (c.ink ? " ink" : " blank");
    }
    // A row outside holds no ink.
    EXPECT_EQ(row.seek_left(5, 15, true), 10);
    // Cells outside are blank, so a search for blank ends where it starts, while one for ink runs
    // on to the edge.
    EXPECT_EQ(row.seek_left(5, 15, false), 15);
    EXPECT_EQ(row.seek_right(21, 11, true), 17);
}

TEST(OcrBitmap, SeeksAlongColumns)
{
    const OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>({".#.", ".#.", "...", "##.", "..."});
    struct Case {
        const char* probe;
        int row, column;
        bool ink;
        int expected;
    };
    // The same rule along a column: up from row 2 in column 1, rows 1 and 0 are both ink, so
    // seeking blank ends on the edge, 0. Down from -3, the first ink is at row 0, so the answer is
    // -1, a row outside the bitmap. Column 7 is outside and holds no ink.
    const Case cases[] = {
        {"top", 4, 1, true, 4},     {"top", 2, 1, true, 2},      {"top", 3, 1, false, 3},
        {"top", 2, 1, false, 0},    {"top", 0, 1, true, 0},      {"bottom", 0, 1, false, 1},
        {"bottom", 0, 0, true, 2},  {"bottom", 3, 0, true, 4},   {"bottom", 4, 0, true, 4},
        {"top", 9, 1, true, 4},     {"top", 9, 1, false, 9},     {"bottom", -3, 1, true, -1},
        {"bottom", -3, 1, false, -3}, {"top", 4, 7, true, 0},
    };
    for (const Case& c : cases) {
        const int found = std::string(c.probe) == "top" ? bitmap.seek_top(c.row, c.column, c.ink)
                                                         : bitmap.seek_bottom(c.row, c.column, c.ink);
        EXPECT_EQ(found, c.expected) << c.probe << " from " << c.row << "," << c.column;
    }
}

TEST(OcrBitmap, NothingEscapesAClosedRing)
{
    const OCR_Bitmap ring = fromPicture<OCR_Bitmap>(kRing, 5, 8);
    int insideCells = 0;
    for (int y = 9; y <= 12; ++y) {
        for (int x = 6; x <= 10; ++x) {
            // The ring's rounded shoulders, such as row 9, column 6, fall into this range but are
            // ink.
            if (ring.cell(y, x) != 0)
                continue;
            ++insideCells;
            EXPECT_FALSE(ring.escape_left(y, x)) << y << "," << x;
            EXPECT_FALSE(ring.escape_right(y, x)) << y << "," << x;
            EXPECT_FALSE(ring.escape_top(y, x)) << y << "," << x;
            EXPECT_FALSE(ring.escape_bottom(y, x)) << y << "," << x;
        }
    }
    // Guards the loop itself: if the picture or its offset changed, fewer cells would be tested
    // without a failure above.
    EXPECT_EQ(insideCells, 16);
    // Ink never escapes; a blank cell on an edge escapes across that edge.
    EXPECT_FALSE(ring.escape_left(8, 6));
    EXPECT_TRUE(ring.escape_left(8, 5));
    EXPECT_TRUE(ring.escape_right(13, 11));
    EXPECT_TRUE(ring.escape_top(8, 11));
    EXPECT_TRUE(ring.escape_bottom(13, 5));
}

TEST(OcrBitmap, OpenSideLetsInsideCellsEscapeThatWayOnly)
{
    const OCR_Bitmap open = fromPicture<OCR_Bitmap>(kOpenRight);
    // Rows 2 and 3 are blank from column 1 to the right edge, 5, with ink only at column 0.
    for (int y = 2; y <= 3; ++y) {
        for (int x = 2; x <= 4; ++x) {
            EXPECT_TRUE(open.escape_right(y, x)) << y << "," << x;
            EXPECT_FALSE(open.escape_left(y, x)) << y << "," << x;
            EXPECT_FALSE(open.escape_bottom(y, x)) << y << "," << x;
        }
    }
}

TEST(OcrBitmap, EscapeFollowsAStaircaseOneRowPerColumn)
{
    const OCR_Bitmap stairs = fromPicture<OCR_Bitmap>({
        "#######",
        "..#####",
        "#..####",
        "##..###",
        "###...#",
        "#######",
    });
    // The blank way out climbs one row per column: from row 4, column 3 to row 3, column 2, then
    // row 2, column 1, and out at row 1, column 0. To the right column 6 is ink in all rows, and
    // the bottom row is solid.
    EXPECT_TRUE(stairs.escape_left(4, 4));
    EXPECT_TRUE(stairs.escape_left(4, 5));
    EXPECT_FALSE(stairs.escape_right(4, 4));
    EXPECT_FALSE(stairs.escape_bottom(4, 4));
}

TEST(OcrBitmap, FollowsStrokesUpAndDown)
{
    // Rows are numbered from 10. Following returns the last row reached through connected ink, or
    // the start row if the start is blank.
    const OCR_Bitmap bar = fromPicture<OCR_Bitmap>({"..#..", "..#..", "..#..", ".###.", "....."}, 0, 10);
    EXPECT_EQ(bar.follow_top(13, 2), 10);
    EXPECT_EQ(bar.follow_top(13, 1), 10); // the whole run at the foot climbs the bar
    EXPECT_EQ(bar.follow_top(14, 2), 14); // blank start
    EXPECT_EQ(bar.follow_bottom(10, 2), 13);
    EXPECT_EQ(bar.follow_bottom(13, 3), 13);

    // The front spreads sideways along ink before going on.
    const OCR_Bitmap step = fromPicture<OCR_Bitmap>({"#....", "#....", "#####", "....#", "....#"});
    // Down column 0 to row 2, across that row to column 4 and down again to row 4; the way back up
    // is the same in reverse.
    EXPECT_EQ(step.follow_bottom(0, 0), 4);
    EXPECT_EQ(step.follow_top(4, 4), 0);
    // Diagonal contact does not carry the front.
    const OCR_Bitmap diagonal = fromPicture<OCR_Bitmap>({"#..", ".#.", "..#"});
    // Row 1 has ink only at column 1, not straight below column 0, so the front stays at row 0.
    EXPECT_EQ(diagonal.follow_bottom(0, 0), 0);
}

TEST(OcrBitmap, FindsBottomHookOfU)
{
    const OCR_Bitmap u = fromPicture<OCR_Bitmap>(kU, 3, 40);
    // A value no expectation uses, so a delta that was not written is noticed. The argument may
    // also be null when only the answer is wanted.
    int delta = 99;
    EXPECT_TRUE(u.bottom_hook(&delta));
    EXPECT_EQ(delta, 0);
    EXPECT_TRUE(u.bottom_hook(nullptr));
    EXPECT_FALSE(u.top_hook(&delta));

    Picture shortRight = kU;
    // The right leg now begins at row 2 and the left one still at 0. Delta is the left leg's end
    // minus the right one's: 0 - 2 = -2.
    shortRight[0][6] = '.';
    shortRight[1][6] = '.';
    delta = 99;
    EXPECT_TRUE(fromPicture<OCR_Bitmap>(shortRight).bottom_hook(&delta));
    EXPECT_EQ(delta, -2);
}

TEST(OcrBitmap, FindsTopHookOfN)
{
    const OCR_Bitmap n = fromPicture<OCR_Bitmap>(kN, 3, 40);
    int delta = 99;
    EXPECT_TRUE(n.top_hook(&delta));
    EXPECT_EQ(delta, 0);
    EXPECT_FALSE(n.bottom_hook(&delta));

    Picture shortRight = kN;
    // The right leg now ends at row 5 and the left one at 9, so delta is 9 - 5 = 4, positive
    // because rows count downwards.
    for (int y = 6; y < 10; ++y)
        shortRight[y][6] = '.';
    delta = 99;
    EXPECT_TRUE(fromPicture<OCR_Bitmap>(shortRight).top_hook(&delta));
    EXPECT_EQ(delta, 4);
}

// Where the rules on bars and spans sit exactly at their limits.
TEST(OcrBitmap, HookLimits)
{
    // leg8 has ink from column 1 to 8, a span of 8, and legs from 0 to 9, a span of 10. All
    // pictures below are 10 x 10, so these spans are measured against a bar of full width.
    const std::string leg8 = ".#......#.";
    const std::string legs = "##......##";
    struct Case {
        const char* name;
        Picture picture;
        bool bottom, top;
    };
    const Case cases[] = {
        // The bottom rows have a blank inside, so neither is a bar.
        {"split bottom rows",
         {legs, legs, legs, legs, legs, legs, legs, legs, "###.######", "##.#.#####"}, false, false},
        // Span 8 above a bar of 10 is four fifths: too narrow.
        {"narrowing above the bar",
         {leg8, leg8, leg8, leg8, leg8, leg8, leg8, leg8, ".##....##.", "##########"}, false, false},
        {"full width above the bar",
         {legs, legs, legs, legs, legs, legs, legs, legs, "###....###", "##########"}, true, false},
        // Under an arch of 10, legs spanning 9 are too narrow for a top hook.
        {"legs of 9 under the arch",
         {"##########", "##########", "##......#.", "##......#.", "##......#.", "##......#.", "##......#.",
          "##......#.", "##......#.", "##......#."},
         false, false},
        {"legs of 10 under the arch",
         {"##########", "##########", legs, legs, legs, legs, legs, legs, legs, legs}, false, true},
    };
    for (const Case& c : cases) {
        const OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>(c.picture);
        // Both probes run on each picture, so a shape accepted for one hook must also be refused
        // for the other.
        EXPECT_EQ(bitmap.bottom_hook(nullptr), c.bottom) << c.name;
        EXPECT_EQ(bitmap.top_hook(nullptr), c.top) << c.name;
    }
}

TEST(OcrBitmap, NoHooksOnBarOrBlank)
{
    // A solid block has no gap between legs, and two separate legs have no bar to join them; the
    // third picture has no ink at all.
    const Picture bar = {"###", "###", "###", "###", "###", "###"};
    const Picture open = {"#.#", "#.#", "#.#", "#.#", "#.#", "#.#"};
    for (const Picture& picture : {bar, open, Picture{".....", ".....", ".....", ".....", "....."}}) {
        const OCR_Bitmap bitmap = fromPicture<OCR_Bitmap>(picture);
        EXPECT_FALSE(bitmap.top_hook(nullptr));
        EXPECT_FALSE(bitmap.bottom_hook(nullptr));
    }
    // The smallest possible bitmap, one blank cell, where there are no further rows to look for
    // legs in.
    const OCR_Bitmap single(0, 0, 0, 0);
    EXPECT_FALSE(single.top_hook(nullptr));
    EXPECT_FALSE(single.bottom_hook(nullptr));
}

// Feature tests probe next to a glyph; those cells read blank and nothing
// touches memory outside the rows (the sanitizers check the latter).
TEST(OcrBitmap, CellsOutsideReadBlank)
{
    // Ink reaches all four edges with no blank margin, so a probe that slipped to a neighbouring
    // cell in memory would likely read ink instead of blank.
    OCR_Bitmap full(10, 20, 14, 24);
    for (int y = 20; y <= 24; ++y)
        for (int x = 10; x <= 14; ++x)
            full.set_cell(y, x, 1);
    struct Cell {
        int row, column;
    };
    // One cell next to each side, two at opposite corners, and the limits of int, where a further
    // step or an offset could overflow.
    const Cell outside[] = {
        {19, 10}, {25, 14}, {22, 9}, {22, 15}, {19, 9}, {25, 15},
        {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {22, INT_MAX}, {INT_MIN, 12},
    };
    for (const Cell& c : outside) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(full.cell(c.row, c.column), 0);
        // A cell outside has escaped in all four directions, even where the glyph lies in the way:
        // from row 22, column 9 the ink is directly to the right, yet escape_right holds.
        EXPECT_TRUE(full.escape_left(c.row, c.column));
        EXPECT_TRUE(full.escape_right(c.row, c.column));
        EXPECT_TRUE(full.escape_top(c.row, c.column));
        EXPECT_TRUE(full.escape_bottom(c.row, c.column));
        EXPECT_EQ(full.follow_top(c.row, c.column), c.row);
        EXPECT_EQ(full.follow_bottom(c.row, c.column), c.row);
        // The results are not compared; the calls only have to end without leaving the rows or
        // overflowing, for instance by stepping left from INT_MIN.
        full.seek_left(c.row, c.column, true);
        full.seek_right(c.row, c.column, false);
        full.seek_top(c.row, c.column, true);
        full.seek_bottom(c.row, c.column, false);
    }
    // Seeking ink from just outside enters the glyph at once.
    EXPECT_EQ(full.seek_left(22, 15, true), 15);
    // Column 10 next to it is ink, so the seek does not move and returns the start column, not the
    // ink cell.
    EXPECT_EQ(full.seek_right(22, 9, true), 9);
    EXPECT_EQ(full.seek_top(25, 12, true), 25);
    EXPECT_EQ(full.seek_bottom(19, 12, true), 19);
    // Seeking blank from inside runs to the edge.
    EXPECT_EQ(full.seek_left(22, 13, false), 10);
    EXPECT_EQ(full.seek_bottom(21, 12, false), 24);
    // Writing outside changes nothing.
    full.set_cell(25, 12, 1);
    // Row 25 is just below the last one. Unlike add_point, set_cell does not grow the bitmap, so
    // the 5 x 5 = 25 cells of ink remain the whole area.
    EXPECT_EQ(full.cell(25, 12), 0);
    EXPECT_EQ(full.area(), 25);
}

} // namespace
