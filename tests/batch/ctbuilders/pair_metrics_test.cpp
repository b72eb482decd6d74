/*
 * Pins down the geometric rules that decide whether two bond lines, or a line and an atom label,
 * belong together: parallel, touching, between, separating, following on. The tests build lines
 * and labels from plain coordinates and compare the answers with tables worked out by hand. Many
 * cases come in pairs just inside and just outside a tolerance, so changing a threshold fails a
 * nearby case. Expected numbers depend on a character size of 20 and on y growing downwards.
 * Labels without character boxes are tested separately, because a filled outer box alone does not
 * make a label usable to these metrics.
 */
#include "batch/ctbuilders/PairMetrics.h"

#include "item_helpers.h"

namespace CtBuildersTest {
namespace {

typedef MetricsMetaData<float> Meta;
typedef BondLineItemPairMetrics<float> LinePair;
typedef AtomItemBondLineItemMetrics<float> LabelLine;

class PairMetrics : public ItemStoreTest { };

TEST_F(PairMetrics, ParallelStrokes)
{
    struct Case {
        const char* what;
        BondLineItem a, b;
        bool parallel;
    };
    // Without free ends the spacing limit is inclusive: 0.8 x 20 = 16 passes and 17 fails. The
    // angle allowed depends on length: 5-long strokes pass with a slope of 2/5, about 22 degrees,
    // while slopes of 14/38 and 3/8, both near 20 degrees, fail at lengths of 40 and 8. The
    // shifted pair shares only x 30..40 of its 38 to 40 pixels.
    const Case cases[] = {
        {"40 and 100 long: ratio 2.5", line(0, 0, 40, 0), line(0, 8, 100, 8), false},
        {"40 and 38, both free, 8 apart", line(0, 0, 40, 0), line(1, 8, 39, 8), true},
        {"40 and 38, both free, 21 apart", line(0, 0, 40, 0), line(1, 21, 39, 21), false},
        {"no end free: spacing 0.8 x 20", line(0, 0, 40, 0, 0, false, false), line(1, 16, 39, 16, 0, false, false),
         true},
        {"no end free, 17 apart", line(0, 0, 40, 0, 0, false, false), line(1, 17, 39, 17, 0, false, false), false},
        {"shifted along the line", line(0, 0, 40, 0), line(30, 8, 68, 8), false},
        {"solid and hashed wedge", line(0, 0, 40, 0, 5), line(1, 8, 39, 8, 7), false},
        {"two solid wedges", line(0, 0, 40, 0, 5), line(1, 8, 39, 8, 6), true},
        {"20 degrees apart", line(0, 0, 40, 0), line(0, 8, 38, 22), false},
        {"short strokes 22 degrees apart: tolerance 35", line(0, 0, 5, 0), line(0, 3, 5, 5), true},
        {"8-long strokes 22 degrees apart", line(0, 0, 8, 0), line(0, 3, 8, 6), false},
        {"a line of length 0", line(0, 0, 0, 0), line(0, 3, 0, 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.parallel, LinePair::parallel(c.a, c.b, -1)) << c.what;
        // The relation has to be symmetric, although the length ratio and the wedge styles differ
        // between the two arguments.
        EXPECT_EQ(c.parallel, LinePair::parallel(c.b, c.a, -1)) << c.what << " (swapped)";
    }
}

TEST_F(PairMetrics, DistanceToleranceByStyleAndEnds)
{
    // Character size 20: box tolerance 14.4, point tolerance 7.4, dashed 7.
    struct Case {
        const char* what;
        BondLineItem a, b;
        float tolerance;
    };
    // The last two flags of a line say whether its first and its second end are free. At (40, 0)
    // style 5 is broad and style 6 narrow, so only the former adds 4, half of the width 8, to the
    // point tolerance; the narrow end is treated as a plain joined end, 7.4 x 1.15 = 8.51.
    const Case cases[] = {
        {"joined plain ends", line(0, 0, 40, 0, 0, false, false), line(40, 0, 60, 30, 0, false, false), 7.4f * 1.15f},
        {"one free end", line(0, 0, 40, 0, 0, false, true), line(40, 0, 60, 30, 0, false, false), 7.4f},
        {"dashed next to plain", line(0, 0, 40, 0, 1), line(40, 0, 60, 30), 18.4f},
        {"hashed wedge", line(0, 0, 40, 0), line(40, 0, 60, 30, 8), 18.4f},
        {"wavy", line(0, 0, 40, 0, 4), line(40, 0, 60, 30), 18.4f},
        {"broad end of a wedge", line(0, 0, 40, 0, 5, false, false), line(40, 0, 60, 30, 0, false, false), 4 + 7.4f},
        {"narrow end of a wedge", line(0, 0, 40, 0, 6, false, false), line(40, 0, 60, 30, 0, false, false),
         7.4f * 1.15f},
    };
    // Takes a copy of each case, because the table is const and the width is filled in here.
    for (Case c : cases) {
        c.a.mWidth = 8;
        EXPECT_FLOAT_EQ(c.tolerance, LinePair::getDistanceTol(c.a, c.b)) << c.what;
    }
}

TEST_F(PairMetrics, WedgesMeetingWithIncompatibleEndsNeverTouch)
{
    struct Case {
        BondLineItem a, b;
        bool touch;
    };
    // The refused wedge pairs share the point (0, 0) exactly, so it is the styles and the ends
    // that meet which refuse them, not distance. Styles 6 and 7 meeting start to start do touch.
    // For the plain pairs distance decides: (3, 3) is 4.2 away, (9, 9) is 12.7 away.
    const Case cases[] = {
        {line(0, 0, 40, 0, 6), line(0, 0, -30, 20, 8), false}, // start with start
        {line(0, 0, 40, 0, 8), line(0, 0, -30, 20, 6), false},
        {line(0, 0, 40, 0, 6), line(-30, 20, 0, 0, 7), false},  // start with end
        {line(-40, 0, 0, 0, 5), line(0, 0, -30, 20, 8), false}, // end with start
        {line(-40, 0, 0, 0, 7), line(-30, 20, 0, 0, 5), false}, // end with end
        {line(0, 0, 40, 0, 6), line(0, 0, -30, 20, 7), true},
        {line(0, 0, 40, 0, 0), line(3, 3, -30, 20, 0), true},
        {line(0, 0, 40, 0, 0), line(9, 9, -30, 20, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.touch, LinePair::touch(c.a, c.b)) << c.a.mStyle << " " << c.b.mStyle;
}

TEST_F(PairMetrics, ClosestEndPairPrefersTheSmallerCodeOnTies)
{
    const Vectorizers::Section a(BasicPoint<int>(0, 0), BasicPoint<int>(10, 0));
    // A section against itself has distance 0 both first to first and second to second; code 0
    // wins over code 3.
    EXPECT_EQ(0, ItemGeometry::closestEndPair(a, a));
    // All four end distances are equal here, the square root of 50.
    EXPECT_EQ(0, ItemGeometry::closestEndPair(a, Vectorizers::Section(BasicPoint<int>(5, 5), BasicPoint<int>(5, -5))));
    // Code 3 stands for second end to second end: 10 to 12 is the smallest gap.
    EXPECT_EQ(3, ItemGeometry::closestEndPair(a, Vectorizers::Section(BasicPoint<int>(30, 0), BasicPoint<int>(12, 0))));
}

TEST_F(PairMetrics, SimilarStyles)
{
    EXPECT_TRUE(LinePair::similarStyled(line(0, 0, 1, 1, 0), line(0, 0, 1, 1, 5)));
    EXPECT_TRUE(LinePair::similarStyled(line(0, 0, 1, 1, 3), line(0, 0, 1, 1, 6)));
    EXPECT_TRUE(LinePair::similarStyled(line(0, 0, 1, 1, 1), line(0, 0, 1, 1, 8)));
    EXPECT_FALSE(LinePair::similarStyled(line(0, 0, 1, 1, 0), line(0, 0, 1, 1, 4)));
    // Equal codes are not enough: style 9 is not even similar to itself.
    EXPECT_FALSE(LinePair::similarStyled(line(0, 0, 1, 1, 9), line(0, 0, 1, 1, 9)));
}

TEST_F(PairMetrics, LabelAndLineTouch)
{
    // An N at x 100..111, y 100..115; character size 20.
    const AtomItem n = label("N", 100, 100);
    struct Case {
        const char* what;
        BondLineItem line;
        bool touch;
    };
    // The first line stops 4 short of the box and the second 5 below it, whereas the one that is
    // too far stops 20 short, beyond the box tolerance of 14.4.
    const Case cases[] = {
        {"pointing at the label", line(60, 108, 96, 108), true},
        {"pointing at it from below", line(105, 160, 106, 120), true},
        {"too far", line(40, 108, 80, 108), false},
        {"passing beside, both ends out", line(60, 90, 98, 60), false},
        {"a dot beside the label", line(113, 118, 116, 118), true},
        {"a stroke beside the label, 45 degrees off", line(80, 80, 96, 96), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.touch, LabelLine::touch(n, c.line, 5)) << c.what;

    // Has the same outer box as the label but no character boxes. The line that touched the label
    // above must not touch this one, and the distance becomes 65536, the value that stands for no
    // character found.
    AtomItem bare;
    bare.mBox = n.mBox;
    EXPECT_FALSE(LabelLine::touch(bare, line(60, 108, 96, 108), 5)) << "no character boxes";
    EXPECT_EQ(65536, LabelLine::charDistance(bare, line(60, 108, 96, 108)));
}

// Open Babel stops its bonds short of a label by more than the box distance
// tolerance (14.4 at character size 20): its Oxazepam's Cl, 22 high as PDF
// text gives it, with its bond's end 18 away. A free end aimed at the label
// reaches it within the label's own character height.
TEST_F(PairMetrics, AFreeEndAimedAtALabelReachesItWithinTheLabelsHeight)
{
    const AtomItem cl = label("Cl", 126, 327, 22); // x 126..149, y 327..348
    const AtomItem low = label("Cl", 126, 327, 16);
    struct Case {
        const char* what;
        // Refers to one of the two labels above, which must therefore outlive the table.
        const AtomItem& atom;
        BondLineItem line;
        bool touch;
    };
    // The near end at x 167 is 167 - 149 = 18 from the box: more than 14.4 but less than the
    // height of 22, so it is reached. At x 172 the gap is 23 and exceeds the height, and a label
    // 16 high does not reach 18 either. The end near the label must also be free, and the line
    // must be long enough and directed at the label.
    const Case cases[] = {
        {"aimed, 18 off", cl, line(199, 303, 167, 326), true},
        {"aimed, 18 off, drawn from the label", cl, line(167, 326, 199, 303), true},
        {"aimed, 18 off, end joined to another line", cl, line(199, 303, 167, 326, 0, true, false), false},
        {"aimed, 23 off", cl, line(204, 300, 172, 323), false},
        {"aimed, 18 off a label 16 high", low, line(199, 303, 167, 326), false},
        {"18 off, running across", cl, line(167, 326, 179, 356), false},
        {"a short stroke 18 off", cl, line(170, 324, 167, 326), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.touch, LabelLine::touch(c.atom, c.line, 5)) << c.what;
}

// The passing-beside test of a label-and-line touch worked in 64 bits: the
// line through both ends leaves all four corners of the box widened by 5 on
// one side.
bool passesBesideBy64Bits(const AtomItem& atom, const BondLineItem& item)
{
    // The ends are held as long long so that every product below is computed in 64 bits.
    const long long x1 = item.mSection.first.x, y1 = item.mSection.first.y;
    const long long dx = item.mSection.second.x - x1, dy = item.mSection.second.y - y1;
    // Each difference w - u, w - v, z - u and z - v is the cross product of the line's direction
    // with one corner of the widened box; its sign tells the corner's side. For the first case
    // below dy is 0, so u = v = 0, w = 28 x 4000 = 112000 and z = 3 x 4000 = 12000: all four are
    // positive and the line passes beside.
    const long long u = (atom.mBox.xMin - 5 - x1) * dy, v = (atom.mBox.xMax + 5 - x1) * dy;
    const long long w = (atom.mBox.yMax + 5 - y1) * dx, z = (atom.mBox.yMin - 5 - y1) * dx;
    // Compares signs without multiplying. A zero, meaning the line runs through a corner, does not
    // count as passing beside.
    auto positive = [](long long p, long long q) { return (p > 0 && q > 0) || (p < 0 && q < 0); };
    return positive(w - u, w - v) && positive(w - u, z - u) && positive(w - v, z - v) && positive(z - v, z - u);
}

TEST_F(PairMetrics, LabelAndLongLineTouchWithout32BitOverflow)
{
    struct Case {
        const char* what;
        AtomItem atom;
        BondLineItem line;
        bool touch;
    };
    // Products such as (w - u)(w - v) = 112000 x 112000 pass 32 bits.
    const Case cases[] = {
        {"4000 long, ending below-left of the label", label("O", 4005, 8), line(0, 0, 4000, 0), false},
        {"4000 long, at the label's height", label("O", 4005, 8), line(0, 15, 3994, 15), true},
        {"a diagonal pointing at the label", label("O", 4008, 4008), line(0, 0, 4000, 4000), true},
        {"a diagonal passing by", label("O", 4008, 4008), line(0, 30, 3990, 4020), false},
    };
    for (const Case& c : cases) {
        // Checks the table itself first, so that a wrong expectation can be told from a wrong
        // answer of touch.
        EXPECT_EQ(c.touch, !passesBesideBy64Bits(c.atom, c.line)) << c.what << ": the hand computation";
        EXPECT_EQ(c.touch, LabelLine::touch(c.atom, c.line, 5)) << c.what;
    }
}

TEST_F(PairMetrics, RelationOfLabelAndLine)
{
    const AtomItem nh = label("NH", 100, 100);
    struct Case {
        BondLineItem line;
        int character;
        int startFaces;
    };
    // The first number is the index of the nearest character, 0 for N and 1 for H; the second is 1
    // when the line's first end is the one facing the label.
    const Case cases[] = {
        {line(60, 108, 97, 108), 0, 0},   {line(97, 108, 60, 108), 0, 1},   {line(150, 108, 127, 108), 1, 0},
        {line(118, 140, 118, 119), 1, 0}, {line(118, 119, 118, 119), 1, 1}, // a point: the start is the end
    };
    for (const Case& c : cases) {
        const std::pair<int, int> relation = LabelLine::getRelation(nh, c.line);
        EXPECT_EQ(c.character, relation.first);
        EXPECT_EQ(c.startFaces, relation.second);
    }
    AtomItem bare;
    bare.mBox = nh.mBox;
    EXPECT_EQ(-1, LabelLine::getRelation(bare, line(60, 108, 97, 108)).first);
}

TEST_F(PairMetrics, LabelOverlapsAlongTheAxes)
{
    const AtomItem n = label("N", 100, 100);
    EXPECT_TRUE(LabelLine::overlapX(n, line(101, 80, 110, 95)));
    EXPECT_TRUE(LabelLine::overlapX(n, line(90, 80, 130, 95))) << "covers the whole character";
    // Only x 108..111 is shared, 3 of the character's 11.
    EXPECT_FALSE(LabelLine::overlapX(n, line(108, 80, 140, 95))) << "overlap below 0.8 of the narrower";
    EXPECT_TRUE(LabelLine::overlapY(n, line(60, 95, 96, 95))) << "horizontal: widened upwards";
    EXPECT_FALSE(LabelLine::overlapY(n, line(60, 125, 96, 125)));
    EXPECT_TRUE(LabelLine::overlapY(n, line(80, 120, 96, 104)));
    AtomItem bare;
    bare.mBox = n.mBox;
    EXPECT_FALSE(LabelLine::overlapX(bare, line(101, 80, 110, 95)));
}

TEST_F(PairMetrics, EnclosingCharacter)
{
    AtomItem atom = label("CH", 0, 0);
    // A copy, since push_back may move the boxes and leave a reference dangling.
    const BasicBox<int> first = atom.mCharacterBoxes[0];
    atom.mCharacterBoxes.push_back(first);
    // The result 3 is the number of boxes, which means none encloses; indices 0 and 2 equal the
    // box asked for.
    EXPECT_EQ(3, AtomItemCharacterMetrics<float>::enclosingCharacterId(atom, first)) << "passes over equal boxes";
    atom.mCharacterBoxes.push_back(BasicBox<int>(BasicPoint<int>(-1, -1), BasicPoint<int>(12, 16)));
    // Again 3, but now as the index of the box just added.
    EXPECT_EQ(3, AtomItemCharacterMetrics<float>::enclosingCharacterId(atom, first)) << "a later enclosing box";
    const BasicBox<int> inner(BasicPoint<int>(14, 2), BasicPoint<int>(20, 9));
    EXPECT_EQ(1, AtomItemCharacterMetrics<float>::enclosingCharacterId(atom, inner));
    const BasicBox<int> outside(BasicPoint<int>(50, 2), BasicPoint<int>(60, 9));
    EXPECT_EQ(4, AtomItemCharacterMetrics<float>::enclosingCharacterId(atom, outside));
    EXPECT_EQ(0, AtomItemCharacterMetrics<float>::enclosingCharacterId(AtomItem(), outside));
}

TEST_F(PairMetrics, LineBetweenTwoLabels)
{
    const AtomItem n = label("N", 0, 0), o = label("O", 60, 0);
    typedef AtomItemPairBondLineItemMetrics<float> Between;
    EXPECT_TRUE(Between::isBetweenTwoAtoms(line(14, 8, 57, 8), n, o));
    EXPECT_FALSE(Between::isBetweenTwoAtoms(line(14, 8, 90, 8), n, o)) << "reaches beyond the labels";
    // The midpoint is (30, 7.5), in the gap between the labels, though the line runs across it.
    EXPECT_TRUE(Between::isBetweenTwoAtoms(line(30, 0, 30, 15), n, o)) << "only the midpoint counts";
    EXPECT_FALSE(Between::isBetweenTwoAtoms(line(2, 14, 4, 15), n, o)) << "in the corner of the labels";
    EXPECT_EQ(65536, AtomItemPairMetrics<float>::characterBoxDistance(n, AtomItem()));
    // Counts the columns 12 to 59 strictly between the boxes.
    EXPECT_EQ(48, AtomItemPairMetrics<float>::characterBoxDistance(n, o));
}

TEST_F(PairMetrics, LinesSeparatedByALabel)
{
    const AtomItem o = label("O", 100, 100);
    EXPECT_TRUE(LinePair::separated(line(60, 108, 97, 108), line(115, 108, 150, 108), o));
    EXPECT_FALSE(LinePair::separated(line(60, 108, 97, 108), line(97, 108, 97, 60), o)) << "a corner";
    EXPECT_FALSE(LinePair::separated(line(0, 0, 30, 0), line(40, 0, 70, 0), o)) << "away from the label";
    // The end at x 30 is 20 away, exactly the character size, which still counts as close; 21 does
    // not.
    EXPECT_TRUE(LinePair::close(line(0, 0, 30, 0), BasicPoint<int>(50, 0)));
    EXPECT_FALSE(LinePair::close(line(0, 0, 30, 0), BasicPoint<int>(51, 0)));
}

TEST_F(PairMetrics, SectionsFollowingOnOneLine)
{
    using Vectorizers::Section;
    struct Case {
        const char* what;
        Section s, t;
        bool follow;
        int span;
    };
    // The span runs over both sections from outer end to outer end, as 0 to 70 for the gap. It is
    // also expected for the overlapping pair, where the answer is false. A span of -1 in the table
    // means that it is not checked.
    const Case cases[] = {
        {"a gap between", Section(0, 0, 30, 0), Section(40, 0, 70, 0), true, 70},
        {"overlapping", Section(0, 0, 30, 0), Section(20, 0, 50, 0), false, 50},
        {"slightly bent", Section(0, 0, 30, 0), Section(34, 1, 64, 3), true, 64},
        {"side by side", Section(0, 0, 30, 0), Section(40, 10, 70, 10), false, -1},
        {"at a corner", Section(0, 0, 30, 0), Section(30, 0, 30, 30), false, -1},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a span left from the case before cannot satisfy the check.
        int span = -1;
        EXPECT_EQ(c.follow, sectionsFollowOnOneLine(c.s, c.t, span)) << c.what;
        if (c.span >= 0) {
            EXPECT_EQ(c.span, span) << c.what;
        }
    }
}

} // namespace
} // namespace CtBuildersTest
