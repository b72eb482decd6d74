// Composing lines, their groups and the dashed, hashed and wavy bonds made
// from them.

#include "batch/ctbuilders/BuilderFactories.h"
#include "batch/ctbuilders/ComposedBondBuilder.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxGroups.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/vectorisation/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

namespace {

using namespace ComposedBondBuilders;
// The averages and tolerances behind this alias are static, so a value one test sets stays in
// force until something sets it again. The fixture's SetUp resets them for that reason.
typedef ComposingLineMeta<float> LineMeta;

// The kind Wave writes on its vectors by hand. After a build the tests count the vectors that
// still carry it, which tells whether rejected pieces were released.
const int kWavePiece = 32;

// A stroke from (x1, y1) to (x2, y2) drawn width wide: its box is the
// section grown by half the width.
ComposingLine stroke(int x1, int y1, int x2, int y2, int width = 1)
{
    ComposingLine line;
    line.mSection = Vectorizers::Section(x1, y1, x2, y2);
    // Integer division: width 1 adds no margin, while widths 2 and 3 both add one pixel on each
    // side. A 3 px dot at x = 14 therefore has the box 13 to 15.
    const int half = width / 2;
    line.mBox.xMin = std::min(x1, x2) - half;
    line.mBox.xMax = std::max(x1, x2) + half;
    line.mBox.yMin = std::min(y1, y2) - half;
    line.mBox.yMax = std::max(y1, y2) + half;
    // The centre comes from the box, not the section, and truncates towards zero: a stroke from y
    // = -4 to y = 5 has its centre at y = 0.
    line.mCentre = BasicPoint<int>((line.mBox.xMin + line.mBox.xMax) / 2, (line.mBox.yMin + line.mBox.yMax) / 2);
    line.mWidth = width;
    return line;
}

// A small dash centred at (x, y) in a box of the given sides whose vector
// runs from (x, y - reach) to (x, y + reach): a point when reach is 0.
ComposingLine smallDash(int x, int y, int boxWidth, int boxHeight, int reach)
{
    ComposingLine line;
    line.mSection = Vectorizers::Section(x, y - reach, x, y + reach);
    // Boxes include both end pixels, and an even side puts its extra pixel on the high side. A
    // height of 6 at y = 0 gives yMin = -2 and yMax = 3.
    line.mBox.xMin = x - (boxWidth - 1) / 2;
    line.mBox.xMax = line.mBox.xMin + boxWidth - 1;
    line.mBox.yMin = y - (boxHeight - 1) / 2;
    line.mBox.yMax = line.mBox.yMin + boxHeight - 1;
    line.mCentre = BasicPoint<int>(x, y);
    return line;
}

// Adds a piece with its index as id.
ComposingLine& addTo(ComposingLineStore& store, ComposingLine line)
{
    // The size is read before the add, so ids match store indexes and tests can use them with
    // get(). Callers keep the returned reference while they add more pieces, so they need a store
    // whose elements stay in place.
    line.setId(store.size());
    return store.add(line);
}

// The default type 15 is the one the builder accepts as a merged dash; the test of rejected
// primitives passes 1 instead.
CtBuilders::PrimitiveLine primitive(std::vector<BasicPoint<float>> points, int type = 15)
{
    CtBuilders::PrimitiveLine line;
    line.mVgType = type;
    line.mPoints = std::move(points);
    return line;
}

// A hashed wedge along x from x = 0: count strokes 8 apart, each 2 longer
// than the one before, from firstLength.
std::vector<CtBuilders::PrimitiveLine> hashedWedge(int count, int firstLength, bool growing = true)
{
    std::vector<CtBuilders::PrimitiveLine> strokes;
    for (int i = 0; i < count; ++i) {
        // With growing false the lengths run backwards while the x positions stay the same, so the
        // wide end moves from the last stroke to the first.
        const int step = growing ? i : count - 1 - i;
        // For firstLength 4 the sixth stroke has step 5, so half = (4 + 10) / 2 = 7 and it runs
        // from y = 193 to 207 at x = 140. Even lengths keep the end points on whole pixels.
        const float half = (firstLength + 2 * step) / 2.0f;
        const float x = 100 + 8.0f * i;
        strokes.push_back(primitive({{x, 200 - half}, {x, 200 + half}}));
    }
    return strokes;
}

// Gives the ids in the order the bond holds its pieces, so a test can check that order as well as
// the membership.
std::vector<int> ids(const ComposedBond& bond)
{
    std::vector<int> out;
    for (const ComposingLine* line : bond.mComposingLines)
        out.push_back(line->getId());
    return out;
}

// Puts the static bond kind and tolerances back before each test and drops the shared builder
// afterwards, so no test depends on which one ran before it.
class ComposedBondsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0 selects the dashed rules and 1 the wavy ones. A wavy build leaves 1 behind, which
        // would change the pair test in a later dashed test.
        ComposedBondTypeMeta<float>::mComposedBondType = 0;
        // A negative average means unknown, and the tolerances then fall back on the default
        // character size.
        LineMeta::mDocumentPageAvgCharacterSize = -1;
        LineMeta::mAvgGraphicsVectorLength = -1;
        LineMeta::resetTolerances();
        // 5 is what the default size gives, 20 x 0.25, so tests that never start a build through
        // the builder still work with a consistent tolerance.
        ComposedBondMeta<float>::mLineDistanceTol = 5;
    }
    // The shared builder is bound to stores that are locals of a test body. Destroying it here
    // keeps a builder bound to those stores from reaching the next test.
    void TearDown() override { ComposedBondBuilderFactory::destroy(); }

    // The process-wide builder bound to the two stores.
    static ComposedBondBuilder& boundBuilder(ComposingLineStore& lines, ComposedBondStore& bonds)
    {
        // The factory keeps ownership, so callers must not delete the builder. Tests that loop
        // over cases call this again for each case to bind that case's fresh stores.
        ComposedBondBuilder& builder = *ComposedBondBuilderFactory::create();
        builder.setComposingLineStore(lines);
        builder.setComposedBondStore(bonds);
        return builder;
    }
};

