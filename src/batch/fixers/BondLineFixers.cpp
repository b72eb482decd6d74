/*
 * Repairs bond lines after vectorisation: rejoins halves and split strokes, turns hollow wedges
 * into solid ones, cuts long lines where an atom must lie, and picks out stray specks. A fixer
 * tests one line, mpItem, against the neighbours its perceiver finds or against the whole store. A
 * true result from fixItem() means that the line is noise or that its strokes now live on in other
 * lines, which have been changed in the store. Many single tests are rows of rule tables, which
 * log what they decide.
 */
#include "batch/fixers/BondLineFixers.h"

#include "batch/ctbuilders/PairMetrics.h"
#include "batch/settings/RecognitionRules.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace CtBuilders {

namespace {

typedef BondLineItemNeighbour N;
typedef Vectorizers::SectionPairMetrics SectionPairs;
typedef MetricsMetaData<float> Meta;

// Tells which ends of the two sections face each other: 0 is start to start, 1 is a's start to b's
// end, 2 is a's end to b's start, 3 is end to end. Hence r < 2 means that a's start faces b, and
// an even r that b's start faces a. The code below relies on both.
int endRelation(const Vectorizers::Section& a, const Vectorizers::Section& b)
{
    return SectionPairs::getDistanceRelation(a, b, true);
}

// Style 5 has its narrow end at the start of the section and style 6 at the end, as fixShortLine()
// assigns them.
bool isSolidWedgeStyle(int style)
{
    return style == 5 || style == 6;
}

bool inStyles(int style, int a, int b)
{
    return style == a || style == b;
}

BondLineItemStore* bondLineStore()
{
    return CtItemStoreHolderFactory::create()->mpBondLineItemStore;
}

// Neighbour records hand out const pointers; this finds the line of the same id in the store so
// that it can be changed. The result is null when the line is null or no longer stored, and
// callers must test for it.
BondLineItem* storedLine(const BondLineItem* line)
{
    BondLineItemStore* store = bondLineStore();
    if (!line || !store || !store->has(line->getId()))
        return nullptr;
    return &store->get(line->getId());
}

int truncated(float value)
{
    return static_cast<int>(value);
}

int characterSizePx()
{
    return truncated(Meta::characterSize());
}

BasicPoint<int> halfway(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    // Integer halves drop the remainder: (3, 5) and (8, 6) give (5, 5).
    return BasicPoint<int>((p.x + q.x) / 2, (p.y + q.y) / 2);
}

std::string lineWords(const BondLineItem& line)
{
    return "line " + std::to_string(line.getId()) + " at " + Talvo::Rules::at(line.mBox.xMin, line.mBox.yMin);
}

} // namespace

// Full strokes: styles 0 and 3 and the solid wedges. Dashed lines (1, 2) and hashed ones (7, 8)
// are left out, since their gaps would pass for breaks.
bool isPlainFamily(int style)
{
    return style == 0 || style == 3 || isSolidWedgeStyle(style);
}

void moveBondLineEnd(BondLineItem& line, bool start, const BasicPoint<int>& point)
{
    // Copied and not referenced, because setSection() replaces the section this point comes from.
    const BasicPoint<int> other = start ? line.mSection.second : line.mSection.first;
    if (start)
        line.setSection(point, other);
    else
        line.setSection(other, point);
}

// ---------------------------------------------------------------- merger

void BondLineItemPairMerger::merge(BondLineItem& line, const BondLineItem& other)
{
    // Joins other into line across the facing ends; the outer ends remain, each with its own free
    // flag. With line (10,0)-(20,0) and other (0,0)-(8,0), r is 1 and the result is (0,0)-(20,0),
    // its start flag taken from other's start. The stored section changes after the switch, since
    // s refers to it.
    const int r = endRelation(line.mSection, other.mSection);
    const BasicBox<int> box = line.mBox + other.mBox;
    const Vectorizers::Section& s = line.mSection;
    const Vectorizers::Section& o = other.mSection;
    Vectorizers::Section joined;
    switch (r) {
    case 0:
        joined.init(o.second, s.second);
        line.mStartFree = other.mEndFree;
        break;
    case 1:
        joined.init(o.first, s.second);
        line.mStartFree = other.mStartFree;
        break;
    case 2:
        joined.init(s.first, o.second);
        line.mEndFree = other.mEndFree;
        break;
    default:
        joined.init(s.first, o.first);
        line.mEndFree = other.mStartFree;
        break;
    }
    line.mSection = joined;
    line.mWidth = std::max(line.mWidth, other.mWidth);
    line.mBox = box;
    // A wedge or hashed style of other wins over line's own. For r = 0 or 3 the two sections run
    // in opposite directions, so the style is reversed to keep the narrow end in place.
    if (other.mStyle >= 5 && other.mStyle <= 8)
        line.mStyle = r == 1 || r == 2 ? other.mStyle : reversedBondLineStyle(other.mStyle);
}

// ---------------------------------------------------------------- crossed line with a gap

namespace {

// A line and a collinear piece tested as its other half
// (CrossedLinesRules.def).
struct CrossedLine {
    const BondLineItem* mpItem;
    const BondLineItem* mpPiece;
};

// A piece shorter than the stroke is wide is a speck on the line's way, not
// the line's other half.
bool speckOnTheWay(CrossedLine& s)
{
    const BondLineItem& c = *s.mpPiece;
    const BondLineItem& x = *s.mpItem;
    // The shorter length is held against the larger width: a piece 4 long beside a stroke 6 wide
    // is a speck, one 6 long is not.
    if (std::min(c.mSection.length, x.mSection.length) >= std::max(c.mWidth, x.mWidth))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(c), "piece of line " + std::to_string(x.getId()) + " -> speck");
    return true;
}

const Talvo::Rules::Rule<CrossedLine> kCrossedLineRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/CrossedLinesRules.def"
};

// Made from the same list as the table above, so that an enumerator is the index of its own row.
// The split stroke and stray line rules are paired in the same way.
enum CrossedLineRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/CrossedLinesRules.def"
};

bool crossedLineRule(CrossedLineRule rule, CrossedLine& line)
{
    return Talvo::Rules::runRow(kCrossedLineRules[rule], line);
}

} // namespace

