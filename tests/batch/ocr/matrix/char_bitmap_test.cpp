/*
 * Checks CharBitmap as storage, as a drawing surface, and through its reshaping, measuring and
 * resampling operations. Most tests build a matrix from a text picture with matrixFrom or from one
 * value with filled, run an operation, and compare the size, the returned number and the picture
 * given back by pictureOf. Cells are floats, and the operations draw the line between ink and
 * blank at different values, so several tests place cells just at or beside such a limit. Refused
 * or empty input is tested next to the normal cases, since the matrix must then stay as it was or
 * end up cleared.
 */
#include "batch/ocr/CharBitmap.h"

#include "MatrixPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A matrix from text rows: '#' is 1, '.' is 0.
CharBitmap matrixFrom(const std::vector<std::string>& picture)
{
    const int rows = static_cast<int>(picture.size());
    // The first row alone sets the width, so the other rows must be as long. An empty picture
    // gives a 0 by 0 matrix without touching picture[0].
    const int columns = rows ? static_cast<int>(picture[0].size()) : 0;
    CharBitmap matrix(rows, columns);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            matrix.cells[x][y] = picture[y][x] == '#' ? 1.0f : 0.0f;
    return matrix;
}

CharBitmap filled(int rows, int columns, float value)
{
    CharBitmap matrix(rows, columns);
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            matrix.cells[x][y] = value;
    return matrix;
}

} // namespace

TEST(CharBitmapStorage, ConstructionSizesAndClears)
{
    CharBitmap empty;
    EXPECT_EQ(0, empty.columns);
    EXPECT_EQ(0, empty.rows);
    EXPECT_TRUE(empty.cells.empty());

    CharBitmap matrix(3, 5);
    EXPECT_EQ(5, matrix.columns);
    EXPECT_EQ(3, matrix.rows);
    // The outer vector holds the columns and each inner one the cells of a column, so a 3 by 5
    // matrix has five vectors of three.
    ASSERT_EQ(5u, matrix.cells.size());
    for (const auto& column : matrix.cells) {
        ASSERT_EQ(3u, column.size());
        for (float v : column)
            EXPECT_EQ(0.0f, v);
    }
    // Data-table view: records are rows.
    EXPECT_EQ(3, matrix.recordCount());
    EXPECT_EQ(5, matrix.valueCount());

    CharBitmap copy(filled(2, 2, 0.5f));
    copy.cells[0][0] = 1.0f;
    CharBitmap deep(copy);
    // Changed after deep was made: deep must still show 0.5 here, which proves that the two share
    // no cells.
    copy.cells[1][1] = 0.0f;
    EXPECT_EQ(1.0f, deep.cells[0][0]);
    EXPECT_EQ(0.5f, deep.cells[1][1]);

    // Clear zeroes the cells but keeps the size.
    copy.Clear();
    EXPECT_EQ(0.0f, copy.cells[0][0]);
    EXPECT_EQ(2, copy.columns);
}

