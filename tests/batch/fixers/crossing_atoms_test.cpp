// Crossing atoms on hand-built groups: a vertex where a horizontal and a
// vertical line cross at (50, 50), with two more lines of 50 elsewhere in
// the group for the average length.

#include "item_helpers.h"

#include "batch/ctbuilders/GroupBuilding.h"
#include "batch/fixers/CrossingAtoms.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace CtBuildersTest {

namespace {

struct CrossingLayout {
    int upperTop = 0;        // the upper half of the vertical line starts at (50, upperTop)
    int lowerBottom = 100;   // and the lower half ends at (50, lowerBottom)
    int upperStyle = 0;      // and has this style
    int rightStyle = 0;      // style of the right half of the horizontal line
    bool labelAtTop = false; // a label at the upper end
    bool labelAtVertex = false;
    bool otherLines = true; // the two lines elsewhere
};

class CrossingAtomTest : public ItemStoreTest {
protected:
    void build(const CrossingLayout& layout)
    {
        BondLineItemStore& lines = mStore.mBondLineItemStore;
        const BondLineItem* items[6] = {
            &addLine(lines, 0, 50, 50, 50, 0, true, false),
            &addLine(lines, 50, 50, 100, 50, layout.rightStyle, false, true),
            &addLine(lines, 50, layout.upperTop, 50, 50, layout.upperStyle, true, false),
            &addLine(lines, 50, 50, 50, layout.lowerBottom, 0, false, true),
            nullptr,
            nullptr,
        };
        if (layout.otherLines) {
            items[4] = &addLine(lines, 200, 0, 250, 0);
            items[5] = &addLine(lines, 250, 0, 300, 0);
        }
        mLabel = addLabel(mStore.mAtomItemStore, "N", 44, layout.upperTop - 16);
        AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
        AtomItemGroupMember& left = atoms.create();
        AtomItemGroupMember& vertex = atoms.create();
        AtomItemGroupMember& right = atoms.create();
        AtomItemGroupMember& top = atoms.create();
        AtomItemGroupMember& bottom = atoms.create();
        if (layout.labelAtTop)
            top.mpItem = &mStore.mAtomItemStore.get(0);
        if (layout.labelAtVertex)
            vertex.mpItem = &mStore.mAtomItemStore.get(0);
        CtItemGroupBuilder builder;
        builder.createBondLine(mGroup, items[0], left, vertex);
        builder.createBondLine(mGroup, items[1], vertex, right);
        builder.createBondLine(mGroup, items[2], top, vertex);
        builder.createBondLine(mGroup, items[3], vertex, bottom);
        if (layout.otherLines) {
            AtomItemGroupMember& a = atoms.create();
            AtomItemGroupMember& b = atoms.create();
            AtomItemGroupMember& c = atoms.create();
            builder.createBondLine(mGroup, items[4], a, b);
            builder.createBondLine(mGroup, items[5], b, c);
        }
    }

    const BondLineItem& item(int id) { return mStore.mBondLineItemStore.get(id); }
    const BondLineItemGroupMember& member(int id) { return mGroup.mBondLineItemGroupMemberStore.get(id); }