// Joins two collinear pieces parted where another line passes between them. The join is tried on a
// work copy and kept if the joined line crosses a stored line; both facing ends must be free. The
// joined line lives on in the neighbour c, so true means that the tested line is used up.
bool CrossedBondLineWithGapFixer::fixItem()
{
    if (!mpItem)
        return false;
    const BondLineItem& x = *mpItem;
    // A bond of one dash has a point for its axis: it has no direction to
    // share with another piece, and two of them side by side (the outer
    // strokes of a triple bond) would join across the middle line.
    if (x.mSection.squaredLength == 0)
        return false;
    mPerceiver.reset();
    mPerceiver.mpItem = mpItem;
    mPerceiver.findNeighbours(x);
    mpStartCollinearLine = mPerceiver.mBondLineItemNeighbour.line(N::StartCollinear);
    mpEndCollinearLine = mPerceiver.mBondLineItemNeighbour.line(N::EndCollinear);
    mpCollinearLine = mpCrossingLine = nullptr;
    for (const BondLineItem* candidate : {mpStartCollinearLine, mpEndCollinearLine}) {
        BondLineItem* c = storedLine(candidate);
        if (!c || c->mSection.squaredLength == 0 || !BondLineItemPairMetrics<float>::similarStyled(*c, x))
            continue;
        CrossedLine line{&x, c};
        if (crossedLineRule(kSpeckOnTheWay, line))
            continue;
        // Measured from c to x, so r < 2 speaks of c's start and an even r of x's start.
        const int r = endRelation(c->mSection, x.mSection);
        const bool sameEnds = r == 0 || r == 3;
        // Styles 5 and 7 taper one way, 6 and 8 the other. With like ends facing, the pieces run
        // in opposite directions, so two styles of one group contradict each other; with unlike
        // ends facing, two of different groups do. A plain piece agrees with either.
        const bool disagree = sameEnds ? (inStyles(c->mStyle, 6, 8) && inStyles(x.mStyle, 6, 8))
                                             || (inStyles(c->mStyle, 5, 7) && inStyles(x.mStyle, 5, 7))
                                       : (inStyles(c->mStyle, 6, 8) && inStyles(x.mStyle, 5, 7))
                                             || (inStyles(c->mStyle, 5, 7) && inStyles(x.mStyle, 6, 8));
        if (disagree)
            continue;
        const bool cFree = r < 2 ? c->mStartFree : c->mEndFree;
        const bool xFree = r % 2 == 0 ? x.mStartFree : x.mEndFree;
        if (!cFree || !xFree)
            continue;
        // Work on a copy: without a crossing line the next candidate is tried, and c must still be
        // as it was.
        mWorkLine = *c;
        BondLineItemPairMerger::merge(mWorkLine, x);
        BondLineItemNeighbour record;
        BondLineItemNeighbourFinder::find(record, mWorkLine);
        BondLineItem* crossing = storedLine(record.line(N::Crossing));
        if (!crossing)
            continue;
        // The fields are copied one by one, so that c keeps the rest of its own data.
        c->mBox = mWorkLine.mBox;
        c->mSection = mWorkLine.mSection;
        c->mStyle = mWorkLine.mStyle;
        c->mWidth = mWorkLine.mWidth;
        c->mStartFree = mWorkLine.mStartFree;
        c->mEndFree = mWorkLine.mEndFree;
        c->mDashed = mWorkLine.mDashed;
        // The two lines point at each other, so the crossing can be found from either one.
        c->mpLink = crossing;
        crossing->mpLink = c;
        mpCollinearLine = c;
        mpCrossingLine = crossing;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- broken lines and short strokes

namespace {

// The angle in degrees between the pieces of a stroke split where a hair or
// speck met it: pixels bend a piece of a few pixels that much, no more.
const int kMostBentSplitStroke = 165;

// A thin stub with one free end, off the corner of thick strokes, from their
// contour: a bond is never that short, and is drawn as wide as the others.
bool isThinStub(const BondLineItem& line)
{
    // Exactly one free end is asked for: with two the line stands alone, with none it joins two
    // things. Length and width are doubled to compare with half the limit without rounding.
    return line.mStyle == 0 && !line.mDashed && line.mStartFree != line.mEndFree
           && 2 * line.mSection.length <= Meta::mMaxNoiseBondLength && 2 * line.mWidth <= Meta::mAvgBondWidth;
}

// A blot on a stroke, vectorised as a line half as long as it is wide or
// shorter.
bool isBlot(const BondLineItem& line)
{
    // Example: 3 long and 6 wide is a blot, 4 long and 6 wide is not.
    return isPlainFamily(line.mStyle) && !line.mDashed && 2 * line.mSection.length <= line.mWidth;
}

} // namespace

// Tells whether two full strokes are one line cut by a small gap: both facing ends free, at most 3
// pixels apart, and the sections following on one line.
bool isCutByGap(const BondLineItem& line, const BondLineItem& other)
{
    if (!isPlainFamily(line.mStyle) || !isPlainFamily(other.mStyle))
        return false;
    const int r = endRelation(line.mSection, other.mSection);
    const bool lineFree = r < 2 ? line.mStartFree : line.mEndFree;
    const bool otherFree = r % 2 == 0 ? other.mStartFree : other.mEndFree;
    return lineFree && otherFree && SectionPairs::pointDistance(line.mSection, other.mSection) <= 3
           && sectionsFollowOnOneLine(line.mSection, other.mSection);
}

namespace {

// Two collinear pieces tested as one stroke split apart (SplitStrokesRules.def).
struct SplitStroke {
    const BondLineItem* mpItem;
    const BondLineItem* mpLine;
    const BondLineItem* mpTouching; // a line touching the junction, for HairAtSplit
    int mRelation;                  // the facing ends, item's then line's
    bool mItemFree;                 // the item's facing end is free
    int mReach;                     // how far apart the facing ends may lie
};

// A line touching the split would make it a real junction; a thin stub or a blot does not, and the
// pieces may still be joined.
bool hairAtSplit(SplitStroke& s)
{
    const BondLineItem& other = *s.mpTouching;
    if (!isThinStub(other) && !isBlot(other))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(other),
                                "at the split of line " + std::to_string(s.mpItem->getId()) + " -> no junction");
    return true;
}

// The bound ends of a stroke split where a hair or speck met it lie up to
// one and a half times its width apart.
bool splitStrokeReach(SplitStroke& s)
{
    // A free end means a gap left by light pixels, for which the starting reach of 3 stays.
    if (s.mItemFree)
        return false;
    // Integer arithmetic: widths 5 and 4 give 7, while widths up to 2 give 3 and change nothing.
    const int reach = std::max(3, std::max(s.mpItem->mWidth, s.mpLine->mWidth) * 3 / 2);
    if (reach == s.mReach)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpItem),
                                "reach " + std::to_string(s.mReach) + " -> " + std::to_string(reach));
    s.mReach = reach;
    return true;
}

// Bound ends meet at a shallow corner of a chain as well: a short end piece
// lies within a few pixels of the other's line however it bends, so its
// bend must be small. A short piece between two corners is the flat top of
// a rounded corner and goes with either.
bool shallowCornerKept(SplitStroke& s)
{
    const BondLineItem& x = *s.mpItem;
    const BondLineItem& line = *s.mpLine;
    const int r = s.mRelation;
    const bool xShorter = x.mSection.length <= line.mSection.length;
    // The far end of the shorter piece is the one that does not face the other. If it is bound,
    // the piece lies between two corners and may be joined.
    const bool shorterFarFree =
        xShorter ? (r < 2 ? x.mEndFree : x.mStartFree) : (r % 2 == 0 ? line.mEndFree : line.mStartFree);
    // A straight run measures 180 degrees, so bound pieces at 165 or more pass as one stroke and
    // those below stay a corner.
    if (s.mItemFree || !shorterFarFree || SectionPairs::angle(x.mSection, line.mSection) >= kMostBentSplitStroke)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x), "split from line " + std::to_string(line.getId()) + " -> corner");
    return true;
}

