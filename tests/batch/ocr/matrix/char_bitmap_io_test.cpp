/*
 * Checks how CharBitmap turns text into cells and cells into text. The loading tests feed string
 * streams or a temporary file to the matrix and compare cells, return values and stream state; the
 * printing tests fill cells or plain arrays by hand and compare the full output, blanks and line
 * ends included. cellsOf flattens a matrix into reading order so that expected lists look like the
 * input text, and rowMatrix builds the one-row matrices that the chart and label prints take.
 */
#include "batch/ocr/CharBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Cells row after row.
std::vector<float> cellsOf(const CharBitmap& matrix)
{
    std::vector<float> cells;
    // Cells are stored column first, cells[x][y], so the row loop has to be the outer one to give
    // reading order. Swapped loops would turn 1 2 3 / 4 5 6 into 1 4 2 5 3 6.
    for (int y = 0; y < matrix.rows; ++y)
        for (int x = 0; x < matrix.columns; ++x)
            cells.push_back(matrix.cells[x][y]);
    return cells;
}

CharBitmap rowMatrix(const std::vector<float>& values)
{
    // The constructor takes rows before columns, the reverse of the cells[x][y] index order.
    CharBitmap matrix(1, static_cast<int>(values.size()));
    for (size_t x = 0; x < values.size(); ++x)
        matrix.cells[x][0] = values[x];
    return matrix;
}

} // namespace

TEST(CharBitmapLoading, ReadsRowAfterRowAndStopsAtTheFirstBadValue)
{
    struct Case {
        std::string text;
        int rows, columns;
        bool ok;
        std::vector<float> cells;
    } cases[] = {
        {"1 2 3\n4 5 6\n", 2, 3, true, {1, 2, 3, 4, 5, 6}},
        {"1\n2\n\n3   4 5\t6 7", 2, 3, true, {1, 2, 3, 4, 5, 6}}, // layout is free, extra values stay unread
        {"0.5 -2e1 .25 1", 2, 2, true, {0.5f, -20, 0.25f, 1}},
        {"1 2 3 4 5", 2, 3, false, {1, 2, 3, 4, 5, 0}},      // short: cells read so far are kept
        {"1 2 x 4 5 6", 2, 3, false, {1, 2, 0, 0, 0, 0}},    // unreadable value
        {"", 0, 4, true, {}},                                // no rows: nothing to read
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        CharBitmap matrix;
        // InitLoad sizes the default-made matrix itself. The size is checked on failing cases too:
        // "1 2 3 4 5" asked for as 2 by 3 returns false but leaves a 2 by 3 matrix whose last cell
        // is 0.
        EXPECT_EQ(c.ok, matrix.InitLoad(in, c.rows, c.columns)) << c.text;
        EXPECT_EQ(c.rows, matrix.rows);
        EXPECT_EQ(c.columns, matrix.columns);
        EXPECT_EQ(c.cells, cellsOf(matrix)) << c.text;

        // The first stream is already consumed, so Load gets a fresh one. With the size given
        // beforehand it must end with the same result and cells as InitLoad.
        std::istringstream again(c.text);
        CharBitmap sized(c.rows, c.columns);
        EXPECT_EQ(c.ok, sized.Load(again)) << c.text;
        EXPECT_EQ(c.cells, cellsOf(sized)) << c.text;
    }
}

TEST(CharBitmapLoading, CellsAreReadAsTheStreamReadsFloats)
{
    // Each text holds a few values: the matrix takes as many cells as a
    // float read takes, with the same values, outcome and stream state.
    const char* texts[] = {
        "+1.5 007.25 -0 0.0", "1e 2", "1e+ 2", "2E3 -4e-2", "3.4028236e38 1", "-3.4028236e38 1", "1e-50 1",
        "1.40129846e-45 2", ". 1", "- 1", "1.5.5", "0x10", "1e5x", "12345678901234567890123 1", "0.09648",
        "  \n\t 5\n", "5", ".5e", "--1", "+-1", "00000", "0.000000000000000000000000000000000000000000001 1",
    };
    for (const char* text : texts) {
        std::istringstream in(text);
        std::istringstream expected(text);
        CharBitmap matrix(1, 2);
        // The 7 marks a cell that was never written. In "- 1" the first read fails and stores 0,
        // and the second value is not tried, so its 7 must survive on both sides.
        matrix.cells[0][0] = matrix.cells[1][0] = 7.0f;
        float values[2] = {7.0f, 7.0f};
        bool ok = true;
        for (float& value : values)
            if (ok && !(expected >> value))
                ok = false;
        EXPECT_EQ(ok, matrix.Load(in)) << text;
        // Comparing bytes is stricter than ==, which would accept -0 for 0.
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(0, std::memcmp(&values[x], &matrix.cells[x][0], sizeof(float))) << text << " cell " << x;
        // The state has to be compared before clear() wipes it, and clear() has to come before
        // tellg(), which returns -1 on a failed stream. The positions then show that both readers
        // consumed equally many characters.
        EXPECT_EQ(expected.rdstate(), in.rdstate()) << text;
        in.clear();
        expected.clear();
        EXPECT_EQ(expected.tellg(), in.tellg()) << text;
    }
}