// ---------------------------------------------------------------- page tolerances

TEST_F(ComposedBondsTest, TolerancesFollowTheCharacterSizes)
{
    struct Case {
        float pageAverage;
        float graphicsVectorAverage;
        float maxLineLength;
        int lineDistanceTol;
        float touchingTol;
        float alignedTol;
    };
    // The distance tolerance is a quarter of the size, cut to a whole number and never below 4.
    // The touching tolerance is 8 at size 20 and 12 at size 30, but 5 for both 12 and 8, so small
    // sizes meet a floor; the aligned one does the same with 6, 9 and 5.
    const Case cases[] = {
        {-1, -1, 21.0f, 5, 8, 6},  // the default size 20
        {4, -1, 21.0f, 5, 8, 6},   // below 5 counts as unknown
        {12, 20, 12.6f, 4, 5, 5},  // 12 x 0.25 = 3, raised to 4; 1.05 x 12 below 0.7 x 20
        {8, 20, 14.0f, 4, 5, 5},   // a small page average takes the vector length alone
        {30, -1, 31.5f, 7, 12, 9}, // 7.5 truncated
        {12, 2, 4.0f, 4, 5, 5},    // never below 4
    };
    ComposingLineStore lines;
    ComposedBondStore bonds;
    ComposedBondBuilder& builder = boundBuilder(lines, bonds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageAverage);
        LineMeta::mAvgGraphicsVectorLength = c.graphicsVectorAverage;
        // An empty vector group is enough, because the tolerances are set from the page average
        // even when there is nothing to build. The vector length average has to be in place before
        // the call.
        builder.buildDashedBonds(std::vector<CtBuilders::PrimitiveLine>(), c.pageAverage);
        EXPECT_EQ(c.lineDistanceTol, ComposedBondMeta<float>::mLineDistanceTol);
        EXPECT_FLOAT_EQ(c.maxLineLength, LineMeta::maxLineLength());
        EXPECT_FLOAT_EQ(c.touchingTol, LineMeta::touchedWaveTol());
        EXPECT_FLOAT_EQ(c.alignedTol, LineMeta::alignedComposingLineTol());
    }
}

// ---------------------------------------------------------------- adjacency slots