const Talvo::Rules::Rule<SplitStroke> kSplitStrokeRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/SplitStrokesRules.def"
};

enum SplitStrokeRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/SplitStrokesRules.def"
};

} // namespace

// Decides whether the item and a collinear neighbour are one stroke split apart, and leaves the
// neighbour in mpCollinearLine if so. The end given by atStart selects which touching lines are
// looked at.
bool BrokenBondLinePerceiver::isTouchingCollinear(const BondLineItem* line, bool atStart)
{
    if (!line || !mpItem || !isPlainFamily(line->mStyle) || !isPlainFamily(mpItem->mStyle))
        return false;
    const BondLineItem& x = *mpItem;
    SplitStroke split{&x, line, nullptr, endRelation(x.mSection, line->mSection), false, 3};
    const BondLineItemNeighbour& record = mBondLineItemNeighbour;
    const int touching = atStart ? N::StartTouching : N::EndTouching;
    // A record has two places for lines touching an end; a line in either that is no hair or blot
    // ends the search.
    for (int entry : {touching, touching + 1})
        if (const BondLineItem* other = record.line(entry)) {
            split.mpTouching = other;
            if (!Talvo::Rules::runRow(kSplitStrokeRules[kHairAtSplit], split))
                return false;
        }
    const int r = split.mRelation;
    // Must be set before the rules below run: the wider reach and the corner test both hold for
    // bound ends alone.
    split.mItemFree = r < 2 ? x.mStartFree : x.mEndFree;
    const bool lineFree = r % 2 == 0 ? line->mStartFree : line->mEndFree;
    // Both facing ends bound (split where it met something) or both free
    // (cut by a light pixel or two).
    Talvo::Rules::runRow(kSplitStrokeRules[kSplitStrokeReach], split);
    // One free and one bound end fit neither kind of split, so the flags must agree before
    // distance and direction count.
    if (split.mItemFree != lineFree || SectionPairs::pointDistance(x.mSection, line->mSection) > split.mReach
        || !sectionsFollowOnOneLine(x.mSection, line->mSection))
        return false;
    if (Talvo::Rules::runRow(kSplitStrokeRules[kShallowCornerKept], split))
        return false;
    mpCollinearLine = line;
    return true;
}

// Tests whether two lines can be the long sides of a wedge closed by the item. Both must be over
// three times as long as it, so an item of 6 needs sides of 19 or more. An accepted pair is kept
// for fixShortLine().
bool ExtraShortBondLinePerceiver::parallel(const BondLineItem* a, const BondLineItem* b)
{
    if (!a || !b || !mpItem || !isPlainFamily(a->mStyle) || !isPlainFamily(b->mStyle))
        return false;
    const int length = mpItem->mSection.length;
    if (a->mSection.length <= 3 * length || b->mSection.length <= 3 * length)
        return false;
    // The far ends may be as far apart as the closing line is long, plus 2 pixels; sides further
    // apart still pass when they are parallel.
    const int farEnds = SectionPairs::distanceOfFarEnds(a->mSection, b->mSection);
    if (farEnds > length + 2 && !BondLineItemPairMetrics<float>::parallel(*a, *b, -1))
        return false;
    mpFirstLine = a;
    mpSecondLine = b;
    return true;
}

namespace {

// A plain line tested as a piece of another (BrokenLinesRules.def).
struct BrokenLine {
    ExtraShortBondLineFixer* mpFixer;
    BondLineItem* mpItem;
};

bool sameEnds(const Vectorizers::Section& a, const Vectorizers::Section& b)
{
    auto near = [](const BasicPoint<int>& p, const BasicPoint<int>& q) {
        return std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1;
    };
    // Compared both ways round, as the second line may run in the opposite direction.
    return (near(a.first, b.first) && near(a.second, b.second)) || (near(a.first, b.second) && near(a.second, b.first));
}

// A line lying along a longer one within the width of a stroke, as the
// vectoriser leaves a stroke traced twice from two junctions: the longer line
// takes the span of both.
bool lineTracedTwice(BrokenLine& s)
{
    BondLineItem& x = *s.mpItem;
    BondLineItemStore* store = bondLineStore();
    if (!store || (x.mStyle != 0 && !isBlot(x)) || x.mDashed || x.mSection.length <= 0)
        return false;
    // The tolerance below grows with the line: 50 long gives 3 pixels, and lines up to 33 long get
    // the least value of 2.
    const double length = x.mSection.length;
    // Strokes of a multiple bond lie a sixth of a bond apart or more.
    const double near = std::max(2.0, 0.06 * length);
    // A line that covers x has a point within near of x's section: only the
    // lines filed that close are looked at, in id order.
    std::vector<const BondLineItem*> candidates;
    // Capped before the conversion, so that a huge length cannot overflow the int; the extra 2
    // leaves room for rounding.
    const int reach = static_cast<int>(std::min(std::ceil(near), 1e9)) + 2;
    // If the finder cannot answer, the whole store is searched. The nearby search saves time, and
    // the tests below decide in both cases.
    if (!BondLineItemNeighbourFinder::findNearBondLineItems(*store, BasicBox<int>(x.mSection.first, x.mSection.second),
                                                            reach, candidates))
        for (const auto& entry : *store)
            candidates.push_back(&entry.second);
    for (const BondLineItem* candidate : candidates) {
        BondLineItem& y = store->get(candidate->getId());
        // A bold line or a solid wedge covers a line along it as well, one
        // at least half as wide: a thin one may be the inner stroke of a
        // double bond merged into the wedge.
        if (&y == &x || s.mpFixer->isFixed(y.getId()) || !isPlainFamily(y.mStyle) || y.mDashed
            || y.mSection.length < length || (y.mStyle != 0 && 2 * x.mWidth < y.mWidth))
            continue;
        const BasicPoint<int>& p = y.mSection.first;
        const double dx = y.mSection.second.x - p.x;
        const double dy = y.mSection.second.y - p.y;
        const double span = std::sqrt(dx * dx + dy * dy);
        if (span <= 0)
            continue;
        // Offset across y's line and position along it, of x's two ends.
        double across[2], along[2];
        const BasicPoint<int>* ends[2] = {&x.mSection.first, &x.mSection.second};
        // The cross product over y's length is the offset from its line, the dot product the
        // position along it. For y (0,0)-(100,0) and an end at (30,2) that gives 2 across and 30
        // along.
        for (int k = 0; k < 2; ++k) {
            const double ex = ends[k]->x - p.x, ey = ends[k]->y - p.y;
            across[k] = std::fabs(dx * ey - dy * ex) / span;
            along[k] = (dx * ex + dy * ey) / span;
        }
        if (across[0] > near || across[1] > near)
            continue;
        // Two lines with the same ends are no stroke traced from two
        // junctions: a vector drawing gives a multiple bond so. Both stay.
        if (sameEnds(x.mSection, y.mSection))
            continue;
        // The stretch covered by both lines must be at least 0.8 of x. With y 100 long and x of 50
        // reaching from 70 to 120, the overlap is 30, below 40, so they stay two lines.
        const double low = std::max(0.0, std::min(along[0], along[1]));
        const double high = std::min(span, std::max(along[0], along[1]));
        if (high - low < 0.8 * length)
            continue;
        // The ends of x outside y's span lengthen y.
        for (int k = 0; k < 2; ++k) {
            // The new end of y takes over the free flag of the end of x it comes from. The
            // positions were measured before y changes, so lengthening one end does not disturb
            // the test of the other.
            const bool free = k == 0 ? x.mStartFree : x.mEndFree;
            if (along[k] < 0 && along[k] <= along[1 - k]) {
                y.setSection(*ends[k], y.mSection.second);
                y.mStartFree = free;
            } else if (along[k] > span && along[k] >= along[1 - k]) {
                y.setSection(y.mSection.first, *ends[k]);
                y.mEndFree = free;
            }
        }
        // A blot widens no stroke.
        if (!isBlot(x))
            y.mWidth = std::max(y.mWidth, x.mWidth);
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(lineWords(x), "-> along line " + std::to_string(y.getId()));
        // The first line in id order that fits takes the span, and x is used up.
        return true;
    }
    return false;
}

// Joins a piece into the collinear line it was split from, trying its start first and then its
// end. The perceiver is emptied before use because it is shared by the lines this fixer tests.
bool brokenLineRejoined(BrokenLine& s)
{
    BondLineItem& x = *s.mpItem;
    BrokenBondLinePerceiver& perceiver = s.mpFixer->mBrokenBondLinePerceiver;
    perceiver.clear();
    perceiver.reset();
    if (!isPlainFamily(x.mStyle))
        return false;
    perceiver.mpItem = &x;
    perceiver.findNeighbours(x);
    const BondLineItemNeighbour& record = perceiver.mBondLineItemNeighbour;
    // A parallel neighbour of about the same length makes a double bond, whose strokes must stay
    // apart. Lengths 55 and 50 are left alone; with 70 and 50 the test goes on.
    if (const BondLineItem* partner = record.line(N::Parallel)) {
        const int longer = std::max(partner->mSection.length, x.mSection.length);
        const int shorter = std::min(partner->mSection.length, x.mSection.length);
        if (longer <= 1.2f * shorter)
            return false;
    }
    if (!perceiver.isTouchingCollinear(record.line(N::StartCollinear), true)
        && !perceiver.isTouchingCollinear(record.line(N::EndCollinear), false))
        return false;
    BondLineItem* collinear = storedLine(perceiver.mpCollinearLine);
    if (!collinear)
        return false;
    // The stored neighbour takes the whole stroke; x itself is not changed, and the true result
    // reports it as used up.
    BondLineItemPairMerger::merge(*collinear, x);
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x), "-> joined into line " + std::to_string(collinear->getId()));
    return true;
}

