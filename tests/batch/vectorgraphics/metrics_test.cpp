// Metric records and their caches, the page tolerances, and the distance,
// closeness, touching, separation and angle measures.

#include "batch/ocr/TextPage.h"
#include "batch/vectorgraphics/VgMetrics.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VectorGraphics;
using Characters::VgCharacter;
using Groups::VgGroup;
using Metrics::VgClosenessMetrics;
using Metrics::VgDistanceMetrics;
using Metrics::VgGroupMetricsListener;
using Metrics::VgPrimitiveMetricsListener;
using Primitives::VgPrimitive;
using vgtest::file;

namespace {

// Runs each test on the model that CleanModel provides and puts the shared tolerances back
// afterwards.
class VgMetricsTest : public vgtest::CleanModel {
protected:
    // The tolerances are static members that outlive a test, so base 15 and factor 0.8 are set
    // again here. Passing true makes them the kept values, the ones a later resetTolerances()
    // works from.
    void TearDown() override
    {
        Metrics::VgMetrics<float>::adjustTolerances(15, 0.8f, true);
        vgtest::CleanModel::TearDown();
    }
};

typedef BasicPoint<float> P;

// Returns the pointer the manager hands back rather than a local group, because measures are
// looked up for filed elements.
VgGroup* newGroup()
{
    return Base::VgBaseFactory<Groups::VgGroupClassManager>::create()->add(VgGroup());
}

// Filled by position, both in currentTolerances() and in the brace lists given to
// expectTolerances(). Reordering the fields means reordering all of those lists too, and since
// every field is a float the compiler would not notice a mix-up.
struct Tolerances {
    float pointCloseness, boxCloseness, pointTouching, lineLength, boxTouching, atomLabel, charge;
};

// Gathers the static tolerances of four metric classes by value, so the result does not follow
// later adjustments.
Tolerances currentTolerances()
{
    return {Metrics::VgClosenessMetrics<float>::mPointClosenessTol,
            Metrics::VgClosenessMetrics<float>::mBoxClosenessTol,
            Metrics::VgTouchingMetrics<float>::mPointTouchingTol,
            Metrics::VgIsolatedPrimitiveGroupMetrics<float>::mLineLengthTol,
            Metrics::VgTouchingMetrics<float>::mBoxTouchingTol,
            Metrics::VgAtomLabelMetrics<float>::mClosenessTol,
            Metrics::VgAtomLabelMetrics<float>::mChargeClosenessTol};
}

// Uses EXPECT rather than ASSERT so that one run reports every tolerance that is off, not just the
// first.
void expectTolerances(const Tolerances& expected)
{
    const Tolerances actual = currentTolerances();
    EXPECT_FLOAT_EQ(expected.pointCloseness, actual.pointCloseness);
    EXPECT_FLOAT_EQ(expected.boxCloseness, actual.boxCloseness);
    EXPECT_FLOAT_EQ(expected.pointTouching, actual.pointTouching);
    EXPECT_FLOAT_EQ(expected.lineLength, actual.lineLength);
    EXPECT_FLOAT_EQ(expected.boxTouching, actual.boxTouching);
    EXPECT_FLOAT_EQ(expected.atomLabel, actual.atomLabel);
    EXPECT_FLOAT_EQ(expected.charge, actual.charge);
}

} // namespace

// The primitive has good points and type 0 but was never added to a manager, so there is no record
// for it and each measure falls back: -1 for lengths, zero for the centre, an empty box, and false
// for a direction.
TEST_F(VgMetricsTest, AnUnfiledPrimitiveHasNoMeasures)
{
    VgPrimitive loose;
    loose.mPoints = {P(0, 0), P(10, 0)};
    loose.mType = 0;
    EXPECT_EQ(nullptr, VgPrimitiveMetricsListener::recordOf(&loose));
    // -1 means "no measure" and must stay distinct from 0, which is a real length for repeated
    // points.
    EXPECT_EQ(-1, VgPrimitiveMetricsListener::lineLength(&loose));
    EXPECT_EQ(-1, VgPrimitiveMetricsListener::getMaxPointDistance(&loose, false));
    EXPECT_EQ(0, VgPrimitiveMetricsListener::getCenterPoint(&loose, false).x);
    EXPECT_TRUE(Base::isEmptyBox(VgPrimitiveMetricsListener::boundingBox(&loose)));
    EXPECT_FALSE(VgPrimitiveMetricsListener::horizontal(&loose));
}

