// Glyph features and the feature classifier on small matrices and small
// filter files written by the test.

#include "DataFiles.h"

#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/CharFilter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using datatest::filterOf;
using datatest::membersOf;

// '#' ink 1, '+' 0.4, anything else 0.
CharBitmap matrixOf(const std::vector<std::string>& picture)
{
    // The first string sets the column count for all rows, so no later string may be shorter than
    // it. An empty picture gives a matrix of 0 rows and 0 columns.
    CharBitmap m(static_cast<int>(picture.size()), picture.empty() ? 0 : static_cast<int>(picture[0].size()));
    // Cells are addressed column first, cells[x][y], while the picture is read row first,
    // picture[y][x]. Swapping the two would transpose each glyph.
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.columns; ++x)
            m.cells[x][y] = picture[y][x] == '#' ? 1.0f : picture[y][x] == '+' ? 0.4f : 0.0f;
    return m;
}

CharBitmap filled(int rows, int columns)
{
    return matrixOf(std::vector<std::string>(rows, std::string(columns, '#')));
}

// No prototypes: every side type is 0.
struct NoPrototypes {
    // Built without a size, so there is no prototype row for a side profile to match, and minDist
    // is all 0 to go with it.
    CharBitmap prototypes;
    int minDist[33] = {};
};

TEST(GlyphFeatureTest, PeepHolesAndStrokes)
{
    // The same solid ink gives 0.5 in each hole at 4 columns and 1 at 8 columns: a glyph this
    // narrow gets a neutral value instead of a measured one.
    float holes[9];
    filled(10, 4).NinePeepHoles(holes);
    for (float h : holes)
        EXPECT_FLOAT_EQ(0.5f, h);
    filled(10, 8).NinePeepHoles(holes);
    for (float h : holes)
        EXPECT_FLOAT_EQ(1.0f, h);
    // Clearing columns 2 to 7 and rows 2 to 9 of 12 rows by 10 columns leaves a frame two cells
    // thick. The middle hole sees no ink, while the corner hole covers part frame and part gap and
    // gives 0.5.
    CharBitmap ring = filled(12, 10);
    for (int x = 2; x < 8; ++x)
        for (int y = 2; y < 10; ++y)
            ring.cells[x][y] = 0;
    ring.NinePeepHoles(holes);
    EXPECT_FLOAT_EQ(0.0f, holes[4]); // the middle one
    EXPECT_FLOAT_EQ(0.5f, holes[0]);

    // Both start at -1 so that the zeros expected below must have been written by the call. A
    // matrix without cells gives the neutral 0.5, not a division by zero.
    int pos = -1, length = -1;
    CharBitmap empty;
    EXPECT_FLOAT_EQ(0.5f, empty.MaxVertLineInChar(&pos, &length, 0));
    EXPECT_EQ(0, pos);
    EXPECT_EQ(0, length);
    EXPECT_FLOAT_EQ(0.5f, empty.MaxHorizLineInChar(&pos, &length, 1));

    // A bar in column 4 of 6: the right half; a 0.4 cell neither breaks nor lengthens it.
    const CharBitmap bar = matrixOf({"....#.", "....#.", "....+.", "....#.", "......"});
    // The last argument picks the half, 0 for the left and 1 for the right. The result is the
    // length of the stroke over the number of rows, here 4 of 5.
    EXPECT_FLOAT_EQ(0.0f, bar.MaxVertLineInChar(&pos, &length, 0));
    EXPECT_FLOAT_EQ(4.0f / 5, bar.MaxVertLineInChar(&pos, &length, 1));
    EXPECT_EQ(4, length);
    EXPECT_EQ(0, pos); // (4 - 3) / 3
    const CharBitmap top = matrixOf({"######", "......", "..##..", "......"});
    // For horizontal lines the halves are upper and lower, and the length is taken over the
    // columns: 6 of 6 in row 0, 2 of 6 in row 2.
    EXPECT_FLOAT_EQ(1.0f, top.MaxHorizLineInChar(&pos, &length, 0));
    EXPECT_FLOAT_EQ(2.0f / 6, top.MaxHorizLineInChar(&pos, &length, 1));
}