const Talvo::Rules::Rule<BrokenLine> kBrokenLineRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/BrokenLinesRules.def"
};

} // namespace

bool ExtraShortBondLineFixer::fixItem()
{
    if (!mpItem)
        return false;
    BrokenLine line{this, mpItem};
    // The rules come first, since a piece of a longer stroke must not be taken for the closing
    // side of a wedge.
    if (Talvo::Rules::runUntilOneFires(kBrokenLineRules, line))
        return true;
    return fixShortLine(*mpItem);
}

// Treats a short line as the closing side of a hollow wedge: the two long lines at its ends become
// one solid wedge. The first long line is turned into the wedge, the second is recorded as fixed,
// and the short one is reported by the true result.
bool ExtraShortBondLineFixer::fixShortLine(BondLineItem& x)
{
    ExtraShortBondLinePerceiver& perceiver = mExtraShortBondLinePerceiver;
    perceiver.clear();
    perceiver.reset();
    if (!isPlainFamily(x.mStyle) || x.mSection.length > Meta::getMaxShortBondLength())
        return false;
    perceiver.mpItem = &x;
    perceiver.findNeighbours(x);
    // A line with two free ends touches nothing and closes no wedge.
    if (x.mStartFree && x.mEndFree)
        return false;
    const BondLineItemNeighbour& record = perceiver.mBondLineItemNeighbour;
    // An end has room for two touching lines, which makes four pairs of sides; the first pair that
    // fits is taken.
    const int pairs[4][2] = {{N::StartTouching, N::EndTouching},
                             {N::StartTouching, N::EndTouching + 1},
                             {N::StartTouching + 1, N::EndTouching},
                             {N::StartTouching + 1, N::EndTouching + 1}};
    bool found = false;
    for (const auto& pair : pairs)
        if (perceiver.parallel(record.line(pair[0]), record.line(pair[1]))) {
            found = true;
            break;
        }
    if (!found)
        return false;

    HollowWedgedBondLinePerceiver& hollow = mHollowWedgedBondLinePerceiver;
    hollow.mpFirstLine = perceiver.mpFirstLine;
    hollow.mpSecondLine = perceiver.mpSecondLine;
    hollow.mpClosingLine = &x;
    // Reset here because it is read after a failed test: without a wedge the short line is still
    // given up, unless the perceiver reported a collinear mismatch.
    hollow.mCollinearMismatch = false;
    if (!hollow.isHollowWedged())
        return !hollow.mCollinearMismatch;

    BondLineItem* a = storedLine(perceiver.mpFirstLine);
    const BondLineItem* b = perceiver.mpSecondLine;
    if (!a || !b)
        return false;
    const int r = endRelation(a->mSection, b->mSection);
    // The sides meet at the narrow end. If that is a's start the wedge has style 5, otherwise 6;
    // the far ends give its width and middle, so (40,0) and (40,8) make a wedge 8 wide ending at
    // (40,4).
    mApexAtStart = r < 2;
    mWedgeStyle = mApexAtStart ? 5 : 6;
    // These refer into the sections, so width and middle point must be taken before the end of a
    // is moved.
    const BasicPoint<int>& aFar = mApexAtStart ? a->mSection.second : a->mSection.first;
    const BasicPoint<int>& bFar = r % 2 == 0 ? b->mSection.second : b->mSection.first;
    mWedgeWidth = aFar.distance(bFar);
    mWedgeMiddlePoint = halfway(aFar, bFar);
    // The whole section and the box follow the moved end.
    moveBondLineEnd(*a, !mApexAtStart, mWedgeMiddlePoint);
    a->mStyle = mWedgeStyle;
    a->mWidth = mWedgeWidth;
    addFixedItem(b);
    return true;
}

// ---------------------------------------------------------------- long lines

void BaseLongBondLineFixer::startCutPoints()
{
    // Called at the start of each search, so that cut points and pieces of the line before do not
    // carry over.
    mSplitter.cutPoints.clear();
    mSplitter.pieces.clear();
    if (mpItem)
        mSplitter.section = mpItem->mSection;
}