TEST_F(VgMetricsTest, SegmentLengthsLeaveOutTheClosingSegment)
{
    // Type -1 is not a line, so lineLength() gives -1, while the point distances look at the
    // points alone: sqrt(30² + 40²) = 50.
    VgPrimitive* untyped = file({P(0, 0), P(30, 40)}, -1);
    EXPECT_EQ(-1, VgPrimitiveMetricsListener::lineLength(untyped));
    EXPECT_FLOAT_EQ(50, VgPrimitiveMetricsListener::getMaxPointDistance(untyped, false));

    // The segments are 1 and 99 long. Going back from the last point to the first would add one of
    // 100 and make that the maximum.
    VgPrimitive* open = file({P(0, 0), P(1, 0), P(100, 0)}, -1);
    EXPECT_FLOAT_EQ(99, VgPrimitiveMetricsListener::getMaxPointDistance(open, false));
    EXPECT_FLOAT_EQ(1, VgPrimitiveMetricsListener::getMinPointDistance(open, false));

    // Two equal points still form a segment, so both extremes are 0 and not the -1 of a missing
    // measure.
    VgPrimitive* repeated = file({P(5, 5), P(5, 5)}, -1);
    EXPECT_FLOAT_EQ(0, VgPrimitiveMetricsListener::getMinPointDistance(repeated, false));
    EXPECT_FLOAT_EQ(0, VgPrimitiveMetricsListener::getMaxPointDistance(repeated, false));

    // The centre is the mean of the points, (0 + 30 + 0) / 3 = 10 on each axis; the middle of the
    // bounding box would be 15.
    VgPrimitive* triangle = file({P(0, 0), P(30, 0), P(0, 30)}, -1);
    const P centre = VgPrimitiveMetricsListener::getCenterPoint(triangle, false);
    EXPECT_FLOAT_EQ(10, centre.x);
    EXPECT_FLOAT_EQ(10, centre.y);
    // Points change: the measures follow.
    triangle->mPoints.push_back(P(30, 30));
    // The point went straight into mPoints with no call to announce it. The mean is now (0 + 30 +
    // 0 + 30) / 4 = 15, where a stale cached value would still say 10.
    EXPECT_FLOAT_EQ(15, VgPrimitiveMetricsListener::getCenterPoint(triangle, false).x);
}

TEST_F(VgMetricsTest, LineCountsByDirection)
{
    VgGroup* group = newGroup();
    group->add(file({P(0, 0), P(0, 50)}));
    group->add(file({P(0, 0), P(50, 0)}));
    group->add(file({P(0, 0), P(35.36f, 35.36f)}));
    Metrics::VgGroupMetrics* record = VgGroupMetricsListener::recordOf(group);
    ASSERT_NE(nullptr, record);
    // The count fields are read directly below, so they have to be calculated first.
    record->calculateLineCounts();
    EXPECT_EQ(3, record->mLineCount);
    EXPECT_EQ(1, record->mVerticalLineCount);
    EXPECT_EQ(1, record->mHorizontalLineCount);
    EXPECT_EQ(1, record->mObliqueLineCount);
    EXPECT_EQ(1, VgGroupMetricsListener::horizontalLineCount(group, false));

    // A line need not be exactly upright: this one leans 2 sideways over 9.8 of height, about 11.5
    // degrees, and still counts as vertical.
    VgGroup* narrow = newGroup();
    narrow->add(file({P(0, 0), P(2, 9.8f)}));
    VgGroupMetricsListener::recordOf(narrow)->calculateLineCounts();
    EXPECT_EQ(1, VgGroupMetricsListener::recordOf(narrow)->mVerticalLineCount);
}

