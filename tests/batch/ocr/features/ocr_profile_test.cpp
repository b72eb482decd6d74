/*
 * Pins down OCR_Profile, which reduces a bitmap to one number per row or column, together with its
 * statistics, dip searches and shape predicates. Where only the numbers matter, leftProfileBitmap
 * builds a bitmap whose left profile is exactly the given list, with its second argument as the
 * limit, so expectations can be worked out by hand from that list. Drawn blocks are used where the
 * link between picture and profile is itself under test. The predicates are called through const
 * profiles and are asked twice, because a profile caches its answers.
 */
#include "batch/ocr/feature/OcrProfile.h"

#include "AsciiBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OCR::OCR_Bitmap;
using OCR::OCR_Profile;
using FeatureTest::blockFromAscii;
using FeatureTest::leftProfileBitmap;

namespace {

// Reads through size() and operator[], so a mismatch in either shows up when the result is
// compared with the expected list.
std::vector<int> valuesOf(const OCR_Profile& profile)
{
    std::vector<int> values;
    for (int i = 0; i < profile.size(); ++i)
        values.push_back(profile[i]);
    return values;
}

std::string describe(const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += std::to_string(v) + " ";
    return text;
}

} // namespace

TEST(OcrProfile, ValuesAndLimitsOfEveryType)
{
    // A blank row and a blank column give the limit in the side profiles and
    // 0 in the extent profiles.
    const OCR::OCR_Block block = blockFromAscii({
        "..#...",
        ".###..",
        "......",
        "#...#.",
    });
    // The limit is the picture's size across the profile: 6 columns for left, right and width, 4
    // rows for top, bottom and height. Side profiles count the blank cells before the first set
    // one. Extents run from the first to the last set cell and include gaps, so the row "#...#."
    // has width 5 although only two cells are set.
    struct Case {
        OCR_Profile::Type type;
        int limit;
        std::vector<int> values;
    } cases[] = {
        {OCR_Profile::left, 6, {2, 1, 6, 0}},
        {OCR_Profile::top, 4, {3, 1, 0, 1, 3, 4}},
        {OCR_Profile::right, 6, {3, 2, 6, 1}},
        {OCR_Profile::bottom, 4, {0, 2, 2, 2, 0, 4}},
        {OCR_Profile::height, 4, {1, 1, 2, 1, 1, 0}},
        {OCR_Profile::width, 6, {1, 3, 0, 5}},
    };
    for (const Case& c : cases) {
        const OCR_Profile profile(block, c.type);
        EXPECT_EQ(c.limit, profile.get_limit()) << "type " << c.type;
        EXPECT_EQ(c.values, valuesOf(profile)) << "type " << c.type;
    }
}

