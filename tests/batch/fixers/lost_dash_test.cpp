// The lost-dash fixer on hand-built item stores: a short line or a one-dash
// bond next to a dashed or hashed bond becomes one of its dashes. Drawn in
// pixels with a character size of 20.

#include "item_helpers.h"

#include "batch/ctbuilders/ComposedBondCreator.h"
#include "batch/fixers/ItemStoreFixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <vector>

namespace CtBuildersTest {

namespace {

typedef ComposedBondBuilders::ComposingLine Piece;
typedef ComposedBondBuilders::ComposedBond Bond;

struct Stroke {
    int x1, y1, x2, y2;
};

class LostDashTest : public ItemStoreTest {
protected:
    void SetUp() override
    {
        ItemStoreTest::SetUp();
        MetricsMetaData<float>::mMaxDashLength = 8;
        ComposedBondBuilders::ComposingLineMeta<float>::resetTolerances();
        ComposedBondBuilders::ComposingLineMeta<float>::mDocumentPageAvgCharacterSize = 20;
        ComposedBondBuilders::ComposedBondMeta<float>::mLineDistanceTol = 5;
        ComposedBondBuilders::ComposedBondTypeMeta<float>::mComposedBondType = 0;
    }
    void TearDown() override
    {
        ComposedBondBuilders::ComposingLineMeta<float>::resetTolerances();
        ComposedBondBuilders::ComposingLineMeta<float>::mDocumentPageAvgCharacterSize = -1;
        ComposedBondBuilders::ComposedBondMeta<float>::mLineDistanceTol = -1;
        ComposedBondBuilders::ComposedBondTypeMeta<float>::mComposedBondType = 0;
        ItemStoreTest::TearDown();
    }

    // A composed bond of the strokes, composed and styled as the bond
    // builder does, and its line in the store and the dashed map.
    BondLineItem& addBond(const std::vector<Stroke>& strokes)
    {
        mBonds.emplace_back();
        Bond& bond = mBonds.back();
        bond.setId(static_cast<int>(mBonds.size()) - 1);
        ComposedBondBuilders::ComposedBondCreator creator;
        for (const Stroke& stroke : strokes) {
            mPieces.emplace_back();
            Piece& piece = mPieces.back();
            piece.mSection.init(stroke.x1, stroke.y1, stroke.x2, stroke.y2);
            piece.mBox = BasicBox<int>(piece.mSection.first, piece.mSection.second);
            piece.mCentre = ComposedBondBuilders::boxCentre(piece.mBox);
            creator.addComposingLine(bond, piece);
        }
        ComposedBondBuilders::ComposedBondLineStylePerceiver style(&bond);
        style.perceive();
        BondLineItem& line = mStore.mBondLineItemStore.create();
        line.mSection = bond.mSection;
        line.mBox = bond.mBox;
        line.mWidth = bond.mWidth;
        line.mStyle = bond.mStyle;
        line.mDashed = bond.mStyle == 1 || bond.mStyle == 2;
        mStore.mDashedBondLineItemMap.mBonds[&line] = &bond;
        return line;
    }

    // Dashes along the x axis from x, each 8 long, one every 12 pixels.
    BondLineItem& addDashedLine(int x, int count)
    {
        std::vector<Stroke> strokes;
        for (int i = 0; i < count; ++i)
            strokes.push_back({x + 12 * i, 0, x + 12 * i + 8, 0});
        return addBond(strokes);
    }

    // A hashed wedge of upright strokes every 8 pixels from x = 0, growing
    // by 2 from 8 pixels; the strokes at the indexes in missing are left
    // out.
    BondLineItem& addHashedWedge(int count, const std::vector<int>& missing = {})
    {
        std::vector<Stroke> strokes;
        for (int i = 0; i < count; ++i) {
            bool left = false;
            for (int m : missing)
                left = left || m == i;
            if (!left)
                strokes.push_back({8 * i, -(4 + i), 8 * i, 4 + i});
        }
        return addBond(strokes);
    }

