// Sections, their relations and measures.

#include "batch/vectorisation/Section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using Vectorizers::PointRelation;
using Vectorizers::Section;
using Vectorizers::SectionMetrics;
using Vectorizers::SectionPairMetrics;
using Vectorizers::SectionRelation;
using Vectorizers::SectionSplitter;
using Vectorizers::SectionTransformer;

namespace {

// Pins the exact results of the section geometry: derived fields, directions in whole degrees,
// relation bits, and the measures, cuts and rotations built on them. Directions run from 0 along
// +x toward +y, so (0, 5) points to 90. Many expectations depend on truncation to int or on
// whether a limit is itself included, and the cases sit on both sides of such limits. Each test
// builds its own sections, so they can run in any order.
typedef BasicPoint<int> P;

// Comparing bits pins the exact float, and memcpy reads them without breaking the aliasing rules.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(Section, DirectionRoundsNegativeAnglesTowardTheLargerValue)
{
    struct Case {
        int x2, y2;
        int direction;
    };
    // The values fit adding 0.5 to the slope's angle and truncating toward zero. For (100, 18),
    // 10.2 becomes 10.7 and gives 10; for (100, -18), -10.2 becomes -9.7, gives -9 and so 351, not
    // 350. With x negative, 180 is added: (-100, 18) gives -9 + 180 = 171.
    const Case cases[] = {
        {0, 5, 90},     {0, -5, 270},   {100, -18, 351}, {100, 18, 10},  {100, -19, 350},
        {-100, 18, 171}, {1, -1000, 271}, {-5, 0, 180},   {5, 0, 0},      {-100, -18, 190},
    };
    for (const Case& c : cases) {
        const Section s(0, 0, c.x2, c.y2);
        EXPECT_EQ(c.direction, s.direction) << c.x2 << "," << c.y2;
        EXPECT_EQ(c.x2, s.dx);
        EXPECT_EQ(c.y2, s.dy);
    }
}

TEST(Section, DerivedFieldsOfVerticalAndDegenerateSections)
{
    const Section down(0, 0, 0, 5);
    EXPECT_EQ(5, down.length);
    EXPECT_EQ(25, down.squaredLength);
    // A vertical section has an infinite slope whose sign follows dy, so swapping the ends flips
    // it.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), down.slope);
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), Section(0, 5, 0, 0).slope);

    // With both ends equal, dx and dy are 0 and the slope would be 0/0. The section gets a fixed
    // finite slope and direction 270 instead, so a point shares its direction with a section going
    // straight up the page.
    const Section point(3, 3, 3, 3);
    EXPECT_EQ(270, point.direction);
    EXPECT_EQ(0, point.length);
    EXPECT_EQ(5443746493628416.0f, point.slope);
    EXPECT_EQ(0x599AB878u, bitsOf(point.slope));

    // A default section has the same direction and length as a point, with its first end at the
    // origin.
    const Section none;
    EXPECT_EQ(270, none.direction);
    EXPECT_EQ(0, none.length);
    EXPECT_EQ(P(0, 0), none.first);

    Section cleared(P(2, 9), P(7, 4));
    // clear() resets direction and slope to those of a point but leaves the intercept of the old
    // line, here 9 + 2 = 11, so the intercept means nothing after a clear.
    const float intercept = cleared.intercept;
    cleared.clear();
    EXPECT_EQ(270, cleared.direction);
    EXPECT_EQ(0x599AB878u, bitsOf(cleared.slope));
    EXPECT_EQ(intercept, cleared.intercept); // kept

    const Section slanted(2, 1, 6, 9);
    EXPECT_EQ(2.0f, slanted.slope);
    // The intercept is y - slope * x at an end: 1 - 2 * 2 = -3.
    EXPECT_EQ(-3.0f, slanted.intercept);
    EXPECT_EQ(8, slanted.length); // sqrt(80) truncated
    EXPECT_EQ(4, slanted.width());
    EXPECT_EQ(8, slanted.height());
}