TEST_F(VgMetricsTest, GroupLineLengths)
{
    VgGroup* lines = newGroup();
    lines->add(file({P(0, 0), P(10, 0)}));
    lines->add(file({P(0, 0), P(0, 30)}));
    // The type 10 curve stays out of all three figures. Its segments are about 7.1 and 6.4 long,
    // so counting them would pull the minimum below 10; the average is (10 + 30) / 2 = 20.
    lines->add(file({P(0, 0), P(5, 5), P(9, 0)}, 10));
    EXPECT_FLOAT_EQ(30, VgGroupMetricsListener::getMaxLineLength(lines, false));
    EXPECT_FLOAT_EQ(10, VgGroupMetricsListener::getMinLineLength(lines, false));
    EXPECT_FLOAT_EQ(20, VgGroupMetricsListener::getAvgLineLength(lines, false));

    VgGroup* curves = newGroup();
    curves->add(file({P(0, 0), P(5, 5), P(9, 0)}, 10));
    // A group without lines gives 0 here, unlike the -1 of a single primitive without a measure.
    EXPECT_FLOAT_EQ(0, VgGroupMetricsListener::getMinLineLength(curves, false));
    EXPECT_FLOAT_EQ(0, VgGroupMetricsListener::getMaxLineLength(curves, false));

    VgCharacter c;
    // Box sizes include both edge units, so a height of 19 counts as 20.
    c.mBox = BasicBox<float>(P(0, 0), P(9, 19));
    curves->add(&c);
    EXPECT_FLOAT_EQ(20, VgGroupMetricsListener::getAvgCharacterSize(curves, false));
}

TEST_F(VgMetricsTest, CornersAndTrianglesAndOverlaps)
{
    VgGroup* corner = newGroup();
    VgPrimitive* a = file({P(0, 0), P(40, 0)});
    VgPrimitive* b = file({P(40, 0), P(40, 40)});
    corner->add(a);
    corner->add(b);
    // isFullyConnected() also writes the open-end flags of the group's primitives, so it has to
    // run before they are checked. Only the ends meeting at (40, 0) are closed.
    EXPECT_FALSE(VgGroupMetricsListener::recordOf(corner)->isFullyConnected(false));
    EXPECT_TRUE(a->mFirstEndOpen);
    EXPECT_FALSE(a->mLastEndOpen);
    EXPECT_FALSE(b->mFirstEndOpen);
    EXPECT_TRUE(b->mLastEndOpen);

    VgGroup* triangle = newGroup();
    triangle->add(file({P(0, 0), P(40, 0)}));
    triangle->add(file({P(40, 0), P(20, 34.64f)}));
    triangle->add(file({P(20, 34.64f), P(0, 0)}));
    EXPECT_TRUE(VgGroupMetricsListener::recordOf(triangle)->isFullyConnected(false));

    // The ends lie just 1 apart, yet lines running side by side do not close each other: all four
    // ends stay open.
    VgGroup* stacked = newGroup();
    VgPrimitive* lower = file({P(0, 0), P(40, 0)});
    VgPrimitive* upper = file({P(0, 1), P(40, 1)});
    stacked->add(lower);
    stacked->add(upper);
    EXPECT_FALSE(VgGroupMetricsListener::recordOf(stacked)->isFullyConnected(false));
    EXPECT_TRUE(lower->mFirstEndOpen && lower->mLastEndOpen && upper->mFirstEndOpen && upper->mLastEndOpen);
}

