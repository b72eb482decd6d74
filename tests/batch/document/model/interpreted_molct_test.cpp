// Interpreted connection tables: bounds, drawn bond lines and the drawing
// metrics of molecules and pages.

#include "batch/document/model/InterpretedMolCT.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Bounds rectangles hold a y that is the top pixel row minus the height, so the top row is read
// back as y + height. A default-constructed one is all zeros and stands for no bounds in these
// tests.
typedef Graphics::Primitives::Rectangle<float> Rect;

// The rectangle of an inclusive pixel box under the bounds convention.
Rect pixelBox(int xMin, int yMin, int xMax, int yMax)
{
    // Both ends of the box belong to it, hence the + 1. Rows 20 to 39 give height 20 and y = 20 -
    // 20 = 0; rows 20 to 59 give height 40 and y = -20.
    const float height = static_cast<float>(yMax - yMin + 1);
    return Rect(static_cast<float>(xMin), yMin - height, static_cast<float>(xMax - xMin + 1), height);
}

// Compares the four fields one at a time so that a failure names the field as well as the case.
void expectRect(const Rect& expected, const Rect& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}

// Atoms at the points, bonded in a chain.
void chain(CT::MolCT& molecule, const std::vector<std::pair<float, float>>& points)
{
    // -1 means no atom has been added yet. The first point therefore adds no bond, and a list of n
    // points gives n - 1 bonds.
    int previous = -1;
    for (const auto& p : points) {
        const int atom = molecule.addAtom();
        molecule.setAtomXY(atom, p.first, p.second);
        if (previous >= 0)
            molecule.addBond(previous, atom);
        previous = atom;
    }
}

// Sets a whole new property store on the bond, so the lines passed in are the complete list, and
// their positions are the indexes that getInterpretedBondLine takes.
void setLines(CT::MolCT& molecule, int bond, const std::vector<CT::InterpretedBondLineType>& lines)
{
    CT::InterpretedBondPropertyStoreType store;
    store.mLines = lines;
    molecule.setBondInterpretedProperty(bond, CT::BondInterpretedPropertyType(store));
}

CT::InterpretedBondLineType line(float x1, float y1, float x2, float y2, bool startFree, bool endFree, int width)
{
    CT::InterpretedBondLineType l;
    l.mStartX = x1;
    l.mStartY = y1;
    l.mEndX = x2;
    l.mEndY = y2;
    l.mStartFree = startFree;
    l.mEndFree = endFree;
    l.mWidth = width;
    return l;
}

// Dereferences the start of the bond range without a check, so the molecule must already have a
// bond.
int firstBond(const CT::MolCT& molecule)
{
    return *molecule.allBonds().first;
}

TEST(InterpretedMolCTTest, BoundsAreNormalisedAndDefaultToZero)
{
    CT::InterpretedMolCT molecule;
    expectRect(Rect(), molecule.getBounds(), "fresh");
    // Reading the bounds of a fresh molecule must not create the property as a side effect; this
    // check has to come after getBounds().
    EXPECT_FALSE(molecule.hasMoleculeInterpretedProperty());

    CT::MoleculeInterpretedPropertyType store;
    // Only x, width and height are set. Width -4 from x = 10 covers 6 to 10, so the bounds come
    // back as x = 6 and width 4, while y stays 0.
    store->mBounds.x = 10;
    store->mBounds.width = -4;
    store->mBounds.height = 3;
    molecule.setMoleculeInterpretedProperty(store);
    expectRect(Rect(6, 0, 4, 3), molecule.getBounds(), "negative width");
}