    std::list<Piece> mPieces;
    std::list<Bond> mBonds;
};

TEST_F(LostDashTest, ShortLineOnTheAxisBecomesAFurtherDash)
{
    BondLineItem& dashed = addDashedLine(0, 3);
    ASSERT_EQ(1, dashed.mStyle);
    ASSERT_EQ(32, dashed.mSection.second.x);
    addLine(mStore.mBondLineItemStore, 36, 0, 44, 0, 0, true, true);
    // The fixer sets the dashed kind itself.
    ComposedBondBuilders::ComposedBondTypeMeta<float>::mComposedBondType = 1;

    LostDashFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(0, ComposedBondBuilders::ComposedBondTypeMeta<float>::mComposedBondType);
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    const BondLineItem& line = mStore.mBondLineItemStore.get(0);
    EXPECT_EQ(1, line.mStyle);
    EXPECT_TRUE(line.mDashed);
    EXPECT_EQ(BasicPoint<int>(0, 0), line.mSection.first);
    EXPECT_EQ(BasicPoint<int>(44, 0), line.mSection.second);
    EXPECT_EQ(44, line.mBox.xMax);
    EXPECT_TRUE(line.mStartFree && line.mEndFree);
    const Bond& bond = mBonds.front();
    ASSERT_EQ(4u, bond.mComposingLines.size());
    // The new dash lives in the store's list and the bond names it.
    ASSERT_EQ(1u, mStore.mDashedBondLineItemMap.mpComposingLines->size());
    EXPECT_EQ(&mStore.mDashedBondLineItemMap.mpComposingLines->back(), bond.mComposingLines.back());
    EXPECT_EQ(bond.getId(), bond.mComposingLines.back()->mComposedBondId);
    EXPECT_EQ(&bond, mStore.mDashedBondLineItemMap.find(&line));
}

TEST_F(LostDashTest, MiddleStrokeOfAHashedWedgeGoesBackIn)
{
    BondLineItem& hashed = addHashedWedge(5, {2});
    const int style = hashed.mStyle;
    ASSERT_TRUE(style == 7 || style == 8);
    addLine(mStore.mBondLineItemStore, 16, -6, 16, 6, 0, true, true);

    LostDashFixer fixer;
    EXPECT_TRUE(fixer.fix());
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    const BondLineItem& line = mStore.mBondLineItemStore.get(0);
    EXPECT_EQ(style, line.mStyle);
    EXPECT_FALSE(line.mDashed);
    const Bond& bond = mBonds.front();
    ASSERT_EQ(5u, bond.mComposingLines.size());
    // The end strokes stay first and last.
    EXPECT_EQ(0, bond.mComposingLines.front()->mSection.first.x);
    EXPECT_EQ(32, bond.mComposingLines.back()->mSection.first.x);

    // Five strokes are a hashed bond: the wrong-dash fixer keeps it.
    WrongDashedBondFixer wrong;
    EXPECT_FALSE(wrong.fix());
    EXPECT_TRUE(mStore.mBondLineItemStore.has(0));
}

TEST_F(LostDashTest, LinesThatAreNoLostDash)
{
    struct Case {
        const char* what;
        Stroke stroke;
        bool startFree, endFree;
        int style;
    };
    // The dashed line runs (0, 0) to (32, 0).
    const Case cases[] = {
        {"joined at both ends", {36, 0, 44, 0}, false, false, 0},
        {"longer than a character", {36, 0, 60, 0}, true, true, 0},
        {"wavy", {36, 0, 44, 0}, true, true, 4},
        {"off the axis", {36, 9, 44, 9}, true, true, 0},
        {"too far along the axis", {56, 0, 64, 0}, true, true, 0},
    };
    for (const Case& c : cases) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        addDashedLine(0, 3);
        addLine(mStore.mBondLineItemStore, c.stroke.x1, c.stroke.y1, c.stroke.x2, c.stroke.y2, c.style, c.startFree,
                c.endFree);
        LostDashFixer fixer;
        EXPECT_FALSE(fixer.fix()) << c.what;
        EXPECT_EQ(2, mStore.mBondLineItemStore.size()) << c.what;
        EXPECT_EQ(3u, mBonds.front().mComposingLines.size()) << c.what;
        EXPECT_TRUE(mStore.mDashedBondLineItemMap.mpComposingLines->empty()) << c.what;
    }
}

TEST_F(LostDashTest, DashBeyondALabelIsNotAdded)
{
    for (bool withLabel : {true, false}) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        addDashedLine(0, 3);
        // The label's character fills the gap between the bond and the dash.
        if (withLabel)
            addLabel(mStore.mAtomItemStore, "N", 36, -8);
        addLine(mStore.mBondLineItemStore, 50, 0, 58, 0, 0, true, true);
        LostDashFixer fixer;
        EXPECT_EQ(!withLabel, fixer.fix()) << withLabel;
        EXPECT_EQ(withLabel ? 2 : 1, mStore.mBondLineItemStore.size()) << withLabel;
        EXPECT_EQ(withLabel ? 3u : 4u, mBonds.front().mComposingLines.size()) << withLabel;
    }
}

