/*
 * Checks point and box tests on polygons, the pixel regions behind one of the polygon classes, and
 * the clipping of far-out polygons to a window around the page. BasicPolygon follows the even-odd
 * rule, while BasicGdkPolygon builds a region on demand and follows the nonzero winding rule, so
 * the two can differ on outlines that cross themselves. makePolygon() and regionOf() build the
 * subjects from plain point lists. Expected answers come from worked tables or from
 * windingNumber(), with distanceToOutline() leaving out points so near an edge that rounding
 * decides.
 */
#include "batch/geometry/BasicPolygon.h"
#include "batch/geometry/PolygonClip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace {

typedef BasicPoint<int> Point;

// Sets the points and nothing else. The enclosing box and, for BasicGdkPolygon, the region are
// left for the polygon to work out when it is first tested.
template <class Polygon>
Polygon makePolygon(const std::vector<Point>& points)
{
    Polygon polygon;
    polygon.points.assign(points.begin(), points.end());
    return polygon;
}

// The order is xMin, yMax, xMax, yMin, so the larger y comes before the smaller one.
BasicBox<int> makeBox(int xMin, int yMax, int xMax, int yMin)
{
    BasicBox<int> box;
    box.xMin = xMin;
    box.yMax = yMax;
    box.xMax = xMax;
    box.yMin = yMin;
    return box;
}

std::unique_ptr<PolygonRegion> regionOf(const std::vector<Point>& points)
{
    std::vector<__GdkPoint> corners;
    for (const Point& p : points)
        corners.push_back(__GdkPoint{p.x, p.y});
    return GdkRegionImp::createPolygonRegion(corners.data(), static_cast<int>(corners.size()));
}

// Winding number of the closed polygon around (px, py), computed on its own.
int windingNumber(const std::vector<Point>& points, double px, double py)
{
    int winding = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        // Positive when the point lies to the left of the edge from a to b. The corner differences
        // are taken in int, so corners must be less than the int range apart.
        double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
        // The y range is half open, so a corner shared by two edges counts once and a horizontal
        // edge not at all. In the triangle (0, 0), (10, 0), (0, 10) the point (1, 1) has cross 80
        // on the slanted edge, which gives 1; the other two edges add nothing.
        if (a.y <= py && py < b.y && cross > 0)
            ++winding;
        else if (b.y <= py && py < a.y && cross < 0)
            --winding;
    }
    return winding;
}