TEST(GlyphFeatureTest, ProfilesRatiosAndMaxima)
{
    // Each profile counts the blank cells between an edge and the first ink. Row 1 has ink in
    // column 1 of 4, so left is 1 and right is 4 - 1 - 1 = 2. The blank last row gives the full
    // width, 4, from both sides. Top and bottom do the same for each column, so column 0, inked in
    // row 2, gives 2 and 1.
    const CharBitmap glyph = matrixOf({"..##", ".#..", "#...", "...."});
    int f[4];
    glyph.Calc_Left_Function(f);
    EXPECT_EQ((std::vector<int>{2, 1, 0, 4}), std::vector<int>(f, f + 4));
    glyph.Calc_Right_Function(f);
    EXPECT_EQ((std::vector<int>{0, 2, 3, 4}), std::vector<int>(f, f + 4));
    glyph.Calc_Top_Function(f);
    EXPECT_EQ((std::vector<int>{2, 1, 0, 0}), std::vector<int>(f, f + 4));
    glyph.Calc_Bottom_Function(f);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3}), std::vector<int>(f, f + 4));

    float place = -1;
    int value = -1;
    // The last argument is a margin skipped at both ends, and the place is (index + 1) / n. With
    // margin 3 of 8 only indices 3 and 4 count, so 7 wins at 5 / 8 and the nines at the ends are
    // ignored. With n = 6 the margins meet, nothing is scanned and both results are 0. With margin
    // 0 the first 9 wins, at 1 / 8.
    const int v[8] = {9, 0, 0, 5, 7, 7, 0, 9};
    get_MaxPlace_and_Value(v, 8, &place, &value, 3);
    EXPECT_EQ(7, value);
    EXPECT_FLOAT_EQ(5.0f / 8, place);
    get_MaxPlace_and_Value(v, 6, &place, &value, 3);
    EXPECT_EQ(0, value);
    EXPECT_FLOAT_EQ(0.0f, place);
    get_MaxPlace_and_Value(v, 8, &place, &value, 0);
    EXPECT_EQ(9, value);
    EXPECT_FLOAT_EQ(1.0f / 8, place);

    NoPrototypes none;
    float features[33];
    // Feature 4 is columns over rows and feature 5 rows over columns, both capped at 1: 8 / 4
    // becomes 1 and 4 / 8 stays 0.5. Feature 6 is the contour count passed in as the last
    // argument.
    filled(4, 8).get_CharFeatures(none.prototypes, none.minDist, features, 1);
    EXPECT_FLOAT_EQ(1.0f, features[4]);
    EXPECT_FLOAT_EQ(0.5f, features[5]);
    EXPECT_FLOAT_EQ(1.0f, features[6]);
    filled(8, 2).get_CharFeatures(none.prototypes, none.minDist, features, 3);
    EXPECT_FLOAT_EQ(0.25f, features[4]);
    EXPECT_FLOAT_EQ(1.0f, features[5]);
    EXPECT_FLOAT_EQ(3.0f, features[6]);
    EXPECT_FLOAT_EQ(1.0f, features[28]); // a full column
    EXPECT_FLOAT_EQ(0.5f, features[29]);
    // Both ratios would be 0 / 0 for a matrix without cells; they have to come out as 0.
    CharBitmap empty;
    empty.get_CharFeatures(none.prototypes, none.minDist, features, 0);
    EXPECT_FLOAT_EQ(0.0f, features[4]);
    EXPECT_FLOAT_EQ(0.0f, features[5]);
}