TEST(CharBitmapDrawable, IsSetOnlyForExactOneInside)
{
    // Three rows and four columns: (3, 2) is the last cell inside, while (4, 0) and (0, 3) are one
    // step out. The 0.9 shows that nearly full ink does not count as set.
    CharBitmap matrix = filled(3, 4, 1.0f);
    matrix.cells[1][1] = 0.9f;
    struct Case {
        int x, y;
        bool set;
    } cases[] = {{0, 0, true}, {3, 2, true}, {1, 1, false}, {-1, 0, false}, {0, -1, false},
                 {4, 0, false}, {0, 3, false}, {100, 100, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.set, matrix.is_set(c.x, c.y)) << c.x << "," << c.y;
    // At this set cell is_color answers false even for the very colour that get_color returns.
    EXPECT_FALSE(matrix.is_color(0, 0, 0xFFFFFF));
    EXPECT_EQ(0xFFFFFFul, matrix.get_color(0, 0));
}

TEST(CharBitmapDrawable, PixelDrawsToggleAndIgnoreOutside)
{
    CharBitmap matrix(3, 3);
    matrix.cells[1][1] = 0.25f;
    // Drawing replaces a cell v by 1 - v, so 0.25 becomes 0.75 and a second draw restores it. The
    // colour plays no part: 0 and 0x123456 act alike.
    matrix.draw_pixel(1, 1, 0);
    EXPECT_FLOAT_EQ(0.75f, matrix.cells[1][1]);
    matrix.draw_pixel(1, 1, 0x123456);
    EXPECT_FLOAT_EQ(0.25f, matrix.cells[1][1]);

    matrix.draw_pixel(0, 2, 0);
    EXPECT_TRUE(matrix.is_set(0, 2));
    matrix.clear_pixel(0, 2);
    EXPECT_EQ(0.0f, matrix.cells[0][2]);

    // Outside: nothing happens and nothing is touched.
    for (int x : {-1, 3, 1000})
        for (int y : {-1, 3, 1000}) {
            // For a 3 by 3 matrix, -1 and 3 are the nearest indexes outside on either side.
            matrix.draw_pixel(x, y, 0);
            matrix.clear_pixel(x, y);
        }
    // The page-only primitives draw nothing into a glyph.
    matrix.draw(0, 0, 2, 2, 0);
    matrix.vertical(0, 0, 2, 0);
    matrix.trapeze(0, 0, 2, 0, 2, 2, 0, 2, 0);
    matrix.inside_trapeze(0, 0, 2, 0, 2, 2, 0, 2, 0);
    // The 0.25 left in the middle cell shows as blank in the picture.
    EXPECT_EQ((std::vector<std::string>{"...", "...", "..."}), pictureOf(matrix));
}

TEST(CharBitmapDrawable, HorizontalTogglesSpanWithoutClipping)
{
    struct Case {
        int y, x1, x2;
        std::string row2; // row 2 afterwards
        int changedRows;
    } cases[] = {
        {2, 0, 99, "..........", 0}, // leaves the matrix: nothing, no clipping
        {2, -1, 3, "..........", 0},
        {5, 1, 3, "..........", 0},
        {-1, 1, 3, "..........", 0},
        {2, 7, 3, "...#####..", 1}, // ends are ordered
        {2, 4, 4, "....#.....", 1},
        {2, 0, 9, "##########", 1},
    };
    for (const Case& c : cases) {
        CharBitmap matrix(4, 10);
        // Both ends must lie inside, otherwise the whole span is dropped: 0 to 99 draws nothing,
        // not the ten columns that would fit. Ends are inclusive, so 7 and 3 ink the five columns
        // 3 to 7.
        matrix.horizontal(c.y, c.x1, c.x2, 0);
        EXPECT_EQ(c.row2, pictureOf(matrix)[2]) << c.y << " " << c.x1 << " " << c.x2;
        // Counting the inked rows catches a span that lands in a row other than row 2.
        int inked = 0;
        for (const std::string& line : pictureOf(matrix))
            inked += line.find('#') != std::string::npos;
        EXPECT_EQ(c.changedRows, inked);
    }
    // A second span over the first toggles back.
    CharBitmap matrix(1, 5);
    // Columns 2 and 3 are hit by both spans and end blank; 0, 1 and 4 are hit once and stay inked.
    matrix.horizontal(0, 0, 3, 0);
    matrix.horizontal(0, 2, 4, 0);
    EXPECT_EQ("##..#", pictureOf(matrix)[0]);
}

TEST(CharBitmapShape, ScaleMultipliesBothSides)
{
    struct Case {
        int factor, rows, columns, scaledRows, scaledColumns;
    } cases[] = {{1, 2, 4, 2, 4}, {0, 2, 4, 2, 4}, {-3, 2, 4, 2, 4}, {3, 2, 4, 6, 12}, {2, 1, 1, 2, 2},
                 {2, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        CharBitmap matrix(c.rows, c.columns);
        // The marks need a second row and a third column; smaller cases check the size alone.
        if (c.rows > 1 && c.columns > 2) {
            matrix.cells[2][1] = 1.0f;
            matrix.cells[0][0] = 0.5f;
        }
        // Factors of 1 and below leave the matrix as it is.
        matrix.Scale(c.factor);
        EXPECT_EQ(c.scaledRows, matrix.rows) << c.factor;
        EXPECT_EQ(c.scaledColumns, matrix.columns) << c.factor;
        if (c.rows > 1 && c.columns > 2) {
            // Taken from the expected size, so it is 1 for the factors that change nothing and 3
            // for 2 rows grown to 6.
            const int f = c.scaledRows / c.rows;
            int ones = 0;
            for (int x = 0; x < matrix.columns; ++x)
                for (int y = 0; y < matrix.rows; ++y) {
                    // Whole-number division leads a scaled cell back to its source. With f = 3,
                    // columns 6 to 8 and rows 3 to 5 belong to source cell (2, 1), which gives
                    // nine set cells.
                    const bool inBlock = x / f == 2 && y / f == 1;
                    EXPECT_EQ(inBlock, matrix.is_set(x, y)) << x << "," << y;
                    ones += matrix.is_set(x, y);
                    if (x / f == 0 && y / f == 0) {
                        // The 0.5 must be copied unchanged into its block; it is not counted among
                        // the ones because is_set asks for exactly 1.
                        EXPECT_EQ(0.5f, matrix.cells[x][y]);
                    }
                }
            EXPECT_EQ(f * f, ones);
        }
    }
}

TEST(CharBitmapShape, SlantOfUprightGlyphIsZeroAndChangesNothing)
{
    const std::vector<std::vector<std::string>> pictures = {
        {"..##..", "..##..", "..##..", "..##..", "..##..", "..##.."}, // upright bar
        {"......", "......"},                                         // no ink
        {".####."},                                                   // one row
        {"#.....", ".#....", "#....."},                               // wobble within one column
    };
    for (const auto& picture : pictures) {
        CharBitmap matrix = matrixFrom(picture);
        // An exact zero is expected, even for the glyph whose ink wobbles by one column, so no row
        // may be shifted or trimmed.
        EXPECT_EQ(0.0f, matrix.SlantNormalization()) << picture[0];
        EXPECT_EQ(picture, pictureOf(matrix));
    }
    // Degenerate shapes: nothing to straighten, nothing touched out of range.
    for (auto size : std::vector<std::pair<int, int>>{{0, 0}, {0, 5}, {5, 0}, {1, 1}}) {
        // The pairs are rows, then columns: {0, 5} has columns without cells, {5, 0} has no
        // columns at all.
        CharBitmap matrix(size.first, size.second);
        EXPECT_EQ(0.0f, matrix.SlantNormalization());
        EXPECT_EQ(size.first, matrix.rows);
        EXPECT_EQ(size.second, matrix.columns);
    }
}

TEST(CharBitmapShape, SlantOfDriftingGlyphStraightensAroundMiddleRow)
{
    // Ink two columns wide, one column further right every two rows.
    const int rows = 20;
    const int columns = 16;
    // The last row, 19, has its ink in columns 11 and 12, so the whole drift fits into the 16
    // columns.
    CharBitmap matrix(rows, columns);
    for (int y = 0; y < rows; ++y)
        for (int x = 2 + y / 2; x < 4 + y / 2; ++x)
            matrix.cells[x][y] = 1.0f;
    // Saved before the call, which changes the matrix. Row 10 has its ink in columns 7 and 8.
    const std::string middle = pictureOf(matrix)[rows / 2];

    const float slope = matrix.SlantNormalization();
    // One column per two rows is a slope of 0.5, positive because the ink moves right going down.
    EXPECT_NEAR(0.5f, slope, 0.05f);

    // Blank columns are trimmed on both sides: the middle row keeps its ink
    // at the column where the straightened glyph now starts.
    const std::vector<std::string> after = pictureOf(matrix);
    ASSERT_EQ(rows, static_cast<int>(after.size()));
    const size_t trimmed = middle.find('#');
    // The middle row is the pivot and is not shifted itself. Its first ink, column 7, must
    // therefore be where the trimmed matrix begins, and the comparison starts there.
    EXPECT_EQ(middle.substr(trimmed, matrix.columns), after[rows / 2]);
    // Two columns of ink, with room for rows that rounding puts one column to either side.
    EXPECT_LE(matrix.columns, 4);
    for (int y = 0; y < rows; ++y) {
        int ink = 0;
        for (int x = 0; x < matrix.columns; ++x)
            ink += matrix.is_set(x, y);
        // Straightening moves whole rows, so each must keep both of its ink cells.
        EXPECT_EQ(2, ink) << "row " << y << " " << after[y];
    }
}

TEST(CharBitmapShape, SlantSteeperThanOneIsReportedButNotApplied)
{
    // Three columns per row to the left going down.
    std::vector<std::string> picture;
    for (int y = 0; y < 5; ++y) {
        std::string line(16, '.');
        // The ink runs from column 15 in row 0 to column 3 in row 4.
        line[15 - 3 * y] = '#';
        picture.push_back(line);
    }
    CharBitmap matrix = matrixFrom(picture);
    // Leftward drift gives a negative slope. The value is still returned, so a caller cannot take
    // a nonzero result as proof that the glyph was changed.
    EXPECT_NEAR(-3.0f, matrix.SlantNormalization(), 0.01f);
    EXPECT_EQ(picture, pictureOf(matrix));
}

TEST(CharBitmapShape, EraseBlankBordersKeepsWhatTheirRulesKeep)
{
    const std::vector<std::string> framed = {".....", "..#..", ".#...", "....."};
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        // A member pointer lets one table drive all four trims; each returns how many rows or
        // columns it removed.
        int (CharBitmap::*erase)();
        int removed;
        int columns, rows;
    } cases[] = {
        {"left", framed, &CharBitmap::Erase_LeftZeroColums, 1, 4, 4},
        {"right", framed, &CharBitmap::Erase_RightZeroColums, 2, 3, 4},
        {"top", framed, &CharBitmap::Erase_TopZeroRows, 1, 5, 3},
        {"bottom", framed, &CharBitmap::Erase_BottomZeroRows, 1, 5, 3},
        // Blank: left and bottom keep one, right and top remove all.
        {"blank left", {"...", "..."}, &CharBitmap::Erase_LeftZeroColums, 2, 1, 2},
        {"blank right", {"...", "..."}, &CharBitmap::Erase_RightZeroColums, 3, 0, 2},
        {"blank top", {"...", "..."}, &CharBitmap::Erase_TopZeroRows, 2, 3, 0},
        {"blank bottom", {"...", "..."}, &CharBitmap::Erase_BottomZeroRows, 1, 3, 1},
        {"empty left", {}, &CharBitmap::Erase_LeftZeroColums, 0, 0, 0},
        {"empty right", {}, &CharBitmap::Erase_RightZeroColums, 0, 0, 0},
        {"empty top", {}, &CharBitmap::Erase_TopZeroRows, 0, 0, 0},
        {"empty bottom", {}, &CharBitmap::Erase_BottomZeroRows, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CharBitmap matrix = matrixFrom(c.picture);
        // The inner parentheses are needed, because a call binds tighter than .* does.
        EXPECT_EQ(c.removed, (matrix.*c.erase)()) << c.name;
        EXPECT_EQ(c.columns, matrix.columns) << c.name;
        EXPECT_EQ(c.rows, matrix.rows) << c.name;
        // The column count and the storage must shrink together, since loops over columns index
        // straight into cells.
        EXPECT_EQ(static_cast<size_t>(matrix.columns), matrix.cells.size()) << c.name;
    }
    // Top rows move up with their cells.
    CharBitmap matrix = matrixFrom(framed);
    matrix.Erase_TopZeroRows();
    EXPECT_EQ((std::vector<std::string>{"..#..", ".#...", "....."}), pictureOf(matrix));
    // A cell at 0.4 is no ink for trimming; above it is.
    CharBitmap faint = filled(1, 3, 0.4f);
    faint.cells[2][0] = 0.41f;
    // Columns 0 and 1 hold 0.4 and go, column 2 with 0.41 stops the trim, hence 2.
    EXPECT_EQ(2, faint.Erase_LeftZeroColums());
}

TEST(CharBitmapShape, CutAtRefusesColumnsNearTheEdges)
{
    // 20 columns; the left part has ink in rows 1..2, the right in rows 2..4.
    std::vector<std::string> picture(6, std::string(20, '.'));
    for (int x = 0; x < 16; ++x) {
        picture[1][x] = '#';
        picture[2][x] = '#';
    }
    for (int x = 16; x < 20; ++x)
        for (int y = 2; y <= 4; ++y)
            picture[y][x] = '#';

    struct Case {
        int x;
        bool cut;
        int leftColumns, rightColumns;
    } cases[] = {{4, false, 0, 20}, {-1, false, 0, 20}, {16, false, 0, 20}, {100, false, 0, 20},
                 {15, true, 16, 4},  {5, true, 6, 14}};
    // In 20 columns the accepted cuts tested are 5 and 15, and their neighbours 4 and 16 are
    // refused. Column x itself goes to the left part: cutting at 15 gives 16 columns left and 4
    // right.
    for (const Case& c : cases) {
        CharBitmap matrix = matrixFrom(picture);
        CharBitmap left;
        // The -1 shows whether an output was written; after a refused cut lt must still hold it.
        int lt = -1, lb = -1, rt = -1, rb = -1;
        EXPECT_EQ(c.cut, matrix.CutAt(c.x, left, &lt, &lb, &rt, &rb)) << c.x;
        EXPECT_EQ(c.leftColumns, left.columns) << c.x;
        EXPECT_EQ(c.rightColumns, matrix.columns) << c.x;
        if (!c.cut) {
            EXPECT_EQ(6, matrix.rows);
            EXPECT_EQ(-1, lt);
            continue;
        }
        // Both accepted cuts fall inside the first 16 columns, so the left part is inked in rows 1
        // and 2 of 6 either way: one blank row trimmed above, three below, two left.
        EXPECT_EQ(1, lt) << c.x;
        EXPECT_EQ(3, lb) << c.x;
        EXPECT_EQ(2, left.rows) << c.x;
        // After a cut at 5 the right part still holds some of the upper ink as well, so these
        // numbers fit the cut at 15 alone.
        if (c.x == 15) {
            EXPECT_EQ(2, rt);
            EXPECT_EQ(1, rb);
            EXPECT_EQ(3, matrix.rows);
            EXPECT_EQ((std::vector<std::string>{"####", "####", "####"}), pictureOf(matrix));
        }
    }
    // Too narrow to cut anywhere, including the empty matrix.
    for (int columns : {0, 9}) {
        CharBitmap matrix(3, columns);
        CharBitmap left;
        // Nine columns leave no position far enough from both edges. The null outputs are passed
        // here only with cuts that are refused.
        for (int x = -1; x <= 10; ++x)
            EXPECT_FALSE(matrix.CutAt(x, left, nullptr, nullptr, nullptr, nullptr));
    }
}

TEST(CharBitmapShape, JoinedGlyphCoversPositionsWithOneSpareRowAndColumn)
{
    const CharBitmap square = matrixFrom({"###", "#.#", "###"});
    CharBitmap joined({square, square}, {BasicPoint<int>(0, 0), BasicPoint<int>(3, 0)});
    // The second square ends at 3 + 3 = 6 columns, and the spare one makes 7; in height it is 3 +
    // 1 = 4.
    EXPECT_EQ(7, joined.columns);
    EXPECT_EQ(4, joined.rows);
    EXPECT_EQ((std::vector<std::string>{"######.", "#.##.#.", "######.", "......."}), pictureOf(joined));

    // Page positions: the smallest one becomes the origin; overlapping ink cancels.
    const CharBitmap bar = matrixFrom({"###"});
    CharBitmap crossing({bar, bar, matrixFrom({"#"})},
                        {BasicPoint<int>(10, 20), BasicPoint<int>(11, 21), BasicPoint<int>(12, 20)});
    // Measured from (10, 20), the bars cover columns 0 to 2 of row 0 and 1 to 3 of row 1. The
    // single cell falls on column 2 of row 0, already inked, and blanks it.
    EXPECT_EQ((std::vector<std::string>{"##...", ".###.", "....."}), pictureOf(crossing));

    // Pairs are taken while both lists last; nothing to pair gives an empty matrix.
    CharBitmap unpaired({square, square}, {BasicPoint<int>(5, 5)});
    // The second square has no position and is left out. The first one's (5, 5) becomes the
    // origin, so the size is 3 + 1 on both sides.
    EXPECT_EQ(4, unpaired.columns);
    EXPECT_EQ(4, unpaired.rows);
    CharBitmap none({}, {});
    EXPECT_EQ(0, none.columns);
    EXPECT_EQ(0, none.rows);
    EXPECT_TRUE(none.cells.empty());
    CharBitmap noPositions({square}, {});
    EXPECT_EQ(0, noPositions.columns);
}

TEST(CharBitmapMeasures, DensityAndProjectionsUseTheirThresholds)
{
    CharBitmap matrix(2, 3);
    matrix.cells[0][0] = 0.45f; // ink for density only
    matrix.cells[1][0] = 0.6f;
    matrix.cells[1][1] = 1.0f;
    matrix.cells[2][1] = 0.4f; // ink for nothing
    // 0.45, 0.6 and 1 count as ink for the density, which makes 3 of 6 cells. The projections ask
    // for more than 0.45, so column 0 counts as empty there.
    EXPECT_FLOAT_EQ(3.0f / 6.0f, matrix.GetDensity());
    // The caller supplies one entry per column for x and one per row for y. Starting at -1 shows
    // that empty columns are written as 0 rather than skipped.
    int x[3] = {-1, -1, -1};
    int y[2] = {-1, -1};
    matrix.CalcX_Projection(x);
    matrix.CalcY_Projection(y);
    EXPECT_EQ((std::vector<int>{0, 2, 0}), std::vector<int>(x, x + 3));
    EXPECT_EQ((std::vector<int>{1, 1}), std::vector<int>(y, y + 2));
    CharBitmap empty;
    // No cells at all must give 0, not a division by zero.
    EXPECT_EQ(0.0f, empty.GetDensity());
}

TEST(CharBitmapMeasures, AndProjectionRanksThinJoinsAndMergesRuns)
{
    CharBitmap matrix = matrixFrom({"######.#####", "#####..#####", "#####..#####"});
    // The returned array has one entry per column and belongs to the caller, who frees it with
    // delete[].
    AND_X_Proj_vector* v = matrix.CalcANDX_Projection();
    std::ostringstream text;
    matrix.Print_Proj_vector(text, v);
    // Column 5/6 share no ink, 4/5 one row; runs stop at position columns - 9.
    EXPECT_EQ("(0,6) (0,6) (1,4) (3,0) (3,1) (3,2) (3,3) (3,7) (3,8) (3,9) (3,10) (3,11) \n", text.str());
    delete[] v;

    // The reduction alone, on an unsorted vector.
    CharBitmap wide(1, 12);
    // wide serves only for its column count, which must match the length of this array.
    AND_X_Proj_vector raw[12];
    const int values[12] = {2, 2, 2, 1, 1, 5, 5, 5, 5, 5, 5, 5};
    const int indexes[12] = {3, 4, 5, 7, 9, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 12; ++i)
        raw[i] = {values[i], indexes[i]};
    AND_X_Proj_vector* p = raw;
    // The entries are changed in place, so the result is read from raw afterwards.
    wide.Reducate_Proj_vector(&p);
    std::ostringstream reduced;
    wide.Print_Proj_vector(reduced, raw);
    // Equal values with neighbouring indexes form a run, and all its entries take the last index:
    // 3, 4, 5 become 5, 5, 5. Indexes 7 and 9 are not neighbours and stay. The fives lie past
    // position 12 - 9 = 3 and keep their own indexes.
    EXPECT_EQ("(2,5) (2,5) (2,5) (1,7) (1,9) (5,0) (5,1) (5,2) (5,3) (5,4) (5,5) (5,6) \n", reduced.str());

    unsigned int a[2] = {1, 5}, b[2] = {1, 6}, c[2] = {0, 9};
    // The value decides first and the index breaks ties: (1,5) comes before (1,6) but after (0,9).
    EXPECT_LT(compare8(a, b), 0);
    EXPECT_GT(compare8(a, c), 0);
    EXPECT_EQ(0, compare8(a, a));
}

TEST(CharBitmapMeasures, AndProjectionOfNarrowGlyphsGivesEveryEntryTheRowCount)
{
    for (int columns = 0; columns <= 8; ++columns) {
        for (float ink : {0.0f, 1.0f}) {
            CharBitmap matrix = filled(5, columns, ink);
            AND_X_Proj_vector* v = matrix.CalcANDX_Projection();
            // Even zero columns must give an array that can be passed to delete[].
            ASSERT_NE(nullptr, v);
            for (int x = 0; x < columns; ++x) {
                // The ink makes no difference here: up to eight columns there is no inner column,
                // and each entry gets the row count, 5.
                EXPECT_EQ(5, v[x].value) << columns << " columns, entry " << x;
                EXPECT_EQ(x, v[x].index) << columns << " columns, entry " << x;
            }
            delete[] v;
        }
    }
    // Nine columns: the only inner column counts its shared ink.
    CharBitmap nine = filled(5, 9, 1.0f);
    // Column 4 is compared with its right neighbour. Blanking two of the five cells in column 5
    // leaves 3 shared rows, which sorts entry 4 to the front.
    nine.cells[5][0] = 0.0f;
    nine.cells[5][1] = 0.0f;
    AND_X_Proj_vector* v = nine.CalcANDX_Projection();
    EXPECT_EQ(3, v[0].value);
    EXPECT_EQ(4, v[0].index);
    delete[] v;
}

TEST(CharBitmapMeasures, DistancesBetweenRowsVectorsAndMatrices)
{
    CharBitmap matrix = matrixFrom({"##.", "#.#"});
    EXPECT_FLOAT_EQ(2.0f, matrix.GetRow_Distance(0, 1));
    EXPECT_FLOAT_EQ(0.0f, matrix.GetRow_Distance(1, 1));
    int vector[3] = {3, 1, -1};
    // Row 0 is 1 1 0, so the squared differences to 3 1 -1 are 4, 0 and 1. Plain differences would
    // add up to 3.
    EXPECT_EQ(4 + 0 + 1, matrix.GetVector_Distance(0, vector));

    CharBitmap other = matrixFrom({"...", "..."});
    // Sum over the four inked cells, with no square root taken.
    EXPECT_FLOAT_EQ(4.0f, matrix.GetMatrix_Distance(other));
    EXPECT_FLOAT_EQ(0.0f, matrix.GetMatrix_Distance(matrix));
    struct Case {
        int rows, columns;
    } differentSizes[] = {{2, 2}, {3, 3}, {1, 3}, {0, 0}};
    for (const Case& c : differentSizes) {
        CharBitmap different(c.rows, c.columns);
        // Sums of squares cannot be negative, so -1 clearly marks matrices of different size. Both
        // directions are tried because either one may be the larger.
        EXPECT_EQ(-1.0f, matrix.GetMatrix_Distance(different)) << c.rows << "x" << c.columns;
        EXPECT_EQ(-1.0f, different.GetMatrix_Distance(matrix)) << c.rows << "x" << c.columns;
    }
}

TEST(CharBitmapResampling, ConvertShrinksGrowsAndCopies)
{
    struct Case {
        const char* name;
        std::vector<std::string> source;
        int rows, columns;
        std::vector<float> expected; // row after row
    } cases[] = {
        {"identity", {"#.", ".#"}, 2, 2, {1, 0, 0, 1}},
        {"shrink by two", {"##..", "##..", "....", "...#"}, 2, 2, {1, 0, 0, 0.25f}},
        // Footprints of 1.5 cells: partial cells count with their fraction.
        {"shrink by two thirds", {"###", "###", "###"}, 2, 2, {1, 1, 1, 1}},
        {"shrink one cell", {"#..", "...", "..."}, 2, 2, {4.0f / 9.0f, 0, 0, 0}},
        {"grow by two", {"#.", ".#"}, 4, 4, {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1}},
        // Wide source: the width decides, the bottom stays clear.
        {"keeps aspect", {"#..#"}, 3, 4, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Tall source: the height decides, the right side stays clear.
        {"tall", {"#", "#"}, 4, 3, {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        CharBitmap source = matrixFrom(c.source);
        // The 0.7 would show through wherever Convert failed to overwrite or clear a cell.
        CharBitmap target = filled(c.rows, c.columns, 0.7f);
        // The target keeps its size and the source is fitted into it with one scale for both
        // directions. Shrinking 3 by 3 to 2 by 2 makes each target cell cover 1.5 by 1.5 = 2.25
        // source cells, so a single inked one gives 1 / 2.25 = 4/9.
        target.Convert(source);
        std::vector<float> cells;
        for (int y = 0; y < target.rows; ++y)
            for (int x = 0; x < target.columns; ++x)
                cells.push_back(target.cells[x][y]);
        ASSERT_EQ(c.expected.size(), cells.size()) << c.name;
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_NEAR(c.expected[i], cells[i], 1e-5) << c.name << " cell " << i;
    }
}

TEST(CharBitmapResampling, ConvertIntoItselfKeepsTheGlyph)
{
    CharBitmap matrix = matrixFrom({"#..", ".#.", "..#"});
    // Source and target are the same object, so clearing the target before the source is read
    // would lose the glyph.
    matrix.Convert(matrix);
    EXPECT_EQ((std::vector<std::string>{"#..", ".#.", "..#"}), pictureOf(matrix));
}

TEST(CharBitmapResampling, ConvertFromSourceWithoutRowsOrColumnsLeavesMatrixCleared)
{
    CharBitmap trimmed = matrixFrom({"...", "..."});
    // Trimming a blank glyph from the top leaves 0 rows but still 3 columns, a shape that real use
    // can produce.
    ASSERT_EQ(2, trimmed.Erase_TopZeroRows());
    CharBitmap sources[] = {CharBitmap(), CharBitmap(0, 4), CharBitmap(4, 0)};
    for (CharBitmap* source : {&sources[0], &sources[1], &sources[2], &trimmed}) {
        CharBitmap target = filled(3, 3, 1.0f);
        target.Convert(*source);
        EXPECT_EQ(3, target.columns);
        EXPECT_EQ(3, target.rows);
        CharBitmap cleared(3, 3);
        // A distance of 0 proves two things: all cells are zero, and the size still matches, as
        // otherwise the result would be -1.
        EXPECT_FLOAT_EQ(0.0f, target.GetMatrix_Distance(cleared)) << source->rows << "x" << source->columns;
    }
}

TEST(CharBitmapResampling, LineHandlingWeighsTheEndCells)
{
    CharBitmap source = matrixFrom({"##.##", "#...#"});
    CharBitmap matrix;
    struct Case {
        int row, x0, x1;
        float expected;
    } cases[] = {
        {0, 0, 4, 0.5f * 0.25f + 0.5f * 2 + 0.5f * 0.75f}, // cells 1 and 3 inside
        {1, 0, 4, 0.5f * 0.25f + 0.5f * 0.75f},
        {0, 1, 3, 0.5f * 0.25f + 0.5f * 0.75f},
        {0, 2, 2, 0.0f},
        {5, 0, 4, 0.0f}, // outside the source
    };
    for (const Case& c : cases) {
        // Starting at 1 shows that the call adds to the sum instead of setting it.
        float sum = 1.0f;
        // The three factors are the weight of the row, 0.5, and the shares of the first and last
        // cell, 0.25 and 0.75; cells between them count whole. From 0 to 4 in row 0 that is 0.125
        // + 1 + 0.375 = 1.5.
        matrix.LineHandling(source, c.row, c.x0, c.x1, 0.5f, 0.25f, 0.75f, sum);
        EXPECT_FLOAT_EQ(1.0f + c.expected, sum) << c.row << " " << c.x0 << " " << c.x1;
    }
}