TEST(Section, HorizontalAndVerticalDirectionLimits)
{
    struct Case {
        int direction;
        bool horizontal;
        bool vertical;
    };
    // The limits lie 15 degrees either side of an axis and are themselves excluded: 14 and 346 are
    // horizontal, 15 and 345 are neither. Both orientations of an axis count, hence the second
    // group around 180 and 270.
    const Case cases[] = {{14, true, false},  {15, false, false}, {345, false, false}, {346, true, false},
                          {165, false, false}, {166, true, false}, {194, true, false},  {195, false, false},
                          {75, false, false}, {76, false, true},  {104, false, true},  {105, false, false},
                          {255, false, false}, {256, false, true}, {284, false, true},  {285, false, false}};
    for (const Case& c : cases) {
        Section s(0, 0, 50, 0);
        // Only the direction is overwritten, while dx, dy and the ends still describe a horizontal
        // section. The expectations therefore hold only as long as both checks read the direction
        // field.
        s.direction = c.direction;
        EXPECT_EQ(c.horizontal, s.hasHorizontalDirection()) << c.direction;
        EXPECT_EQ(c.vertical, s.hasVerticalDirection()) << c.direction;
    }
}

TEST(Section, SameDirectionAcceptsBothOrientationsAndWidensForShortSections)
{
    const Section ten(0, 0, 100, 18);        // 10 degrees
    const Section sixteen(0, 0, 100, 29);    // 16
    const Section seventeen(0, 0, 100, 31);  // 17
    const Section shortSeventeen(0, 0, 10, 3); // 17, length 10
    const Section reversed(0, 0, -100, -18); // 190
    // The directions are asserted first, so a change in rounding shows up here and not as a wrong
    // tolerance further down.
    ASSERT_EQ(16, sixteen.direction);
    ASSERT_EQ(17, seventeen.direction);
    ASSERT_EQ(17, shortSeventeen.direction);
    ASSERT_EQ(10, shortSeventeen.length);
    ASSERT_EQ(190, reversed.direction);
    EXPECT_TRUE(ten.hasSameDirection(sixteen, 7));
    // The tolerance is exclusive: 16 - 10 = 6 passes with 7, while 17 - 10 = 7 does not. The next
    // line has the same 7 degrees but passes, because a section of length 10 gets a wider
    // tolerance.
    EXPECT_FALSE(ten.hasSameDirection(seventeen, 7));
    EXPECT_TRUE(ten.hasSameDirection(shortSeventeen, 7));
    EXPECT_TRUE(ten.hasSameDirection(reversed, 7));
    EXPECT_TRUE(reversed.hasSameDirection(ten, 7));
    // Across 0: 355 and 2 are 7 apart.
    const Section below(0, 0, 100, -10); // 355
    const Section above(0, 0, 100, 3);   // 2
    ASSERT_EQ(355, below.direction);
    ASSERT_EQ(2, above.direction);
    EXPECT_TRUE(below.hasSameDirection(above, 8));
    EXPECT_FALSE(below.hasSameDirection(above, 7));
}

