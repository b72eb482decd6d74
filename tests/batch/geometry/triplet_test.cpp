/*
 * Tests three integer geometry helpers: angles in a triplet of points, the place where a segment
 * crosses a four-cornered box, and the x values collected per row for a polygon. The larger tests
 * keep their inputs in a table and run every entry through one loop, which adds the entry's name
 * or points to a failure message. The polygon tests feed points or edges to a fresh object and
 * read rows back through xsOf. Each test builds its own objects, so tests can run in any order.
 */
#include "batch/geometry/BasicFourPointsBox.h"
#include "batch/geometry/BasicPolygonSegments.h"
#include "batch/geometry/PointTripletMetrics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

typedef BasicPoint<int> Point;
typedef Geometry::PointTripletMetrics<int> Triplet;

const float kHalfPi = static_cast<float>(3.141592653589793 / 2);
const float kPi = static_cast<float>(3.141592653589793);

// The angle is taken at the first point, between the rays to the second and third, in radians from
// 0 to pi. When either ray has no length there is no angle to measure, and the expected result is
// 0 rather than NaN.
TEST(PointTripletMetrics, RadAngleAtTheFirstPoint)
{
    struct Case {
        const char* name;
        Point a;
        Point b;
        Point c;
        float expected;
    };
    const Case cases[] = {
        {"right angle", {0, 0}, {100, 0}, {0, 100}, kHalfPi},
        {"right angle on short sides (scaled)", {0, 0}, {5, 0}, {0, 5}, kHalfPi},
        {"same ray", {0, 0}, {50, 50}, {100, 100}, 0.0f},
        {"opposite rays", {10, 10}, {60, 10}, {-40, 10}, kPi},
        {"opposite short rays", {0, 0}, {1, 1}, {-1, -1}, kPi},
        {"B on A", {7, 7}, {7, 7}, {0, 100}, 0.0f},
        {"C on A", {7, 7}, {100, 0}, {7, 7}, 0.0f},
        {"all on one point", {3, 3}, {3, 3}, {3, 3}, 0.0f},
    };
    for (const Case& c : cases) {
        float angle = Triplet::radAngle(c.a, c.b, c.c);
        EXPECT_FALSE(std::isnan(angle)) << c.name;
        EXPECT_FLOAT_EQ(angle, c.expected) << c.name;
    }
    // 45 degrees, measured with truncated side lengths.
    EXPECT_NEAR(Triplet::radAngle(Point(0, 0), Point(100, 0), Point(100, 100)), kHalfPi / 2, 0.01);
    // Coordinates far apart stay finite.
    EXPECT_FALSE(std::isnan(Triplet::radAngle(Point(INT_MIN, INT_MIN), Point(INT_MAX, 0), Point(0, INT_MAX))));
}

// The result is the given angle minus the turn in degrees from ray AB to ray AC, where the turn
// runs from 0 up to 360. The result is not brought back into that range: C at (60, -80) turns by
// 306.87, so a starting angle of 0 gives -306.87.
TEST(PointTripletMetrics, RotationAngleSubtractsTheTurn)
{
    struct Case {
        Point c;
        double angle;
        double expected;
    };
    const Case cases[] = {
        {{0, 100}, 360, 270},  // C on the +90 side: turn 90
        {{0, -100}, 360, 90},  // turn 270
        {{100, 0}, 360, 360},  // on the ray: turn 0
        {{-100, 0}, 180, 0},   // opposite: turn 180
        {{60, 80}, 0, -53.130102},   // turn 53.13 (a 3-4-5 triangle: exact lengths)
        {{60, -80}, 0, -306.869898}, // turn 360 - 53.13
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Triplet::rotationAngle(Point(0, 0), Point(100, 0), c.c, c.angle), c.expected, 0.01)
            << c.c.x << "," << c.c.y;
    // Shifting all points keeps the result.
    EXPECT_NEAR(Triplet::rotationAngle(Point(50, 50), Point(150, 50), Point(50, 150), 360), 270, 0.01);
    // Coinciding points give no turn rather than NaN.
    double coincident = Triplet::rotationAngle(Point(5, 5), Point(5, 5), Point(0, 100), 30);
    // The turn is exactly 0 here, so the passed angle must come back without rounding.
    EXPECT_DOUBLE_EQ(coincident, 30);
}