TEST_F(ComposedBondsTest, OppositeSlotsLieWithin24DegreesOfALine)
{
    struct Case {
        int first;
        int second;
        bool opposite;
    };
    // Two slots are opposite when their angles differ by 180 degrees give or take 24, the limit
    // included. From 10 to 170 is 160, 20 short, which passes; from 0 to 156 is exactly 24 short
    // and passes; 0 to 155 is 25 short and fails.
    const Case cases[] = {{10, 170, true}, {10, 165, false}, {350, 170, true}, {0, 156, true}, {0, 155, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
        ComposingLine line;
        // These vectors are the same in all cases. The angle written over them below is what
        // decides the answer.
        BasicDirection<int> a(1, 0), b(-1, 0);
        a.angle = c.first;
        b.angle = c.second;
        line.addAdjcentComposingLine(1, a);
        line.addAdjcentComposingLine(2, b);
        EXPECT_EQ(c.opposite, line.isOppositeAdjacentComposingLines(0, 1));
        EXPECT_EQ(c.opposite, line.isOppositeAdjacentComposingLines(1, 0));
    }
}

// Index errors are answered with default values rather than a failure, so callers can ask for a
// slot without checking the count first.
TEST_F(ComposedBondsTest, SlotQueriesOutsideTheUsedSlotsGiveDefaults)
{
    ComposingLine line;
    EXPECT_EQ(-1, line.adjacentComposingLineId(0));
    EXPECT_EQ(-1, line.adjacentComposingLineAngle(-1));
    // An empty piece answers with a direction of 270 degrees, while the plain angle query above
    // gives -1, so the two cannot be used alike to detect a missing slot.
    EXPECT_EQ(270, line.adjacentComposingLineDirection(3).angle);
    EXPECT_FALSE(line.isOppositeAdjacentComposingLines(0, 1));
    BasicDirection<int> right(4, 0);
    right.calcAngle();
    // Twelve ids are offered, more than a piece has slots. The count stops at the limit, and id 9
    // is not among those kept.
    for (int id = 0; id < 12; ++id)
        line.addAdjcentComposingLine(id, right);
    EXPECT_EQ(ComposingLine::kMaxAdjacentComposingLines, line.adjacentComposingLineCount());
    EXPECT_FALSE(line.hasAdjacentComposingLine(9));
    EXPECT_EQ(-1, line.adjacentComposingLineId(9));
    EXPECT_EQ(0, line.adjacentComposingLineDirection(40).angle);
    // Setting a slot beyond the limit is ignored: id 77 does not turn up afterwards.
    line.setAdjcentComposingLine(9, 77, right);
    EXPECT_FALSE(line.hasAdjacentComposingLine(77));
}

// ---------------------------------------------------------------- the pair test

TEST_F(ComposedBondsTest, PairTestTakesNearSimilarAlignedPieces)
{
    struct Case {
        const char* name;
        ComposingLine a;
        ComposingLine b;
        int kind;
        bool adjacent;
    };
    // The distance of the dots counts the empty pixels between their boxes. Width 3 gives the
    // boxes -1 to 1 and 13 to 15, which leaves pixels 2 to 12, so 11. One pixel more and the pair
    // is refused, which pins the limit for dots of this size.
    const Case cases[] = {
        {"3-px dots 11 apart", stroke(0, 0, 0, 0, 3), stroke(14, 0, 14, 0, 3), 0, true},
        {"3-px dots 12 apart", stroke(0, 0, 0, 0, 3), stroke(15, 0, 15, 0, 3), 0, false},
        {"hash strokes 6 apart", stroke(0, 0, 20, 0, 3), stroke(0, 6, 20, 6, 3), 0, true},
        {"hash strokes shifted along", stroke(0, 0, 20, 0, 3), stroke(15, 6, 35, 6, 3), 0, false},
        {"collinear dashes, gap 6", stroke(0, 0, 12, 0, 3), stroke(18, 0, 30, 0, 3), 0, true},
        {"collinear dashes, one three times longer", stroke(0, 0, 12, 0, 3), stroke(18, 0, 54, 0, 3), 0, false},
        {"crossing strokes", stroke(0, 0, 20, 0, 3), stroke(10, -10, 10, 10, 3), 0, false},
        {"parallel strokes off each other's axis", stroke(0, 0, 20, 0, 3), stroke(10, 14, 30, 14, 3), 0, false},
        {"wave arcs of different direction", stroke(0, 0, 6, 6, 2), stroke(8, 6, 14, 0, 2), 1, true},
        {"wave arcs beyond reach", stroke(0, 0, 6, 6, 2), stroke(40, 6, 46, 0, 2), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pair test takes no kind as an argument but reads this static, so it must be set
        // before the calls. Under kind 1 pieces of different direction may be neighbours, as the
        // arcs of a wave are.
        ComposedBondTypeMeta<float>::mComposedBondType = c.kind;
        EXPECT_EQ(c.adjacent, ComposingLinePairMetrics::adjacent(c.a, c.b));
        // The answer must not depend on the order of the pair, since links are meant to come out
        // the same whichever piece is looked at first.
        EXPECT_EQ(c.adjacent, ComposingLinePairMetrics::adjacent(c.b, c.a));
    }
}

TEST_F(ComposedBondsTest, AlignmentDistanceIsZeroOnTheLineOrItsPerpendicular)
{
    // The centres are (10, 0) and (10, 6), so each lies on the perpendicular through the middle of
    // the other, as neighbouring strokes of a hash do.
    EXPECT_FLOAT_EQ(0, ComposingLinePairMetrics::lineDistance(stroke(0, 0, 20, 0), stroke(0, 6, 20, 6)));
    EXPECT_FLOAT_EQ(0, ComposingLinePairMetrics::lineDistance(stroke(0, 0, 12, 0), stroke(18, 0, 30, 0)));
    // This is the first layout with strokes 4 long instead of 20. The answer is then 65536, far
    // above the tolerances the page test expects, so such short pieces never count as aligned by
    // this measure.
    EXPECT_FLOAT_EQ(65536, ComposingLinePairMetrics::lineDistance(stroke(0, 0, 4, 0), stroke(0, 6, 4, 6)));
}

TEST_F(ComposedBondsTest, APieceKeepsTheNearerOfTwoPiecesInOneDirection)
{
    // Runs with the near piece offered first and then last: the far one must be refused in the
    // first run and replaced in the second.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        ComposingLineStore store;
        ComposingLine& a = addTo(store, stroke(0, 0, 0, 10, 3));
        addTo(store, stroke(20, 0, 20, 10, 3));
        addTo(store, stroke(40, 0, 40, 10, 3));
        ComposingLineGroupStoreBuilder groups;
        // The null group store is accepted here because only the links between pieces are tested,
        // not the groups made from them.
        groups.build(&store, nullptr);
        groups.addAdjacentComposingLine(a, store.get(nearFirst ? 1 : 2));
        groups.addAdjacentComposingLine(a, store.get(nearFirst ? 2 : 1));
        // Both candidates lie in the +x direction from the piece, so they compete for a single
        // slot. The one 20 away wins over the one 40 away.
        ASSERT_EQ(1, a.adjacentComposingLineCount());
        EXPECT_EQ(1, a.adjacentComposingLineId(0));
        EXPECT_EQ(0, a.adjacentComposingLineAngle(0));
    }
}

// Pieces whose links run one way only meet a group late: the group merged
// away is emptied and no later piece joins it; a piece joins the first group
// that holds one of its linked pieces.
TEST_F(ComposedBondsTest, GroupsMergedAwayTakeNoLaterPiece)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> links; // per piece, the pieces it links to
        std::vector<int> groupOf;            // per piece, the group it ends in
        std::vector<std::vector<int>> groups;
    };
    // Pieces are visited by index. In the second case 0 opens group 0 with 1, and 2 opens group 1
    // with 3; then 3 links to 1, so group 0 is emptied into group 1. In the last case 4 names 3
    // first but joins group 0, the first group holding one of its links; piece 3 takes that id and
    // is listed in both groups.
    const Case cases[] = {
        {"two apart", {{1}, {}, {3}, {}}, {0, 0, 1, 1}, {{0, 1}, {2, 3}}},
        {"joined by the last", {{1}, {}, {3}, {1}}, {1, 1, 1, 1}, {{}, {0, 1, 2, 3}}},
        {"a later piece at a merged one", {{1}, {}, {3}, {1}, {0}}, {1, 1, 1, 1, 1}, {{}, {0, 1, 2, 3, 4}}},
        {"a bridge to two groups", {{1}, {}, {3}, {}, {3, 1}}, {0, 0, 1, 0, 0}, {{0, 1, 3, 4}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces far apart, linked by hand once the builder has its stores.
        ComposingLineStore store;
        for (size_t i = 0; i < c.links.size(); ++i)
            addTo(store, stroke(1000 * static_cast<int>(i), 0, 1000 * static_cast<int>(i), 10, 3));
        ComposingLineGroupStore groups;
        ComposingLineGroupStoreBuilder builder;
        // This run hands the builder its two stores. The groups it makes from the unlinked pieces
        // are thrown away below, before the real test.
        builder.build(&store, &groups);
        groups.clear();
        for (size_t i = 0; i < c.links.size(); ++i) {
            ComposingLine& line = store.get(static_cast<int>(i));
            // Confirms that the first run linked nothing by itself. A link made there would mix
            // with the ones set by hand and change the expected groups.
            ASSERT_EQ(0, line.adjacentComposingLineCount());
            // The first run may have given the piece a group whose entry is now cleared, so the id
            // goes back to -1, meaning no group.
            line.mGroupId = -1;
            // The links share one direction. The piece's own add takes them side by side, unlike
            // the builder's addAdjacentComposingLine, which keeps the nearer of two in one
            // direction.
            for (int to : c.links[i])
                line.addAdjcentComposingLine(to, BasicDirection<int>(1, 0));
        }
        builder.buildGroups();
        std::vector<int> groupOf;
        for (int i = 0; i < store.size(); ++i)
            groupOf.push_back(store.get(i).mGroupId);
        EXPECT_EQ(c.groupOf, groupOf);
        std::vector<std::vector<int>> held;
        for (int g = 0; g < groups.size(); ++g) {
            // A pair of iterators over the indexes of the group's pieces. An emptied group gives
            // an empty range but keeps its place, so the ids of later groups do not shift.
            auto range = groups.get(g).elements();
            held.emplace_back(range.first, range.second);
        }
        EXPECT_EQ(c.groups, held);
    }
}

// ---------------------------------------------------------------- making bonds

TEST_F(ComposedBondsTest, LongBondTakesTheOppositePairNearestTheMiddleLength)
{
    struct Neighbour {
        int angle;
        int length;
    };
    struct Case {
        const char* name;
        std::vector<Neighbour> neighbours;
        std::vector<int> taken;
    };
    // The middle stroke is 10 long, and a pair is rated by how far its two lengths are from that.
    // In the first case 20 and 20 give 10 + 10 = 20, 11 and 9 give 1 + 1 = 2, and the mixed pairs
    // give 11, so pieces 3 and 4 win. In the second case each pair gives 4 and the first stays.
    const Case cases[] = {
        {"nearest lengths win", {{0, 20}, {180, 20}, {2, 11}, {178, 9}}, {0, 3, 4}},
        {"equal sums keep the first pair", {{0, 12}, {180, 12}, {2, 12}, {178, 8}}, {0, 1, 2}},
        {"taken neighbours are passed over", {{0, 10}, {180, 10}, {2, 30}, {178, 30}}, {0, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposingLineStore lines;
        ComposedBondStore bonds;
        ComposingLine& middle = addTo(lines, stroke(100, 95, 100, 105));
        for (size_t i = 0; i < c.neighbours.size(); ++i) {
            const double radians = c.neighbours[i].angle * M_PI / 180;
            // The neighbours stand on a circle of radius 20 around the middle stroke, rounded to
            // whole pixels.
            const int x = 100 + static_cast<int>(std::lround(20 * std::cos(radians)));
            const int y = 100 + static_cast<int>(std::lround(20 * std::sin(radians)));
            const int half = c.neighbours[i].length / 2;
            addTo(lines, stroke(x, y - half, x, y + c.neighbours[i].length - half));
            BasicDirection<int> direction(x - 100, y - 100);
            // Rounding would distort the angle: 2 degrees becomes the offset (20, 1), which is
            // nearly 3 degrees. The exact value is therefore written over it.
            direction.angle = c.neighbours[i].angle;
            // The middle stroke was added first and has id 0, so neighbour i has id i + 1.
            middle.addAdjcentComposingLine(static_cast<int>(i) + 1, direction);
        }
        // Neighbours 1 and 2 have exactly the middle length and would win. Marking them as part of
        // bond 7 leaves the pair of length 30 as the one still free.
        if (std::string(c.name) == "taken neighbours are passed over")
            lines.get(1).mComposedBondId = lines.get(2).mComposedBondId = 7;
        ComposedBondCreator creator(&lines, &bonds);
        creator.createFromComposingLine(middle, true);
        ASSERT_EQ(1, bonds.size());
        std::vector<int> taken = ids(bonds.get(0));
        // The bond orders its pieces by position, not by id, so the ids are sorted before they are
        // compared.
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(c.taken, taken);
        for (int id : c.taken)
            EXPECT_EQ(0, lines.get(id).mComposedBondId);
    }
}

// Without a bond store the call must return quietly and leave the piece unmarked, with -1 as its
// bond id, so that it still counts as free.
TEST_F(ComposedBondsTest, CreatorWithoutABondStoreMakesNothing)
{
    ComposingLineStore lines;
    ComposingLine& line = addTo(lines, stroke(0, 0, 10, 0));
    ComposedBondCreator creator(&lines, nullptr);
    creator.createFromComposingLine(line, false);
    EXPECT_EQ(-1, line.mComposedBondId);
}

// ---------------------------------------------------------------- line styles

TEST_F(ComposedBondsTest, StyleFollowsThePiecesAlongTheAxis)
{
    struct Case {
        const char* name;
        std::vector<ComposingLine> pieces;
        int style;
    };
    // Hash strokes across the axis; box sides 10, 11 and 13 (exactly 1.3).
    const ComposingLine small = stroke(0, -4, 0, 5), middle = stroke(10, -5, 10, 5), large = stroke(20, -6, 20, 6);
    // The styles are 1 for dashes along the axis, 2 for plain hashes, 7 for a wedge widening
    // towards the last piece and 8 for one widening towards the first. The ratio of the end
    // strokes decides: 13 / 10 = 1.3 is just enough for a wedge, while the stroke from -5 to 6 has
    // side 12, and 12 / 10 = 1.2 stays a plain hash.
    const Case cases[] = {
        {"a single dash", {small}, 2},
        {"growing towards the last piece", {small, middle, large}, 7},
        {"growing towards the first piece", {large, middle, small}, 8},
        {"nearly equal strokes", {small, middle, stroke(20, -5, 20, 6)}, 2},
        {"dashes on the axis", {stroke(0, 0, 8, 0, 3), stroke(12, 0, 20, 0, 3), stroke(24, 1, 32, 1, 3)}, 1},
        {"dots on the axis", {smallDash(0, 0, 3, 3, 0), smallDash(6, 0, 3, 3, 0), smallDash(12, 0, 3, 3, 0)}, 1},
        // Strokes of a small hash that vectorised into points or 2-px
        // vectors: the larger ones reach beyond the tolerance.
        {"a hash of point-like strokes",
         {smallDash(0, 0, 1, 1, 1), smallDash(4, 0, 1, 3, 1), smallDash(8, 0, 3, 5, 1), smallDash(12, 0, 3, 6, 0)},
         7},
        {"a hash whose largest stroke is a point",
         {smallDash(0, 0, 3, 6, 0), smallDash(4, 0, 1, 3, 1), smallDash(8, 0, 1, 1, 1)},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bond keeps pointers to its pieces and needs them writable, so the constant case data
        // is copied into a list that outlives the bond.
        std::list<ComposingLine> pieces(c.pieces.begin(), c.pieces.end());
        ComposedBond bond;
        // Adding pieces to a bond by hand needs neither of the stores, so the creator is made
        // without them.
        ComposedBondCreator creator;
        for (ComposingLine& piece : pieces)
            creator.addComposingLine(bond, piece);
        ComposedBondLineStylePerceiver perceiver(&bond);
        perceiver.perceive();
        EXPECT_EQ(c.style, bond.mStyle);
        // The backward test must agree with the style and is true for 7 alone, not for the
        // opposite wedge 8. It is asked after perceive() has run.
        EXPECT_EQ(c.style == 7, perceiver.isBackwardDashedWedgedLine());
    }
}

TEST_F(ComposedBondsTest, DashedLineAxisRunsBetweenTheFarEnds)
{
    // The third dash is drawn from right to left, so its far end is its first point. This shows
    // that the axis is stretched by position and not by the order of the points.
    ComposingLine pieces[] = {stroke(0, 0, 8, 0, 3), stroke(12, 0, 20, 0, 3), stroke(32, 0, 24, 0, 3)};
    ComposedBond bond;
    ComposedBondCreator creator;
    for (ComposingLine& piece : pieces)
        creator.addComposingLine(bond, piece);
    // Built from the centres of the end pieces.
    EXPECT_EQ(BasicPoint<int>(4, 0), bond.mSection.first);
    EXPECT_EQ(BasicPoint<int>(28, 0), bond.mSection.second);
    // 8 is the length of the dashes, not the 3 px they are drawn wide: until the style is known,
    // the pieces are measured as if they stood across the axis.
    EXPECT_EQ(8, bond.mWidth);
    ComposedBondLineStylePerceiver perceiver(&bond);
    perceiver.perceive();
    EXPECT_EQ(1, bond.mStyle);
    // Once the pieces are known to lie along the axis, it grows from the centres 4 and 28 to the
    // outer ends 0 and 32.
    EXPECT_EQ(BasicPoint<int>(0, 0), bond.mSection.first);
    EXPECT_EQ(BasicPoint<int>(32, 0), bond.mSection.second);
}

TEST_F(ComposedBondsTest, AddedPiecesKeepTheEndPiecesFirstAndLast)
{
    // The x positions arrive as 0, 40, 20, 60 and -20, which covers a piece between the ends, one
    // beyond the last and one before the first.
    ComposingLine pieces[] = {stroke(0, 0, 0, 6), stroke(40, 0, 40, 6), stroke(20, 0, 20, 6), stroke(60, 0, 60, 6),
                              stroke(-20, 0, -20, 6)};
    for (int i = 0; i < 5; ++i)
        pieces[i].setId(i);
    ComposedBond bond;
    ComposedBondCreator creator;
    for (ComposingLine& piece : pieces)
        creator.addComposingLine(bond, piece);
    // Piece 2 goes between 0 and 1, piece 3 after the last and piece 4 before the first. The style
    // and the axis are worked out from the end pieces, so a wrong end would spoil both.
    EXPECT_EQ((std::vector<int>{4, 0, 2, 1, 3}), ids(bond));
    EXPECT_EQ(-20, bond.mBox.xMin);
    EXPECT_EQ(60, bond.mBox.xMax);
}

// ---------------------------------------------------------------- the vector route

TEST_F(ComposedBondsTest, VectorGroupHashedWedgeGivesOneWedgeBond)
{
    struct Case {
        const char* name;
        bool growing;
        int style;
    };
    const Case cases[] = {{"wide end last", true, 7}, {"wide end first", false, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposingLineStore lines;
        ComposedBondStore bonds;
        ComposedBondBuilder& builder = boundBuilder(lines, bonds);
        builder.buildDashedBonds(hashedWedge(6, 4, c.growing), 12);
        ASSERT_EQ(6, lines.size());
        ASSERT_EQ(1, bonds.size());
        const ComposedBond& bond = bonds.get(0);
        EXPECT_EQ(6u, bond.mComposingLines.size());
        // Either direction of the axis is right, as long as the style
        // names the wide end.
        const int wideX = c.growing ? 140 : 100;
        // Style 7 puts the wide end at the second point of the axis and style 8 at the first, so
        // this picks the point the style claims to be wide.
        const BasicPoint<int> wideEnd = (bond.mStyle == 7) ? bond.mSection.second : bond.mSection.first;
        EXPECT_TRUE(bond.mStyle == 7 || bond.mStyle == 8) << bond.mStyle;
        EXPECT_EQ(wideX, wideEnd.x);
        // The width of the wedge is its longest stroke: 4 + 2 x 5 = 14.
        EXPECT_EQ(14, bond.mWidth);
    }
}

TEST_F(ComposedBondsTest, VectorGroupTakesOnlyMergedDashesWithTwoPoints)
{
    struct Case {
        const char* name;
        CtBuilders::PrimitiveLine primitive;
        int pieces;
    };
    // A primitive needs type 15 and at least two points to become a piece, and a single piece
    // still makes a bond of its own, which is why one number serves for both counts.
    const Case cases[] = {
        {"merged dash", primitive({{10, 10}, {10, 20}}), 1},
        {"three points use the first two", primitive({{10, 10}, {10, 20}, {40, 40}}), 1},
        {"other type", primitive({{10, 10}, {10, 20}}, 1), 0},
        {"one point would run to the origin", primitive({{50, 60}}), 0},
        {"no point", primitive({}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposingLineStore lines;
        ComposedBondStore bonds;
        ComposedBondBuilder& builder = boundBuilder(lines, bonds);
        builder.buildDashedBonds(std::vector<CtBuilders::PrimitiveLine>{c.primitive}, -1);
        EXPECT_EQ(c.pieces, lines.size());
        EXPECT_EQ(c.pieces, bonds.size());
        if (c.pieces == 1) {
            // The centre is halfway between the first two points. In the three-point case it also
            // proves that (40, 40) had no influence.
            EXPECT_EQ(BasicPoint<int>(10, 15), lines.get(0).mCentre);
            EXPECT_EQ(2, bonds.get(0).mStyle);
        }
    }
}

TEST_F(ComposedBondsTest, VectorGroupWavyBuildLeavesBothStoresEmpty)
{
    ComposingLineStore lines;
    ComposedBondStore bonds;
    ComposedBondBuilder& builder = boundBuilder(lines, bonds);
    builder.buildDashedBonds(hashedWedge(6, 4), 12);
    // Makes sure there is something in the stores, since otherwise the empty result after the wavy
    // build would prove nothing.
    ASSERT_EQ(1, bonds.size());
    // A wavy build from a vector group makes no pieces, yet it still clears what the dashed build
    // left in both stores.
    builder.buildWavyBonds(hashedWedge(6, 4), 12);
    EXPECT_EQ(0, lines.size());
    EXPECT_EQ(0, bonds.size());
    EXPECT_EQ(1, ComposedBondTypeMeta<float>::mComposedBondType);
}

TEST_F(ComposedBondsTest, UnboundStoresMakeNoBonds)
{
    // The stores are bound by hand here, because boundBuilder would set both. Each setter also
    // takes a null pointer, which unbinds the store.
    ComposedBondBuilder& builder = *ComposedBondBuilderFactory::create();
    ComposingLineStore lines;
    builder.setComposingLineStore(lines);
    builder.setComposedBondStore(nullptr);
    builder.buildDashedBonds(hashedWedge(6, 4), 12);
    // The pieces are still made from the six strokes; only the step that would turn them into
    // bonds is left out, so their bond ids stay at -1.
    EXPECT_EQ(6, lines.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(-1, lines.get(i).mComposedBondId);
    // Now the other way round: bonds could be stored, but there is nowhere to put pieces, so no
    // bond comes out.
    builder.setComposingLineStore(nullptr);
    ComposedBondStore bonds;
    builder.setComposedBondStore(bonds);
    builder.buildDashedBonds(hashedWedge(6, 4), 12);
    EXPECT_EQ(0, bonds.size());
}

// ---------------------------------------------------------------- wavy bonds

// A zigzag of count wave pieces, 8 px per piece, each standing for one
// vector of one component; a stroke may hang from the wave.
struct Wave {
    // Four pieces give the corners (0, 0), (8, 6), (16, 0), (24, 6) and (32, 0). The middle stroke
    // leaves from the corner at x = 16, which is the middle only for a wave of four, and the end
    // stroke leaves from the outer end at x = 0.
    Wave(int count, bool strokeFromMiddle = false, bool strokeFromEnd = false)
    {
        for (int i = 0; i < count; ++i) {
            const BasicPoint<int> from(8 * i, i % 2 ? 6 : 0);
            const BasicPoint<int> to(8 * (i + 1), i % 2 ? 0 : 6);
            Vectorizers::Vector vector(Vectorizers::Section(from, to), 2, Vectorizers::Vector::Line);
            vector.kind = static_cast<Vectorizers::Vector::ItemType>(kWavePiece);
            component.addVector(vector);
        }
        if (strokeFromMiddle)
            component.addVector(Vectorizers::Vector(Vectorizers::Section(16, 0, 16, -15), 2));
        if (strokeFromEnd)
            component.addVector(Vectorizers::Vector(Vectorizers::Section(0, 0, -15, 0), 2));
        // The pieces are made in a second pass, so the pointers to the vectors are taken once the
        // component has stopped growing.
        int i = 0;
        for (Vectorizers::Vector& vector : component.vectors()) {
            // Hanging strokes were added after the wave and get no piece. They exist only as
            // vectors of the component, where the touch test can find them.
            if (i++ >= count)
                break;
            ComposingLine& piece = addTo(lines, stroke(vector.centre.first.x, vector.centre.first.y,
                                                       vector.centre.second.x, vector.centre.second.y));
            piece.mBox = BasicBox<int>(vector.centre.first, vector.centre.second);
            // Pieces point into this object's own component, so a Wave must not be copied or moved
            // once it is built.
            piece.mpCcx = &component;
            piece.mpVector = &vector;
            piece.mVectorItemType = Vectorizers::Vector::Line;
            piece.mWidth = 2;
        }
    }

    // Counts the vectors still marked as wave pieces. The hanging strokes were never given that
    // kind and do not enter the count.
    int piecesStillTaken() const
    {
        int taken = 0;
        for (const Vectorizers::Vector& vector : component.vectors())
            taken += vector.kind == kWavePiece;
        return taken;
    }

    // Declared before the store so that it is destroyed after it: the pieces in the store point to
    // this component and its vectors.
    CCX component;
    ComposingLineStore lines;
};

TEST_F(ComposedBondsTest, WavyCandidatesAreValidatedAndRejectedPiecesReleased)
{
    struct Case {
        const char* name;
        int pieces;
        bool strokeFromMiddle;
        bool strokeFromEnd;
        bool accepted;
    };
    // Three pieces are too few and 60 too many. A stroke touching the wave between its ends
    // rejects a wave of four but not one of six, and a stroke continuing from an end is allowed
    // even for four.
    const Case cases[] = {
        {"three pieces", 3, false, false, false},
        {"four pieces", 4, false, false, true},
        {"six pieces", 6, false, false, true},
        {"four pieces, a stroke from the middle", 4, true, false, false},
        {"four pieces, a stroke from an end", 4, false, true, true},
        {"six pieces skip the touch test", 6, true, false, true},
        {"a group of 60 pieces is too large", 60, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wave wave(c.pieces, c.strokeFromMiddle, c.strokeFromEnd);
        ComposedBondStore bonds;
        // The implementation is used directly, because the public build calls would collect pieces
        // of their own instead of using the ones prepared in Wave.
        ComposedBondBuilderImp builder;
        builder.mpComposingLineStore = &wave.lines;
        builder.mpComposedBondStore = &bonds;
        // buildWavyBonds would set the kind itself. Calling build() directly means it must be set
        // here, or the dashed rules would apply.
        ComposedBondTypeMeta<float>::mComposedBondType = 1;
        builder.build();
        int accepted = 0;
        for (int i = 0; i < bonds.size(); ++i) {
            const ComposedBond& bond = bonds.get(i);
            // A rejected candidate is emptied but stays in the store, with style 2 and width -1.
            // The size of the store is therefore not the number of bonds found.
            if (bond.mComposingLines.empty()) {
                EXPECT_EQ(2, bond.mStyle);
                EXPECT_EQ(-1, bond.mWidth);
                continue;
            }
            ++accepted;
            EXPECT_EQ(4, bond.mStyle);
            EXPECT_EQ(static_cast<size_t>(c.pieces), bond.mComposingLines.size());
            // The axis runs to the outer ends of the end pieces.
            EXPECT_EQ(0, std::min(bond.mSection.first.x, bond.mSection.second.x));
            // Six pieces of 8 px end at x = 48. The smaller and larger x are compared because the
            // axis may run either way.
            EXPECT_EQ(8 * c.pieces, std::max(bond.mSection.first.x, bond.mSection.second.x));
        }
        EXPECT_EQ(c.accepted ? 1 : 0, accepted);
        // Only pieces of an accepted bond stay marked.
        EXPECT_EQ(c.accepted ? c.pieces : 0, wave.piecesStillTaken());
    }
}

// ---------------------------------------------------------------- the image route

// A component of one group holding the given vectors.
void addComponent(Image::CcxImage& image, Image::CcxGroupId group, int left, int top, int width, int height,
                  const std::vector<Vectorizers::Vector>& vectors)
{
    CCX component(1);
    component.xmin = static_cast<unsigned short>(left);
    component.ymin = static_cast<unsigned short>(top);
    component.width = static_cast<unsigned short>(width);
    component.height = static_cast<unsigned short>(height);
    component.surface = static_cast<unsigned>(width * height);
    image.addCCX(component);
    // The vectors go to the component held by the image, fetched as the last one registered, and
    // not to the local one it was made from.
    CCX* stored = image.getCcxAt(image.componentCount() - 1);
    for (const Vectorizers::Vector& vector : vectors)
        stored->addVector(vector);
    image.move(stored, group);
}

// The width is passed on as given; -1 stands for a vector whose width was not measured.
Vectorizers::Vector shortVector(int x1, int y1, int x2, int y2, int width = 2)
{
    return Vectorizers::Vector(Vectorizers::Section(x1, y1, x2, y2), width);
}

TEST_F(ComposedBondsTest, ImageDashesGiveOnePieceEach)
{
    Image::CcxImage image;
    image.Init(nullptr);
    // The box 10 to 22 matches the vector, so the piece should have length 22 - 10 = 12 and its
    // centre at x = 16.
    addComponent(image, Image::LargeDashes, 10, 20, 13, 3, {shortVector(10, 21, 22, 21, -1)});
    addComponent(image, Image::SmallDashes, 80, 20, 5, 5, {shortVector(80, 20, 84, 24), shortVector(84, 20, 80, 24)});
    // This stroke has a vector like the first one, but its group is not one of the two dash
    // groups, so it must give no piece.
    addComponent(image, Image::Lines, 150, 20, 30, 3, {shortVector(150, 21, 179, 21)});
    image.finishCcxRegistration();
    ComposingLineStore lines;
    ComposedBondStore bonds;
    ComposedBondBuilder& builder = boundBuilder(lines, bonds);
    builder.buildDashedBonds(image);
    ASSERT_EQ(2, lines.size());
    // The test does not rely on the order in which the groups are read, so the two pieces are told
    // apart by the left edge of their components.
    const ComposingLine& single = lines.get(0).mpCcx->xmin == 10 ? lines.get(0) : lines.get(1);
    const ComposingLine& crossed = lines.get(0).mpCcx->xmin == 10 ? lines.get(1) : lines.get(0);
    EXPECT_EQ(12, single.mSection.length);
    EXPECT_EQ(1, single.mWidth); // not measured
    EXPECT_NE(nullptr, single.mpVector);
    EXPECT_EQ(BasicPoint<int>(16, 21), single.mCentre);
    // Two vectors: a point at the box centre without a vector.
    EXPECT_EQ(nullptr, crossed.mpVector);
    EXPECT_EQ(0, crossed.mSection.length);
    // The box runs from 80 to 84 and from 20 to 24, which puts its centre at (82, 22).
    EXPECT_EQ(BasicPoint<int>(82, 22), crossed.mSection.first);
    EXPECT_FALSE(crossed.hasLine());
    // The two dashes are about 60 px apart, too far to be linked, so each ends up as a bond of one
    // piece.
    EXPECT_EQ(2, bonds.size());
}

TEST_F(ComposedBondsTest, ImageWavePiecesComeFromComponentsOfMoreThanThreeVectors)
{
    struct Case {
        const char* name;
        int shortVectors;
        bool longStroke;
        int pieces;
    };
    // The vector count that admits a component includes the long stroke, but the pieces do not.
    // Three short vectors and the stroke make four vectors, enough to be read, yet give three
    // pieces, too few for a bond.
    const Case cases[] = {
        {"three vectors", 3, false, 0},
        {"four short vectors", 4, false, 4},
        {"three short vectors and a long stroke", 3, true, 3},
        {"seven short vectors and a long stroke", 7, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image::CcxImage image;
        image.Init(nullptr);
        std::vector<Vectorizers::Vector> vectors;
        for (int i = 0; i < c.shortVectors; ++i)
            vectors.push_back(shortVector(100 + 8 * i, i % 2 ? 106 : 100, 108 + 8 * i, i % 2 ? 100 : 106));
        // A long stroke of the same component is no wave piece.
        if (c.longStroke)
            vectors.push_back(shortVector(100, 140, 160, 140));
        // The box covers x 100 to 160 and y 100 to 140, enough for the longest wave and for the
        // long stroke below it. It stays the same in all cases, so only the vectors differ.
        addComponent(image, Image::Lines, 100, 100, 61, 41, vectors);
        image.finishCcxRegistration();
        ComposingLineStore lines;
        ComposedBondStore bonds;
        ComposedBondBuilder& builder = boundBuilder(lines, bonds);
        builder.buildWavyBonds(image);
        EXPECT_EQ(c.pieces, lines.size());
        int nonEmpty = 0;
        for (int i = 0; i < bonds.size(); ++i)
            nonEmpty += !bonds.get(i).mComposingLines.empty();
        // Empty bonds are rejected candidates, so only those with pieces are counted; four pieces
        // are the least a wave can have.
        EXPECT_EQ(c.pieces >= 4 ? 1 : 0, nonEmpty);
        // After the build only the pieces of accepted bonds stay marked.
        int marked = 0;
        for (const Vectorizers::Vector& vector : image.getCcxAt(0)->vectors())
            marked += vector.kind == kWavePiece;
        EXPECT_EQ(nonEmpty ? c.pieces : 0, marked);
    }
}

// A wave swings off its axis; a straight stroke cut in pieces or a stroke
// traced twice, as a hairy scan's vectors give them, is no wave.
TEST(WavyBondShape, PiecesMustSwingOffTheAxisAndFollowEachOther)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> pieces; // x1, y1, x2, y2, width
        bool wave;
    };
    // The corners of the zig-zag lie 6 px off its axis, twice the stroke width. The straight
    // pieces stay within about half a pixel of theirs while being 9 wide. In the stroke traced
    // twice, the second piece ends at x = 40 and the third starts again at x = 14, so they do not
    // follow each other.
    const Case cases[] = {
        {"zig-zag", {{0, 0, 8, 6, 3}, {8, 6, 16, 0, 3}, {16, 0, 24, 6, 3}, {24, 6, 32, 0, 3}}, true},
        {"straight stroke in pieces", {{0, 0, 8, 1, 9}, {8, 1, 16, 2, 9}, {16, 2, 24, 2, 9}, {24, 2, 32, 3, 9}}, false},
        {"stroke traced twice", {{0, 0, 10, 9, 3}, {10, 9, 40, 1, 3}, {14, 8, 44, 0, 3}, {44, 0, 54, 9, 3}}, false},
        // Pieces of a scanned bond, a hair on each edge between them.
        {"hairy scan", {{8, 1, 0, 0, 4}, {15, 5, 8, 1, 12}, {24, 8, 12, 4, 9}, {45, 15, 35, 12, 9}}, false},
        // A serif NH the wave stage takes: the stems stand across the axis.
        {"letter stems",
         {{0, 1, 0, 17, 2}, {7, 8, 7, 9, 11}, {15, 0, 14, 16, 1}, {24, 0, 14, 0, 1}, {21, 13, 24, 0, 2}, {33, 9, 23, 8, 1}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized in advance, because the list below holds pointers into this vector and growing it
        // would leave them dangling.
        std::vector<ComposingLine> pieces(c.pieces.size());
        std::list<ComposingLine*> lines;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const std::vector<int>& p = c.pieces[i];
            pieces[i].mSection.init(p[0], p[1], p[2], p[3]);
            pieces[i].mWidth = p[4];
            lines.push_back(&pieces[i]);
        }
        // The axis joins the first point of the first piece to the second point of the last one as
        // they were drawn. In the hairy scan, drawn from right to left, that is (8, 1) to (35, 12)
        // and not the outermost ends.
        const Vectorizers::Section axis(lines.front()->mSection.first, lines.back()->mSection.second);
        EXPECT_EQ(c.wave, ComposedBondStoreBuilder::swingsAlongItsAxis(lines, axis));
    }
}

// A row of specks hugging a picture edge, thin across it and long along it,
// is a margin stripe; a dashed bond inside the picture, one at the edge
// but across it, or one too short is not.
TEST(DashedBondMargins, StripesAlongThePictureEdges)
{
    struct Case {
        const char* name;
        int xMin, yMin, xMax, yMax;
        bool stripe;
    };
    // The last column is 969 and the last row 297, so the right and bottom cases end exactly on
    // the picture's edge.
    const int width = 970, height = 298;
    const float letters = 40;
    // The accepted stripes are at most 5 px across and at least 118 long, close to three letters
    // of 40. The inside case is the left stripe moved by 100 px, so its position alone refuses it;
    // the others fail by being 30 across or only 18 long.
    const Case cases[] = {
        {"left edge", 0, 0, 5, 118, true},
        {"right edge", 965, 40, 969, 200, true},
        {"top edge", 300, 0, 500, 3, true},
        {"bottom edge", 300, 295, 500, 297, true},
        {"inside", 100, 0, 105, 118, false},
        {"wide hashes at the edge", 0, 0, 30, 118, false},
        {"short at the edge", 0, 0, 4, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BasicBox<int> box(BasicPoint<int>(c.xMin, c.yMin), BasicPoint<int>(c.xMax, c.yMax));
        EXPECT_EQ(c.stripe, ComposedBondStoreBuilder::isMarginStripe(box, width, height, letters));
    }
    // No picture size, no stripe.
    const BasicBox<int> left(BasicPoint<int>(0, 0), BasicPoint<int>(5, 118));
    // The box is the accepted left stripe again, so the refusal comes from the missing picture
    // size alone.
    EXPECT_FALSE(ComposedBondStoreBuilder::isMarginStripe(left, 0, 0, letters));
}

} // namespace