TEST(GlyphFeatureTest, FullLengthStrokes)
{
    // width is the number of adjoining columns that must hold the stroke, and at is the first of
    // them. A stroke that is not found reports place 0.
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        int width;
        bool vertical, found;
        int at;
    };
    const Case cases[] = {
        {"a stem in column 2", {"..#..", "..#..", "..#..", "..#..", "..#..", "....."}, 1, true, true, 2},
        {"a stem missing its first rows needs the inner rows", {".....", ".....", "..#..", "..#..", "..#..", "..#.."},
         1, true, true, 2},
        {"a stem of one column fails a width of 2", {"..#..", "..#..", "..#..", "..#..", "..#..", "....."}, 2, true,
         false, 0},
        {"a stem of two columns holds for a width of 2", {".##..", ".##..", ".##..", ".##..", ".##..", "....."}, 2,
         true, true, 1},
        {"the last column has no right neighbour", {"....#", "....#", "....#", "....#", "....#", "....#"}, 2, true,
         false, 0},
        {"fewer than 4 rows: every column", {"...", "..."}, 1, true, true, 0},
        {"a bar in row 3", {"......", "......", "......", "######", "......"}, 1, false, true, 3},
        {"no bar", {"#.....", ".#....", "..#...", "...#..", "....#."}, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        const CharBitmap m = matrixOf(c.picture);
        // Starts at -1, so the place 0 expected for a missing stroke shows that the call writes it
        // in that case too.
        int at = -1;
        const bool found = c.vertical ? m.IsVertLineInChar(&at, c.width) : m.IsHorizLineInChar(&at, c.width);
        EXPECT_EQ(c.found, found) << c.what;
        EXPECT_EQ(c.at, at) << c.what;
    }
}

TEST(GlyphFeatureTest, ProfilePeaks)
{
    // percent asks for values relative to norm and places relative to the length. fraction limits
    // how much of the profile is scanned, and minValue is the threshold a peak has to exceed.
    struct Case {
        const char* what;
        std::vector<int> f;
        bool percent;
        int norm, minValue;
        float fraction;
        int max1, pos1, max2, pos2;
    };
    // The larger peak always comes first in these results, whichever was met first. In the
    // percentage row 5 of 10 gives 50 and place 1 of 11 gives 100 / 11 = 9; the second peak gives
    // 30 and 600 / 11 = 54, both places cut to whole numbers. With fraction 0.5 the scan stops
    // before index 6, so the 5 there is not seen.
    const Case cases[] = {
        {"two separated peaks", {0, 5, 0, 0, 0, 0, 3, 0, 0, 0, 0}, false, 1, 0, 1.0f, 5, 1, 3, 6},
        {"a higher later peak moves the first down", {0, 3, 0, 0, 0, 0, 5, 0, 0, 0, 0}, false, 1, 0, 1.0f, 5, 6, 3, 1},
        {"the scan covers only the fraction", {0, 3, 0, 0, 0, 0, 5, 0, 0, 0, 0}, false, 1, 0, 0.5f, 3, 1, 0, 0},
        {"peaks not above the threshold become 0", {0, 5, 0, 0, 0, 0, 3, 0, 0, 0, 0}, false, 1, 3, 1.0f, 5, 1, 0, 0},
        {"percentages of the norm and the length", {0, 5, 0, 0, 0, 0, 3, 0, 0, 0, 0}, true, 10, 0, 1.0f, 50, 9, 30,
         54},
        {"a flat profile: its first two places", {2, 2, 2, 2, 2}, false, 1, 0, 1.0f, 2, 0, 2, 1},
        {"no peak at all: both 0", {1, 2, 3, 4, 5}, false, 1, 0, 1.0f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.f.size());
        // Calc_Diff_Width_Function is passed no length, so the matrix is made with as many columns
        // as the profile has values.
        CharBitmap line(1, n);
        std::vector<int> d(c.f.size());
        line.Calc_Diff_Width_Function(c.f.data(), d.data());
        int max1 = 0, pos1 = 0, max2 = 0, pos2 = 0;
        line.MaxOf_Diff_Function(c.f.data(), d.data(), n, &max1, &pos1, &max2, &pos2, c.norm, c.percent, c.fraction,
                                 c.minValue);
        EXPECT_EQ(c.max1, max1) << c.what;
        EXPECT_EQ(c.pos1, pos1) << c.what;
        EXPECT_EQ(c.max2, max2) << c.what;
        EXPECT_EQ(c.pos2, pos2) << c.what;
    }
}