// Fills both distances even when the result is false. True means that the point is no further from
// either end than the line is long. It needs mpItem, which the callers test.
bool BaseLongBondLineFixer::endDistances(const BasicPoint<int>& point, int& d1, int& d2) const
{
    const Vectorizers::Section& s = mpItem->mSection;
    d1 = point.distance(s.first);
    d2 = point.distance(s.second);
    return d1 <= s.length && d2 <= s.length;
}

bool BaseLongBondLineFixer::isCutPoint(const BasicPoint<int>& point)
{
    int d1 = 0;
    int d2 = 0;
    if (!mpItem || !endDistances(point, d1, d2))
        return false;
    const int size = characterSizePx();
    // Keeps pieces from becoming shorter than a character: with size 20 and a line of 50, points
    // from 20 to 30 along it qualify.
    return d1 >= size && d2 >= size;
}

// Replaces a long line by pieces between its cut points, which the derived class finds. A line
// that is too short, not a full stroke or without cut points stays as it is.
bool BaseLongBondLineFixer::fixItem()
{
    if (!mpItem)
        return false;
    BondLineItemStore* store = getItemStore();
    if (!store || !isPlainFamily(mpItem->mStyle)
        || mpItem->mSection.length < truncated(Meta::characterSize() * mLengthFactor))
        return false;
    mSplitter.cutPoints.clear();
    findCutPoints();
    if (mSplitter.cutPoints.empty())
        return false;
    // Copied: the pieces are made from the line as it was found.
    const BondLineItem line = *mpItem;
    // Pieces run between neighbours in this list, so the cut points must lie in order from the
    // first end to the second; two cut points give three pieces.
    std::vector<BasicPoint<int>> points;
    points.push_back(line.mSection.first);
    for (const Vectorizers::SectionSplitter::CutPoint& cut : mSplitter.cutPoints)
        points.push_back(cut.point);
    points.push_back(line.mSection.second);
    const size_t pieceCount = points.size() - 1;
    for (size_t i = 0; i < pieceCount; ++i) {
        BondLineItem& piece = store->create();
        piece.setSection(points[i], points[i + 1]);
        piece.mStyle = line.mStyle;
        piece.mWidth = line.mWidth;
        piece.mDashed = line.mStyle == 1 || line.mStyle == 2;
        piece.mpCcx = line.mpCcx;
        // The outer pieces inherit the free flags of the line's ends. An inner end meets the next
        // piece and is therefore bound.
        piece.mStartFree = i == 0 ? line.mStartFree : false;
        piece.mEndFree = i + 1 == pieceCount ? line.mEndFree : false;
        mSplitter.pieces.push_back(piece.mSection);
    }
    return true;
}

bool DoubleSingleBondLineFixer::isCutPoint(const BasicPoint<int>& point)
{
    int d1 = 0;
    int d2 = 0;
    if (!mpItem || !endDistances(point, d1, d2))
        return false;
    // The two distances add up to the length for a point on the line itself and to more beside it;
    // the extra pixel allows for rounding.
    return d1 + d2 <= mpItem->mSection.length + 1;
}

// Finds where a double bond runs on into a single one. The shorter stroke beside the line stops at
// the atom between them, and that end is projected onto the long line.
void DoubleSingleBondLineFixer::findCutPoints()
{
    startCutPoints();
    BondLineItemStore* store = getItemStore();
    if (!store || store->size() < 2 || !mpItem)
        return;
    const BondLineItem& l = *mpItem;
    const Vectorizers::Section& ls = l.mSection;
    for (const auto& entry : *store) {
        const BondLineItem& s = entry.second;
        if (&s == &l)
            continue;
        // The companion may be at most 0.68 of the line, so 68 for a line of 100, but no mere
        // short stroke; it must run the same way and touch the line.
        if (s.mSection.length > truncated(0.68f * ls.length) || s.mSection.length < Meta::getMaxShortBondLength()
            || !ls.hasSameDirection(s.mSection, 14) || !BondLineItemPairMetrics<float>::touch(l, s))
            continue;
        const float t = BondLineItemPairMetrics<float>::getDistanceTol(s, l);
        const bool startNear = Vectorizers::SectionMetrics::pointDistance(ls, s.mSection.first) <= t;
        const bool endNear = Vectorizers::SectionMetrics::pointDistance(ls, s.mSection.second) <= t;
        // With both ends near there is none left to mark the atom.
        if (startNear && endNear)
            continue;
        const BasicPoint<int>& q = startNear ? s.mSection.second : s.mSection.first;
        BasicPoint<int> foot;
        // A vertical line has no usable slope, so its foot is taken straight across.
        if (ls.first.x == ls.second.x) {
            foot = BasicPoint<int>(ls.first.x, q.y);
        } else {
            // Foot of the perpendicular on y = m * x + c: for m = 1, c = 0 and the point (4,0), x
            // is 2 and the foot is (2,2).
            const double m = ls.slope;
            const double c = ls.intercept;
            const double x = ((q.y - c) * m + q.x) / (m * m + 1);
            foot = BasicPoint<int>(static_cast<int>(x), static_cast<int>(m * x + c));
        }
        // The first accepted foot ends the search, so a line is cut once per pass.
        if (isCutPoint(foot)) {
            mSplitter.addCutPoint(foot);
            return;
        }
    }
}

bool TripleSingleBondLineFixer::fixItems()
{
    // The pairs are found once for the whole store, before the base class asks for the cut points
    // of single lines; without a pair there is nothing to cut.
    if (!findParallelBondLines()) {
        removeFixedItems();
        return false;
    }
    return BaseLongBondLineFixer::fixItems();
}

