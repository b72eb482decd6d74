/*
 * Checks the geometry behind joining a fragment to a target molecule table: angles between points,
 * free directions at an atom, bond lengths, bounds, table distances and the transforms built from
 * them. Tables are small, so that each expected value can be worked out from the coordinates by
 * hand. The positioning tests at the end rest on the same angle, length and distance rules as the
 * tests before them. Some tests install a filter, because the measures work on visible atoms and
 * bonds and not on all stored ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/graphics/Primitives.h"
#include "molgraph/metrics/MolCTMetrics.h"

namespace {

using CT::MolCT;
using Graphics::Primitives::Point;
using Graphics::Primitives::PointMetrics;
using Graphics::Primitives::Rectangle;
using Graphics::Primitives::RotateTransform;
using Graphics::Primitives::Transform;
using Graphics::Primitives::TranslateTransform;

typedef Graphics::GraphicsTraits<float>::PointType PointType;

const double kPi = 3.141592653589793;

int addAtomAt(MolCT& ct, float x, float y)
{
    int atom = ct.addAtom();
    ct.setAtomXY(atom, x, y);
    return atom;
}

// Returning true from filterBond hides the bond, so a table with this filter shows its atoms but
// no bonds.
class HideAllBonds : public CT::Filters::MolCTBaseFilter {
public:
    bool filterBond(const CT::BondDescriptorType&) const override { return true; }
};

// Points stand left of the product, so the left factor acts first. With t * r the origin moves to
// (1, 0) and then turns to (0, 1); with r * t the turn leaves it in place and the shift gives (1,
// 0).
TEST(PointMetrics, TransformsComposeInApplicationOrder)
{
    Transform<float> t = TranslateTransform<float>(1, 0);
    Transform<float> r = RotateTransform<float>(static_cast<float>(kPi / 2));
    Point<float> tr = Point<float>(0, 0) * (t * r);
    Point<float> rt = Point<float>(0, 0) * (r * t);
    EXPECT_NEAR(tr.x, 0.0f, 1e-6);
    EXPECT_NEAR(tr.y, 1.0f, 1e-6);
    EXPECT_NEAR(rt.x, 1.0f, 1e-6);
    EXPECT_NEAR(rt.y, 0.0f, 1e-6);
}

TEST(PointMetrics, RadAngleOfNearlyCoincidentPointsIsZero)
{
    struct Case {
        Point<float> p, a, b;
        double expected;
    };
    // A ray that is too short has no usable direction and gives angle 0: length 0.2 falls under
    // that rule, length 1 does not. The last row checks that rays are taken relative to the
    // vertex.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {1, 0}, 0.0},
        {{0, 0}, {0.2f, 0}, {0, 5}, 0.0},        // squared distance 0.04
        {{0, 0}, {1, 0}, {0, 1}, kPi / 2},       // small sides: scaled by 10
        {{0, 0}, {100, 0}, {-100, 0}, kPi},
        {{5, 5}, {35, 5}, {5, 35}, kPi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_NEAR(PointMetrics<float>::radAngle(c.p, c.a, c.b), c.expected, 1e-6);
    }
}

// The answer is the target angle minus the present counter-clockwise angle from first to second
// ray. It keeps its sign and is not brought into 0 to 2pi: pi - 3pi/2 gives -pi/2.
TEST(PointMetrics, RotationAngleTurnsTheSecondRayToTheTargetAngle)
{
    Point<float> origin;
    // b is a quarter turn counter-clockwise from a: reaching pi takes pi/2.
    EXPECT_NEAR(PointMetrics<float>::radAngleForRotation(origin, {1, 0}, {0, 1}, kPi), kPi / 2, 1e-6);
    // b is a quarter turn clockwise (3pi/2 counter-clockwise).
    EXPECT_NEAR(PointMetrics<float>::radAngleForRotation(origin, {1, 0}, {0, -1}, kPi), -kPi / 2, 1e-6);
}

TEST(MolCTMetrics, OppositePositionFromAttachedAtoms)
{
    struct Case {
        const char* name;
        std::vector<Point<float>> neighbours;
        int angle;
        PointType expected;
    };
    // The angle is in degrees, unlike the radians of the rotation helpers: 90 turns (1, 0) into
    // (0, 1). With no neighbour to point away from, the answer is the fixed offset (0, 10). For
    // two neighbours k is about 0.943.
    const Case cases[] = {
        {"no neighbour", {}, 0, {0, 10}},
        {"one neighbour", {{-1, 0}}, 0, {1, 0}},
        {"one neighbour turned", {{-1, 0}}, 90, {0, 1}},
        // Midpoint (-1, 0), w = (1, 0), k = (sqrt2 + sqrt2) / 2 / 1.5.
        {"two neighbours", {{-1, 1}, {-1, -1}}, 0, {static_cast<float>(std::sqrt(2.0) / 1.5), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolCT ct;
        int atom = addAtomAt(ct, 0, 0);
        for (const Point<float>& n : c.neighbours)
            ct.addBond(atom, addAtomAt(ct, n.x, n.y));
        PointType result;
        CT::Metrics::calcOppositePositionFromAttachedAtoms<float>(ct, atom, result, c.angle);
        EXPECT_NEAR(result.x, c.expected.x, 1e-5);
        EXPECT_NEAR(result.y, c.expected.y, 1e-5);
    }
}

TEST(MolCTMetrics, FurthestNeighbours)
{
    MolCT ct;
    int centre = addAtomAt(ct, 0, 0);
    int near = addAtomAt(ct, 1, 0);
    int left = addAtomAt(ct, -2, 0);
    int up = addAtomAt(ct, 0, 3);
    int isolated = addAtomAt(ct, 9, 9);
    // Both start at 0, so the -1 expected below proves that the call writes them even when it
    // finds nothing.
    int first = 0, second = 0;

    EXPECT_EQ(CT::Metrics::findFarestAttachedAtoms<float>(ct, isolated, first, second), -1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);

    ct.addBond(centre, near);
    EXPECT_EQ(CT::Metrics::findFarestAttachedAtoms<float>(ct, centre, first, second), 0);
    EXPECT_EQ(first, near);
    EXPECT_EQ(second, -1);
    CT::Metrics::getTwoFurthermostAttachedAtoms<float>(ct, centre, first, second);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);

    ct.addBond(centre, left);
    ct.addBond(up, centre);
    // The distance is measured between neighbours, not from the centre: near to left is 3, near to
    // up is sqrt(10), and left to up is sqrt(4 + 9), the largest.
    EXPECT_FLOAT_EQ(CT::Metrics::findFarestAttachedAtoms<float>(ct, centre, first, second),
                    static_cast<float>(std::sqrt(13.0)));
    EXPECT_EQ(first, left);
    EXPECT_EQ(second, up);
    CT::Metrics::getTwoFurthermostAttachedAtoms<float>(ct, centre, first, second);
    EXPECT_EQ(first, left);
    EXPECT_EQ(second, up);
    CT::Metrics::getTwoFurthermostAttachedAtoms<float>(ct, 99, first, second);
    EXPECT_EQ(first, -1);
}

// Candidates are angles to turn the fragment by, so the test applies each one and measures the
// resulting direction. The goal depends on the bonds at b: pi for a triple bond or two bent bonds,
// two choices for a single bond or two opposite bonds.
TEST(MolCTMetrics, CandidateAnglesDependOnTheFragmentAtomsBonds)
{
    MolCT target;
    int a = addAtomAt(target, 0, 0);
    target.addBond(a, addAtomAt(target, -1, 0));

    struct Case {
        const char* name;
        int order;                          // of the single bond; 0: two bonds
        std::vector<Point<float>> others;   // neighbours of fragment atom 1 at the origin
        std::vector<double> targetAngles;
    };
    const Case cases[] = {
        {"triple bond", 3, {{1, 0}}, {kPi}},
        {"single bond", 1, {{1, 0}}, {2 * kPi / 3, 4 * kPi / 3}},
        {"straight", 0, {{1, 0}, {-1, 0}}, {kPi / 2, 3 * kPi / 2}},
        {"bent", 0, {{1, 0}, {0, 1}}, {kPi}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolCT fragment;
        int b = addAtomAt(fragment, 0, 0);
        for (const Point<float>& p : c.others) {
            int bond = fragment.addBond(b, addAtomAt(fragment, p.x, p.y)).first;
            if (c.order)
                fragment.setBondOrder(bond, c.order);
        }
        // The 42 must be gone afterwards: the call replaces the list and does not append to it.
        std::list<double> angles{42.0};
        CT::Metrics::radAnglesForRotation<float>(target, a, fragment, b, angles);
        // Stops on a size mismatch, because the loop below advances expected once per angle and
        // would run past its end.
        ASSERT_EQ(angles.size(), c.targetAngles.size());
        // After turning by each candidate, the chosen direction at b makes the
        // target angle with a's first bond (here u = (-1, 0)).
        std::vector<Point<float>> ns = c.others;
        // Two opposite neighbours use the first one as reference, since the midpoint of (1, 0) and
        // (-1, 0) is (0, 0) and has no direction. The bent case uses its midpoint (0.5, 0.5).
        Point<float> v = (ns.size() == 1 || (c.targetAngles.size() == 2 && c.order == 0))
                             ? ns[0]
                             : Point<float>((ns[0].x + ns[1].x) / 2, (ns[0].y + ns[1].y) / 2);
        auto expected = c.targetAngles.begin();
        for (double angle : angles) {
            Point<float> turned = v * RotateTransform<float>(static_cast<float>(angle));
            double direction = std::atan2(turned.y, turned.x);
            // u points at pi, so pi is subtracted; adding 4pi keeps the argument of fmod positive.
            // For the first single-bond candidate, -pi/3 - pi + 4pi = 8pi/3, which leaves 2pi/3.
            double fromU = std::fmod(direction - kPi + 4 * kPi, 2 * kPi);
            EXPECT_NEAR(fromU, *expected++, 1e-4);
        }
    }

    std::list<double> angles{1.0};
    MolCT lonely;
    int isolated = addAtomAt(lonely, 0, 0);
    CT::Metrics::radAnglesForRotation<float>(target, a, lonely, isolated, angles);
    EXPECT_TRUE(angles.empty());
    CT::Metrics::radAnglesForRotation<float>(target, a, lonely, 7, angles);
    EXPECT_TRUE(angles.empty());
}

TEST(MolCTMetrics, AverageBondLengthAndMinimumDistance)
{
    MolCT pair;
    addAtomAt(pair, 0, 0);
    addAtomAt(pair, 1.5f, 0);
    EXPECT_FLOAT_EQ(CT::Metrics::measureAverageBondLength<float>(pair, -1), 1.5f);
    EXPECT_FLOAT_EQ(CT::Metrics::measureMinimumAtomPairDistance<float>(pair), 1.5f);

    MolCT single;
    addAtomAt(single, 3, 3);
    EXPECT_FLOAT_EQ(CT::Metrics::measureAverageBondLength<float>(single, -1), -1);
    EXPECT_FLOAT_EQ(CT::Metrics::measureMinimumAtomPairDistance<float>(single), 0);

    MolCT coincident;
    addAtomAt(coincident, 2, 2);
    addAtomAt(coincident, 2, 2);
    // Without bonds the average falls back to the smallest atom distance. Here that is 0, which is
    // not accepted as a length, so the caller's default 7 comes back.
    EXPECT_FLOAT_EQ(CT::Metrics::measureAverageBondLength<float>(coincident, 7), 7);

    MolCT bonded;
    int a = addAtomAt(bonded, 0, 0);
    int b = addAtomAt(bonded, 3, 4);
    int c = addAtomAt(bonded, 3, 5);
    bonded.addBond(a, b);
    bonded.addBond(a, c);
    EXPECT_NEAR(CT::Metrics::measureAverageBondLength<float>(bonded, -1), (5 + std::sqrt(34.0)) / 2, 1e-5);
    EXPECT_FLOAT_EQ(CT::Metrics::measureMinimumAtomPairDistance<float>(bonded), 1.0f);

    // With every bond hidden the table is measured as one without bonds.
    bonded.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new HideAllBonds()));
    float hidden = CT::Metrics::measureAverageBondLength<float>(bonded, -1);
    // A zero sum divided by zero visible bonds would be NaN, so the fallback must depend on
    // visible bonds and not on stored ones.
    EXPECT_FALSE(std::isnan(hidden));
    EXPECT_FLOAT_EQ(hidden, 1.0f);
}

TEST(MolCTMetrics, SuperatomViewWithOneVisibleAtomAnswersTheDefault)
{
    MolCT ct;
    int root = addAtomAt(ct, 0, 0);
    int child = addAtomAt(ct, 1, 0);
    ct.addBond(root, child);
    ct.addSuperatomChild(root, child);
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    // Two atoms are stored but one is visible, so no pair is measured and the largest float
    // remains. The average must not take that for a length and returns the default.
    EXPECT_FLOAT_EQ(CT::Metrics::measureMinimumAtomPairDistance<float>(ct), std::numeric_limits<float>::max());
    EXPECT_FLOAT_EQ(CT::Metrics::measureAverageBondLength<float>(ct, -1), -1);
}

TEST(MolCTMetrics, BoundsAndDistanceBetweenTables)
{
    MolCT empty;
    EXPECT_EQ(CT::Metrics::measureBounds<float>(empty), Rectangle<float>(0, 0, 0, 0));

    MolCT a;
    addAtomAt(a, 1, -2);
    addAtomAt(a, 4, 3);
    addAtomAt(a, -1, 0);
    EXPECT_EQ(CT::Metrics::measureBounds<float>(a), Rectangle<float>(-1, -2, 5, 5));

    MolCT b;
    addAtomAt(b, 1, -1);
    // Squared distances to b's only atom: 1, 25, 5; capped terms for far atoms.
    EXPECT_FLOAT_EQ(CT::Metrics::calculateDistance2<float>(a, b), 31);
    // The sum runs over the first table's atoms, so argument order matters: three atoms with
    // nothing to meet add the cap of 65536 each, while an empty first table adds nothing.
    EXPECT_FLOAT_EQ(CT::Metrics::calculateDistance2<float>(a, empty), 3 * 65536.0f);
    EXPECT_FLOAT_EQ(CT::Metrics::calculateDistance2<float>(empty, a), 0);
    MolCT far;
    addAtomAt(far, 1000, 0);
    EXPECT_FLOAT_EQ(CT::Metrics::calculateDistance2<float>(b, far), 65536.0f);
}

TEST(MolCTMetrics, TransformMovesOnlyVisibleAtoms)
{
    MolCT ct;
    int root = addAtomAt(ct, 1, 1);
    int child = addAtomAt(ct, 2, 2);
    ct.addSuperatomChild(root, child);
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    // The arguments mean x' = 2x + 1 and y' = 3y - 1, so root goes from (1, 1) to (3, 2). The
    // hidden child would land on (5, 5) but keeps (2, 2).
    CT::Operators::transform<float>(ct, Transform<float>(2, 0, 1, 0, 3, -1));
    EXPECT_EQ(ct.getAtomXY(root), std::make_pair(3.0f, 2.0f));
    EXPECT_EQ(ct.getAtomXY(child), std::make_pair(2.0f, 2.0f));
}

TEST(MolCTMetrics, PositioningTransformScalesAroundTheSourcePoint)
{
    // The scale is 50 / 25 = 2. The point (3, 1) lies (2, -1) from the source point, which becomes
    // (4, -2) and is added to (10, 20).
    Transform<float> t =
        CT::Metrics::calculatePositioningTransform<float>(PointType(10, 20), PointType(1, 2), 50, 25);
    Point<float> source = Point<float>(1, 2) * t;
    Point<float> other = Point<float>(3, 1) * t;
    EXPECT_FLOAT_EQ(source.x, 10);
    EXPECT_FLOAT_EQ(source.y, 20);
    EXPECT_FLOAT_EQ(other.x, 14);
    EXPECT_FLOAT_EQ(other.y, 18);

    // A source length of 0 cannot be a divisor, so the scale stays 1 and points are only shifted
    // by (9, 18).
    Transform<float> unscaled =
        CT::Metrics::calculatePositioningTransform<float>(PointType(10, 20), PointType(1, 2), 50, 0);
    Point<float> moved = Point<float>(3, 1) * unscaled;
    EXPECT_FLOAT_EQ(moved.x, 12);
    EXPECT_FLOAT_EQ(moved.y, 19);
}

TEST(MolCTMetrics, MolCTPositioningPlacesAndScalesTheFragment)
{
    struct Case {
        const char* name;
        float fragmentLength;
        bool targetBonded;
        float expectedLength;
    };
    // The target length is 2 in each row, from the bond or, without one, from the distance of the
    // two atoms. A fragment length of 0.04 is too small to scale by, while 0.5 is stretched
    // fourfold.
    const Case cases[] = {
        {"scaled to the target", 0.5f, true, 2.0f},
        {"equal lengths", 2.0f, true, 2.0f},
        {"tiny fragment not scaled", 0.04f, true, 0.04f},
        // Without a target neighbour there is no turn, but the scale holds.
        {"target atom without neighbour", 1.0f, false, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolCT target;
        int a = addAtomAt(target, 4, 4);
        int other = addAtomAt(target, 6, 4);
        if (c.targetBonded)
            target.addBond(a, other);
        MolCT fragment;
        int b = addAtomAt(fragment, -3, 7);
        int tail = addAtomAt(fragment, -3, 7 + c.fragmentLength);
        fragment.addBond(b, tail);

        Transform<float> h = CT::Metrics::calculateMolCTPositioningTransform<float>(target, a, fragment, b);
        Point<float> placedB = Point<float>(-3, 7) * h;
        Point<float> placedTail = Point<float>(-3, 7 + c.fragmentLength) * h;
        EXPECT_NEAR(placedB.x, 4, 1e-4);
        EXPECT_NEAR(placedB.y, 4, 1e-4);
        EXPECT_NEAR(std::hypot(placedTail.x - placedB.x, placedTail.y - placedB.y), c.expectedLength, 1e-4);
        if (!c.targetBonded) {
            // Only translated and scaled: the tail still points up.
            EXPECT_NEAR(placedTail.x, 4, 1e-4);
        }
    }
}

TEST(MolCTMetrics, TwoCandidatesKeepTheFragmentAwayFromTheTarget)
{
    // Target: a at the origin, bonded to (-1, 0), with a crowding atom at
    // (0.5, -0.87), where the first candidate would put the fragment.
    MolCT target;
    int a = addAtomAt(target, 0, 0);
    target.addBond(a, addAtomAt(target, -1, 0));
    addAtomAt(target, 0.5f, -0.87f);
    MolCT fragment;
    int b = addAtomAt(fragment, 0, 0);
    fragment.addBond(b, addAtomAt(fragment, 1, 0));

    Transform<float> h = CT::Metrics::calculateMolCTPositioningTransform<float>(target, a, fragment, b);
    Point<float> tail = Point<float>(1, 0) * h;
    // Seen from a's bond direction pi, the first candidate pi + 2pi/3 puts the tail at (0.5,
    // -0.866), about 0.004 from the crowding atom. The second, pi + 4pi/3, puts it at (0.5,
    // 0.866), about 1.74 away, and wins.
    EXPECT_NEAR(tail.x, 0.5f, 1e-4);
    EXPECT_NEAR(tail.y, 0.8660254f, 1e-4);
}

} // namespace