TEST(Section, PointRelationGivesSideAndPosition)
{
    const Section s(0, 0, 10, 0);
    struct Case {
        int x, y;
        int side;
        int position;
    };
    // For this section, side 1 is a point at an end, 2 and 4 lie farther off the line than the
    // tolerance toward smaller and larger y, and 3 and 5 lie within it; a point exactly on the
    // line gets 5. The position follows the foot, not the point: (1, 4) has its foot at (1, 0),
    // within 1 of the first end, so it is AtFirst although its side is 4.
    const Case cases[] = {
        {0, 0, 1, PointRelation::AtFirst},   {10, 0, 1, PointRelation::AtSecond},
        {5, -3, 2, PointRelation::Between},  {5, -1, 3, PointRelation::Between},
        {5, 3, 4, PointRelation::Between},   {5, 1, 5, PointRelation::Between},
        {12, 0, 5, PointRelation::BeyondSecond}, {-3, 0, 5, PointRelation::BeforeFirst},
        {1, 4, 4, PointRelation::AtFirst},   {-9, -9, 2, PointRelation::BeforeFirst},
    };
    for (const Case& c : cases) {
        const PointRelation r = s.relationTo(P(c.x, c.y), 1);
        EXPECT_EQ(c.side, r.side) << c.x << "," << c.y;
        EXPECT_EQ(c.position, r.position) << c.x << "," << c.y;
    }
    const PointRelation off = s.relationTo(P(5, -3), 1);
    EXPECT_EQ(5, off.footX);
    EXPECT_EQ(0, off.footY);
    // Distances are squared, and those to the ends are measured from the foot: (5, 0) is 5 from
    // either end, giving 25, whereas the point itself would give 34.
    EXPECT_EQ(9, off.offset2);
    EXPECT_EQ(25, off.firstDist2);
    EXPECT_EQ(25, off.secondDist2);

    // Slanted and vertical sections project onto their own lines.
    const PointRelation slanted = Section(0, 0, 10, 10).relationTo(P(0, 10), 1);
    EXPECT_EQ(5, slanted.footX);
    EXPECT_EQ(5, slanted.footY);
    // From (0, 10) to its foot (5, 5) is 25 + 25 = 50.
    EXPECT_EQ(50, slanted.offset2);
    const PointRelation vertical = Section(4, 0, 4, 10).relationTo(P(9, 7), 1);
    EXPECT_EQ(4, vertical.footX);
    EXPECT_EQ(7, vertical.footY);
}

TEST(Section, SectionRelationOnlyForParallelSections)
{
    const Section base(0, 0, 10, 0);
    struct Case {
        Section other;
        int relation; // by relationTo with 5 degrees and tolerance 1
        int relTo;
    };
    // relTo gives positions and sides: 0x90 for feet between the ends, 0x200 for both ends off
    // toward larger y, 0x600 for both on the line. When the directions agree, relationTo adds 0x1,
    // and 0x2 for the same orientation; otherwise it returns 0. In the last case 0x2 is already
    // part of relTo's answer, so there it does not by itself tell the orientation.
    const Case cases[] = {
        // Crossing at a right angle: no relation, but positions and sides.
        {Section(5, -5, 5, 5), 0, 0x490},
        // Parallel below, inside the ends, same and reversed orientation.
        {Section(2, 2, 8, 2), 0x3 | 0x90 | 0x200, 0x90 | 0x200},
        {Section(8, 2, 2, 2), 0x1 | 0x90 | 0x200, 0x90 | 0x200},
        // Wholly beyond the second end, on the line.
        {Section(14, 0, 20, 0), 0x3 | 0x1000 | 0x600, 0x1000 | 0x600},
        // From the second end onwards.
        {Section(10, 0, 20, 0), 0x3 | 0x5002 | 0x600, 0x5002 | 0x600},
    };
    for (const Case& c : cases) {
        const SectionRelation r = base.relationTo(c.other, 5, 1);
        EXPECT_EQ(c.relation, r.relation) << c.other.first.x << "," << c.other.first.y;
        EXPECT_EQ(c.relTo, base.relTo(c.other, 1));
    }
    const SectionRelation below = base.relationTo(Section(2, 2, 8, 2), 5, 1);
    EXPECT_EQ(2, below.foot1X);
    EXPECT_EQ(8, below.foot2X);
    // Offsets are squared too: both ends lie 2 off the line.
    EXPECT_EQ(4, below.offset1);
    EXPECT_EQ(4, below.offset2);
}

TEST(Section, SideBySideAndRelativeRelation)
{
    Section base(0, 0, 10, 0);
    Section beside(0, 3, 10, 3);
    Section after(20, 3, 30, 3);
    Section overlapping(5, 3, 15, 3);
    EXPECT_TRUE(base.isSideBySide(beside, 1));
    // The sections must overlap along their length: after starts at x = 20, past base's end at 10,
    // although it is no farther off the line than the other two.
    EXPECT_FALSE(base.isSideBySide(after, 1));
    EXPECT_TRUE(base.isSideBySide(overlapping, 1));

    // Seen along a horizontal reference, overlapping starts between base's
    // ends and ends beyond it, on base's second side.
    const Section reference(0, 50, 100, 50);
    const int bits = base.RelativeRelTo(overlapping, reference, 5, 1);
    EXPECT_EQ(0x3 | 0x30 | 0x200, bits);
}