TEST(GlyphFeatureTest, NetworkInputLine)
{
    CharBitmap glyph = filled(8, 4);
    NoPrototypes none;
    std::ostringstream out;
    glyph.Print_NNinput(out, 1, 2.5f, none.prototypes, none.minDist);
    const std::string text = out.str();
    // Fatal, because text[0] and text.back() below need at least one character.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\n', text[0]);
    // Extraction skips the leading newline and the blanks between values, so only the numbers are
    // counted.
    std::istringstream values(text);
    std::vector<float> read;
    float v;
    while (values >> v)
        read.push_back(v);
    // Fatal, because the checks below index up to 32. The extra value given to Print_NNinput, 2.5,
    // comes last, at that index.
    ASSERT_EQ(33u, read.size());
    EXPECT_FLOAT_EQ(0.5f, read[4]); // width ratio of 4 columns over 8 rows
    EXPECT_FLOAT_EQ(1.0f, read[6]); // contours
    EXPECT_FLOAT_EQ(2.5f, read[32]);
    EXPECT_EQ(' ', text.back());
}

TEST(GlyphFeatureTest, SideTypeOnlyNearerThanTheNextPrototype)
{
    // Prototype 0 all 0.5, prototype 1 all 0.6; minDist[0] = 60 * 100.
    CharBitmap prototypes(2, 60);
    // Each prototype is one row of the matrix and its 60 points run along the columns. Differences
    // are scaled by 100 before squaring: 0.1 becomes 10, its square 100, and 60 points give the
    // 6000 expected below.
    for (int k = 0; k < 60; ++k) {
        prototypes.cells[k][0] = 0.5f;
        prototypes.cells[k][1] = 0.6f;
    }
    int minDist[33] = {};
    prototypes.CalcMinDist_of_MatrixRows(minDist, 33);
    EXPECT_EQ(6000, minDist[0]);
    std::vector<float> v(60, 0.5f);
    // The result is the prototype's row plus one, since 0 is kept for no match.
    EXPECT_EQ(1, prototypes.get_closest_Func(v.data(), minDist));
    // The sum of 3456 is within the 6000 allowed for prototype 0, so the limit alone would accept
    // it. Prototype 1 is nearer, 2 * 2 * 54 = 216, and has to win.
    v.assign(60, 0.58f); // 54 * 64 = 3456 from prototype 0 but nearer 1
    EXPECT_EQ(2, prototypes.get_closest_Func(v.data(), minDist));
    // 150 * 150 at each of 54 points is far beyond the limit, so the nearest prototype is refused
    // as well.
    v.assign(60, 2.0f);
    EXPECT_EQ(0, prototypes.get_closest_Func(v.data(), minDist));
    // The first three and the last three points are not compared.
    v.assign(60, 0.5f);
    v[0] = v[2] = v[57] = v[59] = 9.0f;
    EXPECT_EQ(1, prototypes.get_closest_Func(v.data(), minDist));
}

TEST(GlyphFeatureTest, Plausibility)
{
    const CharBitmap wide = filled(2, 6);
    const CharBitmap tall = filled(6, 2);
    EXPECT_TRUE(wide.CharHeuristics('-', 1.0f));
    EXPECT_FALSE(tall.CharHeuristics('-', 1.0f));
    EXPECT_FALSE(wide.CharHeuristics('-', 0.7f));
    EXPECT_TRUE(tall.CharHeuristics(',', 0.6f));
    EXPECT_FALSE(tall.CharHeuristics(',', 0.9f));
    EXPECT_FALSE(tall.CharHeuristics('.', 0.7f));
    EXPECT_TRUE(tall.CharHeuristics('I', 1.0f));
    EXPECT_FALSE(wide.CharHeuristics('I', 1.0f));
    EXPECT_FALSE(wide.CharHeuristics('m', 0.8f));
    EXPECT_TRUE(wide.CharHeuristics('x', 0.0f));
    // The two pictures differ in two rows: the second has a full middle bar and then a row open at
    // the right. That is enough to turn the answers for 'O' and 'e' round.
    const CharBitmap ring = matrixOf({"####", "#..#", "#..#", "#..#", "####"});
    EXPECT_TRUE(ring.CharHeuristics('O', 0.5f));
    EXPECT_FALSE(ring.CharHeuristics('e', 0.5f));
    const CharBitmap e = matrixOf({"####", "#..#", "####", "#...", "####"});
    EXPECT_TRUE(e.CharHeuristics('e', 0.5f));
    EXPECT_FALSE(e.CharHeuristics('O', 0.5f));
}