TEST(OcrProfile, IndexIsClampedToTheValues)
{
    // An index below 0 reads the first value, 4, and one past the end reads the last, 2.
    const OCR_Bitmap bitmap = leftProfileBitmap({4, 1, 3, 2}, 6);
    const OCR_Profile profile(bitmap, OCR_Profile::left);
    struct Case {
        int index, value;
    } cases[] = {{-5, 4}, {-1, 4}, {0, 4}, {2, 3}, {3, 2}, {4, 2}, {7, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.value, profile[c.index]) << "index " << c.index;
}

TEST(OcrProfile, PositionsTruncate)
{
    // pos maps a percentage onto the indices 0 to 9, so 100 gives the last index and not the size.
    // 50 gives 9 * 50 / 100 = 4, with the half cut off.
    const OCR_Bitmap bitmap = leftProfileBitmap(std::vector<int>(10, 1), 3);
    const OCR_Profile profile(bitmap, OCR_Profile::left);
    EXPECT_EQ(2, profile.pos(25)); // 9 * 25 / 100
    EXPECT_EQ(4, profile.pos(50));
    EXPECT_EQ(9, profile.pos(100));
    EXPECT_EQ(0, profile.pos(0));
}

TEST(OcrProfile, StatisticsAndRanges)
{
    const OCR_Bitmap bitmap = leftProfileBitmap({3, 1, 4, 1, 5, 9, 2, 6}, 10);
    const OCR_Profile p(bitmap, OCR_Profile::left);
    EXPECT_EQ(3, p.mean()); // 31 / 8
    EXPECT_EQ(9, p.max());
    EXPECT_EQ(1, p.min());
    // Both ends of a range are included: indices 2 to 4 hold 4, 1 and 5, which gives area 10. An
    // end of -1 means up to the last value, whereas any other end before the start makes the range
    // empty. An empty range gives 0 for max and area but the limit for min, so a search for a
    // smaller value still works.
    struct Case {
        const char* what;
        int got, expected;
    } cases[] = {
        {"max(2, 4)", p.max(2, 4), 5},
        {"max(0, -1)", p.max(0, -1), 9},
        {"max(5, 3) empty", p.max(5, 3), 0},
        {"min(2, 4)", p.min(2, 4), 1},
        {"min(6, -1)", p.min(6, -1), 2},
        {"min(5, 3) empty gives limit", p.min(5, 3), 10},
        {"area(2, 4)", p.area(2, 4), 10},
        {"area(0, -1)", p.area(0, -1), 31},
        {"area(5, 3) empty", p.area(5, 3), 0},
        // Ranges reaching past the values are cut to them.
        {"max(-3, 100)", p.max(-3, 100), 9},
        {"area(-2, 1)", p.area(-2, 1), 4},
        {"min(-2, 100)", p.min(-2, 100), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.got) << c.what;
}

TEST(OcrProfile, MeanOfASingleValueIsTheValue)
{
    const OCR_Bitmap bitmap = leftProfileBitmap({7}, 8);
    EXPECT_EQ(7, OCR_Profile(bitmap, OCR_Profile::left).mean());
}

TEST(OcrProfile, IncreasingAndDecreasing)
{
    // Equal neighbours are allowed: from index 2 the values 3, 3, 4, 6 count as increasing.
    // Starting at the last index or at a negative one answers false.
    const OCR_Bitmap rising = leftProfileBitmap({5, 4, 3, 3, 4, 6}, 8);
    const OCR_Profile up(rising, OCR_Profile::left);
    EXPECT_TRUE(up.increasing(2));
    EXPECT_FALSE(up.increasing(1)); // 3 after 4
    EXPECT_FALSE(up.increasing(0)); // the first index never counts
    EXPECT_FALSE(up.increasing(5));
    EXPECT_FALSE(up.increasing(-3));

    // The run to the end must also be long enough: three values from index 7 are accepted, the two
    // from index 8 are not, although they fall as well.
    const OCR_Bitmap falling = leftProfileBitmap({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 10);
    const OCR_Profile down(falling, OCR_Profile::left);
    EXPECT_TRUE(down.decreasing(0));
    EXPECT_TRUE(down.decreasing(7));
    EXPECT_FALSE(down.decreasing(8)); // 2q >= n - i
    EXPECT_FALSE(down.decreasing(-1));
    EXPECT_FALSE(down.decreasing(50));

    // The single step up from 8 to 9 at index 2 spoils the whole run.
    const OCR_Bitmap bump = leftProfileBitmap({9, 8, 9, 6, 5, 4, 3, 2, 1, 0}, 10);
    EXPECT_FALSE(OCR_Profile(bump, OCR_Profile::left).decreasing(0));
}

TEST(OcrProfile, MinimaCountsSeparateDips)
{
    // A dip begins below the low threshold and ends only above the high one, so small wobbles do
    // not split it. With limit 80 and level 10 the thresholds are 9 and 11: a rise to 11 stays
    // inside the dip, a rise to 12 ends it and the next 8 starts a second one. In the last row low
    // is 0, and the answer is 1 although the values never dip.
    struct Case {
        const char* what;
        std::vector<int> values;
        int limit, level, expected;
    } cases[] = {
        {"two dips at the default level", {8, 8, 2, 2, 8, 8, 2, 8, 8}, 10, -1, 2},
        {"a dip open at index 0 counts", {1, 1, 8, 8, 1, 8}, 10, 0, 2},
        {"no value below the level", {8, 8, 2, 2, 8}, 10, 1, 0},
        // limit 80: low = level - 1, high = level + 1.
        {"a rise within the hysteresis keeps the dip", {50, 8, 11, 8, 50}, 80, 10, 1},
        {"a rise above it splits the dip", {50, 8, 12, 8, 50}, 80, 10, 2},
        {"low threshold at 0 answers 1", {70, 70, 70, 70}, 80, 1, 1},
    };
    for (const Case& c : cases) {
        const OCR_Bitmap bitmap = leftProfileBitmap(c.values, c.limit);
        EXPECT_EQ(c.expected, OCR_Profile(bitmap, OCR_Profile::left).minima(c.level)) << c.what;
    }
}

TEST(OcrProfile, IminimumFindsTheMiddleOfTheDipBottom)
{
    // The first argument numbers the dips from 0. The middle of a bottom at 3 and 4 is 7 / 2,
    // truncated to 3. A dip that does not exist gives 0, which cannot be told apart from a real
    // minimum at index 0.
    const OCR_Bitmap bitmap = leftProfileBitmap({8, 8, 3, 1, 1, 3, 8, 8, 2, 8}, 10);
    const OCR_Profile p(bitmap, OCR_Profile::left);
    EXPECT_EQ(3, p.iminimum(0, -1)); // bottom at 3 and 4
    EXPECT_EQ(8, p.iminimum(1, -1));
    EXPECT_EQ(0, p.iminimum(2, -1)); // only two dips
    EXPECT_EQ(0, p.iminimum(-1, -1));

    const OCR_Bitmap one = leftProfileBitmap({8, 8, 3, 1, 8, 8}, 10);
    EXPECT_EQ(0, OCR_Profile(one, OCR_Profile::left).iminimum(1, 5));

    // The values never rise again after the dip, yet it is still found, with its bottom at the
    // last index.
    const OCR_Bitmap open = leftProfileBitmap({8, 8, 8, 3, 2}, 10);
    EXPECT_EQ(4, OCR_Profile(open, OCR_Profile::left).iminimum(0, 5));
}

TEST(OcrProfile, ImaximumIsTheMiddleOfThePlateau)
{
    // The largest value fills indices 1 to 3, so the answer is 2 and not the first of them.
    const OCR_Bitmap bitmap = leftProfileBitmap({1, 5, 5, 5, 2, 1}, 6);
    EXPECT_EQ(2, OCR_Profile(bitmap, OCR_Profile::left).imaximum());
}

TEST(OcrProfile, ShapePredicatesOnHandMadeProfiles)
{
    using Predicate = bool (*)(const OCR_Profile&);
    // The lambdas capture nothing, so they convert to plain function pointers, and one table can
    // hold predicates with and without a percentage argument.
    const Predicate concave = [](const OCR_Profile& p) { return p.isconcave(); };
    const Predicate convex = [](const OCR_Profile& p) { return p.isconvex(); };
    const Predicate flat = [](const OCR_Profile& p) { return p.isflat(); };
    const Predicate flats = [](const OCR_Profile& p) { return p.isflats(); };
    const Predicate pit = [](const OCR_Profile& p) { return p.ispit(); };
    const Predicate tpit = [](const OCR_Profile& p) { return p.istpit(); };
    const Predicate upit = [](const OCR_Profile& p) { return p.isupit(); };
    const Predicate vpit = [](const OCR_Profile& p) { return p.isvpit(); };
    const Predicate lpit = [](const OCR_Profile& p) { return p.islpit(); };
    const Predicate tip = [](const OCR_Profile& p) { return p.istip(); };
    const Predicate cpit50 = [](const OCR_Profile& p) { return p.iscpit(50); };
    const Predicate cpit20 = [](const OCR_Profile& p) { return p.iscpit(20); };
    const Predicate cpit80 = [](const OCR_Profile& p) { return p.iscpit(80); };
    const Predicate ctip50 = [](const OCR_Profile& p) { return p.isctip(50); };

    const std::vector<int> bowl = {12, 8, 5, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 8, 12};
    const std::vector<int> hill = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
    const std::vector<int> narrowPit = {6, 5, 4, 2, 1, 1, 2, 4, 5, 6};
    const std::vector<int> broadPit = {6, 2, 1, 1, 1, 1, 1, 1, 2, 6};
    const std::vector<int> vee = {16, 12, 8, 4, 0, 4, 8, 12, 16, 16};
    const std::vector<int> you = {16, 8, 0, 0, 0, 0, 0, 0, 8, 16};
    const std::vector<int> ledge = {6, 6, 1, 1, 1, 1, 6, 6, 6, 6};
    const std::vector<int> bump = {0, 0, 1, 5, 8, 8, 5, 1, 0, 0};
    const std::vector<int> twoBumps = {0, 0, 5, 8, 0, 0, 8, 5, 0, 0};
    // A level of 5 with both ends dropping to 0 over two values, the outline that serifs leave on
    // the side of a stem. Its copy differs in one value, 9 at index 1, which rises above the level
    // and must be refused.
    std::vector<int> serifs(20, 5);
    serifs[0] = 0;
    serifs[1] = 1;
    serifs[18] = 1;
    serifs[19] = 0;
    std::vector<int> raisedEnd = serifs;
    raisedEnd[1] = 9;

    // Several rows sit right beside a boundary: 15 equal values are flat and 14 are not. In the
    // row about chords, the line from 24 at index 0 down to 0 at index 10 passes 12 at index 5,
    // where the profile still has 19. For iscpit and isctip the percentage names the wanted place:
    // 50 is index 4 of ten values, next to a dip at 3 and 4.
    struct Case {
        const char* what;
        Predicate predicate;
        std::vector<int> values;
        int limit;
        bool expected;
    } cases[] = {
        {"hill is concave", concave, hill, 8, true},
        {"flat is not concave", concave, std::vector<int>(11, 3), 8, false},
        {"four values are never concave", concave, {1, 3, 3, 1}, 8, false},
        {"bowl is convex", convex, bowl, 20, true},
        {"flat is not convex", convex, std::vector<int>(20, 5), 20, false},
        {"hill is not convex", convex, hill, 8, false},
        {"eight values are never convex", convex, {8, 4, 2, 0, 0, 2, 4, 8}, 20, false},
        {"steep walls far from the ends are not convex", convex,
         {12, 12, 12, 11, 11, 10, 0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 11, 12, 12, 12}, 20, false},
        {"flanks above their chords are not convex", convex,
         {24, 24, 19, 19, 19, 19, 15, 11, 7, 3, 0, 0, 0, 0, 3, 6, 9, 12, 15, 18, 21, 24}, 25, false},
        {"flat", flat, std::vector<int>(15, 3), 8, true},
        {"fourteen values are never flat", flat, std::vector<int>(14, 3), 8, false},
        {"flat with dipping ends", flats, serifs, 8, true},
        {"a raised end is not flat", flats, raisedEnd, 10, false},
        {"fourteen values are never flats", flats, std::vector<int>(14, 3), 8, false},
        {"narrow pit", pit, narrowPit, 8, true},
        {"pit with a rise on the way down", pit, {6, 5, 7, 2, 1, 1, 2, 4, 5, 6}, 8, false},
        {"pit without high ends", pit, {1, 5, 4, 2, 1, 1, 2, 4, 5, 6}, 8, false},
        {"pit at the edge", pit, {6, 0, 4, 5, 6, 6, 6, 6, 6, 6}, 8, false},
        {"narrow pit has a narrow bottom", tpit, narrowPit, 8, true},
        {"broad pit has no narrow bottom", tpit, broadPit, 8, false},
        {"ledge is a U pit", upit, ledge, 8, true},
        {"dip too early is no U pit", upit, {1, 1, 6, 6, 6, 6, 6, 6, 6, 6}, 8, false},
        {"vee is a V pit", vpit, vee, 20, true},
        {"U is no V pit", vpit, you, 20, false},
        {"pit before the middle", lpit, {6, 5, 4, 1, 2, 3, 6, 6, 6, 6}, 8, true},
        {"pit after the middle", lpit, {6, 6, 6, 6, 6, 6, 6, 1, 6, 6}, 8, false},
        {"single bump is a tip", tip, bump, 10, true},
        {"two bumps are no tip", tip, twoBumps, 10, false},
        {"pit near the middle", cpit50, {6, 6, 6, 2, 2, 6, 6, 6, 6, 6}, 8, true},
        {"pit far from the middle", cpit50, {6, 6, 6, 6, 6, 6, 6, 6, 2, 2}, 8, false},
        {"position below 25 percent", cpit20, {6, 6, 6, 2, 2, 6, 6, 6, 6, 6}, 8, false},
        {"position above 75 percent", cpit80, {6, 6, 6, 2, 2, 6, 6, 6, 6, 6}, 8, false},
        {"bump near the middle", ctip50, {0, 0, 0, 5, 5, 0, 0, 0, 0, 0}, 10, true},
        {"no bump at all", ctip50, std::vector<int>(10, 0), 10, false},
    };
    for (const Case& c : cases) {
        const OCR_Bitmap bitmap = leftProfileBitmap(c.values, c.limit);
        const OCR_Profile profile(bitmap, OCR_Profile::left);
        // Makes sure that the bitmap really yields the listed values before a predicate is judged
        // on them. A mismatch ends the whole test, so later rows are not run.
        ASSERT_EQ(c.values, valuesOf(profile)) << c.what;
        EXPECT_EQ(c.expected, c.predicate(profile)) << c.what << ": " << describe(c.values);
        // The cached answer stays the same.
        EXPECT_EQ(c.expected, c.predicate(profile)) << c.what;
    }
}

TEST(OcrProfile, StraightMeasuresTheRise)
{
    // Values that climb by 1 per index differ by 9 from end to end, but the expected rise is 6, so
    // it does not cover the whole profile. The first value is treated one-sidedly: 30 before a
    // level of 5 is ignored, while 0 before it makes the line not straight.
    struct Case {
        const char* what;
        std::vector<int> values;
        int limit;
        bool expected;
        int rise;
    } cases[] = {
        {"four values are never straight", {1, 2, 3, 4}, 6, false, 0},
        {"falling line", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 11, true, -6},
        {"rising line", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, true, 6},
        {"level line", std::vector<int>(10, 5), 11, true, 0},
        {"bump in the span", {0, 0, 0, 0, 9, 9, 0, 0, 0, 0}, 11, false, 0},
        // Before the span only deviations towards smaller values count.
        {"high first value", {30, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 31, true, 0},
        {"low first value", {0, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 31, false, 0},
    };
    for (const Case& c : cases) {
        const OCR_Bitmap bitmap = leftProfileBitmap(c.values, c.limit);
        const OCR_Profile profile(bitmap, OCR_Profile::left);
        // A value that straight would not produce for these lists, so a write to rise in the false
        // case is noticed.
        int rise = 12345;
        EXPECT_EQ(c.expected, profile.straight(&rise)) << c.what;
        if (c.expected)
            EXPECT_EQ(c.rise, rise) << c.what;
        else
            EXPECT_EQ(12345, rise) << c.what << ": the rise is left alone";
        // The caller may pass null when only the yes or no matters, and the answer must be the
        // same.
        EXPECT_EQ(c.expected, profile.straight(nullptr)) << c.what;
    }
}

TEST(OcrProfile, RingSidesAreConvexAndBarSidesFlat)
{
    const OCR::OCR_Block ring = blockFromAscii({
        "......######......",
        "....##########....",
        "...####....####...",
        "..###........###..",
        ".###..........###.",
        ".###..........###.",
        "###............###",
        "###............###",
        "###............###",
        "###............###",
        "###............###",
        "###............###",
        ".###..........###.",
        ".###..........###.",
        "..###........###..",
        "...####....####...",
        "....##########....",
        "......######......",
    });
    // The picture is symmetric, so these three profiles hold the same numbers: 6, 4, 3, 2, 1, 1,
    // then six zeros, then the same values back up.
    EXPECT_TRUE(OCR_Profile(ring, OCR_Profile::left).isconvex());
    EXPECT_TRUE(OCR_Profile(ring, OCR_Profile::right).isconvex());
    EXPECT_TRUE(OCR_Profile(ring, OCR_Profile::top).isconvex());
    EXPECT_FALSE(OCR_Profile(ring, OCR_Profile::left).isflats());

    // The longer first and last rows stick out to the right only, so the left profile is 0 in all
    // 20 rows: flat, and without the curve that isconvex needs.
    std::vector<std::string> stem(20, "####......");
    stem.front() = "#######...";
    stem.back() = "#######...";
    const OCR::OCR_Block ell = blockFromAscii(stem);
    EXPECT_TRUE(OCR_Profile(ell, OCR_Profile::left).isflats());
    EXPECT_FALSE(OCR_Profile(ell, OCR_Profile::left).isconvex());
}