TEST_F(LostDashTest, OneDashBondJoinsItsNeighbour)
{
    addDashedLine(0, 3);
    addDashedLine(36, 1);
    ASSERT_EQ(2, mStore.mDashedBondLineItemMap.size());

    LostDashFixer fixer;
    EXPECT_TRUE(fixer.fix());
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    EXPECT_TRUE(mStore.mBondLineItemStore.has(0));
    // The joined bond's line loses its entry with it.
    EXPECT_EQ(1, mStore.mDashedBondLineItemMap.size());
    EXPECT_EQ(44, mStore.mBondLineItemStore.get(0).mSection.second.x);
    EXPECT_EQ(4u, mBonds.front().mComposingLines.size());
}

TEST_F(LostDashTest, SpeckTakenForAOneDashBondTakesNoDash)
{
    struct Case {
        int dashLength;
        bool joined;
    };
    // The line lies on the axis, 4 pixels past the lone dash's end.
    const Case cases[] = {{0, false}, {2, false}, {5, false}, {6, true}, {8, true}};
    for (const Case& c : cases) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        addBond({{0, 0, c.dashLength, 0}});
        addLine(mStore.mBondLineItemStore, c.dashLength + 4, 0, c.dashLength + 12, 0, 0, true, false);
        LostDashFixer fixer;
        EXPECT_EQ(c.joined, fixer.fix()) << c.dashLength;
        EXPECT_EQ(c.joined ? 1 : 2, mStore.mBondLineItemStore.size()) << c.dashLength;
        EXPECT_EQ(c.joined ? 2u : 1u, mBonds.front().mComposingLines.size()) << c.dashLength;
    }
}

TEST_F(LostDashTest, LineCutTwiceAroundASpeckIsJoinedAgain)
{
    // Light pixels cut a line at x = 31 and x = 35, leaving a piece of dash
    // length at its end; the speck between the cuts was composed into a
    // one-dash bond.
    addLine(mStore.mBondLineItemStore, 0, 0, 30, 0, 0, false, true);
    addBond({{33, 0, 33, 0}});
    addLine(mStore.mBondLineItemStore, 36, 0, 44, 0, 0, true, false);
    CtItemStoreFixer fixer;
    EXPECT_TRUE(fixer.fix());
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    const BondLineItem& joined = mStore.mBondLineItemStore.begin()->second;
    EXPECT_EQ(0, joined.mStyle);
    EXPECT_EQ(44, joined.mSection.length);
    EXPECT_FALSE(joined.mStartFree);
    EXPECT_FALSE(joined.mEndFree);
}

TEST_F(LostDashTest, CompetingBondsTakeTheDashInIdOrder)
{
    // Two dashed lines meet the dash from either side; the lower id wins
    // wherever the items live.
    addDashedLine(0, 3);
    addLine(mStore.mBondLineItemStore, 36, 0, 44, 0, 0, true, true);
    addDashedLine(48, 3);
    LostDashFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(4u, mBonds.front().mComposingLines.size());
    EXPECT_EQ(3u, mBonds.back().mComposingLines.size());
}

TEST_F(LostDashTest, BondGivenUpInThePassTakesNoDash)
{
    // The one-dash bond (id 0) joins the dashed line (id 2) first; the
    // short line (id 1) next to that dash must follow it there rather than
    // into the bond that is erased at the end of the pass.
    addDashedLine(36, 1);
    addLine(mStore.mBondLineItemStore, 48, 0, 56, 0, 0, true, true);
    addDashedLine(0, 3);
    LostDashFixer fixer;
    EXPECT_TRUE(fixer.fix());
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    ASSERT_TRUE(mStore.mBondLineItemStore.has(2));
    const BondLineItem& line = mStore.mBondLineItemStore.get(2);
    EXPECT_EQ(5u, mBonds.back().mComposingLines.size());
    EXPECT_EQ(BasicPoint<int>(0, 0), line.mSection.first);
    EXPECT_EQ(BasicPoint<int>(56, 0), line.mSection.second);
    EXPECT_EQ(1, mStore.mDashedBondLineItemMap.size());
}