TEST(Section, CutSplitsAtThePoint)
{
    Section s(0, 0, 10, 0);
    Section head;
    // The argument receives the part before the point and the section itself keeps the rest.
    // Lengths are recomputed on both, 4 and 6.
    s.cut(P(4, 0), head);
    EXPECT_EQ(P(0, 0), head.first);
    EXPECT_EQ(P(4, 0), head.second);
    EXPECT_EQ(4, head.length);
    EXPECT_EQ(P(4, 0), s.first);
    EXPECT_EQ(6, s.length);
}

TEST(SectionMetrics, PointAndLineDistances)
{
    const Section s(0, 0, 10, 10);
    EXPECT_NEAR(7.0710678f, SectionMetrics::lineDistance(s, P(0, 10)), 1e-5);
    // The distance is to the endless line, not the section: x = 50 lies far past the end at 9, yet
    // only the 3 between y = 4 and y = 7 counts.
    EXPECT_EQ(3.0f, SectionMetrics::lineDistance(Section(0, 4, 9, 4), P(50, 7)));
    EXPECT_EQ(2.0f, SectionMetrics::lineDistance(Section(5, 0, 5, 9), P(3, 50)));
    EXPECT_EQ(4, SectionMetrics::pointDistance(s, P(13, 13))); // nearer end, truncated
    EXPECT_TRUE(SectionMetrics::betweenEnds(Section(0, 0, 10, 0), P(5, 1), 0));
    // Both points project to x = 5, the middle, so the distance from the line matters as well as
    // the foot.
    EXPECT_FALSE(SectionMetrics::betweenEnds(Section(0, 0, 10, 0), P(5, 4), 0));
}