TEST_F(VgMetricsTest, TolerancesFollowTheBaseValue)
{
    Metrics::VgMetrics<float>::resetTolerances();
    // With base 15 and factor 0.8 the closeness is 15 * 0.8 = 12. The box touching value would be
    // 0.33 * 15 = 4.95 but is held at its lower bound of 5.
    expectTolerances({12, 12, 4.95f, 4.95f, 5, 6, 11.25f});
    EXPECT_EQ(0.33f * 15.0f, Metrics::VgTouchingMetrics<float>::mPointTouchingTol);

    Metrics::VgMetrics<float>::adjustTolerances(20, 0.65f, true);
    expectTolerances({13, 13, 6.6f, 6.6f, 6.6f, 8, 15});

    // A base of -1 drives every tolerance to its lower bound. Passing false leaves the kept base
    // and factor alone, so the reset further down returns to 20 * 0.65 = 13.
    Metrics::VgMetrics<float>::adjustTolerances(-1, 0.8f, false);
    expectTolerances({5, 5, 4, 4, 5, 4, 6});
    EXPECT_EQ(20, Metrics::VgMetrics<float>::mBaseToleranceValue);
    // NaN compares false with everything, so it could slip past a simple lower-bound check; it
    // must end at the same bounds as -1.
    Metrics::VgMetrics<float>::adjustTolerances(NAN, 0.8f, false);
    expectTolerances({5, 5, 4, 4, 5, 4, 6});
    Metrics::VgMetrics<float>::resetTolerances();
    expectTolerances({13, 13, 6.6f, 6.6f, 6.6f, 8, 15});

    // A page's clear restores the fixed start set.
    Engine::VgExtractionEngine<float>::clear();
    // The kept base of 20 plays no part here, or the closeness would be 13. The set differs from
    // the lower bounds only in the line length, 6.6 instead of 4.
    expectTolerances({5, 5, 4, 6.6f, 5, 4, 6});
}

TEST_F(VgMetricsTest, GroupCharactersNarrowTheTolerances)
{
    VgGroup* group = newGroup();
    Metrics::VgMetrics<float>::adjustTolerances(group);
    // Without characters there is no size to go by, and the closeness drops to its lower bound.
    EXPECT_EQ(5, VgClosenessMetrics<float>::mPointClosenessTol);
    VgCharacter c;
    c.mBox = BasicBox<float>(P(0, 0), P(9, 9));
    group->add(&c);
    Metrics::VgMetrics<float>::adjustTolerances(group);
    // The 9 by 9 box counts as 10 units, and 10 * 0.8 = 8. The kept base stays at 15, so a group's
    // adjustment does not replace the page's value.
    EXPECT_FLOAT_EQ(8, VgClosenessMetrics<float>::mPointClosenessTol);
    EXPECT_FLOAT_EQ(15, Metrics::VgMetrics<float>::mBaseToleranceValue);
}

TEST_F(VgMetricsTest, DistancesBetweenPrimitives)
{
    VgPrimitive* empty = file({}, -1);
    VgPrimitive* a = file({P(0, 0), P(10, 0)});
    VgPrimitive* b = file({P(10, 0), P(10, 20)});
    EXPECT_EQ(-1, VgDistanceMetrics::pointDistance(*empty, *a));
    EXPECT_EQ(0, VgDistanceMetrics::pointDistance(*a, *b));

    // Starting at 7, which is no valid end index, shows that the call really writes both.
    int ia = 7;
    int ib = 7;
    // The pair holds the nearest and the farthest end distance. The lines share (10, 0), which is
    // end 1 of a and end 0 of b; the far ends (0, 0) and (10, 20) are sqrt(100 + 400) apart.
    const std::pair<float, float> ends = VgDistanceMetrics::lineEndDistance(*a, *b, &ia, &ib);
    EXPECT_FLOAT_EQ(0, ends.first);
    EXPECT_FLOAT_EQ(std::sqrt(500.0f), ends.second);
    EXPECT_EQ(1, ia);
    EXPECT_EQ(0, ib);
    VgPrimitive* curve = file({P(0, 0), P(5, 5), P(9, 0)}, 10);
    // A curve has no line ends: the distance is -1 and the index is overwritten with -1. Either
    // index pointer may be null.
    EXPECT_FLOAT_EQ(-1, VgDistanceMetrics::lineEndDistance(*a, *curve, &ia, nullptr).first);
    EXPECT_EQ(-1, ia);

    // Two lines of length 40: a quarter of the shorter.
    VgPrimitive* long1 = file({P(0, 0), P(40, 0)});
    VgPrimitive* long2 = file({P(0, 0), P(0, 80)});
    // The lines are 40 and 80 long, and 40 / 4 = 10.
    EXPECT_FLOAT_EQ(10, VgClosenessMetrics<float>::getClosenessTol(*long1, *long2));
    EXPECT_FLOAT_EQ(5, VgClosenessMetrics<float>::getClosenessTol(*long1, *curve));
}