TEST_F(LostDashTest, BrokenLineTakesNoFurtherPiece)
{
    // Two pieces 2 apart were composed as a dashed line; the short line
    // beyond them is joined to a bond at its far end. The wrong-dash test
    // takes the two pieces for a broken line, so the line stays a line.
    addBond({{0, 0, 18, 0}, {20, 0, 38, 0}});
    addLine(mStore.mBondLineItemStore, 40, 0, 58, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, 58, 0, 80, 20, 0, false, true);
    LostDashFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(3, mStore.mBondLineItemStore.size());
    EXPECT_EQ(2u, mBonds.front().mComposingLines.size());

    // A third piece makes it a dashed line the short line may continue.
    mStore.clear();
    mBonds.clear();
    mPieces.clear();
    addBond({{0, 0, 8, 0}, {12, 0, 20, 0}, {24, 0, 32, 0}});
    addLine(mStore.mBondLineItemStore, 36, 0, 44, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, 44, 0, 66, 20, 0, false, true);
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(4u, mBonds.front().mComposingLines.size());
}

TEST_F(LostDashTest, WithoutDashedMapNothingIsFound)
{
    addDashedLine(0, 3);
    addLine(mStore.mBondLineItemStore, 36, 0, 44, 0, 0, true, true);
    CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap = nullptr;
    LostDashFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(2, mStore.mBondLineItemStore.size());
}

TEST_F(LostDashTest, DashedLineWithoutBondIsNoCandidate)
{
    BondLineItem& dashed = addDashedLine(0, 3);
    BondLineItem& loose = addLine(mStore.mBondLineItemStore, 36, 0, 44, 0, 2, true, true);
    mStore.mDashedBondLineItemMap.mBonds[&loose] = nullptr;
    LostDashFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(2, mStore.mBondLineItemStore.size());
    EXPECT_EQ(32, dashed.mSection.second.x);
}

class WrongDashTest : public LostDashTest { };

TEST_F(WrongDashTest, StrokesOfADoubleBondBetweenLabelsBecomePlainLines)
{
    for (bool withLabels : {true, false}) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        if (withLabels) {
            addLabel(mStore.mAtomItemStore, "N", 0, -8);
            addLabel(mStore.mAtomItemStore, "O", 60, -8);
        }
        // The two strokes side by side were composed as one two-dash bond.
        addBond({{14, -3, 56, -3}, {14, 3, 56, 3}});
        WrongDashedBondFixer fixer;
        // Without labels the two strokes lie alone: they may be dashes.
        EXPECT_EQ(withLabels, fixer.fix()) << withLabels;
        if (!withLabels) {
            EXPECT_EQ(1, mStore.mBondLineItemStore.size());
            continue;
        }
        ASSERT_EQ(2, mStore.mBondLineItemStore.size());
        EXPECT_TRUE(mStore.mDashedBondLineItemMap.empty());
        int y = -3;
        for (const auto& entry : mStore.mBondLineItemStore) {
            EXPECT_EQ(0, entry.second.mStyle);
            EXPECT_EQ(BasicPoint<int>(14, y), entry.second.mSection.first);
            EXPECT_EQ(BasicPoint<int>(56, y), entry.second.mSection.second);
            y += 6;
        }
    }
}

} // namespace

// A hashed wedge drawn small keeps only specks: the bond of the specks
// left stops short of its atom and is carried on along its axis onto the
// line ends there. Two vertices, A at (0, 0) and B at (60, 0), each with
// two plain lines of 58 pixels; specks every 8 pixels from x = a to 54.
class ShortDashedBondTest : public LostDashTest {
protected:
    BondLineItem& addSpecks(int from, int y = 0)
    {
        std::vector<Stroke> strokes;
        for (int x = from; x <= 54; x += 8)
            strokes.push_back({x, y - 1, x, y + 1});
        return addBond(strokes);
    }
    // Upright specks of two pixels at the given x.
    BondLineItem& addSpeckRow(const std::vector<int>& xs, const std::vector<int>& ys = {})
    {
        std::vector<Stroke> strokes;
        for (size_t i = 0; i < xs.size(); ++i) {
            const int y = i < ys.size() ? ys[i] : 0;
            strokes.push_back({xs[i], y - 1, xs[i], y + 1});
        }
        return addBond(strokes);
    }
    void addVertices(int bY = 0)
    {
        addLine(mStore.mBondLineItemStore, -50, -30, 0, 0, 0, true, false);
        addLine(mStore.mBondLineItemStore, -50, 30, 0, 0, 0, true, false);
        addLine(mStore.mBondLineItemStore, 60, bY, 110, bY - 30, 0, false, true);
        addLine(mStore.mBondLineItemStore, 60, bY, 110, bY + 30, 0, false, true);
    }
};