TEST(CharBitmapLoading, LoadFromPathNeedsTheFileAndEnoughValues)
{
    const std::string path = testing::TempDir() + "char_bitmap_io_test.matrix";
    {
        std::ofstream out(path);
        out << "1 0\n0 1\n0.5 0.5\n";
    }
    CharBitmap good(3, 2);
    EXPECT_TRUE(good.Load(path.c_str()));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1, 0.5f, 0.5f}), cellsOf(good));
    // value() takes the row first: (2, 1) is the last cell of the 3 by 2 matrix. Row 3 and column
    // -1 lie outside and give 0.
    EXPECT_FLOAT_EQ(0.5f, good.value(2, 1));
    EXPECT_EQ(0.0f, good.value(3, 0));
    EXPECT_EQ(0.0f, good.value(0, -1));

    // Four rows of two need eight values and the file holds six.
    CharBitmap tooBig(4, 2);
    EXPECT_FALSE(tooBig.Load(path.c_str()));
    // Removed before the next load, so that the path names no file any more.
    std::remove(path.c_str());
    CharBitmap missing(1, 1);
    EXPECT_FALSE(missing.Load(path.c_str()));
    EXPECT_FALSE(missing.Load(static_cast<const char*>(nullptr)));
}

TEST(CharBitmapLoading, LoadRowAveragedTakesFirstValueThenAverages)
{
    CharBitmap matrix(2, 3);
    // Three groups of three values; each successful call takes one group from the same stream.
    std::istringstream in("0.5 1 0   1 0 0.5   2 2 2");
    ASSERT_TRUE(matrix.LoadRow_Averaged(in, 1));
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0.5f, 1, 0}), cellsOf(matrix));
    // Traced with 1 0 0.5 over 0.5 1 0: (0.5 + 1) / 2 = 0.75, (1 + 0) / 2 = 0.5, and the empty
    // third cell takes 0.5 whole instead of 0.25.
    ASSERT_TRUE(matrix.LoadRow_Averaged(in, 1));
    // Cells still below 0.00001 take the new value; others the mean.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0.75f, 0.5f, 0.5f}), cellsOf(matrix));

    struct Case {
        int row;
        const char* message;
    } outside[] = {{2, "ERR: in func: 'LoadRow_Averaged', row number =2.\n"},
                   {-1, "ERR: in func: 'LoadRow_Averaged', row number =-1.\n"}};
    for (const Case& c : outside) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(matrix.LoadRow_Averaged(in, c.row));
        EXPECT_EQ(c.message, testing::internal::GetCapturedStderr());
    }
    // The row outside read nothing: the next row still gets "2 2 2".
    ASSERT_TRUE(matrix.LoadRow_Averaged(in, 0));
    const std::vector<float> cells = cellsOf(matrix);
    EXPECT_EQ((std::vector<float>{2, 2, 2}), std::vector<float>(cells.begin(), cells.begin() + 3));
    std::istringstream shortRow("1 2");
    EXPECT_FALSE(matrix.LoadRow_Averaged(shortRow, 0));
}

TEST(CharBitmapLoading, VectorLoadsStopAtTheFirstFailure)
{
    int ints[3] = {-1, -1, -1};
    std::istringstream intText("4 5 x");
    EXPECT_FALSE(CharBitmap::IntVectorLoad(intText, ints, 3));
    EXPECT_EQ(4, ints[0]);
    EXPECT_EQ(5, ints[1]);
    std::istringstream intGood("7 8 9");
    EXPECT_TRUE(CharBitmap::IntVectorLoad(intGood, ints, 3));
    EXPECT_EQ(9, ints[2]);

    float floats[2] = {0, 0};
    std::istringstream floatText("0.25 1e-1");
    EXPECT_TRUE(CharBitmap::FloatVectorLoad(floatText, floats, 2));
    EXPECT_FLOAT_EQ(0.1f, floats[1]);
    std::istringstream floatShort("0.5");
    EXPECT_FALSE(CharBitmap::FloatVectorLoad(floatShort, floats, 2));
    // A count of zero reads nothing, so even an empty stream is a success.
    std::istringstream nothing("");
    EXPECT_TRUE(CharBitmap::FloatVectorLoad(nothing, floats, 0));
}