TEST_F(VgMetricsTest, CrossingLines)
{
    const BasicBox<float> box(P(100, 100), P(120, 120));
    struct Case {
        const char* name;
        P a, b;
        bool crossing;
    };
    // The box spans 100 to 120 on both axes. A line must be longer than 4, and is then followed
    // beyond its ends: (0, 0) to (10, 10) reaches the box at (100, 100). A little clearance is
    // allowed, so y = 121 passes and y = 123 does not.
    const Case cases[] = {
        {"length exactly 4", P(110, 96), P(110, 100), false},
        {"end inside the margin", P(50, 110), P(98, 110), true},
        {"passes 1 beside the box", P(50, 121), P(60, 121), true},
        {"passes 3 beside the box", P(50, 123), P(60, 123), false},
        {"points away below", P(0, 0), P(10, 0), false},
        {"aims through the box", P(0, 0), P(10, 10), true},
    };
    for (const Case& c : cases) {
        VgPrimitive* line = file({c.a, c.b});
        EXPECT_EQ(c.crossing, VgClosenessMetrics<float>::crossingLine(*line, box)) << c.name;
    }
    // One point gives no direction, so it crosses nothing even at the centre of the box.
    EXPECT_FALSE(VgClosenessMetrics<float>::crossingLine(*file({P(110, 110)}), box));
}

TEST_F(VgMetricsTest, TouchingGroups)
{
    VgGroup* group = newGroup();
    // The line ends at x = 8, so the two character boxes below start 3 and 23 away from it.
    group->add(file({P(0, 0), P(8, 0)}));
    VgCharacter c;
    c.mCharacter = 'O';
    c.mBox = BasicBox<float>(P(11, -5), P(21, 5));
    EXPECT_TRUE(Metrics::VgTouchingMetrics<float>::touching(*group, c));
    c.mBox = BasicBox<float>(P(31, -5), P(41, 5));
    EXPECT_FALSE(Metrics::VgTouchingMetrics<float>::touching(*group, c));

    // The gaps from x = 8 are 2 and 12, on either side of the touching tolerance.
    EXPECT_TRUE(Metrics::VgTouchingMetrics<float>::touching(*group, *file({P(10, 0), P(30, 0)})));
    EXPECT_FALSE(Metrics::VgTouchingMetrics<float>::touching(*group, *file({P(20, 0), P(30, 0)})));
    // A primitive without points is near nothing.
    VgPrimitive* empty = file({}, -1);
    EXPECT_FALSE(Metrics::VgTouchingMetrics<float>::touching(*group, *empty));
    VgGroup* hollow = newGroup();
    hollow->add(empty);
    // The box is set by hand so that the line's start at (2, 3) lies inside it. A box alone must
    // not make a group without points touch anything.
    hollow->mBox = BasicBox<float>(P(0, 0), P(10, 10));
    EXPECT_FALSE(Metrics::VgTouchingMetrics<float>::touching(*hollow, *file({P(2, 3), P(30, 3)})));
}