TEST_F(ShortDashedBondTest, BondOfSpecksReachesTheVertexOnItsAxis)
{
    addVertices();
    BondLineItem& specks = addSpecks(30);
    ASSERT_TRUE(specks.mStyle == 1 || specks.mStyle == 7 || specks.mStyle == 8);
    const BasicPoint<int> near = specks.mSection.second;

    ShortDashedBondFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(BasicPoint<int>(0, 0), specks.mSection.first);
    // The end within reach of B is left to the group builder.
    EXPECT_EQ(near, specks.mSection.second);
    EXPECT_EQ(0, specks.mBox.xMin);
    EXPECT_EQ(5, mStore.mBondLineItemStore.size());
}

TEST_F(ShortDashedBondTest, BondsThatStayAsTheyAre)
{
    struct Case {
        const char* what;
        int from;    // the first speck's x
        int specksY; // the specks' row
        int bY;      // the row of vertex B
        bool label;  // an N beside the first speck
    };
    const Case cases[] = {
        {"within reach at both ends", 14, 0, 0, false},
        {"at a label", 30, 0, 0, true},
        {"the vertex off the axis", 30, 12, 12, false},
        {"too few specks", 46, 0, 0, false},
    };
    for (const Case& c : cases) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        addVertices(c.bY);
        if (c.label)
            addLabel(mStore.mAtomItemStore, "N", 16, -8);
        BondLineItem& specks = addSpecks(c.from, c.specksY);
        const Vectorizers::Section before = specks.mSection;
        ShortDashedBondFixer fixer;
        EXPECT_FALSE(fixer.fix()) << c.what;
        EXPECT_EQ(before.first, specks.mSection.first) << c.what;
        EXPECT_EQ(before.second, specks.mSection.second) << c.what;
    }
}

TEST_F(ShortDashedBondTest, LineEndNearerTheOtherEndDoesNotHoldThisOne)
{
    // A short row by B: B lies within the joining tolerance of both ends,
    // but it is the atom of the end nearer it.
    addVertices();
    BondLineItem& specks = addSpeckRow({44, 49, 54});
    ShortDashedBondFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(BasicPoint<int>(0, 0), specks.mSection.first);
}

TEST_F(ShortDashedBondTest, ScatteredSpecksStayAsTheyAre)
{
    // Four specks off one row by four pixels, from A's side towards B.
    addVertices();
    BondLineItem& specks = addSpeckRow({30, 38, 46, 54}, {0, 6, 0, 6});
    const Vectorizers::Section before = specks.mSection;
    ShortDashedBondFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(before.first, specks.mSection.first);
}

TEST_F(ShortDashedBondTest, EndShortOfALabelOnItsAxisIsCarriedOnToIt)
{
    // An N 16 pixels past the last speck: within the dashed bond's joining
    // tolerance, beyond an atom's reach. Off the axis it is left alone.
    for (const int top : {-8, -22}) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        addLine(mStore.mBondLineItemStore, -50, -30, 0, 0, 0, true, false);
        addLine(mStore.mBondLineItemStore, -50, 30, 0, 0, 0, true, false);
        addLine(mStore.mBondLineItemStore, -50, 30, -50, 88, 0, false, false);
        const AtomItem& n = addLabel(mStore.mAtomItemStore, "N", 70, top);
        BondLineItem& specks = addSpecks(30);
        specks.mSection.first = BasicPoint<int>(0, 0);
        const BasicPoint<int> before = specks.mSection.second;
        ShortDashedBondFixer fixer;
        EXPECT_EQ(top == -8, fixer.fix()) << top;
        if (top == -8) {
            EXPECT_LE(std::abs(specks.mSection.second.y), 1);
            EXPECT_LE(n.mCharacterBoxes.front().Abs_Dist(specks.mSection.second), 2);
            EXPECT_GT(n.mCharacterBoxes.front().Abs_Dist(specks.mSection.second), 0);
        } else {
            EXPECT_EQ(before, specks.mSection.second);
        }
    }
}

TEST_F(ShortDashedBondTest, BondMadeWholeLongerThanTheLinesStaysShort)
{
    // Vertex A is 90 pixels from the last speck: half as long again as a line.
    addLine(mStore.mBondLineItemStore, -86, -30, -36, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, -86, 30, -36, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, 60, 0, 110, -30, 0, false, true);
    addLine(mStore.mBondLineItemStore, 60, 0, 110, 30, 0, false, true);
    BondLineItem& specks = addSpecks(30);
    ShortDashedBondFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(30, specks.mSection.first.x);
}