    CtItemGroup mGroup;
    AtomItem mLabel;
};

TEST_F(CrossingAtomTest, CrossingIsUndoneWhenAHalfIsShortOrLong)
{
    struct Case {
        const char* name;
        CrossingLayout layout;
        bool fixed;
    };
    const Case cases[] = {
        {"short upper half", {30, 100, 0, 0, false, false, true}, true},
        {"long upper half, short lower half", {-20, 70, 0, 0, false, false, true}, true},
        // Four bonds drawn to one atom, one of them long.
        {"long upper half, no short half", {-20, 100, 0, 0, false, false, true}, false},
        {"dashed second line", {30, 100, 1, 0, false, false, true}, false},
        {"halves between the limits", {10, 100, 0, 0, false, false, true}, false},
        {"short half ends at a label", {30, 100, 0, 0, true, false, true}, false},
        {"labelled vertex", {30, 100, 0, 0, false, true, true}, false},
        {"plain and dashed halves", {30, 100, 0, 1, false, false, true}, false},
        {"no other lines", {10, 100, 0, 0, false, false, false}, true},
    };
    for (const Case& c : cases) {
        mStore.clear();
        mGroup.clear();
        build(c.layout);
        CrossingAtomFixer fixer;
        fixer.mpCtItemGroup = &mGroup;
        fixer.fixGroup();
        const AtomItemGroupMember& vertex = mGroup.mAtomItemGroupMemberStore.get(1);
        EXPECT_EQ(c.fixed, vertex.mBondLineItemGroupMemberIds.empty()) << c.name;
        EXPECT_EQ(c.fixed ? 1 : 0, fixer.mCrossingAtomFinder.mCrossingAtoms.size()) << c.name;
        if (!c.fixed) {
            for (int id = 0; id < 4; ++id)
                EXPECT_EQ(nullptr, item(id).mpLink) << c.name << " line " << id;
            continue;
        }
        // Each crossing line runs through the crossing as one line.
        EXPECT_EQ(BasicPoint<int>(0, 50), item(0).mSection.first) << c.name;
        EXPECT_EQ(BasicPoint<int>(100, 50), item(0).mSection.second) << c.name;
        EXPECT_EQ(BasicPoint<int>(50, c.layout.upperTop), item(2).mSection.first) << c.name;
        EXPECT_EQ(BasicPoint<int>(50, c.layout.lowerBottom), item(2).mSection.second) << c.name;
        EXPECT_EQ(0, member(0).mAtomItemGroupMemberIds[0]);
        EXPECT_EQ(2, member(0).mAtomItemGroupMemberIds[1]);
        EXPECT_EQ(3, member(2).mAtomItemGroupMemberIds[0]);
        EXPECT_EQ(4, member(2).mAtomItemGroupMemberIds[1]);
        EXPECT_EQ(-1, member(1).mAtomItemGroupMemberIds[0]);
        EXPECT_EQ(-1, member(3).mAtomItemGroupMemberIds[1]);
        EXPECT_EQ(1u, mGroup.mAtomItemGroupMemberStore.get(2).mBondLineItemGroupMemberIds.count(0));
        EXPECT_EQ(0u, mGroup.mAtomItemGroupMemberStore.get(2).mBondLineItemGroupMemberIds.count(1));
        EXPECT_EQ(&item(2), item(0).mpLink);
        EXPECT_EQ(&item(0), item(2).mpLink);
    }
}

// Five lines at one vertex: a crossing at (50, 50) and two more lines that
// grouping joined to it, the first starting at (50, firstTop), the second
// at (50, 70).
void buildFiveLines(CtItemStore& store, CtItemGroup& group, int firstTop)
{
    BondLineItemStore& lines = store.mBondLineItemStore;
    const BondLineItem* items[5] = {
        &addLine(lines, 0, 50, 48, 50, 0, true, false),   &addLine(lines, 52, 50, 100, 50, 0, false, true),
        &addLine(lines, 50, 10, 50, 48, 0, true, false),  &addLine(lines, 50, firstTop, 80, 100, 0, false, true),
        &addLine(lines, 50, 70, 20, 100, 0, false, true),
    };
    AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    for (int i = 0; i < 6; ++i)
        atoms.create();
    CtItemGroupBuilder builder;
    const int ends[5][2] = {{0, 1}, {1, 2}, {3, 1}, {1, 4}, {1, 5}};
    for (int i = 0; i < 5; ++i)
        builder.createBondLine(group, items[i], atoms.get(ends[i][0]), atoms.get(ends[i][1]));
}

// The two far lines meet 20 below the crossing.
TEST_F(CrossingAtomTest, OverconnectedCrossingGetsItsJunctionBack)
{
    buildFiveLines(mStore, mGroup, 70);
    CrossingAtomFixer fixer;
    fixer.mpCtItemGroup = &mGroup;
    fixer.fixGroup();
    const AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    ASSERT_EQ(7, atoms.size());
    // The new junction holds the two far lines and the vertical line, which
    // now runs through the crossing to it.
    EXPECT_EQ((std::set<int>{2, 3, 4}), atoms.get(6).mBondLineItemGroupMemberIds);
    EXPECT_EQ(3, member(2).mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(6, member(2).mAtomItemGroupMemberIds[1]);
    EXPECT_EQ(6, member(3).mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(6, member(4).mAtomItemGroupMemberIds[0]);
    EXPECT_TRUE(atoms.get(1).mBondLineItemGroupMemberIds.empty());
    EXPECT_EQ(BasicPoint<int>(0, 50), item(0).mSection.first);
    EXPECT_EQ(BasicPoint<int>(100, 50), item(0).mSection.second);
    EXPECT_EQ(BasicPoint<int>(50, 10), item(2).mSection.first);
    EXPECT_EQ(BasicPoint<int>(50, 70), item(2).mSection.second);
    // The joining line was made in the item store.
    EXPECT_EQ(6, mStore.mBondLineItemStore.size());
}

// One of the two other lines starts next to the crossing.
TEST_F(CrossingAtomTest, FiveLinesWithTwoNearTheCrossingAreNotOverconnected)
{
    buildFiveLines(mStore, mGroup, 52);
    CrossingAtomFixer fixer;
    fixer.mpCtItemGroup = &mGroup;
    fixer.fixGroup();
    const AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    EXPECT_EQ(6, atoms.size());
    EXPECT_EQ(5u, atoms.get(1).mBondLineItemGroupMemberIds.size());
    EXPECT_EQ(5, mStore.mBondLineItemStore.size());
}

// A horizontal line crossed at x 30 and at x 70: its middle piece belongs
// to both crossings.
TEST_F(CrossingAtomTest, SecondCrossingTakesTheLineJoinedAtTheFirst)
{
    BondLineItemStore& lines = mStore.mBondLineItemStore;
    const BondLineItem* items[7] = {
        &addLine(lines, 0, 50, 30, 50),  &addLine(lines, 30, 50, 70, 50), &addLine(lines, 70, 50, 100, 50),
        &addLine(lines, 30, 10, 30, 50), &addLine(lines, 30, 50, 30, 90), &addLine(lines, 70, 10, 70, 50),
        &addLine(lines, 70, 50, 70, 90),
    };
    AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    for (int i = 0; i < 8; ++i)
        atoms.create();
    CtItemGroupBuilder builder;
    const int ends[7][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 1}, {1, 5}, {6, 2}, {2, 7}};
    for (int i = 0; i < 7; ++i)
        builder.createBondLine(mGroup, items[i], atoms.get(ends[i][0]), atoms.get(ends[i][1]));

    CrossingAtomFixer fixer;
    fixer.mpCtItemGroup = &mGroup;
    fixer.fixGroup();
    EXPECT_EQ(2, fixer.mCrossingAtomFinder.mCrossingAtoms.size());
    EXPECT_EQ(BasicPoint<int>(0, 50), item(0).mSection.first);
    EXPECT_EQ(BasicPoint<int>(100, 50), item(0).mSection.second);
    EXPECT_EQ(0, member(0).mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(3, member(0).mAtomItemGroupMemberIds[1]);
    EXPECT_EQ((std::set<int>{0}), atoms.get(3).mBondLineItemGroupMemberIds);
    EXPECT_TRUE(atoms.get(1).mBondLineItemGroupMemberIds.empty());
    EXPECT_TRUE(atoms.get(2).mBondLineItemGroupMemberIds.empty());
    EXPECT_EQ(-1, member(1).mAtomItemGroupMemberIds[0]);
    EXPECT_EQ(-1, member(2).mAtomItemGroupMemberIds[0]);
}

// Three lines at the vertex (50, 50): the horizontal line's two halves and
// the upper half of the vertical line from (50, upperTop); two more lines of
// 50 elsewhere set the average length.
void buildSemiGapped(CtItemStore& store, CtItemGroup& group, int upperTop)
{
    BondLineItemStore& lines = store.mBondLineItemStore;
    const BondLineItem* items[5] = {
        &addLine(lines, 0, 50, 50, 50, 0, true, false),
        &addLine(lines, 50, 50, 100, 50, 0, false, true),
        &addLine(lines, 50, upperTop, 50, 50, 0, true, false),
        &addLine(lines, 200, 0, 250, 0),
        &addLine(lines, 250, 0, 300, 0),
    };
    AtomItemGroupMemberStore& atoms = group.mAtomItemGroupMemberStore;
    for (int i = 0; i < 7; ++i)
        atoms.create();
    CtItemGroupBuilder builder;
    const int ends[5][2] = {{0, 1}, {1, 2}, {3, 1}, {4, 5}, {5, 6}};
    for (int i = 0; i < 5; ++i)
        builder.createBondLine(group, items[i], atoms.get(ends[i][0]), atoms.get(ends[i][1]));
}

// The lower half of the vertical line starts 6 below the crossing at a
// junction of its own.
TEST_F(CrossingAtomTest, SemiGappedCrossingTakesTheLineBeyondTheGap)
{
    buildSemiGapped(mStore, mGroup, 10);
    AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    AtomItemGroupMember& gap = atoms.create();
    AtomItemGroupMember& bottom = atoms.create();
    CtItemGroupBuilder().createBondLine(mGroup, &addLine(mStore.mBondLineItemStore, 50, 56, 50, 100, 0, false, true),
                                        gap, bottom);
    CrossingAtomFixer fixer;
    fixer.mpCtItemGroup = &mGroup;
    fixer.fixGroup();
    // Every half lies between the length limits: the gap alone confirms it.
    ASSERT_EQ(1, fixer.mCrossingAtomFinder.mCrossingAtoms.size());
    EXPECT_TRUE(atoms.get(1).mBondLineItemGroupMemberIds.empty());
    EXPECT_TRUE(atoms.get(gap.getId()).mBondLineItemGroupMemberIds.empty());
    EXPECT_EQ(BasicPoint<int>(0, 50), item(0).mSection.first);
    EXPECT_EQ(BasicPoint<int>(100, 50), item(0).mSection.second);
    EXPECT_EQ(BasicPoint<int>(50, 10), item(2).mSection.first);
    EXPECT_EQ(BasicPoint<int>(50, 100), item(2).mSection.second);
    EXPECT_EQ(bottom.getId(), member(2).mAtomItemGroupMemberIds[1]);
    EXPECT_EQ(1u, atoms.get(bottom.getId()).mBondLineItemGroupMemberIds.count(2));
    EXPECT_EQ(&item(2), item(0).mpLink);
    EXPECT_EQ(&item(0), item(2).mpLink);
}

// The upper half runs from (50, -30), longer than the long limit; a label
// lies below the horizontal line, its centre offset from the vertical line.
TEST_F(CrossingAtomTest, SemiGappedStubIsCarriedOnToALabelAcrossTheLine)
{
    struct Case {
        int labelOffset; // label centre x minus 49
        bool made;       // a line is made from the stub to the label
        bool fixed;
    };
    // Off the stub's line by more than 9 no line is made; a made line that
    // does not continue the stub leaves no crossing, but it stays.
    const Case cases[] = {{0, true, true}, {6, true, false}, {12, false, false}};
    for (const Case& c : cases) {
        mStore.clear();
        mGroup.clear();
        buildSemiGapped(mStore, mGroup, -30);
        // One character, 12 wide and 16 high, centred on (49 + offset, 64).
        addLabel(mStore.mAtomItemStore, "N", 44 + c.labelOffset, 57);
        AtomItemGroupMember& labelled = mGroup.mAtomItemGroupMemberStore.create();
        labelled.mpItem = &mStore.mAtomItemStore.get(0);
        CrossingAtomFixer fixer;
        fixer.mpCtItemGroup = &mGroup;
        fixer.fixGroup();
        const AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
        EXPECT_EQ(c.fixed ? 1 : 0, fixer.mCrossingAtomFinder.mCrossingAtoms.size()) << c.labelOffset;
        EXPECT_EQ(c.made ? 6 : 5, mStore.mBondLineItemStore.size()) << c.labelOffset;
        if (!c.fixed) {
            EXPECT_EQ(c.made ? 4u : 3u, atoms.get(1).mBondLineItemGroupMemberIds.size()) << c.labelOffset;
            for (int id = 0; id < mStore.mBondLineItemStore.size(); ++id)
                EXPECT_EQ(nullptr, item(id).mpLink) << c.labelOffset << " line " << id;
            continue;
        }
        // The new line of width 1 ran from the stub's end to the label's
        // centre; the stub now covers it.
        const BondLineItem& added = item(5);
        EXPECT_EQ(1, added.mWidth);
        EXPECT_EQ(0, added.mStyle);
        EXPECT_FALSE(added.mStartFree);
        EXPECT_TRUE(added.mEndFree);
        EXPECT_EQ(BasicPoint<int>(50, -30), item(2).mSection.first) << c.labelOffset;
        EXPECT_EQ(BasicPoint<int>(49 + c.labelOffset, 64), item(2).mSection.second) << c.labelOffset;
        EXPECT_TRUE(atoms.get(1).mBondLineItemGroupMemberIds.empty()) << c.labelOffset;
        EXPECT_EQ(labelled.getId(), member(2).mAtomItemGroupMemberIds[1]) << c.labelOffset;
        EXPECT_EQ(BasicPoint<int>(100, 50), item(0).mSection.second) << c.labelOffset;
    }
}

} // namespace

// A bond from A (0, 50) to B (100, 50), drawn from (0, 47) to (100, 53), in a
// zigzag chain, and a second stroke from A's line end that crosses it and
// stops loose.
TEST_F(CrossingAtomTest, ASecondStrokeCrossingABondJoinsItsAtomsOnlyWhenItEndsBesideThem)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2; // the second stroke
        bool startAtA;      // its start is A; otherwise both its ends are loose
        bool joined;
    };
    const Case cases[] = {
        {"crossed double bond", 0, 53, 100, 47, true, true},
        {"loose end far from B", 0, 53, 60, 35, true, false},
        {"line passing over the bond", 50, 0, 50, 100, false, false},
    };
    for (const Case& c : cases) {
        mStore.mBondLineItemStore.restart();
        mGroup.clear();
        BondLineItemStore& lines = mStore.mBondLineItemStore;
        AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
        AtomItemGroupMember& a = atoms.create();
        AtomItemGroupMember& b = atoms.create();
        AtomItemGroupMember& beforeA = atoms.create();
        AtomItemGroupMember& afterB = atoms.create();
        AtomItemGroupMember& loose = atoms.create();
        CtItemGroupBuilder builder;
        builder.createBondLine(mGroup, &addLine(lines, 0, 47, 100, 53, 0, false, false), a, b);
        builder.createBondLine(mGroup, &addLine(lines, -25, 93, 0, 50, 0, true, false), beforeA, a);
        builder.createBondLine(mGroup, &addLine(lines, 100, 50, 125, 7, 0, false, true), b, afterB);
        AtomItemGroupMember& start = c.startAtA ? a : atoms.create();
        const BondLineItemGroupMember& stroke =
            builder.createBondLine(mGroup, &addLine(lines, c.x1, c.y1, c.x2, c.y2, 0, !c.startAtA, true), start, loose);
        CrossingAtomFixer fixer;
        fixer.mpCtItemGroup = &mGroup;
        fixer.fixGroup();
        const std::set<int> ends(stroke.mAtomItemGroupMemberIds, stroke.mAtomItemGroupMemberIds + 2);
        if (c.joined) {
            EXPECT_EQ((std::set<int>{a.getId(), b.getId()}), ends) << c.name;
            EXPECT_EQ(1u, atoms.get(b.getId()).mBondLineItemGroupMemberIds.count(stroke.getId())) << c.name;
            EXPECT_TRUE(atoms.get(loose.getId()).mBondLineItemGroupMemberIds.empty()) << c.name;
        } else {
            EXPECT_EQ(1u, ends.count(loose.getId())) << c.name;
            EXPECT_EQ(0u, atoms.get(b.getId()).mBondLineItemGroupMemberIds.count(stroke.getId())) << c.name;
        }
    }
}