double distanceToSegment(const Point& a, const Point& b, double px, double py)
{
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double lengthSquared = dx * dx + dy * dy;
    // t is the place of the foot of the perpendicular along the edge; an edge of length 0 takes t
    // = 0 to avoid a division by zero. Clamping makes the nearer end count beyond the edge: from
    // (13, 4) to the edge (0, 0)-(10, 0), t goes from 1.3 to 1 and the distance is 5.
    double t = lengthSquared == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / lengthSquared;
    t = std::max(0.0, std::min(1.0, t));
    double ex = a.x + t * dx - px;
    double ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

double distanceToOutline(const std::vector<Point>& points, double px, double py)
{
    double best = 1e300;
    for (size_t i = 0; i < points.size(); ++i)
        best = std::min(best, distanceToSegment(points[i], points[(i + 1) % points.size()], px, py));
    return best;
}

// Rectangles non-empty, sorted by y1 then x1, pairwise disjoint, inside extents.
void expectWellFormed(const PolygonRegion& region)
{
    ASSERT_GE(region.numRects, 0);
    // The rectangle count must stay within the region's capacity; a size of 0 may still go with
    // one rectangle. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_LE(region.numRects, std::max(region.size, 1L));
    for (long i = 0; i < region.numRects; ++i) {
        const RegionRect& r = region.rects[i];
        EXPECT_LT(r.x1, r.x2) << "rect " << i;
        EXPECT_LT(r.y1, r.y2) << "rect " << i;
        EXPECT_GE(r.x1, region.extents.x1);
        EXPECT_LE(r.x2, region.extents.x2);
        EXPECT_GE(r.y1, region.extents.y1);
        EXPECT_LE(r.y2, region.extents.y2);
        if (i > 0) {
            const RegionRect& q = region.rects[i - 1];
            EXPECT_TRUE(q.y1 < r.y1 || (q.y1 == r.y1 && q.x1 < r.x1)) << "band order at rect " << i;
        }
        for (long j = 0; j < i; ++j) {
            const RegionRect& q = region.rects[j];
            // Strict comparisons because the rectangles exclude x2 and y2: two that share an edge,
            // such as 0 to 5 and 5 to 10, do not overlap.
            bool overlap = q.x1 < r.x2 && r.x1 < q.x2 && q.y1 < r.y2 && r.y1 < q.y2;
            EXPECT_FALSE(overlap) << "rects " << j << " and " << i;
        }
    }
}

TEST(PolygonRegion, TriangleInsideAndOutsideForBothClasses)
{
    std::vector<Point> triangle = {{0, 0}, {10, 0}, {0, 10}};
    auto plain = makePolygon<BasicPolygon<int>>(triangle);
    auto gdk = makePolygon<BasicGdkPolygon<int>>(triangle);
    struct Case {
        Point p;
        bool inside;
    };
    // (8, 8) is the telling case: it lies inside the enclosing box but beyond the slanted edge, as
    // 8 + 8 is more than 10.
    const Case cases[] = {{{1, 1}, true}, {{10, 5}, false}, {{3, 3}, true}, {{-1, 1}, false}, {{8, 8}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(plain.isPointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(gdk.isPointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(PolygonRegion, AxisRectangleTakesTheShortcutAndOwnsOnlyItsNearEdges)
{
    std::vector<Point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto region = regionOf(square);
    ASSERT_EQ(region->numRects, 1);
    const RegionRect& r = region->rects[0];
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.y1, 0);
    // x2 and y2 are exclusive: 10 is the first column not covered, so (9, 9) below is inside and
    // (10, 5) is not.
    EXPECT_EQ(r.x2, 10);
    EXPECT_EQ(r.y2, 10);

    auto plain = makePolygon<BasicPolygon<int>>(square);
    auto gdk = makePolygon<BasicGdkPolygon<int>>(square);
    struct Case {
        Point p;
        bool inside;
    };
    // The smallest-x and smallest-y edges are inside, the far edges outside.
    const Case cases[] = {{{0, 0}, true},   {{0, 5}, true},   {{5, 0}, true},  {{9, 9}, true},
                          {{10, 5}, false}, {{5, 10}, false}, {{10, 10}, false}, {{-1, 5}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(gdk.isPointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(plain.isPointInside(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(PolygonRegion, FivePointOutlineUsesShortcutOnlyWhenClosed)
{
    // Closed by repeating the first point: one rectangle.
    auto closed = regionOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(closed->numRects, 1);
    // A fifth point elsewhere on the outline goes through the scan conversion,
    // which covers the same pixels with more than one rectangle.
    auto scanned = regionOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}});
    expectWellFormed(*scanned);
    EXPECT_GT(scanned->numRects, 1);
    for (int y = -2; y <= 12; ++y)
        for (int x = -2; x <= 12; ++x)
            EXPECT_EQ(scanned->contains(x, y), closed->contains(x, y)) << x << "," << y;
}

TEST(PolygonRegion, DegenerateOutlinesYieldNothing)
{
    // All four points on one line: the shortcut with no rectangle.
    std::vector<Point> flat = {{0, 0}, {10, 0}, {10, 0}, {0, 0}};
    EXPECT_EQ(regionOf(flat)->numRects, 0);
    auto gdk = makePolygon<BasicGdkPolygon<int>>(flat);
    EXPECT_FALSE(gdk.isPointInside(Point(5, 0)));
    // The box surrounds the whole outline and still must not match, because the answer comes from
    // a region without rectangles and not from the corners.
    EXPECT_FALSE(gdk.intersect(makeBox(-100, 100, 100, -100)));

    // A non-rectangular flat outline goes through the scan conversion.
    std::vector<Point> line = {{0, 0}, {5, 5}, {10, 10}};
    auto slanted = regionOf(line);
    EXPECT_EQ(slanted->numRects, 0);
    EXPECT_FALSE(makePolygon<BasicGdkPolygon<int>>(line).isPointInside(Point(5, 5)));
    EXPECT_FALSE(makePolygon<BasicPolygon<int>>(line).isPointInside(Point(5, 5)));

    // A single vertical line: the enclosing box has width 0 and is refreshed
    // on every test; nothing is inside.
    auto vertical = makePolygon<BasicGdkPolygon<int>>({{3, 0}, {3, 10}, {3, 4}});
    EXPECT_FALSE(vertical.isPointInside(Point(3, 5)));
    // makePolygon() did not set the box, so this shows that the point test worked it out from the
    // points.
    EXPECT_EQ(vertical.enclosingBox.yMax, 10);
}

TEST(PolygonRegion, TwoPointsAreNeverInsideAndBuildNoRegion)
{
    auto gdk = makePolygon<BasicGdkPolygon<int>>({{0, 0}, {10, 10}});
    EXPECT_FALSE(gdk.isPointInside(Point(5, 5)));
    EXPECT_FALSE(gdk.intersect(makeBox(0, 10, 10, 0)));
    EXPECT_EQ(gdk.region, nullptr);
    EXPECT_FALSE(makePolygon<BasicPolygon<int>>({{0, 0}, {10, 10}}).isPointInside(Point(5, 5)));
    EXPECT_FALSE(BasicPolygon<int>().intersect(makeBox(0, 10, 10, 0)));
}

TEST(PolygonRegion, PentagramCentreFollowsEachFillRule)
{
    std::vector<Point> star;
    const double pi = 3.141592653589793;
    for (int k = 0; k < 5; ++k) {
        // 2 * k % 5 runs through 0, 2, 4, 1, 3, so each corner is joined to the next but one and
        // the outline goes round the centre twice.
        double a = pi / 2 + (2 * k % 5) * 2 * pi / 5;
        star.push_back(Point(static_cast<int>(std::lround(200 + 100 * std::cos(a))),
                             static_cast<int>(std::lround(200 + 100 * std::sin(a)))));
    }
    // Makes sure the rounded star still has the shape the test needs. A winding number of 2 is
    // nonzero but even, which is where the two fill rules part.
    ASSERT_EQ(std::abs(windingNumber(star, 200, 200)), 2);
    EXPECT_TRUE(makePolygon<BasicGdkPolygon<int>>(star).isPointInside(Point(200, 200)));
    EXPECT_FALSE(makePolygon<BasicPolygon<int>>(star).isPointInside(Point(200, 200)));
}

TEST(PolygonRegion, BoxTestsVertexOnlyVersusRegion)
{
    std::vector<Point> triangle = {{0, 0}, {100, 0}, {0, 100}};
    auto plain = makePolygon<BasicPolygon<int>>(triangle);
    auto gdk = makePolygon<BasicGdkPolygon<int>>(triangle);
    struct Case {
        const char* name;
        BasicBox<int> box;
        bool plain;
        bool gdk;
    };
    // Box edges are inclusive. The plain class looks for a corner inside the box, so it misses a
    // box crossed by an edge or lying wholly inside. In the last case the region matches at pixel
    // (99, 0), since 99 + 0 is below 100, and the plain class matches through the corner (100, 0).
    const Case cases[] = {
        {"around the polygon", makeBox(-10, 110, 110, -10), true, true},
        {"crossed by an edge, no vertex", makeBox(40, 5, 60, -5), false, true},
        {"inside, no vertex", makeBox(10, 20, 20, 10), false, true},
        {"holds one vertex", makeBox(95, 5, 105, -5), true, true},
        {"far away", makeBox(200, 210, 210, 200), false, false},
        {"in the enclosing box, outside the triangle", makeBox(80, 90, 90, 80), false, false},
        {"touches the last covered pixel", makeBox(99, 0, 120, -20), true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain.intersect(c.box), c.plain) << c.name;
        EXPECT_EQ(gdk.intersect(c.box), c.gdk) << c.name;
    }
}

TEST(PolygonRegion, RegionIsBuiltOnceAndNeverShared)
{
    auto gdk = makePolygon<BasicGdkPolygon<int>>({{0, 0}, {10, 0}, {0, 10}});
    EXPECT_EQ(gdk.region, nullptr);
    // Outside the enclosing box: answered without a region.
    EXPECT_FALSE(gdk.isPointInside(Point(50, 50)));
    EXPECT_EQ(gdk.region, nullptr);
    EXPECT_TRUE(gdk.isPointInside(Point(1, 1)));
    ASSERT_NE(gdk.region, nullptr);

    BasicGdkPolygon<int> copy(gdk);
    // A copy takes the points but leaves the region behind and builds its own at its first
    // positive box test, so two polygons do not own one region.
    EXPECT_EQ(copy.region, nullptr);
    EXPECT_EQ(copy.points.size(), 3u);
    EXPECT_TRUE(copy.isPointInside(Point(1, 1)));
    EXPECT_NE(copy.region.get(), gdk.region.get());

    BasicGdkPolygon<int> assigned;
    assigned = gdk;
    EXPECT_EQ(assigned.region, nullptr);

    // Moving the points afterwards does not rebuild the region.
    for (Point& p : gdk.points)
        p.x += 1000;
    // The answer still comes from the enclosing box and region of the old outline. Code that edits
    // points after a test must not expect the next one to notice.
    EXPECT_TRUE(gdk.isPointInside(Point(1, 1)));
}

struct RandomPolygonCase {
    int vertices;
    int low;
    int high;
    int polygons;
    // Distance between sample points. At 5 the 400-wide case takes 81 * 81 = 6561 samples per
    // polygon instead of 405 * 405.
    int gridStep;
};

TEST(PolygonRegion, RandomRegionsMatchTheWindingRule)
{
    // Large cases fill more than one point block and bucket block.
    const RandomPolygonCase cases[] = {
        {3, 0, 40, 60, 1}, {5, -30, 30, 60, 1}, {8, 0, 60, 60, 1}, {12, -50, 50, 40, 1}, {40, 0, 400, 3, 5},
    };
    // The fixed seed makes a failing polygon come up again on the next run with the same standard
    // library.
    std::mt19937 random(20240611u);
    for (const RandomPolygonCase& c : cases) {
        std::uniform_int_distribution<int> coordinate(c.low, c.high);
        for (int n = 0; n < c.polygons; ++n) {
            std::vector<Point> points;
            for (int i = 0; i < c.vertices; ++i)
                points.push_back(Point(coordinate(random), coordinate(random)));
            SCOPED_TRACE(::testing::Message() << "vertices " << c.vertices << " polygon " << n);

            auto region = regionOf(points);
            expectWellFormed(*region);
            auto gdk = makePolygon<BasicGdkPolygon<int>>(points);
            auto plain = makePolygon<BasicPolygon<int>>(points);
            // Caps the reports: after five mismatches both sampling loops stop, so one bad polygon
            // does not flood the output.
            int mismatches = 0;
            for (int y = c.low - 2; y <= c.high + 2 && mismatches < 5; y += c.gridStep) {
                for (int x = c.low - 2; x <= c.high + 2 && mismatches < 5; x += c.gridStep) {
                    // Near the outline the pixel rounding of the scan conversion decides, which
                    // the exact winding number does not model.
                    if (distanceToOutline(points, x, y) < 2.0)
                        continue;
                    int winding = windingNumber(points, x, y);
                    bool inRegion = region->contains(x, y);
                    // Three answers are tied together: the region must follow winding != 0, the
                    // Gdk polygon must agree with the region, and the plain polygon must follow
                    // odd winding. For 2 that means in, in, out; for -1 all three are in, as -1 %
                    // 2 is -1 and not 0.
                    if (inRegion != (winding != 0) || gdk.isPointInside(Point(x, y)) != inRegion
                        || plain.isPointInside(Point(x, y)) != (winding % 2 != 0)) {
                        ADD_FAILURE() << "point " << x << "," << y << " winding " << winding << " region "
                                      << inRegion;
                        ++mismatches;
                    }
                }
            }
        }
    }
}

TEST(PolygonRegion, RegionBoxTestMatchesPixelSearch)
{
    std::mt19937 random(77u);
    std::uniform_int_distribution<int> coordinate(0, 30);
    for (int n = 0; n < 40; ++n) {
        std::vector<Point> points;
        for (int i = 0; i < 6; ++i)
            points.push_back(Point(coordinate(random), coordinate(random)));
        auto gdk = makePolygon<BasicGdkPolygon<int>>(points);
        auto region = regionOf(points);
        for (int b = 0; b < 40; ++b) {
            int x1 = coordinate(random) - 3;
            int y1 = coordinate(random) - 3;
            // Dividing by 4 gives widths and heights of 0 to 7. Both ends count, so a width of 0
            // is still one column of pixels, and a box that starts at -3 may miss the polygon.
            BasicBox<int> box = makeBox(x1, y1 + coordinate(random) / 4, x1 + coordinate(random) / 4, y1);
            bool anyPixel = false;
            // Tries the pixels of the box one by one, a slow reference for the region's own box
            // test.
            for (int y = box.yMin; y <= box.yMax && !anyPixel; ++y)
                for (int x = box.xMin; x <= box.xMax && !anyPixel; ++x)
                    anyPixel = region->contains(x, y);
            ASSERT_EQ(gdk.intersect(box), anyPixel)
                << "polygon " << n << " box " << box.xMin << "," << box.yMin << "-" << box.xMax << "," << box.yMax;
        }
    }
}

TEST(PolygonRegion, ExtremeCoordinatesDoNotOverflow)
{
    // Under UBSan: the edge stepper and the box test must stay in range.
    auto gdk = makePolygon<BasicGdkPolygon<int>>({{INT_MIN, 0}, {INT_MAX, 2}, {0, 4}});
    // At y = 3 the left edge is at about INT_MIN / 4, so this point is inside the enclosing box
    // but far outside the outline. The box as wide as the int range must not overflow when its
    // size is taken.
    EXPECT_FALSE(gdk.isPointInside(Point(INT_MIN, 3)));
    EXPECT_TRUE(gdk.isPointInside(Point(0, 2)));
    EXPECT_TRUE(gdk.intersect(makeBox(INT_MIN, INT_MAX, INT_MAX, INT_MIN)));
    auto plain = makePolygon<BasicPolygon<int>>({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}});
    EXPECT_TRUE(plain.isPointInside(Point(0, 0)));
}

} // namespace

TEST(PolygonClip, PointsInsideTheWindowKeepTheirWindingNumber)
{
    // Corners far out (within half the int range, where the reference
    // helpers' differences fit), the window a 100 x 80 page's.
    const Geometry::ClipWindow window = Geometry::pageWindow(100, 80);
    // The window reaches one page beyond each side plus 1024. For width 100 that is -(100 + 1024)
    // = -1124 and 2 * 100 + 1024 = 1224; height 80 gives -1104 and 1184.
    ASSERT_EQ(-1124, window.xLow);
    ASSERT_EQ(1224, window.xHigh);
    ASSERT_EQ(-1104, window.yLow);
    ASSERT_EQ(1184, window.yHigh);
    std::mt19937 random(20261216u);
    // Two such coordinates differ by at most INT_MAX - 1, which still fits an int.
    std::uniform_int_distribution<int> anywhere(-(INT_MAX / 2), INT_MAX / 2);
    std::uniform_int_distribution<int> near(-300, 300);
    std::bernoulli_distribution far(0.4);
    for (int n = 0; n < 40; ++n) {
        std::vector<Point> points;
        // Takes 3 to 8 corners and mixes near and far ones, so edges run from inside the window to
        // well beyond it.
        for (int i = 0; i < 3 + n % 6; ++i)
            points.push_back(far(random) ? Point(anywhere(random), anywhere(random)) : Point(near(random), near(random)));
        SCOPED_TRACE(::testing::Message() << "polygon " << n);
        auto polygon = makePolygon<BasicGdkPolygon<int>>(points);
        Geometry::clipPolygonToWindow(polygon, window);
        // Read before the first point test, so it shows the box as the clip left it. points keeps
        // the unclipped corners for the reference below.
        const BasicBox<int>& box = polygon.enclosingBox;
        // A polygon cut away completely has no points left and its box is not checked; the samples
        // below must then all be outside.
        if (!polygon.points.empty()) {
            EXPECT_GE(box.xMin, window.xLow);
            EXPECT_LE(box.xMax, window.xHigh);
            EXPECT_GE(box.yMin, window.yLow);
            EXPECT_LE(box.yMax, window.yHigh);
        }
        // The samples stay well inside the window, where clipping must not change an answer;
        // outside it the polygon may differ.
        for (int y = -400; y <= 400; y += 8)
            for (int x = -400; x <= 400; x += 8) {
                // Cut points are rounded: an edge moves by less than a unit.
                if (distanceToOutline(points, x, y) < 1.0)
                    continue;
                EXPECT_EQ(windingNumber(points, x, y) != 0, polygon.isPointInside(Point(x, y)))
                    << "point " << x << "," << y;
            }
    }
}

TEST(PolygonClip, PageWindowOfAnOddSizeStaysSmall)
{
    struct Case {
        const char* name;
        double width;
        double height;
        // The farthest a bound may lie from 0, for one unit per point. A size of 0, below 0 or not
        // a number adds nothing to the margin of 1024, and a size past the limit counts as 14400.
        double reach;
    };
    const Case cases[] = {
        {"no size", 0, 0, 1024},
        {"negative", -5, -1e9, 1024},
        {"not a number", std::nan(""), std::nan(""), 1024},
        {"past the largest page", 1e12, INFINITY, 2 * 14400 + 1024},
    };
    for (const Case& c : cases)
        for (double units : {1.0, 4.0}) {
            // The bounds grow with the unit: at 4 units per point the last case may reach 4 *
            // 29824 = 119296, still far from the int limits.
            const Geometry::ClipWindow window = Geometry::pageWindow(c.width, c.height, units);
            EXPECT_LE(window.xHigh, units * c.reach) << c.name << " " << units;
            EXPECT_LE(window.yHigh, units * c.reach) << c.name << " " << units;
            EXPECT_GE(window.xLow, -units * c.reach) << c.name << " " << units;
            EXPECT_GE(window.yLow, -units * c.reach) << c.name << " " << units;
        }
}

TEST(PolygonClip, PageWindowHoldsThePageInTheUnitsAsked)
{
    struct Case {
        double width;
        double height;
        double units;
    };
    // A US Letter page in points and in the 288-dpi units of PDF primitives,
    // and the largest page in those units.
    const Case cases[] = {{612, 792, 1}, {612, 792, 4}, {14400, 14400, 4}};
    for (const Case& c : cases) {
        const Geometry::ClipWindow window = Geometry::pageWindow(c.width, c.height, c.units);
        // Tests that a whole page fits on either side of the page itself. For Letter at 4 units,
        // 612 * 4 = 2448, so the window must span at least -2448 to 4896.
        EXPECT_LE(window.xLow, -c.units * c.width) << c.width << " " << c.units;
        EXPECT_LE(window.yLow, -c.units * c.height) << c.width << " " << c.units;
        EXPECT_GE(window.xHigh, 2 * c.units * c.width) << c.width << " " << c.units;
        EXPECT_GE(window.yHigh, 2 * c.units * c.height) << c.width << " " << c.units;
    }
}

TEST(PolygonClip, PagesBeyondTheWindowLimitsAreTold)
{
    struct Case {
        double width;
        double height;
        bool fits;
    };
    const double nan = std::nan("");
    // The limit applies to width and height separately, so one good side does not save the other.
    // 14400.4 still fits while 14401 does not, and an empty page is accepted. Negative, infinite
    // and not-a-number sizes must be refused, though a comparison with the last of these is false
    // either way round.
    const Case cases[] = {
        {612, 792, true},       {14400, 14400, true},   {14400.4, 10, true},     {0, 0, true},
        {14401, 10, false},     {10, 14401, false},     {225, 2147483648.0, false}, {-1, 10, false},
        {nan, 10, false},       {10, HUGE_VAL, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits, Geometry::fitsPageWindow(c.width, c.height)) << c.width << " x " << c.height;
}
