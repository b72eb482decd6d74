// The bond-line and dashed-bond fixers on hand-built item stores: each
// layout is drawn in pixels with a character size of 20.

#include "item_helpers.h"

#include "batch/fixers/ItemStoreFixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace CtBuildersTest {

namespace {

BasicPoint<int> point(int x, int y)
{
    return BasicPoint<int>(x, y);
}

class LineFixerTest : public ItemStoreTest {
protected:
    void SetUp() override
    {
        ItemStoreTest::SetUp();
        MetricsMetaData<float>::mMaxNoiseBondLength = 8;
        MetricsMetaData<float>::mMaxDashLength = 8;
    }

    std::vector<const BondLineItem*> lines() const
    {
        std::vector<const BondLineItem*> out;
        for (const auto& entry : mStore.mBondLineItemStore)
            out.push_back(&entry.second);
        return out;
    }

    // A composed bond of dashes across the axis from (x, y) to the right,
    // one every 8 pixels, each 8 long; the bond's line is added to the store
    // and the dashed map.
    BondLineItem& addDashedBond(ComposedBondBuilders::ComposedBond& bond,
                                std::vector<ComposedBondBuilders::ComposingLine>& dashes, int x, int y, int count,
                                int dashLength = 8)
    {
        dashes.assign(static_cast<size_t>(count), ComposedBondBuilders::ComposingLine());
        bond.mComposingLines.clear();
        for (int i = 0; i < count; ++i) {
            ComposedBondBuilders::ComposingLine& dash = dashes[static_cast<size_t>(i)];
            dash.mSection.init(x + 8 * i, y - dashLength / 2, x + 8 * i, y + dashLength / 2);
            dash.mBox = BasicBox<int>(dash.mSection.first, dash.mSection.second);
            bond.mComposingLines.push_back(&dash);
        }
        bond.mWidth = dashLength;
        BondLineItem& line = addLine(mStore.mBondLineItemStore, x, y, x + 8 * std::max(count - 1, 1), y, 1);
        mStore.mDashedBondLineItemMap.mBonds[&line] = &bond;
        return line;
    }
};

TEST_F(LineFixerTest, MergeSpansTheFarEndsAndTakesTheWedge)
{
    struct Case {
        int x1, y1, x2, y2; // other
        BasicPoint<int> start, end;
        bool startFree, endFree;
        int style;
    };
    // line runs (0, 0) to (40, 0), both ends free; other is a wedge of
    // style 5 with its start joined and its end free.
    const Case cases[] = {
        {-2, 0, -30, 0, point(-30, 0), point(40, 0), true, true, 6},
        {-30, 0, -2, 0, point(-30, 0), point(40, 0), false, true, 5},
        {42, 0, 80, 0, point(0, 0), point(80, 0), true, true, 5},
        {80, 0, 42, 0, point(0, 0), point(80, 0), true, false, 6},
    };
    for (const Case& c : cases) {
        BondLineItem merged = line(0, 0, 40, 0);
        BondLineItem other = line(c.x1, c.y1, c.x2, c.y2, 5, false, true, 1);
        other.mWidth = 3;
        BondLineItemPairMerger::merge(merged, other);
        EXPECT_EQ(c.start, merged.mSection.first) << c.x1;
        EXPECT_EQ(c.end, merged.mSection.second) << c.x1;
        EXPECT_EQ(c.startFree, merged.mStartFree) << c.x1;
        EXPECT_EQ(c.endFree, merged.mEndFree) << c.x1;
        EXPECT_EQ(c.style, merged.mStyle) << c.x1;
        EXPECT_EQ(3, merged.mWidth);
        EXPECT_EQ(std::min(0, std::min(c.x1, c.x2)), merged.mBox.xMin);
        EXPECT_EQ(std::max(40, std::max(c.x1, c.x2)), merged.mBox.xMax);
        EXPECT_EQ(merged.mSection.length, merged.mSection.first.distance(merged.mSection.second));
    }
}

TEST_F(LineFixerTest, CrossedLineWithGapIsRejoinedOnlyAcrossACrossingLine)
{
    for (bool withCrossing : {true, false}) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 45, 0, 0, false, true);
        addLine(mStore.mBondLineItemStore, 55, 0, 100, 0, 0, true, false);
        if (withCrossing)
            addLine(mStore.mBondLineItemStore, 50, -40, 50, 40, 0, false, false);
        CrossedBondLineWithGapFixer fixer;
        EXPECT_EQ(withCrossing, fixer.fix());
        if (!withCrossing) {
            EXPECT_EQ(2, mStore.mBondLineItemStore.size());
            continue;
        }
        ASSERT_EQ(2, mStore.mBondLineItemStore.size());
        const BondLineItem& joined = mStore.mBondLineItemStore.get(1);
        const BondLineItem& crossing = mStore.mBondLineItemStore.get(2);
        EXPECT_EQ(point(0, 0), joined.mSection.first);
        EXPECT_EQ(point(100, 0), joined.mSection.second);
        EXPECT_FALSE(joined.mStartFree);
        EXPECT_FALSE(joined.mEndFree);
        EXPECT_EQ(&crossing, joined.mpLink);
        EXPECT_EQ(&joined, crossing.mpLink);
    }
}