// A filter file of n filters, filter i holding members[i] (or nothing).
std::vector<CharFilter> filters(int n, const std::vector<std::pair<int, const char*>>& members)
{
    // The folder has to live until Load has read the file; the filters are returned as a copy and
    // need it no longer.
    datatest::ScratchFolder folder;
    std::vector<std::string> lists(n);
    for (const auto& m : members)
        lists[m.first] = m.second;
    std::string text = "== filters ==\n";
    // A filter without members is still written, as a name and a blank, so that the line number
    // keeps matching the filter index.
    for (int i = 0; i < n; ++i)
        text += "f_" + std::to_string(i) + " " + lists[i] + "\n";
    FilterSet set;
    // Non-fatal checks, because the fatal assertions of GoogleTest can be used only in functions
    // returning void.
    EXPECT_TRUE(set.Load(folder.write("filters.txt", text).c_str()));
    EXPECT_EQ(n, set.GetFilterNum());
    set.filters.resize(n);
    return set.filters;
}

// One set of inputs for CalculateCharacter. attributes has a row for each character code from 32
// on; columns 0 to 11 hold expected feature values and columns 12 to 23 their tolerances. The 180
// main filters start empty, and an empty main filter restricts nothing, so a test fills in just
// those it is about.
struct Classify {
    std::vector<CharFilter> main;
    std::vector<CharFilter> byClass;
    CharBitmap attributes{96, 24};
    NoPrototypes none;

    Classify() : main(filters(180, {})) { wideTolerances(); }
    void wideTolerances()
    {
        for (int r = 0; r < 96; ++r)
            for (int i = 12; i < 24; ++i)
                attributes.cells[i][r] = 10.0f;
    }
    std::string run(const CharBitmap& glyph, const char* candidates, int contours = 1, int positionClass = 0)
    {
        // CalculateCharacter narrows this set in place. It is built anew for each run, so one
        // result cannot leak into the next.
        CharFilter set = filterOf(candidates);
        glyph.CalculateCharacter(main.data(), static_cast<int>(main.size()), byClass.data(),
                                 static_cast<int>(byClass.size()), &set, contours, positionClass, none.prototypes,
                                 none.minDist, attributes);
        return membersOf(set);
    }
};

TEST(FeatureClassifierTest, StrokeBins)
{
    // A glyph of 12 columns whose left half has a bar of n rows.
    const auto withLeftBar = [](int n, int rows) {
        // The bar stands in column 0, rows 0 to n - 1, so its share of the height is n / rows, the
        // value the bins divide up.
        CharBitmap glyph(rows, 12);
        for (int y = 0; y < n; ++y)
            glyph.cells[0][y] = 1;
        return glyph;
    };
    struct Case {
        int bar;
        int rows;
        int filter; // -1: none
    };
    // 3 / 10 = 0.3: base + 3; 0.398 and 0.95: base + 4; 0.5: nothing.
    const Case cases[] = {{3, 10, 159}, {199, 500, 160}, {19, 20, 160}, {5, 10, -1}, {10, 10, 161}, {0, 10, 156}};
    for (const Case& c : cases) {
        Classify classify;
        // All six bins first keep both candidates; then the expected one is made to drop x. The
        // result is "y" just when that filter is applied, and choosing a neighbouring bin would
        // leave "xy".
        for (int i = 156; i < 162; ++i)
            classify.main[i] = filterOf("xy");
        if (c.filter >= 0)
            classify.main[c.filter] = filterOf("y");
        EXPECT_EQ(c.filter >= 0 ? "y" : "xy", classify.run(withLeftBar(c.bar, c.rows), "xy")) << c.bar << "/" << c.rows;
    }
}