// The crossed double bond of the test above with both strokes cut where
// they cross, at (50, 50): four halves of about a bond each, none short,
// meet at a vertex. They are the two strokes again, joined to A and B.
TEST_F(CrossingAtomTest, CrossedDoubleBondStrokesAreJoinedThroughTheirCrossing)
{
    BondLineItemStore& lines = mStore.mBondLineItemStore;
    AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    AtomItemGroupMember& a = atoms.create();
    AtomItemGroupMember& b = atoms.create();
    AtomItemGroupMember& vertex = atoms.create();
    AtomItemGroupMember& loose = atoms.create();
    AtomItemGroupMember& beforeA = atoms.create();
    AtomItemGroupMember& afterB = atoms.create();
    CtItemGroupBuilder builder;
    const BondLineItemGroupMember& first =
        builder.createBondLine(mGroup, &addLine(lines, 0, 47, 50, 50, 0, false, false), a, vertex);
    builder.createBondLine(mGroup, &addLine(lines, 50, 50, 100, 53, 0, false, false), vertex, b);
    const BondLineItemGroupMember& second =
        builder.createBondLine(mGroup, &addLine(lines, 0, 53, 50, 50, 0, false, false), a, vertex);
    builder.createBondLine(mGroup, &addLine(lines, 50, 50, 96, 47, 0, false, true), vertex, loose);
    builder.createBondLine(mGroup, &addLine(lines, -25, 93, 0, 50, 0, true, false), beforeA, a);
    builder.createBondLine(mGroup, &addLine(lines, 100, 50, 125, 7, 0, false, true), b, afterB);
    CrossingAtomFixer fixer;
    fixer.mpCtItemGroup = &mGroup;
    fixer.fixGroup();
    EXPECT_EQ(1, fixer.mCrossingAtomFinder.mCrossingAtoms.size());
    EXPECT_TRUE(atoms.get(vertex.getId()).mBondLineItemGroupMemberIds.empty());
    EXPECT_TRUE(atoms.get(loose.getId()).mBondLineItemGroupMemberIds.empty());
    for (const BondLineItemGroupMember* stroke : {&first, &second})
        EXPECT_EQ((std::set<int>{a.getId(), b.getId()}),
                  std::set<int>(stroke->mAtomItemGroupMemberIds, stroke->mAtomItemGroupMemberIds + 2))
            << stroke->getId();
}