// A speck on the way of a line, beyond a line that crosses its extension,
// is no second half of it.
TEST_F(LineFixerTest, SpeckBeyondACrossingLineIsNoHalfOfTheLine)
{
    for (int length : {2, 30}) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 45, 0, 0, true, true).mWidth = 8;
        addLine(mStore.mBondLineItemStore, 55, 0, 55 + length, 0, 0, true, true).mWidth = length == 2 ? 1 : 8;
        addLine(mStore.mBondLineItemStore, 50, -40, 50, 40, 0, false, false).mWidth = 8;
        CrossedBondLineWithGapFixer fixer;
        EXPECT_EQ(length != 2, fixer.fix()) << length;
        EXPECT_EQ(length != 2 ? 2 : 3, mStore.mBondLineItemStore.size()) << length;
    }
}

TEST_F(LineFixerTest, CollinearPiecesMergeUnlessALineTouchesTheJunction)
{
    for (bool touched : {false, true}) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, true, false);
        addLine(mStore.mBondLineItemStore, 42, 0, 90, 0, 0, false, true);
        if (touched)
            addLine(mStore.mBondLineItemStore, 41, 1, 41, 40, 0, false, true);
        ExtraShortBondLineFixer fixer;
        EXPECT_EQ(!touched, fixer.fix());
        if (touched) {
            EXPECT_EQ(3, mStore.mBondLineItemStore.size());
            continue;
        }
        ASSERT_EQ(1, mStore.mBondLineItemStore.size());
        const BondLineItem& merged = mStore.mBondLineItemStore.get(1);
        EXPECT_EQ(point(0, 0), merged.mSection.first);
        EXPECT_EQ(point(90, 0), merged.mSection.second);
        EXPECT_TRUE(merged.mStartFree);
        EXPECT_TRUE(merged.mEndFree);
    }
}

TEST_F(LineFixerTest, ClosedHollowWedgeBecomesOneSolidWedge)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 60, -6, 0, false, false);
    addLine(mStore.mBondLineItemStore, 0, 2, 60, 8, 0, false, false);
    addLine(mStore.mBondLineItemStore, 60, -6, 60, 8, 0, false, false);
    ExtraShortBondLineFixer fixer;
    EXPECT_TRUE(fixer.fix());
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    const BondLineItem& wedge = mStore.mBondLineItemStore.get(0);
    EXPECT_EQ(5, wedge.mStyle);
    EXPECT_EQ(14, wedge.mWidth);
    EXPECT_EQ(point(0, 0), wedge.mSection.first);
    EXPECT_EQ(point(60, 1), wedge.mSection.second);
    // The whole section follows the moved end, and so does the box.
    EXPECT_EQ(60, wedge.mSection.dx);
    EXPECT_EQ(1, wedge.mSection.dy);
    EXPECT_EQ(60, wedge.mSection.length);
    EXPECT_EQ(0, wedge.mBox.xMin);
    EXPECT_EQ(60, wedge.mBox.xMax);
    EXPECT_EQ(0, wedge.mBox.yMin);
    EXPECT_EQ(1, wedge.mBox.yMax);
}

TEST_F(LineFixerTest, DoubleBondRunningOnAsSingleBondIsCutOnce)
{
    struct Case {
        int length;
        int shortEnd;
        bool cut;
    };
    // A line from (0, 0), a parallel line from (2, 6) touching its start.
    const Case cases[] = {{100, 42, true}, {36, 22, false}};
    for (const Case& c : cases) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, c.length, 0, 0, true, false);
        addLine(mStore.mBondLineItemStore, 2, 6, c.shortEnd, 6, 0, false, true);
        DoubleSingleBondLineFixer fixer;
        EXPECT_EQ(c.cut, fixer.fix()) << c.length;
        if (!c.cut) {
            EXPECT_EQ(2, mStore.mBondLineItemStore.size());
            continue;
        }
        ASSERT_EQ(3, mStore.mBondLineItemStore.size());
        const BondLineItem& first = mStore.mBondLineItemStore.get(2);
        const BondLineItem& second = mStore.mBondLineItemStore.get(3);
        EXPECT_EQ(point(0, 0), first.mSection.first);
        EXPECT_EQ(point(42, 0), first.mSection.second);
        EXPECT_EQ(point(42, 0), second.mSection.first);
        EXPECT_EQ(point(100, 0), second.mSection.second);
        EXPECT_TRUE(first.mStartFree);
        EXPECT_FALSE(first.mEndFree);
        EXPECT_FALSE(second.mStartFree);
        EXPECT_FALSE(second.mEndFree);
    }
}

TEST_F(LineFixerTest, LineThroughAJunctionIsCutAndLeavesNoLinkToIt)
{
    BondLineItem& through = addLine(mStore.mBondLineItemStore, 0, 0, 100, 0, 0, false, false);
    addLine(mStore.mBondLineItemStore, 50, 40, 50, 2, 0, false, true);
    BondLineItem& linked = addLine(mStore.mBondLineItemStore, 80, -30, 80, 30, 0, false, false);
    through.mpLink = &linked;
    linked.mpLink = &through;
    TouchedLongBondLineFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_FALSE(mStore.mBondLineItemStore.has(0));
    EXPECT_EQ(nullptr, mStore.mBondLineItemStore.get(2).mpLink);
    const BondLineItem& touching = mStore.mBondLineItemStore.get(1);
    EXPECT_EQ(point(50, 0), touching.mSection.second);
    EXPECT_EQ(40, touching.mSection.length);
    // The moved end's box spans both points.
    EXPECT_EQ(0, touching.mBox.yMin);
    EXPECT_EQ(40, touching.mBox.yMax);
    ASSERT_TRUE(mStore.mBondLineItemStore.has(4));
    EXPECT_EQ(point(0, 0), mStore.mBondLineItemStore.get(3).mSection.first);
    EXPECT_EQ(point(50, 0), mStore.mBondLineItemStore.get(3).mSection.second);
    EXPECT_EQ(point(100, 0), mStore.mBondLineItemStore.get(4).mSection.second);
}