TEST(BasicFourPointsBox, IntersectionPointWhereTheSegmentLeaves)
{
    BasicFourPointsBox<int> box{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        Point s;
        Point e;
        Point expected;
    };
    // A crossing is reported when exactly one end lies inside; otherwise the answer is (0, 0).
    // Fractions are cut: from (5, 5) to (30, 12) the right side is met after a fifth of the way at
    // y 6.4, giving (10, 6). The line through the top side is met later, at x 22.8, and loses.
    const Case cases[] = {
        {"right side", {5, 5}, {20, 5}, {10, 5}},
        {"corner tie: horizontal side wins", {5, 5}, {20, 20}, {10, 10}},
        {"vertical down", {5, 5}, {5, -7}, {5, 0}},
        {"vertical up", {5, 5}, {5, 20}, {5, 10}},
        {"inside end second", {20, 5}, {5, 5}, {10, 5}},
        {"left side", {5, 5}, {-10, 2}, {0, 4}},
        {"nearer side wins", {5, 5}, {30, 12}, {10, 6}},
        {"both inside", {1, 1}, {9, 9}, {0, 0}},
        {"both outside", {-5, 5}, {20, 5}, {0, 0}},
        {"end on the border counts as inside", {10, 10}, {5, 5}, {0, 0}},
    };
    for (const Case& c : cases) {
        Point segment[2] = {c.s, c.e};
        Point p = box.IntersectionPoint(segment);
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

TEST(BasicFourPointsBox, InsideTestWorksForTurnedBoxes)
{
    // A square turned by 45 degrees; the inside end is found by the dot products.
    BasicFourPointsBox<int> turned{{0, 0}, {10, -10}, {20, 0}, {10, 10}};
    Point inside[2] = {{10, 0}, {10, 30}};
    EXPECT_EQ(turned.IntersectionPoint(inside).x, 10);
    // The point lies within the square's bounding box, x 0..20 and y -10..10, so comparing
    // coordinates with the extremes would wrongly count it as inside.
    Point outside[2] = {{2, 8}, {2, 30}}; // (2, 8) lies outside the turned square
    EXPECT_EQ(turned.IntersectionPoint(outside).x, 0);
    EXPECT_EQ(turned.IntersectionPoint(outside).y, 0);
}

// Returns the x values of one row in the order the row stores them, or an empty list when the row
// was never created.
std::vector<int> xsOf(const BasicPolygonSegments<int>& segments, int row)
{
    auto it = segments.segments.find(row);
    if (it == segments.segments.end())
        return {};
    return std::vector<int>(it->second.xs.begin(), it->second.xs.end());
}

// 100000 marks a bound as unset, for the maxima as well as the minima. The first point that
// updates the bounds must therefore replace all four, as the next test checks with (20, 7).
TEST(BasicPolygonSegments, StartsUnset)
{
    BasicPolygonSegments<int> segments;
    EXPECT_TRUE(segments.segments.empty());
    EXPECT_EQ(segments.yMin, 100000);
    EXPECT_EQ(segments.yMax, 100000);
    EXPECT_EQ(segments.xMin, 100000);
    EXPECT_EQ(segments.xMax, 100000);
    EXPECT_EQ(segments.firstPoint.x, 0);
    EXPECT_EQ(segments.lastPoint.y, 0);
}

TEST(BasicPolygonSegments, PointsWidenRowAndPolygonRanges)
{
    BasicPolygonSegments<int> segments;
    segments.add(Point(20, 7), true);
    EXPECT_EQ(segments.yMin, 7);
    EXPECT_EQ(segments.yMax, 7);
    EXPECT_EQ(segments.xMin, 20);
    EXPECT_EQ(segments.xMax, 20);

    segments.add(Point(12, 7), true);
    segments.add(Point(30, 7), true);
    segments.add(Point(12, 7), true); // again: one entry
    EXPECT_EQ(xsOf(segments, 7), (std::vector<int>{12, 20, 30}));
    const BasicPolygonSegment<int>& row = segments.segments.at(7);
    EXPECT_EQ(row.xMin, 12);
    EXPECT_EQ(row.xMax, 30);
    EXPECT_EQ(segments.xMin, 12);
    EXPECT_EQ(segments.xMax, 30);

    segments.add(Point(25, 3), true);
    segments.add(Point(25, 9), false); // no bounds update
    EXPECT_EQ(segments.yMin, 3);
    EXPECT_EQ(segments.yMax, 7);
    EXPECT_EQ(xsOf(segments, 9), std::vector<int>{25});

    // A marked x keeps its value in the list; the row range uses it unmarked.
    segments.add(Point(100005, 9), false);
    // The marked value sorts by its stored size, after 25, although it counts as x 5 for the row
    // range.
    EXPECT_EQ(xsOf(segments, 9), (std::vector<int>{25, 100005}));
    EXPECT_EQ(segments.segments.at(9).xMin, 5);
    EXPECT_EQ(segments.segments.at(9).xMax, 25);
}

TEST(BasicPolygonSegments, EdgesRecordOnlyInnerPoints)
{
    {
        BasicPolygonSegments<int> steep;
        steep.add(Point(0, 0), Point(1, 10));
        // The edge spans rows 0 to 10, and its two end rows are left out, so rows 1 to 9 remain.
        // End points have to be added separately as single points.
        ASSERT_EQ(steep.segments.size(), 9u);
        for (int y = 1; y <= 9; ++y)
            EXPECT_EQ(xsOf(steep, y), std::vector<int>{0}) << y;
        EXPECT_EQ(steep.yMin, 100000); // ranges untouched
    }
    {
        BasicPolygonSegments<int> flat;
        flat.add(Point(0, 0), Point(10, 1));
        ASSERT_EQ(flat.segments.size(), 1u);
        EXPECT_EQ(xsOf(flat, 0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    struct Case {
        Point p;
        Point q;
    };
    // Sloped edges, rising and falling, in both directions: one x per inner row
    // (or one row per inner x), near the true line: the slope comes from the
    // inclusive extents, so the error grows a little with the length.
    const Case cases[] = {
        {{0, 0}, {10, 20}}, {{10, 20}, {0, 0}}, {{0, 20}, {10, 0}}, {{10, 0}, {0, 20}},
        {{0, 0}, {20, 10}}, {{20, 10}, {0, 0}}, {{0, 10}, {20, 0}}, {{5, 5}, {35, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y << " - " << c.q.x << "," << c.q.y);
        BasicPolygonSegments<int> segments;
        segments.add(c.p, c.q);
        int dx = std::abs(c.q.x - c.p.x);
        int dy = std::abs(c.q.y - c.p.y);
        int recorded = 0;
        for (const auto& row : segments.segments) {
            for (int x : row.second.xs) {
                ++recorded;
                // t is the position along the edge, measured on the longer axis so that the
                // divisor cannot be zero. For (0, 0) to (10, 20), row 5 gives t 0.25 and a true x
                // of 2.5.
                double t = dx >= dy ? double(x - c.p.x) / (c.q.x - c.p.x) : double(row.first - c.p.y) / (c.q.y - c.p.y);
                double lineX = c.p.x + t * (c.q.x - c.p.x);
                double lineY = c.p.y + t * (c.q.y - c.p.y);
                EXPECT_GT(t, 0.0);
                EXPECT_LT(t, 1.0);
                EXPECT_LE(std::fabs(lineX - x), 2.0) << x << "," << row.first;
                EXPECT_LE(std::fabs(lineY - row.first), 2.0) << x << "," << row.first;
            }
        }
        // One point per step of the longer axis, without the ends: (5, 5) to (35, 47) has extents
        // 30 and 42 and must record 41 points.
        EXPECT_EQ(recorded, std::max(dx, dy) - 1);
    }
}

// Row -3 is stored as -2, which matches adding a half and cutting toward zero: -2.5 becomes -2.
// The bounds follow the stored row, not the given y.
TEST(BasicPolygonSegments, ScanLineRoundsHalfUpTowardZero)
{
    BasicPolygonSegments<int> segments;
    segments.add(Point(1, -3), true);
    EXPECT_EQ(xsOf(segments, -2), std::vector<int>{1});
    EXPECT_EQ(segments.yMin, -2);
}

// Both points go into row 4, so a copy that shared its row storage would show the 8 in the
// original as well.
TEST(BasicPolygonSegments, CopiesAreDeep)
{
    BasicPolygonSegments<int> original;
    original.add(Point(4, 4), true);
    BasicPolygonSegments<int> copy = original;
    copy.add(Point(8, 4), true);
    EXPECT_EQ(xsOf(original, 4), std::vector<int>{4});
    EXPECT_EQ(xsOf(copy, 4), (std::vector<int>{4, 8}));
}

} // namespace