TEST(FeatureClassifierTest, NarrowingSteps)
{
    const CharBitmap wide = filled(4, 8); // width ratio 1, height ratio 0.5
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> main;
        std::vector<const char*> byClass;
        int contours;
        const char* candidates;
        const char* result;
    };
    // The first four rows each narrow by one feature of the glyph. In "empty ends at once" filter
    // 131 shares nothing with "abc", and that empty set is the result. The position class behaves
    // differently: when it would leave nothing, its step is dropped and "ab" stays.
    const Case cases[] = {
        {"width ratio 1", {{131, "ab"}}, {}, 1, "abc", "ab"},
        {"height ratio [0.4, 0.7)", {{136, "bc"}}, {}, 1, "abc", "bc"},
        {"two contours", {{128, "a"}, {129, "b"}}, {}, 2, "abc", "b"},
        {"five contours", {{130, "c"}}, {}, 5, "abc", "c"},
        {"empty ends at once", {{131, "x"}, {136, "y"}}, {}, 1, "abc", ""},
        {"position class keeps one", {}, {"b"}, 1, "ab", "b"},
        {"position class keeps none", {}, {"x"}, 1, "ab", "ab"},
        {"empty position class", {}, {""}, 1, "ab", "ab"},
        {"the blank goes with the position class", {}, {"ab"}, 1, " ab", "ab"},
    };
    for (const Case& c : cases) {
        Classify classify;
        for (const auto& m : c.main)
            classify.main[m.first] = filterOf(m.second);
        for (const char* members : c.byClass)
            classify.byClass.push_back(filterOf(members));
        EXPECT_EQ(c.result, classify.run(wide, c.candidates, c.contours)) << c.what;
    }
}

TEST(FeatureClassifierTest, AttributeCheck)
{
    const CharBitmap wide = filled(4, 8);
    Classify classify;
    // b's expected feature 20 is far off: rejected.
    classify.attributes.cells[0]['b' - 32] = 5.0f;
    classify.attributes.cells[12]['b' - 32] = 0.0f;
    EXPECT_EQ("ac", classify.run(wide, "abc"));
    // The position class keeps one of two: it wins, the attribute check does not run.
    classify.byClass.push_back(filterOf("b"));
    EXPECT_EQ("b", classify.run(wide, "ab"));
    // Every candidate fails: the set after the position class stays.
    classify.byClass[0] = filterOf("bd");
    // b still has the failing row set above, and now d fails too. a would pass, but the position
    // class has already removed it.
    classify.attributes.cells[0]['d' - 32] = 5.0f;
    classify.attributes.cells[12]['d' - 32] = 0.0f;
    EXPECT_EQ("bd", classify.run(wide, "abd"));
    // '-' refused for a glyph taller than wide.
    Classify dash;
    EXPECT_EQ("x", dash.run(filled(6, 2), "-x"));
    EXPECT_EQ("-x", dash.run(filled(2, 6), "-x"));
}

TEST(FeatureClassifierTest, ShortFilterFilesRestrictNothing)
{
    Classify classify;
    // Ten filters end well before the indices from 128 on used above, and there is no filter for
    // position class 7, so those steps must be skipped instead of reading past the end. Filter 5
    // would empty the set if it were ever applied.
    classify.main = filters(10, {{5, "q"}});
    EXPECT_EQ("xy", classify.run(filled(4, 8), "xy", 1, 7));
    EXPECT_EQ("xy", classify.run(CharBitmap(), "xy"));
}

} // namespace