TEST_F(LineFixerTest, HashedBondEndingAGapShortOfALineCutsIt)
{
    // The last dash of a hashed bond stands a dash gap short of the atom in
    // the line's middle; a plain line ending as far off touches nothing.
    MetricsMetaData<float>::mAvgDashGap = 6;
    struct Case {
        int style;
        int gap;
        bool cut;
    };
    const Case cases[] = {{7, 9, true}, {8, 9, true}, {7, 11, false}, {0, 9, false}, {0, 6, true}};
    for (const Case& c : cases) {
        mStore.mBondLineItemStore.clear();
        const int through = addLine(mStore.mBondLineItemStore, 0, 0, 100, 0, 0, false, false).getId();
        const int bond = addLine(mStore.mBondLineItemStore, 50, 45, 50, c.gap, c.style, false, true).getId();
        TouchedLongBondLineFixer fixer;
        EXPECT_EQ(c.cut, fixer.fix()) << c.style << " " << c.gap;
        EXPECT_EQ(c.cut, !mStore.mBondLineItemStore.has(through)) << c.style << " " << c.gap;
        EXPECT_EQ(c.cut ? 3 : 2, mStore.mBondLineItemStore.size()) << c.style << " " << c.gap;
        if (c.cut) {
            EXPECT_EQ(point(50, 0), mStore.mBondLineItemStore.get(bond).mSection.second) << c.style;
            EXPECT_EQ(c.style, mStore.mBondLineItemStore.get(bond).mStyle);
        }
    }
}

TEST_F(LineFixerTest, ShortLongLineIsNeverCut)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 55, 0, 0, false, false);
    addLine(mStore.mBondLineItemStore, 27, 40, 27, 2, 0, false, true);
    TouchedLongBondLineFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_EQ(2, mStore.mBondLineItemStore.size());
}

TEST_F(LineFixerTest, PiecesOfALineCutByAGapAreJoined)
{
    struct Case {
        const char* name;
        int gap;
        bool firstFree; // the first piece's end at the gap
        bool secondFree; // the second piece's start at the gap
        bool firstOuterFree;
        bool merged;
        int width = 1;
    };
    const Case cases[] = {
        {"light pixel", 2, true, true, false, true},
        {"two light pixels", 3, true, true, false, true},
        {"chain end piece", 2, true, true, true, true},
        {"wider gap", 5, true, true, false, false},
        {"wider gap in a thick stroke", 5, true, true, false, false, 8},
        {"one end joined", 2, true, false, false, false},
        {"split where a speck met it", 3, false, false, false, true},
        {"split in a thick stroke", 8, false, false, false, true, 8},
        {"split where a hair met a thick stroke", 12, false, false, false, true, 8},
        {"split wider than one and a half strokes", 13, false, false, false, false, 8},
    };
    for (const Case& c : cases) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, c.firstOuterFree, c.firstFree).mWidth = c.width;
        addLine(mStore.mBondLineItemStore, 40 + c.gap, 0, 90, 0, 0, c.secondFree, false).mWidth = c.width;
        ExtraShortBondLineFixer fixer;
        EXPECT_EQ(c.merged, fixer.fix()) << c.name;
        if (!c.merged) {
            EXPECT_EQ(2, mStore.mBondLineItemStore.size()) << c.name;
            continue;
        }
        ASSERT_EQ(1, mStore.mBondLineItemStore.size()) << c.name;
        const BondLineItem& merged = mStore.mBondLineItemStore.begin()->second;
        EXPECT_EQ(90, merged.mSection.length) << c.name;
        EXPECT_EQ(c.firstOuterFree, merged.mSection.first == point(0, 0) ? merged.mStartFree : merged.mEndFree)
            << c.name;
        EXPECT_FALSE(merged.mSection.first == point(0, 0) ? merged.mEndFree : merged.mStartFree) << c.name;
    }
}

// Two pieces meeting at bound ends are one stroke split where something met
// it only when they bend as little as pixels bend a short piece: a short
// bond leaving a chain's shallow corner for a label keeps its corner, the
// flat top of a rounded corner between two bonds goes with one of them.
TEST_F(LineFixerTest, ShallowCornerBeforeALineEndIsNoSplitStroke)
{
    struct Piece {
        int x1, y1, x2, y2;
        bool startFree, endFree;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        size_t lines; // after the fixer
    };
    const Case cases[] = {
        {"short end piece bent by 23 degrees", {{43, 6, 11, 5, false, false}, {11, 5, 0, 0, false, true}}, 2},
        {"short end piece in line", {{43, 6, 11, 5, false, false}, {11, 5, 0, 5, false, true}}, 1},
        {"flat top of a rounded corner",
         {{70, 24, 33, 1, false, false}, {33, 1, 23, 0, false, false}, {23, 0, 0, 14, false, true}},
         2},
    };
    for (const Case& c : cases) {
        mStore.clear();
        for (const Piece& p : c.pieces)
            addLine(mStore.mBondLineItemStore, p.x1, p.y1, p.x2, p.y2, 0, p.startFree, p.endFree).mWidth = 1;
        ExtraShortBondLineFixer fixer;
        fixer.fix();
        EXPECT_EQ(c.lines, mStore.mBondLineItemStore.size()) << c.what;
    }
}