TEST(InterpretedMolCTTest, MergeBoundsUnitesPixelBoxes)
{
    struct Case {
        const char* what;
        bool hasBounds;
        Rect start;
        Rect merged;
        Rect expected;
    };
    // The union is taken over pixel rows, not over the stored y values. Rows 20..39 and 30..59
    // join to 20..59, so the height is 40 and y = 20 - 40 = -20; both stored y values were 0, and
    // a plain rectangle union would have kept 0. Merging an empty rectangle changes nothing, and a
    // molecule without bounds does not take on the merged ones.
    const Case cases[] = {
        {"overlapping boxes", true, pixelBox(10, 20, 29, 39), pixelBox(25, 30, 54, 59), Rect(10, -20, 45, 40)},
        {"order does not matter", true, pixelBox(25, 30, 54, 59), pixelBox(10, 20, 29, 39), Rect(10, -20, 45, 40)},
        {"contained box", true, pixelBox(0, 0, 99, 99), pixelBox(10, 10, 19, 19), pixelBox(0, 0, 99, 99)},
        {"empty rectangle", true, pixelBox(10, 20, 29, 39), Rect(), pixelBox(10, 20, 29, 39)},
        {"no bounds yet", false, Rect(), pixelBox(10, 20, 29, 39), Rect()},
    };
    for (const Case& c : cases) {
        // The expected rectangle is the same for both values of the flag in each of these cases.
        for (bool flag : {true, false}) {
            CT::InterpretedMolCT molecule;
            if (c.hasBounds)
                molecule.setBounds(c.start);
            molecule.mergeBounds(c.merged, flag);
            expectRect(c.expected, molecule.getBounds(), c.what);
        }
    }
}

TEST(InterpretedMolCTTest, IsBiggerComparesExtentThenAtomCount)
{
    struct Case {
        const char* what;
        Rect mine;
        int myAtoms;
        Rect other;
        int otherAtoms;
        bool bigger;
    };
    // The extent is the longer side, not the area: 50 x 10 beats 40 x 40 although 500 is less than
    // 1600. Either a longer side or more atoms is enough, as the fourth row shows: side 10 against
    // 40, but 4 atoms against 3.
    const Case cases[] = {
        {"larger extent", Rect(0, 0, 50, 10), 1, Rect(0, 0, 40, 40), 5, true},
        {"equal extent, more atoms", Rect(0, 0, 40, 10), 3, Rect(0, 0, 10, 40), 2, true},
        {"equal extent, equal atoms", Rect(0, 0, 40, 10), 2, Rect(0, 0, 10, 40), 2, false},
        {"smaller extent but more atoms", Rect(0, 0, 10, 10), 4, Rect(0, 0, 40, 40), 3, true},
        {"smaller extent, fewer atoms", Rect(0, 0, 10, 10), 2, Rect(0, 0, 40, 40), 3, false},
    };
    for (const Case& c : cases) {
        CT::InterpretedMolCT mine;
        CT::InterpretedMolCT other;
        mine.setBounds(c.mine);
        other.setBounds(c.other);
        for (int i = 0; i < c.myAtoms; ++i)
            mine.addAtom();
        for (int i = 0; i < c.otherAtoms; ++i)
            other.addAtom();
        EXPECT_EQ(c.bigger, mine.isBigger(other)) << c.what;
    }
}

TEST(InterpretedMolCTTest, BondLineOutsideTheStoreIsTheEmptyLine)
{
    CT::InterpretedMolCT molecule;
    chain(molecule, {{0, 0}, {10, 0}, {20, 0}});
    CT::MolCT::BondRangeType bonds = molecule.allBonds();
    const int first = *bonds.first;
    // Advances the local copy of the range to reach the second bond, which gets no lines and so
    // has no store to look in.
    const int second = *(++bonds.first);
    setLines(molecule, first, {line(0, 0, 10, 0, false, true, 3), line(0, 2, 10, 2, true, false, 2)});

    EXPECT_EQ(2, molecule.getInterpretedBondLine(first, 1).mWidth);
    EXPECT_FLOAT_EQ(2, molecule.getInterpretedBondLine(first, 1).mStartY);
    // One index below the list, one just past its two lines, and one on a bond without lines.
    for (const auto& at : std::vector<std::pair<int, int>>{{first, -1}, {first, 2}, {second, 0}}) {
        const CT::InterpretedBondLineType& empty = molecule.getInterpretedBondLine(at.first, at.second);
        // The address is compared because the accessor returns a reference: a miss must yield the
        // shared static line, not a temporary. Its width of 0 and two free ends are what callers
        // see for a missing line.
        EXPECT_EQ(&CT::InterpretedMolCT::mEmptyBondLine, &empty) << at.first << " " << at.second;
        EXPECT_EQ(0, empty.mWidth);
        EXPECT_TRUE(empty.mStartFree && empty.mEndFree);
    }
}