// The same crossed double bond beyond a dense field of short separate
// strokes, as a page of hatching gives: it is still joined, and the fixer
// looks at the strokes near each one only: every pair of the 202 500
// strokes would be 2 * 10^10 tests.
TEST_F(CrossingAtomTest, CrossedDoubleBondBesideManyStrokesIsJoinedInBoundedTime)
{
    BondLineItemStore& lines = mStore.mBondLineItemStore;
    AtomItemGroupMemberStore& atoms = mGroup.mAtomItemGroupMemberStore;
    CtItemGroupBuilder builder;
    const int side = 450;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            const int x = 10 * column;
            const int y = 10 * row;
            builder.createBondLine(mGroup, &addLine(lines, x, y, x + 4, y + (column + row) % 5), atoms.create(),
                                   atoms.create());
        }
    const int left = 10 * side + 100;
    AtomItemGroupMember& a = atoms.create();
    AtomItemGroupMember& b = atoms.create();
    AtomItemGroupMember& beforeA = atoms.create();
    AtomItemGroupMember& afterB = atoms.create();
    AtomItemGroupMember& loose = atoms.create();
    builder.createBondLine(mGroup, &addLine(lines, left, 47, left + 100, 53, 0, false, false), a, b);
    builder.createBondLine(mGroup, &addLine(lines, left - 25, 93, left, 50, 0, true, false), beforeA, a);
    builder.createBondLine(mGroup, &addLine(lines, left + 100, 50, left + 125, 7, 0, false, true), b, afterB);
    const BondLineItemGroupMember& stroke =
        builder.createBondLine(mGroup, &addLine(lines, left, 53, left + 100, 47, 0, false, true), a, loose);
    CrossingAtomFixer fixer;
    fixer.mpCtItemGroup = &mGroup;
    const std::clock_t start = std::clock();
    fixer.fixGroup();
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    EXPECT_EQ((std::set<int>{a.getId(), b.getId()}),
              std::set<int>(stroke.mAtomItemGroupMemberIds, stroke.mAtomItemGroupMemberIds + 2));
    EXPECT_TRUE(atoms.get(loose.getId()).mBondLineItemGroupMemberIds.empty());
    // Well under a second in the sanitizer build now.
    EXPECT_LT(seconds, 20.0);
}

} // namespace CtBuildersTest