// One stroke traced twice, from the atom and from where a double bond's
// offset stroke meets it: the longer line spans both. Strokes of a multiple
// bond lie further apart and stay two lines.
TEST_F(LineFixerTest, LineTracedTwiceAlongOneStrokeBecomesOne)
{
    struct Case {
        const char* name;
        int x1, y1, x2, y2; // the second line; the first runs (228,368)-(216,269)
        bool merged;
        int startX, startY, endX, endY; // the kept line afterwards
    };
    const Case cases[] = {
        {"reaching past the far end", 223, 358, 213, 261, true, 228, 368, 213, 261},
        {"reaching past the near end", 230, 380, 218, 280, true, 230, 380, 216, 269},
        {"inside", 226, 350, 219, 290, true, 228, 368, 216, 269},
        {"double bond stroke", 240, 360, 229, 278, false, 0, 0, 0, 0},
        {"overlapping a fifth", 219, 290, 210, 210, false, 0, 0, 0, 0},
        {"crossing", 180, 330, 260, 310, false, 0, 0, 0, 0},
        {"the same line again", 216, 269, 228, 368, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 228, 368, 216, 269, 0, false, false);
        addLine(mStore.mBondLineItemStore, c.x1, c.y1, c.x2, c.y2, 0, false, true);
        ExtraShortBondLineFixer fixer;
        EXPECT_EQ(c.merged, fixer.fix());
        if (!c.merged) {
            EXPECT_EQ(2, mStore.mBondLineItemStore.size());
            continue;
        }
        ASSERT_EQ(1, mStore.mBondLineItemStore.size());
        const BondLineItem& kept = mStore.mBondLineItemStore.begin()->second;
        EXPECT_EQ(point(c.startX, c.startY), kept.mSection.first);
        EXPECT_EQ(point(c.endX, c.endY), kept.mSection.second);
        EXPECT_EQ(c.endX == c.x2 && c.endY == c.y2, kept.mEndFree);
    }
}

TEST_F(LineFixerTest, SequenceJoinsAStrokeCutFromALineInsteadOfReadingAnIodine)
{
    // A ring line cut twice by light pixels: the middle piece is as tall as
    // a character and lies between two collinear pieces.
    addLine(mStore.mBondLineItemStore, 100, 0, 100, 30, 0, false, true);
    addLine(mStore.mBondLineItemStore, 100, 32, 100, 50, 0, true, true);
    addLine(mStore.mBondLineItemStore, 100, 52, 100, 80, 0, true, false);
    CtItemStoreFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(0, mStore.mAtomItemStore.size());
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    const BondLineItem& joined = mStore.mBondLineItemStore.begin()->second;
    EXPECT_EQ(80, joined.mSection.length);
    EXPECT_FALSE(joined.mStartFree);
    EXPECT_FALSE(joined.mEndFree);
}

TEST_F(LineFixerTest, SpeckIsRemovedUnlessItCrossesALine)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 20;
    for (bool crossed : {false, true}) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 200, 193, 204, 209);
        if (crossed)
            addLine(mStore.mBondLineItemStore, 170, 201, 240, 201, 0, false, false);
        NoiseBondLineFixer fixer;
        EXPECT_EQ(!crossed, fixer.fix());
        EXPECT_EQ(crossed, mStore.mBondLineItemStore.has(0));
    }
}

// Two specks side by side right of a label: each touches the other, whose
// end must not pass for an atom that the speck would join to the label.
TEST_F(LineFixerTest, SpecksSideBySideBesideALabelAreRemoved)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 20;
    addLabel(mStore.mAtomItemStore, "Br", 100, 90, 20);
    addLine(mStore.mBondLineItemStore, 130, 102, 130, 104);
    addLine(mStore.mBondLineItemStore, 138, 95, 138, 97);
    NoiseBondLineFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_EQ(0, mStore.mBondLineItemStore.size());
}

// A stub off a corner of thick strokes is removed when it is short and thin;
// a bond, an end at a label or a lone stub stay.
TEST_F(LineFixerTest, ThinStubOffACornerIsRemoved)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 30;
    MetricsMetaData<float>::mAvgBondWidth = 8;
    struct Case {
        const char* name;
        int length, width;
        bool corner, label;
        bool removed;
    };
    const Case cases[] = {
        {"hair", 12, 3, true, false, true},
        {"dot on the corner", 3, 1, true, false, true},
        {"as wide as a bond", 12, 8, true, false, false},
        {"long", 20, 3, true, false, false},
        {"at a label", 12, 3, true, true, false},
        {"away from any line", 12, 3, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        if (c.corner) {
            addLine(mStore.mBondLineItemStore, 100, 200, 200, 200, 0, false, false).mWidth = 8;
            addLine(mStore.mBondLineItemStore, 200, 200, 250, 287, 0, false, false).mWidth = 8;
        }
        if (c.label)
            addLabel(mStore.mAtomItemStore, "N", 196, 174 - c.length, 16);
        BondLineItem& stub = addLine(mStore.mBondLineItemStore, 201, 199, 201, 199 - c.length, 0, false, true);
        stub.mWidth = c.width;
        const int id = stub.getId();
        NoiseBondLineFixer fixer;
        fixer.fix();
        EXPECT_EQ(c.removed, !mStore.mBondLineItemStore.has(id));
        EXPECT_EQ(c.corner ? 2 : 0, mStore.mBondLineItemStore.size() - (c.removed ? 0 : 1));
    }
}