// Collects pairs of parallel strokes of like length, which may be the outer strokes of a triple
// bond, with the section midway between them. With characters of 20 they must be longer than 16
// and at most 25 apart.
bool TripleSingleBondLineFixer::findParallelBondLines()
{
    const float size = Meta::characterSize();
    mMinLineLength = std::max(14, static_cast<int>(0.8f * size + 0.5f));
    mMaxLengthDifference = std::max(4, static_cast<int>(0.3f * size + 0.5f));
    mParallelPairs.clear();
    BondLineItemStore* store = getItemStore();
    if (!store || store->size() <= 2)
        return false;
    const DashedBondLineItemMap* dashed = CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap;
    std::vector<const BondLineItem*> lines;
    std::vector<Vectorizers::Section> measured;
    for (const auto& entry : *store) {
        const BondLineItem& line = entry.second;
        lines.push_back(&line);
        // A bond made of a single dash is measured by that dash, since its own axis is just a
        // point without length or direction.
        const ComposedBondBuilders::ComposedBond* bond = dashed ? dashed->find(&line) : nullptr;
        if (bond && bond->mComposingLines.size() == 1 && bond->mComposingLines.front())
            measured.push_back(bond->mComposingLines.front()->mSection);
        else
            measured.push_back(line.mSection);
    }
    // Marks lines that are too short or already taken as the second of a pair. The outer line i
    // stays in its inner loop after a match and may pair with several others.
    mUsed.assign(lines.size(), false);
    const int limit = static_cast<int>(size + 0.5f);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (mUsed[i])
            continue;
        const Vectorizers::Section& a = measured[i];
        if (a.length <= mMinLineLength) {
            mUsed[i] = true;
            continue;
        }
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (mUsed[j])
                continue;
            const Vectorizers::Section& b = measured[j];
            if (b.length <= mMinLineLength) {
                mUsed[j] = true;
                continue;
            }
            const Vectorizers::Section& longer = a.length >= b.length ? a : b;
            const Vectorizers::Section& shorter = a.length >= b.length ? b : a;
            // Either test is enough: 100 and 112 differ by 12, which may be over the limit, but
            // 112 is within 1.15 times 100.
            const bool similarLength =
                std::abs(a.length - b.length) <= mMaxLengthDifference || longer.length <= 1.15f * shorter.length;
            if (!similarLength || SectionPairs::lineDistance(a, b) > limit * 1.25f
                || SectionPairs::areShifted(longer, shorter, std::max(5, static_cast<int>(0.5f * shorter.length))))
                continue;
            // Direction counts when both sections are longer than 4 pixels; below that it is too
            // coarse to compare.
            if (a.squaredLength > 16 && b.squaredLength > 16 && !a.hasSameDirection(b, 14))
                continue;
            mUsed[i] = mUsed[j] = true;
            // The strokes may run in opposite directions, so b's ends are matched to the nearer
            // ends of a. For (0,0)-(50,0) and (50,10)-(0,10) the middle section is (0,5)-(50,5);
            // without the match it would shrink to a point.
            const bool endNearer =
                ItemGeometry::squaredDistance(a.first, b.second) < ItemGeometry::squaredDistance(a.first, b.first);
            const BasicPoint<int>& bNearStart = endNearer ? b.second : b.first;
            const BasicPoint<int>& bOther = endNearer ? b.first : b.second;
            ParallelPair pair;
            pair.mMiddleSection.init(halfway(a.first, bNearStart), halfway(a.second, bOther));
            pair.mEndDistance = static_cast<float>(SectionPairs::pointDistance(lines[i]->mSection, lines[j]->mSection));
            pair.mpFirstLine = lines[i];
            pair.mpSecondLine = lines[j];
            mParallelPairs.push_back(pair);
        }
    }
    return !mParallelPairs.empty();
}

// Cuts the long line at the ends of the middle section of a pair lying along it: there the triple
// bond stops and the single bonds begin.
void TripleSingleBondLineFixer::findCutPoints()
{
    startCutPoints();
    if (!mpItem)
        return;
    const Vectorizers::Section& ls = mpItem->mSection;
    const DashedBondLineItemMap* dashed = CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap;
    for (const ParallelPair& pair : mParallelPairs) {
        const Vectorizers::Section& m = pair.mMiddleSection;
        // The line must be over one and a half times as long as the middle section: for 40 it has
        // to be longer than 60. A shorter one is taken as the middle stroke alone.
        if (truncated(1.5f * m.length) >= ls.length)
            continue;
        const int angle = SectionPairs::angle(ls, m);
        // Within 4 pixels the line counts as lying between the pair. Further off it must come
        // closer than half the distance between the strokes and run nearly parallel, where angles
        // near 0 and near 180 mean the same.
        const bool along = truncated(SectionPairs::lineDistance(ls, m)) <= 4
                           || (truncated(0.5f * pair.mEndDistance) >= truncated(SectionPairs::minLineDistance(ls, m))
                               && (angle < 16 || angle > 164));
        if (!along)
            continue;
        // The count shows whether this pair gave a cut. Its outer strokes are left alone if it did
        // not.
        const size_t before = mSplitter.cutPoints.size();
        // Cuts keep 0.3 of the middle section away from the line's ends, 12 pixels for a section
        // of 40, which leaves out a triple bond ending where the line ends.
        const int nearest = truncated(0.3f * m.length);
        for (const BasicPoint<int>* q : {&m.first, &m.second}) {
            const int d1 = q->distance(ls.first);
            const int d2 = q->distance(ls.second);
            if (d1 <= ls.length && d2 <= ls.length && d1 >= nearest && d2 >= nearest)
                mSplitter.addCutPoint(*q);
        }
        if (mSplitter.cutPoints.size() == before || !dashed)
            continue;
        for (const BondLineItem* line : {pair.mpFirstLine, pair.mpSecondLine}) {
            ComposedBondBuilders::ComposedBond* bond = dashed->find(line);
            // An outer stroke held as a dashed bond is turned back into plain lines. The fixed
            // mark keeps this from happening twice when another long line meets the same pair.
            if (bond && !isFixed(line->getId()) && createBondLinesFromDashes(bond))
                addFixedItem(line);
        }
    }
}

namespace {

// A line ending on a long line (TouchedLinesRules.def): how far off its end
// touches it.
struct TouchingLine {
    const BondLineItem* mpLine;
    int mTolerance;
};

// A hashed bond's axis ends at its last dash, a gap short of the atom.
bool hashedEndReach(TouchingLine& s)
{
    if (s.mpLine->mStyle != 7 && s.mpLine->mStyle != 8)
        return false;
    // The reach can grow but not shrink; when it stays the same the rule reports nothing.
    const int hashed = std::max(s.mTolerance, static_cast<int>(Meta::getDashedBondDistanceTol() + 0.5f));
    if (hashed == s.mTolerance)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpLine),
                                "reach " + std::to_string(s.mTolerance) + " -> " + std::to_string(hashed));
    s.mTolerance = hashed;
    return true;
}

const Talvo::Rules::Rule<TouchingLine> kTouchingLineRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/TouchedLinesRules.def"
};

} // namespace

// Cuts a long line where another line ends on it, as at an atom with a branch. It may find several
// cuts, and it moves the end of the other line onto the long one.
void TouchedLongBondLineFixer::findCutPoints()
{
    startCutPoints();
    BondLineItemStore* store = getItemStore();
    if (!store || store->size() < 2 || !mpItem)
        return;
    const BondLineItem& l = *mpItem;
    const float size = Meta::characterSize();
    const int solid = static_cast<int>(Meta::getPointDistanceTol() + 0.5f);
    for (auto& entry : *store) {
        BondLineItem& s = entry.second;
        // The cheap box distance comes first and sorts out far lines; lines of the same direction
        // run along the long line and mark no branch.
        if (&s == &l || l.mBox.Abs_Dist(s.mBox) > size || s.mSection.hasSameDirection(l.mSection, 14))
            continue;
        TouchingLine touching{&s, solid};
        // The tolerance starts from the one for full strokes, and the rules may widen it for this
        // line.
        Talvo::Rules::runEach(kTouchingLineRules, touching);
        const int t = touching.mTolerance;
        const bool startTouches = Vectorizers::SectionMetrics::lineDistance(l.mSection, s.mSection.first) <= t;
        const bool endTouches = Vectorizers::SectionMetrics::lineDistance(l.mSection, s.mSection.second) <= t;
        // Exactly one end must touch. With both, the line lies on the long one, and with none it
        // does not reach it.
        if (startTouches == endTouches)
            continue;
        if ((endTouches && l.mEndFree) || (startTouches && l.mStartFree))
            continue;
        if (!isCutPoint(startTouches ? s.mSection.first : s.mSection.second))
            continue;
        // The cut is put where the two axes cross, and the touching end is moved there too, so
        // that the pieces and the branch share one point.
        const BasicPoint<int> crossing = SectionPairs::getCrossingPoint(l.mSection, s.mSection);
        mSplitter.addCutPoint(crossing);
        // The section and the box follow the moved end.
        moveBondLineEnd(s, startTouches, crossing);
    }
}