TEST(SectionPairMetrics, CrossingPointIsZeroForNearParallelOrDegenerateSections)
{
    struct Case {
        Section s, u;
        P crossing;
    };
    // P(0, 0) stands for no crossing, so a caller cannot tell it from lines that really meet at
    // the origin. The degenerate sections have direction 270, far from the 0 of their partner, so
    // the parallel check lets them through and the zero determinant has to stop them.
    const Case cases[] = {
        {Section(0, 0, 10, 10), Section(0, 10, 10, 0), P(5, 5)},
        {Section(0, 0, 10, 0), Section(3, -5, 3, 5), P(3, 0)},
        {Section(0, 0, 100, 0), Section(0, 10, 100, 20), P(0, 0)},  // 6 degrees apart
        {Section(0, 0, 100, 0), Section(0, 10, 100, -1), P(0, 0)},  // reversed within 7
        {Section(3, 5, 3, 5), Section(0, 0, 10, 0), P(0, 0)},       // degenerate: D is 0
        {Section(0, 0, 10, 0), Section(7, 7, 7, 7), P(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.crossing, SectionPairMetrics::getCrossingPoint(c.s, c.u))
            << c.s.first.x << "," << c.s.first.y << " " << c.u.first.x << "," << c.u.first.y;
}

TEST(SectionPairMetrics, EndPairsAnglesAndSimilarLines)
{
    // Sharing an end both ways: the lower index wins.
    const Section s(0, 0, 10, 0);
    const Section u(10, 0, 0, 0);
    EXPECT_EQ(1, SectionPairMetrics::getDistanceRelation(s, u, true));
    EXPECT_EQ(2, SectionPairMetrics::getDistanceRelation(s, u, false));
    // The closest ends are the two second ones, (10, 0) and (12, 0), which is pair 3.
    EXPECT_EQ(3, SectionPairMetrics::getDistanceRelation(s, Section(30, 0, 12, 0), true));
    // The near ends are 10 and 12, so the far ones are 0 and 20. The next line measures the near
    // pair instead.
    EXPECT_EQ(20, SectionPairMetrics::distanceOfFarEnds(s, Section(12, 0, 20, 0)));
    EXPECT_EQ(2, SectionPairMetrics::pointDistance(s, Section(12, 0, 20, 0)));

    struct AngleCase {
        Section s, u;
        int angle;
    };
    // The angle is the one enclosed at the joint: 180 for a straight continuation, 0 for a section
    // folding back. A gap of 3 between the ends does not change it.
    const AngleCase angles[] = {
        {Section(0, 0, 10, 0), Section(10, 0, 20, 0), 180},
        {Section(0, 0, 40, 0), Section(40, 0, 40, 40), 90},
        {Section(0, 0, 40, 0), Section(40, 0, 0, 1), 0},
        {Section(0, 0, 40, 0), Section(43, 0, 90, 0), 180},
    };
    for (const AngleCase& c : angles)
        EXPECT_EQ(c.angle, SectionPairMetrics::angle(c.s, c.u)) << c.u.second.x << "," << c.u.second.y;

    EXPECT_TRUE(SectionPairMetrics::onSimilarLine(Section(0, 0, 20, 0), Section(25, 1, 45, 1), 2));
    EXPECT_FALSE(SectionPairMetrics::onSimilarLine(Section(0, 0, 20, 0), Section(25, 5, 45, 5), 2));
    // Touching ends are not enough: this section starts on the line but climbs 8 over 15.
    EXPECT_FALSE(SectionPairMetrics::onSimilarLine(Section(0, 0, 20, 0), Section(20, 0, 35, 8), 2));

    // One foot off the section, farther than the tolerance from its ends.
    EXPECT_TRUE(SectionPairMetrics::areShifted(Section(0, 0, 20, 0), Section(10, 3, 30, 3), 5));
    // The far foot at x = 24 is only 4 past the end at 20, within the tolerance of 5. In the case
    // above it is at 30, 10 past the end, so that pair counts as shifted.
    EXPECT_FALSE(SectionPairMetrics::areShifted(Section(0, 0, 20, 0), Section(10, 3, 24, 3), 5));
    EXPECT_FALSE(SectionPairMetrics::areShifted(Section(0, 0, 20, 0), Section(2, 3, 18, 3), 5));
    // Both feet may lie off the section; no overlap is needed.
    EXPECT_TRUE(SectionPairMetrics::areShifted(Section(0, 0, 20, 0), Section(30, 3, 40, 3), 5));
}

TEST(SectionSplitter, CutPointsAtEqualDistanceKeepTheFirst)
{
    SectionSplitter splitter;
    splitter.section.init(0, 0, 10, 0);
    splitter.addCutPoint(P(4, 3));
    splitter.addCutPoint(P(3, 4)); // also 5 from the first end
    splitter.addCutPoint(P(5, 0));
    splitter.addCutPoint(P(2, 0));
    // Cut points are kept in order of distance from the first end, and a second one at the same
    // distance is dropped. (4, 3), (3, 4) and (5, 0) are all 5 away, so only the first survives
    // beside (2, 0).
    ASSERT_EQ(2u, splitter.cutPoints.size());
    EXPECT_EQ(P(2, 0), splitter.cutPoints.begin()->point);
    EXPECT_EQ(P(4, 3), splitter.cutPoints.rbegin()->point);
}

TEST(SectionTransformer, RotationMovesOnlyTheEnds)
{
    Section s(0, 0, 10, 0);
    SectionTransformer::centerRotateRadian(s, 3.141592653589793 / 2);
    // -4.5 truncates toward zero.
    EXPECT_EQ(P(5, -4), s.first);
    // The centre is (5, 0), so a quarter turn sends the ends to y = -5 and y = 5. Half is added
    // before truncating: 5.5 gives 5, but -4.5 gives -4, so the rotated section is one shorter.
    EXPECT_EQ(P(5, 5), s.second);
    EXPECT_EQ(0, s.direction);
    EXPECT_EQ(10, s.dx);
    // Direction and dx still describe the section before the turn; code that rotates must call
    // init with the new ends before reading derived fields.
    s.init(s.first, s.second);
    EXPECT_EQ(90, s.direction);
}