TEST(InterpretedMolCTMetricsTest, BondLineLengthsByFreeEnds)
{
    CT::InterpretedMolCT molecule;
    chain(molecule, {{0, 0}, {10, 0}});
    // The lengths are 5 (a 3-4-5 triangle) with one free end, 0, 10 with two free ends, and 20
    // with none.
    setLines(molecule, firstBond(molecule),
             {line(0, 0, 3, 4, true, false, 2), line(0, 0, 0, 0, false, false, 4), line(0, 0, 6, 8, true, true, 3),
              line(0, 0, 0, 20, false, false, -1)});
    CT::Metrics::InterpretedMolCTMetrics metrics(&molecule);
    metrics.calcBondLineLength();
    EXPECT_EQ(3, metrics.mLineCount); // the zero-length line is left out
    // The mean is (5 + 10 + 20) / 3, over the three lines that have a length.
    EXPECT_FLOAT_EQ(35.0f / 3, metrics.mLineLength);
    EXPECT_EQ(1, metrics.mOneFreeCount);
    EXPECT_FLOAT_EQ(5, metrics.mOneFreeLength);
    EXPECT_EQ(1, metrics.mTwoFreeCount);
    EXPECT_FLOAT_EQ(10, metrics.mTwoFreeLength);
    EXPECT_EQ(1, metrics.mNoFreeCount);
    EXPECT_FLOAT_EQ(20, metrics.mNoFreeLength);
    // Width and length leave out different lines: the zero-length line still adds its width 4
    // here, while the line of width -1 was counted for length.
    metrics.calcBondLineWidth();
    EXPECT_FLOAT_EQ(3, metrics.mLineWidth); // (2 + 4 + 3) / 3; the negative width is skipped

    // A bond without drawn lines gives zero counts and lengths, but the mean width stays at -1, so
    // "not measured" must be tested differently for the two.
    CT::InterpretedMolCT bare;
    chain(bare, {{0, 0}, {10, 0}});
    CT::Metrics::InterpretedMolCTMetrics none(&bare);
    none.calcBondLineLength();
    none.calcBondLineWidth();
    EXPECT_EQ(0, none.mLineCount);
    EXPECT_EQ(0, none.mNoFreeCount);
    EXPECT_FLOAT_EQ(0, none.mLineLength);
    EXPECT_FLOAT_EQ(0, none.mNoFreeLength);
    EXPECT_FLOAT_EQ(-1, none.mLineWidth);
}

TEST(InterpretedMolCTMetricsTest, LettersCountNonEmptyCharacterBoxes)
{
    CT::InterpretedMolCT molecule;
    const int atom = molecule.addAtom();
    CT::InterpretedAtomPropertyStoreType store;
    store.mCharacterBoxes = {Rect(0, 0, 4, 10), Rect(0, 0, 0, 0), Rect(0, 0, 8, 6)};
    molecule.setAtomInterpretedProperty(atom, CT::AtomInterpretedPropertyType(store));
    CT::Metrics::InterpretedMolCTMetrics metrics(&molecule);
    metrics.calcLetters();
    EXPECT_EQ(2, metrics.mLetterCount);
    // The size of a letter is the longer side of its box: 10 for 4 x 10 and 8 for 8 x 6, mean 9.
    // The empty box enters neither the count nor the mean.
    EXPECT_FLOAT_EQ(9, metrics.mLetterSize);
}