// ---------------------------------------------------------------- specks

namespace {

// A line end that stands for an atom is measured from its centre.
float atomLineDistance(const AtomItem& atom, const BondLineItem& line)
{
    if (atom.mAtomCode == 6 && atom.mLabel.empty())
        return static_cast<float>(
            Vectorizers::SectionMetrics::pointDistance(line.mSection, ItemGeometry::centre(atom.mBox)));
    return static_cast<float>(
        std::min(atom.mBox.Abs_Dist(line.mSection.first), atom.mBox.Abs_Dist(line.mSection.second)));
}

// At most maxPieces pieces, none larger than a dot.
bool isSpeckPair(const ComposedBondBuilders::ComposedBond* bond, size_t maxPieces = 2)
{
    // The pieces are counted before their size is looked at; a bond without pieces is no speck
    // pair.
    if (!bond || bond->mComposingLines.empty() || bond->mComposingLines.size() > maxPieces)
        return false;
    const int dot = static_cast<int>(Meta::getMaxDotSize() + 0.5f);
    for (const ComposedBondBuilders::ComposingLine* piece : bond->mComposingLines) {
        if (!piece)
            return false;
        const BasicBox<int>& box = piece->mBox;
        // Boxes include both edges, hence the 1: from 3 to 5 is 3 pixels. The longer side decides.
        if (std::max(box.xMax - box.xMin + 1, box.yMax - box.yMin + 1) > dot)
            return false;
    }
    return true;
}

// The lines touching the ends of a record's line are all free specks, one at
// least.
bool touchesSpecksOnly(const BondLineItemNeighbour& record, float maxLength)
{
    bool any = false;
    const int start = N::StartTouching;
    const int end = N::EndTouching;
    for (int entry : {start, start + 1, end, end + 1}) {
        const BondLineItem* line = record.line(entry);
        if (!line)
            continue;
        // One line that is bound or too long is enough to fail, because it can be a real bond.
        if (!line->mStartFree || !line->mEndFree || line->mSection.length > maxLength)
            return false;
        any = true;
    }
    return any;
}

} // namespace

// Looks for a neighbouring line that joins the same two atoms better: its ends lie closer to them
// in sum, it is between them, and it is over four times as long. For a line of 5 it must be longer
// than 20. If there is one, the short line is noise.
bool NoiseBondLinePerceiver::hasCloserNeighbour()
{
    if (!mpItem || mNeighbouringAtomItemCount < 2)
        return false;
    const AtomItem& a1 = mNeighbouringAtomItems[0];
    const AtomItem& a2 = mNeighbouringAtomItems[1];
    const BondLineItem* best = nullptr;
    // Start value above the sums expected; on equal sums the first entry stays.
    float bestSum = 100000;
    for (const auto& entry : mBondLineItemNeighbour.mEntries) {
        const BondLineItem* line = entry.mpBondLineItem;
        if (!line)
            continue;
        const float sum = atomLineDistance(a1, *line) + atomLineDistance(a2, *line);
        if (sum < bestSum) {
            bestSum = sum;
            best = line;
        }
    }
    if (!best || !AtomItemPairBondLineItemMetrics<float>::isBetweenTwoAtoms(*best, a1, a2))
        return false;
    const float ownSum = atomLineDistance(a1, *mpItem) + atomLineDistance(a2, *mpItem);
    if (!(bestSum < ownSum))
        return false;
    return best->mSection.length > static_cast<int>(4 * mpItem->mSection.length + 0.5f);
}

// True while the atom's valence covers the bond lines counted at it, as with valence 4 and three
// lines. The atom at the start is taken before the one at the end, and without an atom the answer
// is false.
bool NoiseBondLinePerceiver::belongsToAtom()
{
    const AtomItem* atom = mBondLineItemNeighbour.atom(N::StartAtom);
    if (!atom)
        atom = mBondLineItemNeighbour.atom(N::EndAtom);
    const BondLineItemStore* store = bondLineStore();
    if (!atom || !store)
        return false;
    AtomItemNeighbour neighbour;
    neighbour.mpAtomItem = atom;
    AtomItemNeighbourFinder::findBondLineItems(neighbour, *store);
    return atom->mValence >= neighbour.mBondLineCount;
}

namespace {

// A short line tested as a speck (StrayLinesRules.def).
struct StrayLine {
    NoiseBondLineFixer* mpFixer;
    const BondLineItem* mpItem;
    float mMaxLength; // the longest speck
};

bool speckPairAnyGap(StrayLine& s)
{
    // Two dots with a wide gap make a line longer than the limit for noise, so the size of the
    // pieces is judged and not the distance between them.
    if (!isSpeckPair(s.mpFixer->mpComposedBond))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpItem), "long -> pair of specks");
    return true;
}

bool dotRowIsSpeck(StrayLine& s)
{
    const ComposedBondBuilders::ComposedBond* bond = s.mpFixer->mpComposedBond;
    // Passes the bond's own piece count as the limit, so a row of any length counts as long as no
    // piece is larger than a dot.
    if (!bond || !isSpeckPair(bond, bond->mComposingLines.size()))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpItem),
                                std::to_string(bond->mComposingLines.size()) + " dots -> row of specks");
    return true;
}

bool spurOffLineEnd(StrayLine& s)
{
    const BondLineItem& x = *s.mpItem;
    // The caller has made sure that one end is free, so the other is the bound one, and the line
    // touching it is what the spur grows from.
    const BondLineItem* line =
        s.mpFixer->mPerceiver.mBondLineItemNeighbour.line(x.mStartFree ? N::EndTouching : N::StartTouching);
    if (!line)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x), "stub at the end of line " + std::to_string(line->getId()) + " -> spur");
    return true;
}

// A hair off the side of a stroke or out of a joint: its bound end on
// another line between that line's ends, within its half width and two
// pixels, or within its width of that line's end.
bool hairOffStrokeSide(StrayLine& s)
{
    const BondLineItem& x = *s.mpItem;
    const BondLineItemStore* store = bondLineStore();
    if (!store)
        return false;
    const BasicPoint<int>& bound = x.mStartFree ? x.mSection.second : x.mSection.first;
    for (const auto& entry : *store) {
        const BondLineItem& y = entry.second;
        // The stroke must be a full one and more than twice as long as the hair, so that two short
        // stubs do not take each other for a stroke.
        if (&y == &x || !isPlainFamily(y.mStyle) || y.mDashed || y.mSection.length <= 2 * x.mSection.length)
            continue;
        // Example: a stroke 4 wide gives a reach of 4 from its axis. Near the stroke's end, the
        // last test allows its width or 3 pixels, whichever is more.
        const float reach = std::max(1, y.mWidth) / 2.0f + 2.0f;
        const bool onSide = Vectorizers::SectionMetrics::betweenEnds(y.mSection, bound, static_cast<int>(reach) + 1)
                            && Vectorizers::SectionMetrics::lineDistance(y.mSection, bound) <= reach;
        if (!onSide && Vectorizers::SectionMetrics::pointDistance(y.mSection, bound) > std::max(3, y.mWidth))
            continue;
        if (Talvo::Rules::loggingRules())
            Talvo::Rules::ruleFired(lineWords(x), "stub on line " + std::to_string(y.getId()) + " -> hair");
        return true;
    }
    return false;
}