// A thin stub off the end of a line too short for the stub to be a hair
// off its side is a spur of the stroke's contour all the same.
TEST_F(LineFixerTest, StubOffAShortLinesEndIsRemoved)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 30;
    MetricsMetaData<float>::mAvgBondWidth = 8;
    addLine(mStore.mBondLineItemStore, 180, 200, 200, 200, 0, false, false).mWidth = 8;
    BondLineItem& stub = addLine(mStore.mBondLineItemStore, 201, 199, 201, 187, 0, false, true);
    stub.mWidth = 3;
    const int id = stub.getId();
    NoiseBondLineFixer fixer;
    EXPECT_TRUE(fixer.fix());
    EXPECT_FALSE(mStore.mBondLineItemStore.has(id));
    EXPECT_EQ(1, mStore.mBondLineItemStore.size());
}

// The pieces of a broken line are joined although a hair sticks out where
// the line was split; a line of a junction there keeps them apart.
TEST_F(LineFixerTest, HairAtAJunctionLeavesTheBrokenLineJoinable)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 30;
    MetricsMetaData<float>::mAvgBondWidth = 8;
    for (int hairWidth : {2, 8}) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, true, false).mWidth = 8;
        addLine(mStore.mBondLineItemStore, 46, 0, 90, 0, 0, false, true).mWidth = 8;
        addLine(mStore.mBondLineItemStore, 42, 1, 42, 8, 0, false, true).mWidth = hairWidth;
        ExtraShortBondLineFixer fixer;
        fixer.fix();
        const bool hair = hairWidth == 2;
        EXPECT_EQ(hair ? 2 : 3, mStore.mBondLineItemStore.size()) << hairWidth;
    }
}

TEST_F(LineFixerTest, LongSpeckOrJoinedEndIsKept)
{
    struct Case {
        int x2;
        bool startFree;
        bool removed;
    };
    const Case cases[] = {{5, true, true}, {8, true, true}, {9, true, false}, {5, false, false}};
    for (const Case& c : cases) {
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 300, 300, 300 + c.x2, 300, 0, c.startFree, true);
        NoiseBondLineFixer fixer;
        EXPECT_EQ(c.removed, fixer.fix()) << c.x2;
    }
}

TEST_F(LineFixerTest, TwoSpecksComposedIntoADashedBondAreRemoved)
{
    // Dots are at most 6 pixels here; the bond's axis is longer than a speck.
    MetricsMetaData<float>::mMaxNoiseBondLength = 6;
    for (int dashLength : {1, 4, 8}) {
        mStore.clear();
        ComposedBondBuilders::ComposedBond bond;
        std::vector<ComposedBondBuilders::ComposingLine> dashes;
        addDashedBond(bond, dashes, 300, 300, 2, dashLength);
        NoiseBondLineFixer fixer;
        const bool specks = dashLength < 8;
        EXPECT_EQ(specks, fixer.fix()) << dashLength;
        EXPECT_EQ(!specks, mStore.mBondLineItemStore.size() == 1) << dashLength;
        EXPECT_EQ(!specks, mStore.mDashedBondLineItemMap.size() == 1) << dashLength;
    }
}

// Three dots composed into a dashed bond no longer than a speck are specks;
// real dashes, or dots in a row longer than a speck, stay.
TEST_F(LineFixerTest, DotsInARowAsShortAsASpeckAreRemoved)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 20;
    struct Case {
        int count, dashLength;
        bool removed;
    };
    const Case cases[] = {{3, 1, true}, {3, 4, true}, {3, 8, false}, {4, 1, false}};
    for (const Case& c : cases) {
        mStore.clear();
        ComposedBondBuilders::ComposedBond bond;
        std::vector<ComposedBondBuilders::ComposingLine> dashes;
        addDashedBond(bond, dashes, 300, 300, c.count, c.dashLength);
        NoiseBondLineFixer fixer;
        EXPECT_EQ(c.removed, fixer.fix()) << c.count << " " << c.dashLength;
        EXPECT_EQ(c.removed, mStore.mBondLineItemStore.size() == 0) << c.count << " " << c.dashLength;
    }
}

TEST_F(LineFixerTest, DashedBondsByDashCount)
{
    struct Case {
        int dashes;
        int dashLength;
        bool kept;
    };
    // A bond without pieces is kept: replacing it would lose it.
    const Case cases[] = {{4, 8, true}, {6, 8, true}, {1, 5, false}, {1, 4, false}, {0, 8, true}};
    for (const Case& c : cases) {
        mStore.clear();
        ComposedBondBuilders::ComposedBond bond;
        std::vector<ComposedBondBuilders::ComposingLine> dashes;
        addDashedBond(bond, dashes, 0, 0, c.dashes, c.dashLength);
        WrongDashedBondFixer fixer;
        EXPECT_EQ(!c.kept, fixer.fix()) << c.dashes;
        EXPECT_EQ(c.kept, mStore.mBondLineItemStore.has(0)) << c.dashes;
        EXPECT_EQ(c.kept ? 1 : 0, mStore.mDashedBondLineItemMap.size()) << c.dashes;
        if (!c.kept) {
            // One plain line per dash.
            EXPECT_EQ(c.dashes, mStore.mBondLineItemStore.size());
            for (const BondLineItem* line : lines())
                EXPECT_EQ(0, line->mStyle);
        }
    }
}