// Three specks off B towards A, as a hashed wedge drawn at 150 dpi with
// lines a pixel wide keeps them: a dashed bond, unless the lines are wider,
// the row points at no line end or the specks leave the row.
TEST_F(ShortDashedBondTest, RowOfSpecksOffALineEndIsADashedBond)
{
    struct Case {
        const char* what;
        float lineWidth;
        int aY;            // the row of vertex A
        std::vector<int> ys; // the specks' rows
        bool label;          // an O 11 pixels short of the row for A
        bool dashed;
    };
    const Case cases[] = {
        {"pointing at A", 1.0f, 0, {0, 0, 0}, false, true},
        {"pointing at a label in A's place", 1.0f, 0, {0, 0, 0}, true, true},
        {"lines two pixels wide", 2.0f, 0, {0, 0, 0}, false, false},
        {"A off the axis", 1.0f, 20, {0, 0, 0}, false, false},
        {"specks off the row", 1.0f, 0, {0, 5, 0}, false, false},
    };
    for (const Case& c : cases) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        MetricsMetaData<float>::mAvgBondWidth = c.lineWidth;
        if (c.label) {
            addLabel(mStore.mAtomItemStore, "O", 29, -8, 16, 8);
        } else {
            addLine(mStore.mBondLineItemStore, -50, c.aY - 30, 0, c.aY, 0, true, false);
            addLine(mStore.mBondLineItemStore, -50, c.aY + 30, 0, c.aY, 0, true, false);
        }
        addLine(mStore.mBondLineItemStore, 60, 0, 110, -30, 0, false, true);
        addLine(mStore.mBondLineItemStore, 60, 0, 110, 30, 0, false, true);
        addSpeckRow({52, 55, 58}, c.ys);
        WrongDashedBondFixer fixer;
        EXPECT_EQ(!c.dashed, fixer.fix()) << c.what;
        EXPECT_EQ(c.dashed ? 1 : 0, mStore.mDashedBondLineItemMap.size()) << c.what;
    }
}

// Two specks of a hashed wedge drawn at 150 dpi, the rest hidden by the
// background of the label at its wide end: a hashed wedge from vertex B to
// an N on the specks' line, unless the lines are wider or nothing lies at
// one end.
TEST_F(ShortDashedBondTest, TwoSpecksBetweenALineEndAndALabelAreAHashedWedge)
{
    struct Case {
        const char* what;
        float lineWidth;
        int labelTop; // of an N from x = 20; none when below -100
        bool hashed;
    };
    const Case cases[] = {
        {"between B and an N", 1.0f, -8, true},
        {"lines two pixels wide", 2.0f, -8, false},
        {"no label", 1.0f, -200, false},
        {"the label off the specks' line", 1.0f, -40, false},
    };
    for (const Case& c : cases) {
        mStore.clear();
        mBonds.clear();
        mPieces.clear();
        MetricsMetaData<float>::mAvgBondWidth = c.lineWidth;
        addLine(mStore.mBondLineItemStore, 60, 0, 110, -30, 0, false, true);
        addLine(mStore.mBondLineItemStore, 60, 0, 110, 30, 0, false, true);
        addLine(mStore.mBondLineItemStore, 110, -30, 160, 0, 0, false, false);
        const AtomItem* n = c.labelTop > -100 ? &addLabel(mStore.mAtomItemStore, "N", 20, c.labelTop) : nullptr;
        BondLineItem& specks = addSpeckRow({52, 55});
        WrongDashedBondFixer wrong;
        EXPECT_EQ(!c.hashed, wrong.fix()) << c.what;
        ASSERT_EQ(c.hashed ? 1 : 0, mStore.mDashedBondLineItemMap.size()) << c.what;
        if (!c.hashed)
            continue;
        ShortDashedBondFixer fixer;
        EXPECT_TRUE(fixer.fix()) << c.what;
        EXPECT_EQ(BasicPoint<int>(60, 0), specks.mSection.first) << c.what;
        EXPECT_LE(n->mCharacterBoxes.front().Abs_Dist(specks.mSection.second), 2) << c.what;
        EXPECT_EQ(7, specks.mStyle) << c.what;
    }
}

} // namespace CtBuildersTest