// Two specks side by side beside a label hold each other up: the end of a
// speck stands for no atom.
bool specksBesideLabel(StrayLine& s)
{
    const NoiseBondLinePerceiver& perceiver = s.mpFixer->mPerceiver;
    bool virtualAtom = false;
    // An id of -1 belongs to an atom that is just the end of a line. Without one, both neighbours
    // are real atoms and the line between them keeps its claim to be a bond.
    for (int k = 0; k < perceiver.mNeighbouringAtomItemCount; ++k)
        virtualAtom = virtualAtom || perceiver.mNeighbouringAtomItems[k].getId() == -1;
    if (!virtualAtom || !touchesSpecksOnly(perceiver.mBondLineItemNeighbour, s.mMaxLength))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpItem), "between two atoms -> beside specks");
    return true;
}

// A short line as wide as the bonds, alone between two labels, each end
// within half a character of its own label: the bond drawn short between
// them.
bool shortBondBetweenLabels(StrayLine& s)
{
    const BondLineItem& x = *s.mpItem;
    const AtomItemStore* atoms = CtItemStoreHolderFactory::create()->mpAtomItemStore;
    // Shorter than 8 pixels or thinner than half the average bond, the line stays a speck even
    // between labels.
    if (!atoms || x.mSection.length < 8 || 2 * x.mWidth < Meta::mAvgBondWidth)
        return false;
    const float reach = Meta::getHalfAvgCharacterSize();
    const BasicPoint<int>* ends[2] = {&x.mSection.first, &x.mSection.second};
    const AtomItem* nearest[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        // Starting at the reach makes it the limit as well: a label further off than half a
        // character cannot be chosen.
        double best = reach;
        for (const auto& entry : *atoms) {
            const double own = static_cast<double>(entry.second.mBox.Abs_Dist(*ends[k]));
            // Nearer this end than the other.
            if (own <= best && own < static_cast<double>(entry.second.mBox.Abs_Dist(*ends[1 - k]))) {
                best = own;
                nearest[k] = &entry.second;
            }
        }
    }
    if (!nearest[0] || !nearest[1] || nearest[0] == nearest[1])
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x),
                                "speck -> bond between '" + nearest[0]->mLabel + "' and '" + nearest[1]->mLabel + "'");
    return true;
}

const Talvo::Rules::Rule<StrayLine> kStrayLineRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/StrayLinesRules.def"
};

enum StrayLineRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/StrayLinesRules.def"
};

bool strayLineRule(StrayLineRule rule, StrayLine& line)
{
    return Talvo::Rules::runRow(kStrayLineRules[rule], line);
}

} // namespace

// Tests a stub with one free end. fixItem() must have prepared mPerceiver and mpComposedBond, and
// the neighbours are looked up first because the rules read them. An atom at an end or a crossing
// line keeps the stub as a possible bond.
bool NoiseBondLineFixer::isSpur(const BondLineItem& x)
{
    if (mpComposedBond || !isThinStub(x))
        return false;
    mPerceiver.findNeighbours(x);
    const BondLineItemNeighbour& record = mPerceiver.mBondLineItemNeighbour;
    if (record.atom(N::StartAtom) || record.atom(N::EndAtom) || record.line(N::Crossing))
        return false;
    StrayLine line{this, &x, Meta::mMaxNoiseBondLength};
    return strayLineRule(kSpurOffLineEnd, line) || strayLineRule(kHairOffStrokeSide, line);
}

// Returns true for a line that is noise. It starts with the size, then goes by the ends, and at
// last by what lies around the line.
bool NoiseBondLineFixer::fixItem()
{
    if (!mpItem)
        return false;
    const BondLineItem& x = *mpItem;
    mPerceiver.reset();
    mPerceiver.mpItem = mpItem;
    const DashedBondLineItemMap* dashed = CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap;
    mpComposedBond = dashed ? dashed->find(&x) : nullptr;
    const float maxLength = Meta::mMaxNoiseBondLength;
    StrayLine line{this, &x, maxLength};
    // A line over the noise length is kept unless it is a pair of specks; the rule reads
    // mpComposedBond, which is why that is set above.
    if (x.mSection.length > maxLength && !strayLineRule(kSpeckPairAnyGap, line))
        return false;
    // More than two pieces, or a wide bond, speak for a real dashed bond, unless the pieces are
    // mere dots.
    if (mpComposedBond && (mpComposedBond->mComposingLines.size() > 2 || mpComposedBond->mWidth > maxLength)
        && !strayLineRule(kDotRowIsSpeck, line))
        return false;
    if (x.mStartFree != x.mEndFree)
        return isSpur(x);
    // Reached with both ends alike: bound at both, the line connects something and stays.
    if (!x.mStartFree)
        return false;
    mPerceiver.findNeighbours(x);
    const BondLineItemNeighbour& record = mPerceiver.mBondLineItemNeighbour;
    if (record.line(N::Crossing))
        return false;
    const int n = (record.atom(N::StartAtom) ? 1 : 0) + (record.atom(N::EndAtom) ? 1 : 0)
                  + BondLineItemNeighbourMetrics::lineCount(record);
    // With nothing around it a free short line is noise, except as a short bond between two
    // labels.
    if (n == 0)
        return !strayLineRule(kShortBondBetweenLabels, line);
    mPerceiver.findNeighbouringAtoms();
    // A line between two atoms is kept unless a longer neighbour joins them better. Specks beside
    // a label are turned away first, so that they cannot pass as atoms for each other.
    if (mPerceiver.mNeighbouringAtomItemCount == 2 && !strayLineRule(kSpecksBesideLabel, line)
        && AtomItemPairBondLineItemMetrics<float>::isBetweenTwoAtoms(x, mPerceiver.mNeighbouringAtomItems[0],
                                                                     mPerceiver.mNeighbouringAtomItems[1]))
        return mPerceiver.hasCloserNeighbour();
    if (x.mSection.length <= 5)
        return true;
    const int extent = std::max(x.mBox.xMax - x.mBox.xMin + 1, x.mBox.yMax - x.mBox.yMin + 1);
    // A line with an extent of 6 or more is kept if its atom still has room for its lines or if it
    // joins two labels; the rest is noise.
    return !(extent > 5 && (mPerceiver.belongsToAtom() || strayLineRule(kShortBondBetweenLabels, line)));
}

} // namespace CtBuilders