// A row of dashes along its axis, five bonds long, from a drawing to the
// number beside it goes whole: no bond, and no plain line per dash either.
TEST_F(LineFixerTest, DashedLeaderGoesWithItsDashes)
{
    struct Case {
        int style, length;
        bool leader;
    };
    // The character size is the default 20 here.
    const Case cases[] = {{1, 215, true}, {1, 100, false}, {1, 60, false}, {2, 215, false}, {7, 215, false}};
    for (const Case& c : cases) {
        mStore.clear();
        const int count = 5;
        const int step = c.length / count;
        std::vector<ComposedBondBuilders::ComposingLine> dashes(static_cast<size_t>(count));
        ComposedBondBuilders::ComposedBond bond;
        for (int i = 0; i < count; ++i) {
            ComposedBondBuilders::ComposingLine& dash = dashes[static_cast<size_t>(i)];
            dash.mSection.init(step * i, 100, step * i + step * 2 / 3, 100);
            dash.mBox = BasicBox<int>(dash.mSection.first, dash.mSection.second);
            bond.mComposingLines.push_back(&dash);
        }
        bond.mSection.init(0, 100, c.length, 100);
        bond.mWidth = step * 2 / 3;
        bond.mStyle = c.style;
        EXPECT_EQ(c.leader, WrongDashedBondFixer::isLeader(bond)) << c.style << " " << c.length;
        if (!c.leader)
            continue;
        BondLineItem& line = addLine(mStore.mBondLineItemStore, 0, 100, c.length, 100, 1);
        mStore.mDashedBondLineItemMap.mBonds[&line] = &bond;
        WrongDashedBondFixer fixer;
        EXPECT_TRUE(fixer.fix());
        EXPECT_EQ(0, mStore.mBondLineItemStore.size());
        EXPECT_EQ(0, mStore.mDashedBondLineItemMap.size());
    }
}

TEST_F(LineFixerTest, DashedLineWithoutBondIsKeptOnlyWhenAlone)
{
    for (bool joinedPartner : {false, true}) {
        mStore.clear();
        BondLineItem& dashed = addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 1);
        mStore.mDashedBondLineItemMap.mBonds[&dashed] = nullptr;
        addLine(mStore.mBondLineItemStore, 0, 8, 40, 8, 0, !joinedPartner, true);
        WrongDashedBondFixer fixer;
        EXPECT_EQ(joinedPartner, fixer.fix());
        EXPECT_EQ(!joinedPartner, mStore.mBondLineItemStore.has(0));
    }
}

TEST_F(LineFixerTest, WithoutDashedMapTheDashedFixerDoesNotRun)
{
    ComposedBondBuilders::ComposedBond bond;
    std::vector<ComposedBondBuilders::ComposingLine> dashes;
    addDashedBond(bond, dashes, 0, 0, 1, 4);
    CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap = nullptr;
    WrongDashedBondFixer fixer;
    EXPECT_FALSE(fixer.fix());
    EXPECT_TRUE(mStore.mBondLineItemStore.has(0));
}

TEST_F(LineFixerTest, DashedEntriesAreWalkedInIdOrder)
{
    // Two items whose addresses run the other way from their ids.
    BondLineItem items[3];
    items[0].setId(7);
    items[1].setId(2);
    items[2].setId(5);
    ComposedBondBuilders::ComposedBond bonds[3];
    DashedBondLineItemMap map;
    for (int i = 0; i < 3; ++i)
        map.mBonds[&items[i]] = &bonds[i];
    std::vector<int> ids;
    std::vector<const ComposedBondBuilders::ComposedBond*> found;
    for (const auto& entry : dashedEntriesInIdOrder(map)) {
        ids.push_back(entry.first->getId());
        found.push_back(entry.second);
    }
    EXPECT_EQ((std::vector<int>{2, 5, 7}), ids);
    EXPECT_EQ((std::vector<const ComposedBondBuilders::ComposedBond*>{&bonds[1], &bonds[2], &bonds[0]}), found);
}

TEST_F(LineFixerTest, LostDashCandidates)
{
    ComposedBondBuilders::ComposedBond bond;
    std::vector<ComposedBondBuilders::ComposingLine> dashes;
    BondLineItem& oneDash = addDashedBond(bond, dashes, 100, 100, 1, 8);
    struct Case {
        BondLineItem item;
        bool qualifies;
    };
    std::vector<Case> cases = {
        {line(0, 0, 6, 0), true},                   // short, free
        {line(0, 0, 6, 0, 0, false, false), false}, // short, joined at both ends
        {line(0, 0, 40, 0), false},                 // longer than a character
        {line(0, 0, 6, 0, 4), false},               // wavy
    };
    for (Case& c : cases) {
        LostDashPerceiver perceiver;
        perceiver.mpItem = &c.item;
        EXPECT_EQ(c.qualifies, perceiver.qualifies()) << c.item.mSection.length << " " << c.item.mStyle;
    }
    LostDashPerceiver perceiver;
    perceiver.mpItem = &oneDash;
    EXPECT_TRUE(perceiver.qualifies());
}