TEST_F(VgMetricsTest, SeparationByBoxAndText)
{
    VgGroup* group = newGroup();
    VgPrimitive* line = file({P(0, 0), P(10, 0)});
    group->add(line);
    // The box sits on the middle of the line, so the group's own line is what separates.
    BasicBox<float> box(P(4, -1), P(6, 1));
    EXPECT_TRUE(Metrics::VgSeparationMetrics<float>::separated(*group, box, false));
    // The ignored primitive is a static setting that holds for one call: separated() clears it, so
    // it must be set again before each call that needs it.
    Metrics::VgSeparationMetrics<float>::mpIgnorePrimitive1 = line;
    EXPECT_FALSE(Metrics::VgSeparationMetrics<float>::separated(*group, box, false));
    EXPECT_EQ(nullptr, Metrics::VgSeparationMetrics<float>::mpIgnorePrimitive1);

    VgGroup* other = newGroup();
    other->add(file({P(100, 0), P(110, 0)}));
    Ocr::TextPage page;
    Ocr::TextBlock block;
    // The block lies in the gap between x = 10 and x = 100 and reaches across y = 0, the height of
    // both lines.
    block.SetBBox(50, 10, 60, -10);
    page.add(block);
    EXPECT_TRUE(Metrics::VgSeparationMetrics<float>::separated(*group, *other, &page));
    // Only text blocks separate; one marked graphical is passed over, and without a page there is
    // no text to find.
    page.blocks[0].graphical = true;
    EXPECT_FALSE(Metrics::VgSeparationMetrics<float>::separated(*group, *other, &page));
    EXPECT_FALSE(Metrics::VgSeparationMetrics<float>::separated(*group, *other, nullptr));
}

TEST_F(VgMetricsTest, AnglesAtTheNearestEnds)
{
    const double pi = std::acos(-1.0);
    struct Case {
        const char* name;
        P a0, a1, b0, b1;
        double angle;
    };
    // Directions are taken away from the ends that meet. Collinear lines joined at (50, 0)
    // therefore point opposite ways and give pi, where comparing first-to-last directions would
    // give 0.
    const Case cases[] = {
        {"perpendicular, shared end", P(0, 0), P(50, 0), P(0, 0), P(0, 50), pi / 2},
        {"collinear, end to end", P(0, 0), P(50, 0), P(50, 0), P(100, 0), pi},
        {"short lines", P(0, 0), P(5, 0), P(5, 0), P(5, 5), pi / 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.angle, Metrics::VgAngleMetrics<float>::radAngle(*file({c.a0, c.a1}), *file({c.b0, c.b1})), 1e-6)
            << c.name;
    // A primitive with a single point has no direction, and -1 cannot be mistaken for an angle.
    EXPECT_EQ(-1, Metrics::VgAngleMetrics<float>::radAngle(*file({P(0, 0), P(5, 0)}), *file({P(0, 0)}, -1)));
}

TEST_F(VgMetricsTest, ARecordFollowsTheElementFiledUnderItsId)
{
    VgPrimitive* line = file({P(0, 0), P(10, 0)});
    EXPECT_FLOAT_EQ(10, VgPrimitiveMetricsListener::getMaxPointDistance(line, false));
    // Another manager's primitive with the same id.
    Primitives::VgPrimitiveClassManager other;
    VgPrimitive longer;
    longer.mPoints = {P(0, 0), P(30, 0)};
    VgPrimitive* twin = other.add(longer);
    // The rest proves something only if both primitives share an id, hence ASSERT.
    ASSERT_EQ(line->mId, twin->mId);
    EXPECT_FLOAT_EQ(30, VgPrimitiveMetricsListener::getMaxPointDistance(twin, false));
    EXPECT_EQ(twin, VgPrimitiveMetricsListener::recordOf(twin)->mpElement);
    // Asking for the first line again must turn the shared record back to it, with 10 measured
    // anew and not the twin's 30.
    EXPECT_FLOAT_EQ(10, VgPrimitiveMetricsListener::getMaxPointDistance(line, false));
}