TEST(InterpretedMolCTMetricsTest, PageMeansAreOverMolecules)
{
    CT::InterpretedMolCT one;
    chain(one, {{0, 0}, {10, 0}});
    setLines(one, firstBond(one), {line(0, 0, 10, 0, false, false, 1)});
    CT::InterpretedMolCT nine;
    chain(nine, {{0, 0}, {20, 0}});
    std::vector<CT::InterpretedBondLineType> lines(9, line(0, 0, 20, 0, false, false, 1));
    setLines(nine, firstBond(nine), lines);

    CT::Metrics::InterpretedMolCTMetricsListener listener;
    // -1 marks a page that has not been measured; after calcBondLine a kind with no lines reads 0
    // instead.
    EXPECT_EQ(-1, listener.mNoFreeCount);
    // Entries are keyed by the molecule's address, and the metrics are built from the same
    // pointer, so the molecules must outlive the listener's use of them.
    listener.getMetrics().emplace(&one, CT::Metrics::InterpretedMolCTMetrics(&one));
    listener.getMetrics().emplace(&nine, CT::Metrics::InterpretedMolCTMetrics(&nine));
    listener.calcBondLine();
    EXPECT_EQ(10, listener.mNoFreeCount);
    // Each molecule weighs the same: (10 + 20) / 2 = 15. A mean over the ten lines would be (10 +
    // 9 * 20) / 10 = 19. The counts, by contrast, are summed: 1 + 9.
    EXPECT_FLOAT_EQ(15, listener.mNoFreeLength);
    EXPECT_EQ(10, listener.mLineCount);
    EXPECT_FLOAT_EQ(15, listener.mLineLength);
    EXPECT_EQ(0, listener.mTwoFreeCount);
    EXPECT_FLOAT_EQ(0, listener.mTwoFreeLength);
}

TEST(InterpretedMolCTMetricsTest, DegAngle)
{
    struct Case {
        const char* what;
        std::pair<float, float> b;
        std::pair<float, float> c;
        float expected;
    };
    // The angle is measured at the first atom, which sits at the origin. An arm of length 5, such
    // as (3, 4), is too short and gives -1, while arms of length 10 are accepted.
    const Case cases[] = {
        {"right angle", {10, 0}, {0, 10}, 90},
        {"straight", {10, 0}, {-10, 0}, 180},
        {"b at distance 5", {3, 4}, {0, 10}, -1},
        {"c at distance 5", {10, 0}, {0, 5}, -1},
    };
    for (const Case& c : cases) {
        CT::MolCT molecule;
        const int a = molecule.addAtom();
        const int b = molecule.addAtom();
        const int d = molecule.addAtom();
        molecule.setAtomXY(a, 0, 0);
        molecule.setAtomXY(b, c.b.first, c.b.second);
        molecule.setAtomXY(d, c.c.first, c.c.second);
        EXPECT_NEAR(c.expected, CT::Metrics::degAngle<float>(molecule, a, b, d), 1e-3) << c.what;
        // An index with no atom behind it gives -1 rather than an error.
        EXPECT_FLOAT_EQ(-1, CT::Metrics::degAngle<float>(molecule, a, b, d + 100)) << c.what;
    }
}

TEST(InterpretedMolCTMetricsTest, AverageBondLengthInBounds)
{
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> atoms;
        Rect rect;
        float expected;
    };
    // The result is the bond length after scaling the molecule to fit the rectangle. A side
    // without extent sets no scale: the vertical bond uses 40 / 10 = 4 and ignores the width 200.
    // The square has ratios 3 and 6, and the smaller gives 10 * 3 = 30. With no extent or no bond
    // the answer is -1.
    const Case cases[] = {
        {"horizontal bond, width sets the scale", {{0, 0}, {10, 0}}, Rect(0, 0, 50, 50), 50},
        {"vertical bond in a wide rectangle", {{3, 3}, {3, 13}}, Rect(100, 100, 200, 40), 40},
        {"square fitted by the smaller ratio", {{0, 0}, {10, 0}, {10, 10}}, Rect(0, 0, 30, 60), 30},
        {"atoms on one point", {{5, 5}, {5, 5}}, Rect(0, 0, 50, 50), -1},
        {"single atom", {{5, 5}}, Rect(0, 0, 50, 50), -1},
    };
    for (const Case& c : cases) {
        CT::InterpretedMolCT molecule;
        chain(molecule, c.atoms);
        EXPECT_NEAR(c.expected, CT::Metrics::measureAverageBondLengthInBounds<float>(molecule, c.rect), 1e-3)
            << c.what;
        // Measuring must leave the molecule as it was, so the first atom still has its original x.
        EXPECT_FLOAT_EQ(c.atoms.front().first, molecule.getAtomX(*molecule.allAtoms().first)) << c.what;
    }
}

} // namespace