TEST_F(LineFixerTest, DashBeyondALabelIsSeparatedFromTheBond)
{
    const BondLineItem dash = line(-10, 0, 4, 0);
    const BondLineItem bondLine = line(28, 0, 60, 0, 1, true, true, 1);
    struct Case {
        int labelTop;
        bool separated;
    };
    const Case cases[] = {{-8, true}, {-60, false}};
    for (const Case& c : cases) {
        const AtomItem atom = label("N", 10, c.labelTop);
        EXPECT_EQ(c.separated, LostDashPerceiver::separatedByLabel(dash, bondLine, atom)) << c.labelTop;
    }
}

TEST_F(LineFixerTest, SequenceRejoinsALineAcrossACrossing)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 45, 0, 0, false, true);
    addLine(mStore.mBondLineItemStore, 55, 0, 100, 0, 0, true, false);
    addLine(mStore.mBondLineItemStore, 50, -40, 50, 40, 0, false, false);
    CtItemStoreFixer fixer;
    EXPECT_TRUE(fixer.fix());
    ASSERT_EQ(2, mStore.mBondLineItemStore.size());
    const BondLineItem& joined = mStore.mBondLineItemStore.get(1);
    EXPECT_EQ(100, joined.mSection.length);
    EXPECT_EQ(&mStore.mBondLineItemStore.get(2), joined.mpLink);
}

TEST_F(LineFixerTest, MiddleStrokeOfATripleBondIsCutBetweenTwoOneDashBonds)
{
    // A triple bond drawn on one straight stroke: the middle line runs on
    // as single bonds at both ends, and each outer stroke, 67 long and 8
    // off the middle, was composed into a bond of one dash whose axis is
    // the dash's centre.
    for (bool vertical : {true, false}) {
        mStore.clear();
        const auto at = [vertical](int along, int across) {
            return vertical ? point(across, along) : point(along, across);
        };
        BondLineItem& middle = mStore.mBondLineItemStore.create();
        middle.setSection(at(0, 0), at(180, 0));
        middle.mStartFree = false;
        ComposedBondBuilders::ComposedBond bonds[2];
        ComposedBondBuilders::ComposingLine dashes[2];
        for (int i = 0; i < 2; ++i) {
            const int across = i == 0 ? -8 : 8;
            dashes[i].mSection.init(at(60, across), at(127, across));
            dashes[i].mBox = BasicBox<int>(dashes[i].mSection.first, dashes[i].mSection.second);
            bonds[i].mComposingLines.push_back(&dashes[i]);
            bonds[i].mWidth = 67;
            const BasicPoint<int> centre = at(93, across);
            BondLineItem& dashed = addLine(mStore.mBondLineItemStore, centre.x, centre.y, centre.x, centre.y, 2);
            mStore.mDashedBondLineItemMap.mBonds[&dashed] = &bonds[i];
        }
        CrossedBondLineWithGapFixer crossed;
        EXPECT_FALSE(crossed.fix()) << vertical;
        ASSERT_EQ(3, mStore.mBondLineItemStore.size()) << vertical;

        // The bond-line fixers in their order from the crossed-line one on.
        ExtraShortBondLineFixer extraShort;
        extraShort.fix();
        TripleSingleBondLineFixer triple;
        EXPECT_TRUE(triple.fix()) << vertical;
        std::vector<Vectorizers::Section> onMiddle;
        std::vector<Vectorizers::Section> outer;
        for (const BondLineItem* line : lines()) {
            EXPECT_EQ(0, line->mStyle) << vertical;
            const BasicPoint<int>& p = line->mSection.first;
            ((vertical ? p.x : p.y) == 0 ? onMiddle : outer).push_back(line->mSection);
        }
        // Three pieces along the middle, cut where the outer strokes end,
        // and the two outer strokes as plain lines.
        ASSERT_EQ(3u, onMiddle.size()) << vertical;
        ASSERT_EQ(2u, outer.size()) << vertical;
        for (const Vectorizers::Section& s : outer)
            EXPECT_EQ(67, s.length) << vertical;
        std::vector<int> lengths;
        for (const Vectorizers::Section& s : onMiddle)
            lengths.push_back(s.length);
        std::sort(lengths.begin(), lengths.end());
        EXPECT_EQ((std::vector<int>{53, 60, 67}), lengths) << vertical;
    }
}

// The noise fixer only marks lines, so the neighbour index over the store
// is not filed again after each of its fixes: on a page of specks, stubs
// and bonds it removes what a pass that refiles after every fix removes,
// and leaves the lines it keeps as they were.
TEST_F(LineFixerTest, NoiseFixerRemovesWhatARefilingPassRemoves)
{
    struct RefilingNoiseFixer : NoiseBondLineFixer {
        bool fixItemReshapes() const override { return true; }
    };
    MetricsMetaData<float>::mMaxNoiseBondLength = 12;
    auto fill = [this]() {
        mStore.clear();
        std::mt19937 random(7u);
        std::uniform_int_distribution<int> place(0, 400), step(-14, 14), kind(0, 3), flag(0, 1);
        for (int i = 0; i < 900; ++i) {
            const int x = place(random), y = place(random);
            const int k = kind(random);
            const int reach = k == 0 ? 40 : 1;
            addLine(mStore.mBondLineItemStore, x, y, x + reach * step(random) / 14 + step(random) % 3,
                    y + reach * step(random) / 14, 0, flag(random) == 1, k != 1 || flag(random) == 1);
        }
        addLabel(mStore.mAtomItemStore, "O", 200, 200, 20);
    };
    auto snapshot = [this]() {
        std::vector<std::vector<int>> out;
        for (const auto& entry : mStore.mBondLineItemStore) {
            const BondLineItem& l = entry.second;
            out.push_back({entry.first, l.mSection.first.x, l.mSection.first.y, l.mSection.second.x,
                           l.mSection.second.y, l.mBox.xMin, l.mBox.yMin, l.mBox.xMax, l.mBox.yMax,
                           l.mStartFree ? 1 : 0, l.mEndFree ? 1 : 0, l.mStyle});
        }
        return out;
    };
    fill();
    RefilingNoiseFixer refiling;
    refiling.fix();
    const std::vector<std::vector<int>> expected = snapshot();
    fill();
    const size_t drawn = snapshot().size();
    NoiseBondLineFixer fixer;
    fixer.fix();
    EXPECT_LT(expected.size(), drawn); // specks were removed
    EXPECT_GT(expected.size(), drawn / 4); // bonds stayed
    EXPECT_EQ(expected, snapshot());
}

} // namespace

