/*
 * Pins down the arithmetic of boxes, points, directions and point transforms, mostly through
 * tables of inputs and expected results. Both edges belong to a box, so an extent is max - min + 1
 * and a gap between boxes is the difference minus 1; the intersection, distance and overlap tests
 * rest on that rule. makeBox writes the fields as given, which lets tests build inverted boxes
 * that the corner constructor would reorder. Results too large for int are expected at INT_MAX or
 * INT_MIN. The tests share no state and can run in any order.
 */
#include "batch/geometry/BasicBox.h"
#include "batch/geometry/PointTransform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

namespace {

BasicBox<int> makeBox(int xMin, int yMax, int xMax, int yMin)
{
    BasicBox<int> box;
    box.xMin = xMin;
    box.yMax = yMax;
    box.xMax = xMax;
    box.yMin = yMin;
    return box;
}

void expectBox(const BasicBox<int>& box, int xMin, int yMax, int xMax, int yMin)
{
    EXPECT_EQ(box.xMin, xMin);
    EXPECT_EQ(box.yMax, yMax);
    EXPECT_EQ(box.xMax, xMax);
    EXPECT_EQ(box.yMin, yMin);
}

// sqrt(2) is 1.41 and becomes 1. The last pair is 4294967295 apart, which does not fit an int, so
// the result stops at INT_MAX.
TEST(BasicPoint, DistanceIsTruncatedStraightLine)
{
    EXPECT_EQ(BasicPoint<int>(0, 0).distance(BasicPoint<int>(1, 1)), 1);
    EXPECT_EQ(BasicPoint<int>(0, 0).distance(BasicPoint<int>(3, 4)), 5);
    EXPECT_EQ(BasicPoint<int>(-3, 2).distance(BasicPoint<int>(4, 2)), 7);
    // Extreme coordinates neither overflow nor wrap.
    EXPECT_EQ(BasicPoint<int>(INT_MIN, 0).distance(BasicPoint<int>(INT_MAX, 0)), INT_MAX);
}

TEST(BasicBox, ConstructorOrdersCorners)
{
    expectBox(BasicBox<int>(BasicPoint<int>(30, 20), BasicPoint<int>(10, 40)), 10, 40, 30, 20);
    expectBox(BasicBox<int>(), 0, 0, 0, 0);
}

TEST(BasicBox, IntersectionAndGapCountInclusiveUnits)
{
    struct Case {
        const char* name;
        BasicBox<int> a;
        BasicBox<int> b;
        int xIntersection;
        int xDistance;
        int absDist;
    };
    // Worked from the x ranges: 0..5 and 5..9 share column 5, so 5 - 5 + 1 = 1; 0..5 and 7..9 have
    // a gap of 7 - 5 - 1 = 1. In the last case the gaps are 2 in x and 20 - 5 - 1 = 14 in y, and
    // Abs_Dist gives the larger.
    const Case cases[] = {
        {"share one column", makeBox(0, 10, 5, 0), makeBox(5, 10, 9, 0), 1, 0, 0},
        {"adjacent", makeBox(0, 10, 5, 0), makeBox(6, 10, 9, 0), 0, 0, 0},
        {"one free column", makeBox(0, 10, 5, 0), makeBox(7, 10, 9, 0), 0, 1, 1},
        {"one free column, other side", makeBox(7, 10, 9, 0), makeBox(0, 10, 5, 0), 0, 1, 1},
        {"nested", makeBox(0, 10, 20, 0), makeBox(5, 10, 8, 0), 4, 0, 0},
        {"apart on both axes: larger gap", makeBox(0, 5, 5, 0), makeBox(8, 30, 9, 20), 0, 2, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.XIntersection(c.b), c.xIntersection);
        EXPECT_EQ(c.b.XIntersection(c.a), c.xIntersection);
        EXPECT_EQ(c.a.XDistance(c.b), c.xDistance);
        EXPECT_EQ(c.a.Abs_Dist(c.b), c.absDist);
    }

    BasicBox<int> a = makeBox(0, 10, 5, 0);
    BasicBox<int> above = makeBox(0, 14, 5, 12);
    EXPECT_EQ(a.YDistance(above), 1);
    EXPECT_EQ(above.YDistance(a), 1);
    EXPECT_EQ(a.YIntersection(makeBox(0, 12, 5, 10)), 1);
    EXPECT_EQ(a.Intersection(makeBox(3, 20, 30, 8)), 3); // x 3, y 3
    EXPECT_EQ(a.Intersection(makeBox(3, 30, 30, 20)), 0); // disjoint in y
    // Intersection gives the smaller of the two overlaps and not an area: min(6, 11) = 6.
    EXPECT_EQ(a.Intersection(a), 6); // width 6, height 11
}

// No 1 is taken off here, unlike the gap between boxes: a point at x 31 is at distance 1 from the
// edge at 30. For (35,60) the offsets are 5 and 20, and the larger counts.
TEST(BasicBox, PointDistanceIsLargerAxisOffset)
{
    BasicBox<int> box = makeBox(10, 40, 30, 20);
    struct Case {
        BasicPoint<int> p;
        int expected;
    };
    const Case cases[] = {
        {{10, 20}, 0}, {{20, 30}, 0}, {{31, 30}, 1}, {{5, 30}, 5}, {{35, 60}, 20}, {{0, 0}, 20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.Abs_Dist(c.p), c.expected) << c.p.x << "," << c.p.y;
}

TEST(BasicBox, SumEnclosesBothWithoutChangingOperands)
{
    BasicBox<int> box = makeBox(10, 40, 30, 20);
    BasicBox<int> sum = box + makeBox(-5, 25, 12, 22);
    expectBox(sum, -5, 40, 30, 20);
    expectBox(box, 10, 40, 30, 20);
    // The default box is the point (0, 0) and gets included.
    expectBox(box + BasicBox<int>(), 0, 40, 30, 0);
}

TEST(BasicBox, FloatBoxesFollowTheSameRules)
{
    BasicBox<float> a;
    a.xMin = 0.0f;
    a.xMax = 2.0f;
    a.yMin = 0.0f;
    a.yMax = 2.0f;
    BasicBox<float> b;
    b.xMin = 2.5f;
    b.xMax = 4.0f;
    b.yMin = 0.0f;
    b.yMax = 2.0f;
    EXPECT_FLOAT_EQ(a.XIntersection(b), 0.0f);
    EXPECT_FLOAT_EQ(a.Abs_Dist(b), 0.0f); // y overlaps: its gap 0 is the larger
    // Less than one unit apart on both axes: each gap is the difference minus 1.
    b.yMin = 2.25f;
    b.yMax = 3.0f;
    // x gives 2.5 - 2 - 1 = -0.5 and y gives 2.25 - 2 - 1 = -0.75; the larger is -0.5, so a float
    // distance can be negative.
    EXPECT_FLOAT_EQ(a.Abs_Dist(b), -0.5f);
    b.yMin = 0.0f;
    b.xMin = 1.5f;
    EXPECT_FLOAT_EQ(a.XIntersection(b), 1.5f);
    EXPECT_FLOAT_EQ(a.Intersection(b), 1.5f);
    EXPECT_FLOAT_EQ(a.Abs_Dist(BasicPoint<float>(3.5f, 1.0f)), 1.5f);
}

TEST(BasicBox, TextFormsRoundTrip)
{
    BasicBox<int> box = makeBox(10, 40, 30, 20);
    std::ostringstream saved;
    box.Save(saved);
    EXPECT_EQ(saved.str(), "[(10,40),(30,20)]");
    std::ostringstream streamed;
    streamed << box;
    EXPECT_EQ(streamed.str(), "BasicBox[(10,40),(30,20)]");

    BasicBox<int> read;
    std::istringstream savedIn(saved.str());
    EXPECT_TRUE(read.Read(savedIn));
    EXPECT_TRUE(read == box);

    BasicBox<int> extracted;
    std::istringstream streamedIn(streamed.str());
    EXPECT_TRUE(static_cast<bool>(streamedIn >> extracted));
    EXPECT_TRUE(extracted == box);

    // Negative numbers and two boxes in one stream.
    std::stringstream both;
    // The first box is inverted, and its corners must come back as written, without being sorted.
    // The second read also shows that the first one stops where the next box can begin.
    both << makeBox(-1, -2, -3, -4) << ' ' << box;
    BasicBox<int> first;
    BasicBox<int> second;
    both >> first >> second;
    EXPECT_FALSE(both.fail());
    expectBox(first, -1, -2, -3, -4);
    EXPECT_TRUE(second == box);
}

TEST(BasicBox, ReadSkipsAnyPunctuationAndBlanks)
{
    // Blanks aside, each text has two characters before the first number, one inside a pair, three
    // between the pairs and two at the end. Which characters they are makes no difference; even
    // letters pass.
    const char* texts[] = {
        "[(1,2),(3,4)]", "{<1;2>;<3;4>}", " [ ( 1 , 2 ) , ( 3 , 4 ) ] ", "\n[(1,\t2),\n(3,4)]", "xx1x2xxx3x4xx",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        BasicBox<int> box;
        std::istringstream in(text);
        EXPECT_TRUE(box.Read(in));
        expectBox(box, 1, 2, 3, 4);
    }
}

TEST(BasicBox, ReadFailsOnMissingOrBadNumbers)
{
    const char* texts[] = {"[(1,x),(3,4)]", "[(1,2),(3", "", "[(1,2),(3,99999999999)]"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        BasicBox<int> box;
        std::istringstream in(text);
        EXPECT_FALSE(box.Read(in));
        // The type name is put in front so that the failure comes from the numbers and not from a
        // missing name.
        std::istringstream again(std::string("BasicBox") + text);
        again >> box;
        EXPECT_TRUE(again.fail());
    }
}

TEST(BasicBox, ExtremeAndInvertedBoxesDoNotOverflow)
{
    // Run under UBSan: signed overflow would abort the test.
    BasicBox<int> huge = makeBox(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    BasicBox<int> inverted = makeBox(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
    EXPECT_EQ(huge.XIntersection(huge), INT_MAX);
    EXPECT_EQ(huge.Intersection(huge), INT_MAX);
    EXPECT_EQ(makeBox(INT_MAX, 0, INT_MAX, 0).XDistance(makeBox(INT_MIN, 0, INT_MIN, 0)), INT_MAX);
    EXPECT_EQ(huge.Abs_Dist(BasicPoint<int>(0, 0)), 0);
    EXPECT_EQ(makeBox(INT_MAX, INT_MAX, INT_MAX, INT_MAX).Abs_Dist(BasicPoint<int>(INT_MIN, INT_MIN)), INT_MAX);
    long long sink = 0;
    // No values are asserted for these; computing them without overflow is the test. The sum is
    // long long because eleven int values added up could overflow an int.
    const int results[] = {
        inverted.XIntersection(huge), inverted.YIntersection(inverted), inverted.XDistance(huge),
        inverted.YDistance(inverted), inverted.Abs_Dist(huge), huge.Abs_Dist(inverted),
        inverted.Abs_Dist(BasicPoint<int>(INT_MIN, INT_MAX)), (inverted + huge).xMax,
        Geometry::BoxPairMetrics<int>::overlapX(inverted, huge, 0.5f),
        Geometry::BoxPairMetrics<int>::overlapY(huge, huge, 0.5f),
        Geometry::BoxMetrics<int>::crossing(inverted, BasicPoint<int>(INT_MIN, INT_MIN),
                                            BasicPoint<int>(INT_MAX, INT_MAX)),
    };
    for (int r : results)
        sink += r;
    (void)sink;
}

// Segments up to length 4 count as crossing wherever they are; longer ones are extended to an
// infinite line, so both ends may lie on one side of the box. For the long line at y 15, the cross
// products at the edges y 10 and y 20 are -50000 and 50000, and their product, -2500000000, needs
// more than 32 bits.
TEST(BoxMetrics, CrossingTestsTheLineThroughTheSegment)
{
    BasicBox<int> box = makeBox(10, 20, 20, 10);
    struct Case {
        const char* name;
        BasicPoint<int> p;
        BasicPoint<int> q;
        bool expected;
    };
    const Case cases[] = {
        {"length 4 far away", {100, 100}, {104, 100}, true},
        {"diagonal length sqrt(16)", {100, 100}, {100, 96}, true},
        {"length 5 far away, line misses", {100, 100}, {105, 100}, false},
        {"end inside", {15, 15}, {100, 100}, true},
        {"passes through", {0, 15}, {30, 15}, true},
        {"both ends on one side, line passes", {30, 15}, {40, 15}, true},
        {"touches a corner", {0, 0}, {5, 5}, true},
        {"line misses above", {0, 25}, {30, 25}, false},
        {"steep line misses", {50, 0}, {60, 40}, false},
        // Products of the corner terms exceed 32 bits here.
        {"long line through", {-30000, 15}, {-20000, 15}, true},
        {"long line missing", {-30000, 50}, {-20000, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geometry::BoxMetrics<int>::crossing(box, c.p, c.q), c.expected) << c.name;
}

TEST(BoxPairMetrics, OverlapFractionOfTheNarrowerBox)
{
    BasicBox<int> wide = makeBox(0, 10, 99, 0);
    BasicBox<int> narrow = makeBox(90, 10, 109, 0); // width 20, overlap 10
    // The overlap is columns 90..99, 10 of the narrower width 20, which is exactly 0.5; the limit
    // itself passes and 0.51 does not.
    EXPECT_TRUE(Geometry::BoxPairMetrics<int>::overlapX(wide, narrow, 0.5f));
    EXPECT_FALSE(Geometry::BoxPairMetrics<int>::overlapX(wide, narrow, 0.51f));
    EXPECT_TRUE(Geometry::BoxPairMetrics<int>::overlapY(wide, narrow, 1.0f));
    EXPECT_FALSE(Geometry::BoxPairMetrics<int>::overlapX(wide, makeBox(200, 10, 210, 0), 0.1f));

    // Width 0 (xMax - xMin = -1): never overlapping.
    BasicBox<int> degenerate = makeBox(5, 10, 4, 0);
    EXPECT_FALSE(Geometry::BoxPairMetrics<int>::overlapX(wide, degenerate, 0.0f));
    // Even a limit below zero is refused, so the width has to be tested before a fraction is
    // compared.
    EXPECT_FALSE(Geometry::BoxPairMetrics<int>::overlapX(degenerate, wide, -1.0f));
}

TEST(BasicDirection, CalcAngleInWholeDegrees)
{
    struct Case {
        int dx;
        int dy;
        int angle;
    };
    // The results are those of the arctangent of dy/dx plus 0.5, truncated. For (1,-1), -45 + 0.5
    // = -44.5 becomes -44, and 360 - 44 = 316; for (-1,1) it is 180 - 44 = 136. With dx 0 the
    // result is 90 when dy is positive and otherwise 270, even for (0,0).
    const Case cases[] = {
        {1, 1, 45},   {1, -1, 316}, {-1, 1, 136}, {-1, -1, 225}, {3, 4, 53},  {3, -4, 308},
        {0, 0, 270},  {0, 5, 90},   {-7, 0, 180}, {0, -3, 270},  {5, 0, 0},   {1000, 1, 0},
        {1000, -1, 0}, {-1000, 1, 180},
    };
    for (const Case& c : cases) {
        BasicDirection<int> d(c.dx, c.dy);
        d.calcAngle();
        EXPECT_EQ(d.angle, c.angle) << c.dx << "," << c.dy;
    }
}

TEST(BasicDirection, AngleStaysInRangeAndNearTheTrueAngle)
{
    for (int dx = -40; dx <= 40; dx += 3) {
        for (int dy = -40; dy <= 40; dy += 7) {
            if (dx == 0 && dy == 0)
                continue;
            BasicDirection<int> d(dx, dy);
            d.calcAngle();
            ASSERT_GE(d.angle, 0);
            ASSERT_LE(d.angle, 359);
            double exact = std::atan2(dy, dx) * 180.0 / 3.141592653589793;
            // The remainder brings the difference into -180..180, so 359 and 0 are one degree
            // apart and the negative angles of atan2 need no conversion.
            double diff = std::fabs(std::remainder(d.angle - exact, 360.0));
            // Half up for positive arctangents, toward zero for negative ones.
            EXPECT_LT(diff, 1.5) << dx << "," << dy;
        }
    }
}

// An angle that is already set is kept, so later changes to dx and dy have no effect on it. The
// second half shows that 0 counts as set: (0,5) would otherwise give 90.
TEST(BasicDirection, CalcAngleDoesNotRecompute)
{
    BasicDirection<int> d(1, 1);
    d.calcAngle();
    ASSERT_EQ(d.angle, 45);
    d.dx = -1;
    d.calcAngle();
    EXPECT_EQ(d.angle, 45);

    BasicDirection<int> zero(0, 5);
    zero.angle = 0;
    zero.calcAngle();
    EXPECT_EQ(zero.angle, 0);
}

// The difference is wrapped at 360, and its distance from 0 or from 180 must be below the
// tolerance. For 0 and 321 it is 39, under 40; for 90 and 200 it is 110, which is 70 off opposite,
// so 20 is not enough.
TEST(BasicDirection, SameOrOppositeWithinStrictTolerance)
{
    struct Case {
        int a;
        int b;
        int tolerance;
        bool expected;
    };
    const Case cases[] = {
        {10, 355, 20, true}, // wrap-around
        {10, 185, 10, true}, // opposite of 185 is 5
        {10, 50, 40, false}, // exactly 40: strict
        {10, 50, 41, true},  {0, 320, 40, false}, {0, 321, 40, true}, {90, 270, 1, true},
        {90, 200, 20, false}, {200, 20, 1, true},
    };
    for (const Case& c : cases) {
        BasicDirection<int> a;
        a.angle = c.a;
        BasicDirection<int> b;
        b.angle = c.b;
        EXPECT_EQ(a.hasSameDirection(b, c.tolerance), c.expected) << c.a << " " << c.b << " " << c.tolerance;
    }
}

TEST(PointTransform, RoundsHalfUpTowardZero)
{
    typedef Graphics::Primitives::Transform<double> Transform;
    struct Case {
        Transform transform;
        BasicPoint<int> in;
        BasicPoint<int> out;
    };
    // Each result is the value plus 0.5, truncated: 10 - 0.6 + 0.5 = 9.9 gives 9, and -2.4 + 0.5 =
    // -1.9 gives -1. The six numbers of the last transform are read row by row: x = 1 + 2 + 3 = 6
    // and y = 4 + 5 + 6 = 15.
    const Case cases[] = {
        {Transform(), {7, 3}, {7, 3}},
        // Adding 0.5 before truncating moves whole negative values toward zero.
        {Transform(), {-3, 0}, {-2, 0}},
        {Graphics::Primitives::TranslateTransform<double>(-0.6, -0.6), {10, -10}, {9, -10}},
        {Graphics::Primitives::TranslateTransform<double>(2.4, -2.4), {0, 0}, {2, -1}},
        {Graphics::Primitives::TranslateTransform<double>(2.5, -2.6), {0, 0}, {3, -2}},
        {Graphics::Primitives::RotateTransform<double>(3.141592653589793 / 2), {10, 0}, {0, 10}},
        {Transform(1, 2, 3, 4, 5, 6), {1, 1}, {6, 15}},
    };
    for (const Case& c : cases) {
        BasicPoint<int> p = Geometry::operator*(c.in, c.transform);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
    }
    using Geometry::operator*;
    // Four times either extreme lies outside int, so the value has to be limited before it is
    // converted.
    BasicPoint<int> far = BasicPoint<int>(INT_MAX, INT_MIN) * Graphics::Primitives::ScaleTransform<double>(4, 4);
    EXPECT_EQ(far.x, INT_MAX);
    EXPECT_EQ(far.y, INT_MIN);
}

} // namespace