TEST(CharBitmapPrinting, MatrixPrintsGiveTheirExactTexts)
{
    CharBitmap matrix(2, 3);
    const float values[2][3] = {{0, 1, 0.5f}, {0.25f, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            matrix.cells[x][y] = values[y][x];
    std::ostringstream print;
    EXPECT_TRUE(matrix.Print(print));
    EXPECT_EQ("\n0 1 0.5 \n0.25 0 1 ", print.str());
    std::ostringstream failed;
    // A stream that is already bad accepts no output, and Print has to pass that on as its result.
    failed.setstate(std::ios::badbit);
    EXPECT_FALSE(matrix.Print(failed));

    // Thresholds are strict: 0.8 is an "N".
    CharBitmap shades = rowMatrix({0.9f, 0.7f, 0.5f, 0.3f, 0.1f, 0.8f, 0.2f});
    std::ostringstream chars;
    shades.CharPrint(chars);
    EXPECT_EQ("\nWNI:.N.\n", chars.str());

    // Bar heights 1, 5 and 11.
    CharBitmap bars = rowMatrix({0.0f, 0.45f, 1.0f});
    std::ostringstream chart;
    bars.FuncPrint(chart, 0);
    // The chart is ten lines high: the bar of height 11 fills all ten and its top is cut off,
    // while the bar of 5 starts at the sixth line.
    EXPECT_EQ("  @\n  @\n  @\n  @\n  @\n @@\n @@\n @@\n @@\n@@@\n\n", chart.str());
}

TEST(CharBitmapPrinting, VectorPrintsGiveTheirExactTexts)
{
    int ints[3] = {5, 30, 95};
    std::ostringstream unnormed;
    // The last argument 0 means no norming. The heights follow value / 10 + 1 in whole numbers: 30
    // gives 4 and 95 gives 10.
    CharBitmap::IntFunctionPrint(unnormed, ints, 3, 0); // heights 1, 4, 10
    EXPECT_EQ("  @\n  @\n  @\n  @\n  @\n  @\n @@\n @@\n @@\n@@@\n\n", unnormed.str());
    int percents[2] = {0, 50};
    std::ostringstream normed;
    CharBitmap::IntFunctionPrint(normed, percents, 2, 100); // heights 1 and 6
    EXPECT_EQ("  \n  \n  \n  \n @\n @\n @\n @\n @\n@@\n\n", normed.str());

    int quarters[3] = {1, 2, 3};
    std::ostringstream intVector;
    // A norm of 4 prints percentages, 1 of 4 as 25; a norm of 0 prints the values as they are.
    CharBitmap::IntVectorPrint(intVector, quarters, 3, 4);
    CharBitmap::IntVectorPrint(intVector, quarters, 3, 0);
    EXPECT_EQ("25 50 75 \n1 2 3 \n", intVector.str());

    float floats[2] = {0.5f, 1.5f};
    std::ostringstream floatVector;
    CharBitmap::FloatVectorPrint(floatVector, floats, 2, 2);
    CharBitmap::FloatVectorPrint(floatVector, floats, 2, 0);
    CharBitmap::FloatFunctionPrint(floatVector, floats, 2);
    EXPECT_EQ("25 75 \n0.5 1.5 \n0.5 1.5 ", floatVector.str());
}

TEST(CharBitmapPrinting, FeatureVectorPrintLabelsEveryValue)
{
    std::vector<float> features;
    // Each value equals its own index, so the printed number tells which cell a label reads. The
    // order is not straight: w/h takes cell 6, h/w cell 5 and cont.cum cell 4.
    for (int i = 0; i < 33; ++i)
        features.push_back(static_cast<float>(i));
    features[8] = 0.05f; // small profile values print as 0
    CharBitmap matrix = rowMatrix(features);
    std::ostringstream out;
    matrix.QT_CharPrint(out);
    EXPECT_EQ("0.:<0> 1.:<1> 2.:<2> 3.:<3> w/h:6 h/w:5 cont.cum:4"
              " p_h_1:7 p_h_2:0 p_h_3:9 p_h_4:10 p_h_5:11 p_h_6:12 p_h_7:13 p_h_8:14 p_h_9:15"
              " vl_left:16 vl_right:17 hl_top:18 hl_bottom:19"
              " l_0_v:20 l_0_p:21 r_0_v:22 r_0_p:23 t_0_v:24 t_0_p:25 b_0_v:26 b_0_p:27"
              " x_p_v:28 x_p_p:29 y_p_v:30 y_p_p:31 density:32",
              out.str());
}