// Hairy scans: a blot on a stroke, a thin line along a wedge, a hair off a
// stroke's side are the stroke's; a short bond between two labels is kept.
TEST_F(LineFixerTest, BlotOnABrokenStrokeIsTakenIntoTheJoinedLine)
{
    addLine(mStore.mBondLineItemStore, 0, 0, 40, 0, 0, true, false).mWidth = 8;
    addLine(mStore.mBondLineItemStore, 45, 0, 90, 0, 0, false, true).mWidth = 8;
    // Six long and fourteen wide, on the second piece by the split.
    addLine(mStore.mBondLineItemStore, 48, 1, 54, 1, 0, false, true).mWidth = 14;
    ExtraShortBondLineFixer fixer;
    fixer.fix();
    ASSERT_EQ(1, mStore.mBondLineItemStore.size());
    const BondLineItem& joined = mStore.mBondLineItemStore.begin()->second;
    EXPECT_EQ(90, joined.mSection.length);
    EXPECT_EQ(8, joined.mWidth) << "a blot widens no stroke";
}

TEST_F(LineFixerTest, ThinLineAlongAWedgeIsTheWedges)
{
    for (int style : {5, 1}) {
        SCOPED_TRACE(style);
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 80, 0, style, true, false).mWidth = 11;
        addLine(mStore.mBondLineItemStore, 20, 1, 50, 1, 0, false, false).mWidth = 9;
        ExtraShortBondLineFixer fixer;
        fixer.fix();
        // A dashed wedge's strokes are its own.
        EXPECT_EQ(style == 5 ? 1 : 2, mStore.mBondLineItemStore.size());
    }
}

TEST_F(LineFixerTest, HairOffAStrokesSideIsRemoved)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 30;
    MetricsMetaData<float>::mAvgBondWidth = 8;
    struct Case {
        const char* name;
        int x, y; // the hair's bound end; it runs 9 down from there
        bool removed;
    };
    const Case cases[] = {
        {"on the stroke's side", 50, 3, true},
        {"near the stroke's end", 103, 2, true},
        {"clear of the stroke", 50, 12, false},
        {"past the stroke's end", 115, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        addLine(mStore.mBondLineItemStore, 0, 0, 100, 0, 0, false, false).mWidth = 8;
        BondLineItem& hair = addLine(mStore.mBondLineItemStore, c.x, c.y, c.x, c.y + 9, 0, false, true);
        hair.mWidth = 2;
        const int id = hair.getId();
        NoiseBondLineFixer fixer;
        fixer.fix();
        EXPECT_EQ(c.removed, !mStore.mBondLineItemStore.has(id));
        EXPECT_TRUE(mStore.mBondLineItemStore.has(0));
    }
}

TEST_F(LineFixerTest, ShortBondBetweenTwoLabelsIsKept)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 30;
    MetricsMetaData<float>::mAvgBondWidth = 8;
    struct Case {
        const char* name;
        bool second; // the label at the line's far end
        int width;
        bool kept;
    };
    const Case cases[] = {
        {"between two labels", true, 7, true},
        {"beside one label", false, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mStore.clear();
        addLabel(mStore.mAtomItemStore, "N", 100, 100, 40);
        if (c.second)
            addLabel(mStore.mAtomItemStore, "S", 170, 150, 40);
        addLine(mStore.mBondLineItemStore, 150, 150, 160, 158).mWidth = c.width;
        NoiseBondLineFixer fixer;
        fixer.fix();
        EXPECT_EQ(c.kept, mStore.mBondLineItemStore.size() == 1);
    }
}

// A short line with a label beside each end, neither label in the line's
// direction: the bond drawn short between them, kept; beside one label
// only it is a speck.
TEST_F(LineFixerTest, ShortLineWithALabelBesideEachEndIsKept)
{
    MetricsMetaData<float>::mMaxNoiseBondLength = 30;
    MetricsMetaData<float>::mAvgBondWidth = 8;
    for (bool second : {true, false}) {
        SCOPED_TRACE(second);
        mStore.clear();
        addLabel(mStore.mAtomItemStore, "N", 140, 126);
        if (second)
            addLabel(mStore.mAtomItemStore, "S", 160, 158);
        addLine(mStore.mBondLineItemStore, 150, 150, 162, 150).mWidth = 7;
        NoiseBondLineFixer fixer;
        fixer.fix();
        EXPECT_EQ(second, mStore.mBondLineItemStore.size() == 1);
    }
}

} // namespace CtBuildersTest
