/*
 * Repairs the dashed bonds of the item stores in three ways: it gives up bonds that are not really
 * dashed, adds a stray line or one-dash bond to a neighbouring bond as its lost dash, and moves
 * the ends of short bonds to the line end or label they point at. The first two share the walk of
 * BaseDashedBondFixer, which visits the bonds in id order, marks the given-up items and removes
 * them only after the loop. ShortDashedBondFixer has its own loop and changes items in place.
 * Named decisions run as rows of rule tables, built with their enums from the .def files. The
 * stores and the drawing's average measures are shared state, read afresh through the factory and
 * the Meta statics.
 */
#include "batch/fixers/DashedBondFixers.h"

#include "batch/ctbuilders/ComposingLines.h"
#include "batch/ctbuilders/PairMetrics.h"
#include "batch/fixers/BondLineFixers.h"
#include "batch/settings/RecognitionRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace CtBuilders {

namespace {

typedef BondLineItemNeighbour N;
typedef MetricsMetaData<float> Meta;

// Integer division drops the half of an odd sum: x values 3 and 4 give 3.
BasicPoint<int> halfway(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    return BasicPoint<int>((p.x + q.x) / 2, (p.y + q.y) / 2);
}

// A lone dash this short is a speck, not a dash of a bond.
const int kMaxSpeckDashLength = 5;

// Needs exactly one piece, and a null piece is no speck. A piece of length 5 still counts as a
// speck, one of length 6 does not.
bool isSpeckDash(const ComposedBondBuilders::ComposedBond& bond)
{
    return bond.mComposingLines.size() == 1 && bond.mComposingLines.front()
           && bond.mComposingLines.front()->mSection.length <= kMaxSpeckDashLength;
}

bool isLineEnd(const AtomItem& atom)
{
    return atom.mAtomCode == 6 && atom.mLabel.empty();
}

// Of these, LostDashFixer sets mDashed for styles 1 and 2 only; style 7 is the one
// speckPairHashedWedge gives a hashed wedge, with mDashed off.
bool isDashStyle(int style)
{
    return style == 1 || style == 2 || style == 7 || style == 8;
}

// The longest piece of a row of specks (a dash of a pixel or two).
const int kMaxSpeckRowDashLength = 3;
// Lines of about a pixel (150 dpi): thicker ones leave no dash a speck.
const float kMaxSpeckRowLineWidth = 1.2f;

// A section seen from one of its ends: that end, the other, and the
// direction from the other to it.
struct SectionEnd {
    BasicPoint<int> end;
    BasicPoint<int> other;
    float dx = 0;
    float dy = 0;
    float length = 0;
};

// The vector points out of the bond at the chosen end: a section from (10,0) to (0,0) seen from
// its start gives dx 10, dy 0, length 10. A section of one point gives length 0, so callers test
// the length before they divide by it.
SectionEnd sectionEnd(const Vectorizers::Section& section, bool atStart)
{
    SectionEnd e;
    e.end = atStart ? section.first : section.second;
    e.other = atStart ? section.second : section.first;
    e.dx = static_cast<float>(e.end.x - e.other.x);
    e.dy = static_cast<float>(e.end.y - e.other.y);
    e.length = std::sqrt(e.dx * e.dx + e.dy * e.dy);
    return e;
}

// The plain lines of the store: their ends, and the drawn bond length taken
// as their upper quartile (lines shortened at labels and the inner lines of
// double bonds pull the median below it). False for fewer than three lines.
struct PlainLines {
    std::vector<BasicPoint<int>> ends;
    float bondLength = 0;
};

bool collectPlainLines(PlainLines& lines)
{
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (!holder->mpBondLineItemStore)
        return false;
    std::vector<int> lengths;
    const auto range = holder->mpBondLineItemStore->elements();
    for (auto it = range.first; it != range.second; ++it) {
        const BondLineItem& line = it->second;
        // Only style 0 counts as plain. Dashed bonds are left out, so the ends being repaired are
        // not offered as targets for one another.
        if (line.mStyle != 0)
            continue;
        lines.ends.push_back(line.mSection.first);
        lines.ends.push_back(line.mSection.second);
        lengths.push_back(line.mSection.length);
    }
    // The ends are already filled in when this fails, but bondLength is still 0, so the result may
    // be used only after a return of true.
    if (lengths.size() < 3)
        return false;
    // Eight lengths give index 6, the seventh smallest; three give index 2, the longest.
    // nth_element puts the right value at that index without sorting the rest.
    const size_t quartile = lengths.size() * 3 / 4;
    std::nth_element(lengths.begin(), lengths.begin() + quartile, lengths.end());
    lines.bondLength = static_cast<float>(lengths[quartile]);
    return true;
}

// The nearest plain-line end lying on the axis of the section beyond its
// given end, with the bond made whole at most 1.2 bond lengths; null when
// none. `nearest` is the distance from that end to the nearest line end
// that is nearer it than the section's other end.
const BasicPoint<int>* lineEndOnAxis(const PlainLines& lines, const Vectorizers::Section& section, bool atStart,
                                     float& nearest)
{
    const SectionEnd axis = sectionEnd(section, atStart);
    const BasicPoint<int>& end = axis.end;
    const BasicPoint<int>& other = axis.other;
    const float dx = axis.dx, dy = axis.dy, length = axis.length;
    // The large start value stands for "no line end near" and also remains when the section is too
    // short to have a direction.
    nearest = 1e9f;
    if (length < 1.0f)
        return nullptr;
    const BasicPoint<int>* target = nullptr;
    float targetDistance = 1e9f;
    for (const BasicPoint<int>& p : lines.ends) {
        // The distance goes into `nearest` before the axis tests below, so a line that touches
        // this end from the side is counted too. ShortDashedBondFixer relies on that to leave an
        // end alone that already meets a line.
        const float d = static_cast<float>(end.distance(p));
        // A line reaching the other end does not reach this one.
        if (d < static_cast<float>(other.distance(p)))
            nearest = std::min(nearest, d);
        // The end must lie near the line from the bond's other end to the
        // point, short of the point.
        const float px = static_cast<float>(p.x - other.x);
        const float py = static_cast<float>(p.y - other.y);
        const float whole = std::sqrt(px * px + py * py);
        // The point must make the bond more than a pixel longer without passing 1.2 bond lengths.
        // With a section of 20 and a bond length of 40, `whole` has to be over 21 and at most 48.
        if (whole <= length + 1.0f || whole > 1.2f * lines.bondLength)
            continue;
        // ... and within about eleven degrees of the bond's direction.
        const float across = std::fabs(dx * py - dy * px) / whole;
        // `across` is the section's length times the sine of the angle between the two directions,
        // so 0.2 of the length is the angle limit. The other limit is in pixels: a bond length of
        // 40 allows 3.2, while a section of 10 is held to 2 by its own length.
        if (across > std::max(2.0f, 0.08f * lines.bondLength) || across > 0.2f * length)
            continue;
        if (d < targetDistance) {
            targetDistance = d;
            target = &p;
        }
    }
    // The pointer leads into lines.ends and holds only as long as that vector is not changed.
    return target;
}

// The character boxes of the labels in the store.
std::vector<BasicBox<int>> labelBoxes()
{
    std::vector<BasicBox<int>> labels;
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (holder->mpAtomItemStore) {
        const auto atoms = holder->mpAtomItemStore->elements();
        for (auto it = atoms.first; it != atoms.second; ++it)
            for (const BasicBox<int>& box : it->second.mCharacterBoxes)
                labels.push_back(box);
    }
    return labels;
}

// The character box nearest the section's given end within `reach` of it
// that lies ahead on the axis (its centre within half its larger side of
// the axis line); null when none.
const BasicBox<int>* labelOnAxis(const std::vector<BasicBox<int>>& labels, const Vectorizers::Section& section,
                                 bool atStart, float reach)
{
    const SectionEnd axis = sectionEnd(section, atStart);
    const BasicPoint<int>& end = axis.end;
    const float dx = axis.dx, dy = axis.dy, length = axis.length;
    if (length < 1.0f)
        return nullptr;
    const BasicBox<int>* nearest = nullptr;
    float nearestDistance = 1e9f;
    for (const BasicBox<int>& box : labels) {
        const float d = static_cast<float>(box.Abs_Dist(end));
        // `reach` is measured to the edge of the box, while the test of the axis below uses its
        // centre. At equal distance the box found first is kept.
        if (d > reach || d >= nearestDistance)
            continue;
        // In floats: a label's box may span any ints.
        const float cx = 0.5f * (static_cast<float>(box.xMin) + static_cast<float>(box.xMax)) - end.x;
        const float cy = 0.5f * (static_cast<float>(box.yMin) + static_cast<float>(box.yMax)) - end.y;
        // Box limits are inclusive, hence the added 1: a box from 10 to 19 is ten pixels wide and
        // gives a half of 5.
        const float half = 0.5f * (std::max(static_cast<float>(box.xMax) - static_cast<float>(box.xMin),
                                            static_cast<float>(box.yMax) - static_cast<float>(box.yMin)) +
                                   1.0f);
        // The dot product is positive only for a centre ahead of the end; the cross product over
        // the length is the centre's distance from the axis line.
        if (dx * cx + dy * cy <= 0 || std::fabs(dx * cy - dy * cx) / length > half)
            continue;
        nearest = &box;
        nearestDistance = d;
    }
    return nearest;
}

// Every piece's centre lies within two pixels of the bond's axis: specks
// scattered about are not one bond.
bool piecesOnAxis(const ComposedBondBuilders::ComposedBond& bond, const Vectorizers::Section& axis)
{
    const float dx = static_cast<float>(axis.second.x - axis.first.x);
    const float dy = static_cast<float>(axis.second.y - axis.first.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length < 1.0f)
        return false;
    for (const ComposedBondBuilders::ComposingLine* piece : bond.mComposingLines) {
        if (!piece)
            return false;
        // The sum is halved in floats so that the centre of a box with an even number of pixels
        // keeps its half pixel, which counts against a limit of only two pixels.
        const float cx = 0.5f * static_cast<float>(piece->mBox.xMin + piece->mBox.xMax) - axis.first.x;
        const float cy = 0.5f * static_cast<float>(piece->mBox.yMin + piece->mBox.yMax) - axis.first.y;
        if (std::fabs(dx * cy - dy * cx) / length > 2.0f)
            return false;
    }
    return true;
}

// Two specks on the way from a plain-line end to a label: what a short
// hashed wedge drawn with lines a pixel wide keeps when the label's
// background hides its wide dashes. The bond runs from the line end, its
// narrow end, to a point two pixels short of the label.
struct SpeckPairBond {
    BasicPoint<int> lineEnd;
    BasicPoint<int> labelEnd;
};

// Tries the pair both ways round: a plain-line end beyond one speck and a label beyond the other.
// `found` has a meaning only when the result is true, since it is also filled for a bond that then
// proves too short.
bool speckPairBond(const ComposedBondBuilders::ComposedBond& bond, const PlainLines& lines,
                   const std::vector<BasicBox<int>>& labels, SpeckPairBond& found)
{
    if (bond.mComposingLines.size() != 2 || Meta::mAvgBondWidth <= 0 || Meta::mAvgBondWidth >= kMaxSpeckRowLineWidth
        || lines.bondLength <= 0)
        return false;
    BasicPoint<int> centres[2];
    int k = 0;
    for (const ComposedBondBuilders::ComposingLine* piece : bond.mComposingLines) {
        if (!piece)
            return false;
        const BasicBox<int>& box = piece->mBox;
        // Counts pixels inclusively: a box from 4 to 6 is three wide and passes, one from 4 to 7
        // is four wide and ends the test.
        if (std::max(box.xMax - box.xMin, box.yMax - box.yMin) + 1 > kMaxSpeckRowDashLength)
            return false;
        centres[k++] = ItemGeometry::centre(box);
    }
    // At least one pixel between the centres keeps the divisions by `gap` below defined. The upper
    // limit ties the specks together: with a bond length of 40 they may be 12 pixels apart.
    const float gap = static_cast<float>(centres[0].distance(centres[1]));
    if (gap < 1.0f || gap > 0.3f * lines.bondLength)
        return false;
    // The distance of a point from the line through the specks, and how far
    // along it beyond the speck `from`, seen from the other one.
    auto place = [&](int from, float x, float y, float& along, float& across) {
        // The direction runs from the other speck to `from`, so `along` is 0 at `from` and
        // positive beyond it. With specks at (0,0) and (10,0) and `from` the second, the point
        // (25,3) gives along 15 and across 3.
        const BasicPoint<int>& a = centres[1 - from];
        const BasicPoint<int>& b = centres[from];
        const float dx = static_cast<float>(b.x - a.x) / gap, dy = static_cast<float>(b.y - a.y) / gap;
        const float px = x - static_cast<float>(b.x), py = y - static_cast<float>(b.y);
        along = px * dx + py * dy;
        across = std::fabs(px * dy - py * dx);
    };
    for (int from = 0; from < 2; ++from) {
        const BasicPoint<int>* end = nullptr;
        float endAlong = 1e9f;
        for (const BasicPoint<int>& p : lines.ends) {
            float along = 0, across = 0;
            place(from, static_cast<float>(p.x), static_cast<float>(p.y), along, across);
            // The sideways allowance grows with the distance: 2 pixels up to an `along` of about
            // 13, then 0.15 of it, so 3 at 20. The line end may lie at most half a bond length
            // beyond the speck.
            if (along <= 0 || along > 0.5f * lines.bondLength || across > std::max(2.0f, 0.15f * along))
                continue;
            if (along < endAlong) {
                endAlong = along;
                end = &p;
            }
        }
        if (!end)
            continue;
        const BasicBox<int>* label = nullptr;
        float labelDistance = 1e9f;
        for (const BasicBox<int>& box : labels) {
            float along = 0, across = 0;
            // The specks change roles here: with 1 - from, `along` is positive beyond the other
            // speck, so the label has to lie on the side away from the line end.
            place(1 - from, 0.5f * static_cast<float>(box.xMin + box.xMax), 0.5f * static_cast<float>(box.yMin + box.yMax),
                  along, across);
            const float half = 0.5f * static_cast<float>(std::max(box.xMax - box.xMin, box.yMax - box.yMin) + 1);
            const float d = static_cast<float>(box.Abs_Dist(*end));
            // The distance to the label is taken from the line end, not from the speck, because
            // the whole bond may not exceed 1.2 bond lengths. The nearest label that fits wins.
            if (along <= 0 || across > half || d > 1.2f * lines.bondLength || d >= labelDistance)
                continue;
            label = &box;
            labelDistance = d;
        }
        if (!label)
            continue;
        // Step from the line end towards the label until two pixels from it.
        const float cx = 0.5f * static_cast<float>(label->xMin + label->xMax) - static_cast<float>(end->x);
        const float cy = 0.5f * static_cast<float>(label->yMin + label->yMax) - static_cast<float>(end->y);
        const float length = std::sqrt(cx * cx + cy * cy);
        if (length < 1.0f)
            continue;
        // Goes pixel by pixel and stops at the first point within two pixels of the box, which
        // becomes the label end. A label right beside the line end stops it at once, and the bond
        // then fails the minimum of 0.4 bond lengths.
        for (int i = 1; i <= static_cast<int>(length); ++i) {
            const BasicPoint<int> q(static_cast<int>(std::lround(end->x + cx * i / length)),
                                    static_cast<int>(std::lround(end->y + cy * i / length)));
            if (label->Abs_Dist(q) <= 2) {
                found.lineEnd = *end;
                found.labelEnd = q;
                // This ends the search even when the bond is too short; the other way round is
                // tried only if no line end, label or stopping point was found for this one.
                return found.lineEnd.distance(q) >= 0.4f * lines.bondLength;
            }
        }
    }
    return false;
}

std::string lineWords(const BondLineItem& line)
{
    return "line " + std::to_string(line.getId()) + " at " + Talvo::Rules::at(line.mBox.xMin, line.mBox.yMin);
}

// Moves the end of x along its axis to a pixel or two from the letter.
bool reachLabel(BondLineItem& x, bool atStart, const BasicBox<int>& label)
{
    const SectionEnd axis = sectionEnd(x.mSection, atStart);
    const BasicPoint<int>& end = axis.end;
    const float dx = axis.dx, dy = axis.dy, length = axis.length;
    if (length < 1.0f)
        return false;
    // The distance to the box plus its larger side bounds the walk, so a direction that misses the
    // letter ends in false, with the line unchanged.
    const int steps = label.Abs_Dist(end) + std::max(label.xMax - label.xMin, label.yMax - label.yMin) + 1;
    for (int i = 1; i <= steps; ++i) {
        const BasicPoint<int> p(static_cast<int>(std::lround(end.x + dx * i / length)),
                                static_cast<int>(std::lround(end.y + dy * i / length)));
        if (label.Abs_Dist(p) <= 2) {
            moveBondLineEnd(x, atStart, p);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- wrong dashes

// A composed bond tested as a dashed bond (WrongDashesRules.def).
struct DashedBondCase {
    DashedBondPerceiver* mpPerceiver;
    const ComposedBondBuilders::ComposedBond* mpBond;
    bool mFreeAtStart;  // for SpeckRowOffLineEnd: the start has no line or atom
    int mEndDashLength; // the longer of the first and last pieces
};

// Like the other wrong-dash and lost-dash rules, this one only decides and logs; its caller acts
// on the result. The log text is built only when logging is on, as these tests run for many bonds.
bool leaderRemoved(DashedBondCase& s)
{
    if (!WrongDashedBondFixer::isLeader(*s.mpBond))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpPerceiver->mpItem), "dashed bond -> leader");
    return true;
}

// Applies the same test by which speckPairHashedWedge redraws a bond, so a pair that can become a
// wedge is not taken apart first. The ends found are dropped here.
bool speckPairKept(DashedBondCase& s)
{
    PlainLines lines;
    SpeckPairBond pair;
    if (!collectPlainLines(lines) || !speckPairBond(*s.mpBond, lines, labelBoxes(), pair))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpPerceiver->mpItem), "two specks -> hashed wedge");
    return true;
}

// A small hashed wedge drawn with lines a pixel wide keeps a row of specks
// off a line end, pointing at the line end or label of its other atom.
bool speckRowOffLineEnd(DashedBondCase& s)
{
    const BondLineItem& x = *s.mpPerceiver->mpItem;
    const ComposedBondBuilders::ComposedBond& bond = *s.mpBond;
    // piecesOnAxis comes last because it walks all pieces. The width must be known, that is above
    // 0, since otherwise an unset average would pass for a thin line.
    if (bond.mComposingLines.size() < 3 || s.mEndDashLength > kMaxSpeckRowDashLength || Meta::mAvgBondWidth <= 0
        || Meta::mAvgBondWidth >= kMaxSpeckRowLineWidth || !piecesOnAxis(bond, x.mSection))
        return false;
    PlainLines lines;
    float nearest = 0;
    bool found = collectPlainLines(lines) && lineEndOnAxis(lines, x.mSection, s.mFreeAtStart, nearest);
    if (!found) {
        const float reach = BondLineItemPairMetrics<float>::getDistanceTol(x, x);
        // The vector of boxes is a temporary that dies with this statement, so only whether a box
        // was found is kept, not the pointer.
        found = labelOnAxis(labelBoxes(), x.mSection, s.mFreeAtStart, reach) != nullptr;
    }
    if (found && Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x), std::to_string(bond.mComposingLines.size()) + " specks -> hashed wedge");
    return found;
}

// The table and the enum below include the same .def, so an enumerator is the index of its own
// row. TALVO_RULE is defined again with another body right after each include, so the .def has to
// undefine it at its end. The functions it names must be declared above this table.
const Talvo::Rules::Rule<DashedBondCase> kWrongDashRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/WrongDashesRules.def"
};

enum WrongDashRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/WrongDashesRules.def"
};

bool wrongDashRule(WrongDashRule rule, DashedBondCase& bond)
{
    return Talvo::Rules::runRow(kWrongDashRules[rule], bond);
}

// ---------------------------------------------------------------- lost dashes

// A dashed bond that may take a line as its lost dash (LostDashesRules.def).
struct LostDashCase {
    LostDashPerceiver* mpPerceiver;
    BondLineItem* mpBondLine;
    ComposedBondBuilders::ComposedBond* mpBond;
};

bool speckDashTakesNoDash(LostDashCase& s)
{
    if (!isSpeckDash(*s.mpBond))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpBondLine), "one-dash bond -> speck, takes no dash");
    return true;
}

// Two pieces may be a plain line broken apart, which the wrong-dash fixer
// takes apart next: such a bond must not swallow a line of it first and
// carry it off as a dash.
bool brokenLineTakesNoDash(LostDashCase& s)
{
    if (s.mpBond->mComposingLines.size() != 2)
        return false;
    // The perceiver is set up as WrongDashedBondFixer does it, so both reach the same verdict.
    // With two pieces isDashedBond does not enter isOneDashBond, the branch that may re-aim the
    // item, so asking here does not move the bond's end.
    DashedBondPerceiver& perceiver = s.mpPerceiver->mDashedBondPerceiver;
    perceiver.mpItem = s.mpBondLine;
    perceiver.reset();
    perceiver.mpComposedBond = s.mpBond;
    if (perceiver.isDashedBond())
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(*s.mpBondLine), "two pieces -> broken line, takes no dash");
    return true;
}

const Talvo::Rules::Rule<LostDashCase> kLostDashRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/LostDashesRules.def"
};

enum LostDashRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/LostDashesRules.def"
};

bool lostDashRule(LostDashRule rule, LostDashCase& bond)
{
    return Talvo::Rules::runRow(kLostDashRules[rule], bond);
}

// ---------------------------------------------------------------- short dashed bonds

// A dashed bond, or one end of it, made whole (ShortDashedBondsRules.def).
struct ShortDashedBond {
    // One object serves both rules of a bond. mAtStart and mTolerance hold placeholders until
    // ShortDashedBondFixer::fix sets them, so only kEndCarriedToLabel may read them.
    BondLineItem* mpItem;
    const ComposedBondBuilders::ComposedBond* mpBond;
    const PlainLines* mpLines;
    const std::vector<BasicBox<int>>* mpLabels;
    bool mAtStart;    // the end, for EndCarriedToLabel
    float mTolerance; // the bond's joining tolerance
};

bool speckPairHashedWedge(ShortDashedBond& s)
{
    SpeckPairBond pair;
    if (!s.mpBond || !speckPairBond(*s.mpBond, *s.mpLines, *s.mpLabels, pair))
        return false;
    BondLineItem& x = *s.mpItem;
    // Unlike the rules above, this one makes the change itself. Only the item is redrawn; the
    // composed bond with its two pieces stays as it was.
    x.setSection(pair.lineEnd, pair.labelEnd);
    x.mStyle = 7;
    x.mDashed = false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x), "two specks -> hashed wedge");
    return true;
}

bool endCarriedToLabel(ShortDashedBond& s)
{
    BondLineItem& x = *s.mpItem;
    // A copy, because reachLabel moves the end and the log line names the place where it was.
    const BasicPoint<int> end = s.mAtStart ? x.mSection.first : x.mSection.second;
    const BasicBox<int>* label = labelOnAxis(*s.mpLabels, x.mSection, s.mAtStart, s.mTolerance);
    // An end already within the box tolerance needs no move. reachLabel stands last in the
    // condition because it changes the item, which must happen only after the other tests have
    // passed.
    if (!label || label->Abs_Dist(end) <= Meta::getBoxDistanceTol() || !reachLabel(x, s.mAtStart, *label))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired(lineWords(x), "end " + Talvo::Rules::at(end.x, end.y) + " -> at the label");
    return true;
}

const Talvo::Rules::Rule<ShortDashedBond> kShortDashedBondRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/fixers/ShortDashedBondsRules.def"
};

enum ShortDashedBondRule {
#define TALVO_RULE(name, order, function, meaning, test) k##name,
#include "batch/fixers/ShortDashedBondsRules.def"
};

bool shortDashedBondRule(ShortDashedBondRule rule, ShortDashedBond& bond)
{
    return Talvo::Rules::runRow(kShortDashedBondRules[rule], bond);
}

} // namespace

// The map is keyed by item pointers, whose order can differ from run to run; sorting by id makes
// the outcome repeatable, which matters where the first match wins. The list is a snapshot, so the
// map may change while a caller walks it. The const_cast lets the fixers alter the item, not the
// key.
std::vector<std::pair<BondLineItem*, ComposedBondBuilders::ComposedBond*>>
dashedEntriesInIdOrder(const DashedBondLineItemMap& map)
{
    std::vector<std::pair<BondLineItem*, ComposedBondBuilders::ComposedBond*>> entries;
    for (const auto& entry : map.mBonds)
        entries.emplace_back(const_cast<BondLineItem*>(entry.first), entry.second);
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<BondLineItem*, ComposedBondBuilders::ComposedBond*>& a,
                 const std::pair<BondLineItem*, ComposedBondBuilders::ComposedBond*>& b) {
                  return a.first->getId() < b.first->getId();
              });
    return entries;
}

// ---------------------------------------------------------------- walk

bool BaseDashedBondFixer::fix()
{
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (!holder->mpDashedBondLineItemMap || !holder->mpBondLineItemStore)
        return false;
    clear();
    return fixItems();
}

bool BaseDashedBondFixer::fixItems()
{
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    bool fixed = false;
    if (holder->mpDashedBondLineItemMap) {
        const DashedBondLineItemMap& map = *holder->mpDashedBondLineItemMap;
        for (const auto& entry : dashedEntriesInIdOrder(map)) {
            // An entry of the snapshot may have left the map since. The lookup by pointer comes
            // first, so the id is read only from an item that is still there.
            if (map.mBonds.count(entry.first) == 0 || isFixed(entry.first->getId()))
                continue;
            mpItem = entry.first;
            mpComposedBond = entry.second;
            if (fixItem()) {
                addFixedItem();
                fixed = true;
            }
        }
    }
    // Removal waits until the walk is over, so the pointers in the snapshot and in the perceivers
    // stay usable during it. Until then a given-up item is known only by its id among the fixed
    // ones.
    removeFixedItems();
    return fixed;
}

// ---------------------------------------------------------------- wrong dashed bonds

bool DashedBondPerceiver::isDash() const
{
    // Reads the record of the last neighbour search, so findNeighbours(mWorkLine) must come
    // directly before it. An atom at either end makes the piece a line rather than a dash; a
    // parallel partner is accepted only if both its ends are free, as another dash would be.
    const BondLineItemNeighbour& record = mBondLineItemNeighbour;
    if (record.atom(N::StartAtom) || record.atom(N::EndAtom))
        return false;
    const BondLineItem* partner = record.line(N::Parallel);
    if (!partner)
        return true;
    return partner->mStartFree && partner->mEndFree;
}

void DashedBondPerceiver::makeWorkLine(const ComposedBondBuilders::ComposingLine& dash)
{
    mWorkLine = BondLineItem();
    mWorkLine.setId(mpItem->getId());
    takeDashShape(mWorkLine, dash);
}

// Decides by the number of pieces. Four or more are taken as dashed without looking at the
// surroundings, one goes to isOneDashBond, and two or three are weighed in isShortDashedBond. No
// pieces also gives false, which is why WrongDashedBondFixer tests for that before it believes the
// answer.
bool DashedBondPerceiver::isDashedBond()
{
    if (!mpItem || !mpComposedBond)
        return false;
    const size_t n = mpComposedBond->mComposingLines.size();
    if (n == 0)
        return false;
    if (n >= 4)
        return true;
    for (const ComposedBondBuilders::ComposingLine* dash : mpComposedBond->mComposingLines)
        if (!dash)
            return false;
    if (n == 1)
        return isOneDashBond(*mpComposedBond->mComposingLines.front());
    DashedBondCase bond{this, mpComposedBond, false, 0};
    if (n == 2 && wrongDashRule(kSpeckPairKept, bond))
        return true;
    return isShortDashedBond();
}

bool DashedBondPerceiver::isOneDashBond(const ComposedBondBuilders::ComposingLine& dash)
{
    if (dash.mSection.length <= kMaxSpeckDashLength)
        return false;
    makeWorkLine(dash);
    BondLineItem& x = *mpItem;
    findNeighbours(x);
    findNeighbouringAtoms();
    // This special case wants a labelled atom first and a bare line end second, with the bond
    // between them; in other cases the dash is judged by its own surroundings at the end.
    if (mNeighbouringAtomItemCount == 2) {
        const AtomItem& a1 = mNeighbouringAtomItems[0];
        const AtomItem& a2 = mNeighbouringAtomItems[1];
        if (AtomItemPairBondLineItemMetrics<float>::isBetweenTwoAtoms(x, a1, a2) && !isLineEnd(a1) && isLineEnd(a2)) {
            const Vectorizers::Section& w = mWorkLine.mSection;
            // Rounded to the nearest pixel: a dash of length 12 gives 7.8 and so a limit of 8.
            const int t = static_cast<int>(0.65f * w.length + 0.5f);
            int nearest = 65536;
            BasicPoint<int> centre;
            for (const BasicBox<int>& box : a1.mCharacterBoxes) {
                const int d = std::min(box.Abs_Dist(w.first), box.Abs_Dist(w.second));
                if (d < nearest) {
                    nearest = d;
                    centre = ItemGeometry::centre(box);
                }
            }
            // A dash that points at the letter has end distances differing by about its whole
            // length, one lying across by about 0. For a dash of 12 a difference of up to 7 is
            // taken as across.
            if (std::abs(w.first.distance(centre) - w.second.distance(centre)) < t) {
                // The dash lies across the direction to the label.
                if (x.mSection.length > 1 || a2.mCharacterBoxes.empty())
                    return true;
                // The section and the box follow the re-aimed end.
                moveBondLineEnd(x, false, ItemGeometry::centre(a2.mCharacterBoxes.front()));
                // Only a section of length 1 or less, which has no usable direction, gets this
                // far. The stored item is changed here, not the work line, so the call has a
                // lasting effect although it reads like a question.
                x.mStyle = 8;
                return true;
            }
        }
    }
    // The search is repeated for the dash itself, since the record still describes the whole bond
    // and isDash would otherwise judge that.
    findNeighbours(mWorkLine);
    return isDash();
}

// Weighs two readings of two or three pieces: the dashed bond as it stands, and a plain trial line
// running the way the dashes run, midway between the first and the last. Whichever fits the
// surrounding atoms and lines better decides; a line crossing the bond rules out the dashed
// reading at once.
bool DashedBondPerceiver::isShortDashedBond()
{
    BondLineItem& x = *mpItem;
    findNeighbours(x);
    if (mBondLineItemNeighbour.line(N::Crossing))
        return false;
    const ComposedBondBuilders::ComposingLine& first = *mpComposedBond->mComposingLines.front();
    const ComposedBondBuilders::ComposingLine& last = *mpComposedBond->mComposingLines.back();
    const Vectorizers::Section& f = first.mSection;
    const Vectorizers::Section& l = last.mSection;
    // Dashes may be stored in opposite directions, so the ends are paired by nearness. With dashes
    // (0,0)-(0,6) and (10,6)-(10,0) the second end of the last is nearer, and the trial line
    // becomes (5,0)-(5,6); pairing in stored order would shrink it to the point (5,3).
    const bool endNearer =
        ItemGeometry::squaredDistance(f.first, l.second) < ItemGeometry::squaredDistance(f.first, l.first);
    const BasicPoint<int>& lNear = endNearer ? l.second : l.first;
    const BasicPoint<int>& lOther = endNearer ? l.first : l.second;
    BondLineItem trial;
    trial.setId(-1);
    trial.setSection(halfway(f.first, lNear), halfway(f.second, lOther));
    trial.mStyle = 0;
    trial.mWidth = 1;
    mTrialNeighbour.reset();
    BondLineItemNeighbourFinder::find(mTrialNeighbour, trial);

    const ComposedBondBuilders::ComposingLine& longer = f.length > l.length ? first : last;
    const int o = std::max(f.length, l.length);
    // A bond no longer than its longest dash gives no sure direction, so that dash is judged by
    // itself. The search overwrites the bond's own record, which is why this branch returns
    // without going on to the tests below.
    if (o >= 6 && x.mSection.length <= o) {
        makeWorkLine(longer);
        findNeighbours(mWorkLine);
        return isDash();
    }
    const bool startOccupied = mBondLineItemNeighbour.isCovered(true);
    const bool endOccupied = mBondLineItemNeighbour.isCovered(false);
    // With something at both ends the dashed reading stands, unless the trial line has atoms at
    // both ends and lies closer to its neighbours. Equal distances keep the bond dashed.
    if (startOccupied && endOccupied) {
        if (!mTrialNeighbour.atom(N::StartAtom) || !mTrialNeighbour.atom(N::EndAtom))
            return true;
        return BondLineItemNeighbourMetrics::distance(mBondLineItemNeighbour, x)
               <= BondLineItemNeighbourMetrics::distance(mTrialNeighbour, x);
    }
    if (!startOccupied && !endOccupied)
        return false;
    // Exactly one end is covered at this point, so a start that is not covered is the free end the
    // rule has to examine.
    DashedBondCase bond{this, mpComposedBond, !startOccupied, o};
    if (wrongDashRule(kSpeckRowOffLineEnd, bond))
        return true;
    // With one end loose and no row of specks, the bond stays dashed only if the trial line would
    // touch nothing at either end.
    return !mTrialNeighbour.isCovered(true) && !mTrialNeighbour.isCovered(false);
}

bool WrongDashedBondFixer::fixItem()
{
    if (!mpItem)
        return false;
    mPerceiver.mpItem = mpItem;
    mPerceiver.reset();
    mPerceiver.mpComposedBond = mpComposedBond;
    // Without pieces to judge, the item is kept on the same terms as isDash uses for a dash.
    // Otherwise it is given up, and no lines are made in its place.
    if (!mpComposedBond) {
        mPerceiver.findNeighbours(*mpItem);
        const BondLineItemNeighbour& record = mPerceiver.mBondLineItemNeighbour;
        const BondLineItem* partner = record.line(N::Parallel);
        if (!record.atom(N::StartAtom) && !record.atom(N::EndAtom)
            && (!partner || (partner->mStartFree && partner->mEndFree)))
            return false;
        return true;
    }
    // A leader goes as a whole: its dashes are no bonds either.
    DashedBondCase bond{&mPerceiver, mpComposedBond, false, 0};
    // Must come before isDashedBond, which would accept a long leader at once for its four or more
    // pieces. Returning here also skips making lines from the pieces.
    if (wrongDashRule(kLeaderRemoved, bond))
        return true;
    // A bond without pieces cannot be judged, and replacing it by its
    // pieces would lose the bond: it is kept.
    if (mpComposedBond->mComposingLines.empty() || mPerceiver.isDashedBond())
        return false;
    // The pieces become lines of their own first; the result true then makes the walk give up the
    // dashed item they came from.
    createBondLinesFromDashes(mpComposedBond);
    return true;
}

bool WrongDashedBondFixer::isLeader(const ComposedBondBuilders::ComposedBond& bond)
{
    // Bonds run about two character sizes.
    const float kMaxDashedBondLength = 5.0f;
    // With a character size of 12, a bond of style 1 is a leader from a length above 60. Other
    // dash styles are not treated as leaders, whatever their length.
    return bond.mStyle == 1 && bond.mSection.length > kMaxDashedBondLength * Meta::characterSize();
}

// ---------------------------------------------------------------- lost dashes

bool LostDashPerceiver::qualifies() const
{
    if (!mpItem)
        return false;
    const BondLineItem& x = *mpItem;
    // A plain line must have a free end and be no longer than the larger of the two limits: with a
    // character size of 12 and a maximum dash length of 8, a line of 12 still qualifies.
    if (isPlainFamily(x.mStyle))
        return (x.mStartFree || x.mEndFree)
               && (x.mSection.length <= Meta::characterSize() || x.mSection.length <= Meta::mMaxDashLength);
    if (!isDashStyle(x.mStyle))
        return false;
    const DashedBondLineItemMap* map = CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap;
    const ComposedBondBuilders::ComposedBond* bond = map ? map->find(&x) : nullptr;
    // A dashed item can be a lost dash only if it has a single piece; one with more is a bond in
    // its own right.
    return bond && bond->mComposingLines.size() == 1;
}

void LostDashPerceiver::clear()
{
    BaseBondLineItemPerceiver::clear();
    mpDashedBondLineItem = nullptr;
    mpComposedBond = nullptr;
}

bool LostDashPerceiver::makeComposingLine()
{
    const BondLineItem& x = *mpItem;
    if (isDashStyle(x.mStyle)) {
        const DashedBondLineItemMap* map = CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap;
        const ComposedBondBuilders::ComposedBond* bond = map ? map->find(&x) : nullptr;
        if (!bond || bond->mComposingLines.empty() || !bond->mComposingLines.front())
            return false;
        // Copies the original piece instead of rebuilding it from the item, whose section may have
        // been moved since.
        mComposingLine = *bond->mComposingLines.front();
        return true;
    }
    mComposingLine = ComposedBondBuilders::ComposingLine();
    mComposingLine.mSection = x.mSection;
    mComposingLine.mBox = BasicBox<int>(x.mSection.first, x.mSection.second);
    mComposingLine.mCentre = ComposedBondBuilders::boxCentre(mComposingLine.mBox);
    mComposingLine.mWidth = x.mWidth;
    return true;
}

bool LostDashPerceiver::isCandidate(const ComposedBondBuilders::ComposedBond& bond) const
{
    const std::list<ComposedBondBuilders::ComposingLine*>& dashes = bond.mComposingLines;
    if (dashes.empty())
        return false;
    for (const ComposedBondBuilders::ComposingLine* dash : dashes)
        if (!dash)
            return false;
    // One dash alone does not give the bond an axis, so the two dashes are compared with each
    // other. From two on, the centre of the new dash must lie near the bond's axis. Beyond that it
    // is enough to be adjacent to one of the dashes.
    const float d = dashes.size() == 1
                        ? ComposedBondBuilders::ComposingLinePairMetrics::lineDistance(*dashes.front(), mComposingLine)
                        : Vectorizers::SectionMetrics::lineDistance(bond.mSection, mComposingLine.mCentre);
    if (d > static_cast<float>(ComposedBondBuilders::ComposedBondMeta<float>::mLineDistanceTol))
        return false;
    for (const ComposedBondBuilders::ComposingLine* dash : dashes)
        if (ComposedBondBuilders::ComposingLinePairMetrics::adjacent(mComposingLine, *dash))
            return true;
    return false;
}

// Takes the first bond in id order that passes all tests, not the nearest one. On success
// mComposingLine, mpDashedBondLineItem and mpComposedBond together describe the join for
// LostDashFixer; on failure both pointers are null.
bool LostDashPerceiver::findDashedBond()
{
    mpDashedBondLineItem = nullptr;
    mpComposedBond = nullptr;
    const DashedBondLineItemMap* map = CtItemStoreHolderFactory::create()->mpDashedBondLineItemMap;
    if (!mpItem || !map || !makeComposingLine())
        return false;
    BondLineItem& x = *mpItem;
    findNeighbours(x);
    const AtomItem* startAtom = mBondLineItemNeighbour.atom(N::StartAtom);
    const AtomItem* endAtom = mBondLineItemNeighbour.atom(N::EndAtom);
    // This is a static shared by the composed-bond code, so a value left by earlier work would
    // otherwise still be in force.
    ComposedBondBuilders::ComposedBondTypeMeta<float>::mComposedBondType = 0;
    for (const auto& entry : dashedEntriesInIdOrder(*map)) {
        BondLineItem* s = entry.first;
        // A line given up earlier in the pass is erased at its end: a dash
        // added to its bond would be lost with it.
        if (s == &x || !entry.second || (mpFixedItemIds && mpFixedItemIds->count(s->getId())))
            continue;
        LostDashCase bond{this, s, entry.second};
        if (lostDashRule(kSpeckDashTakesNoDash, bond) || !isCandidate(*entry.second))
            continue;
        if (startAtom && separatedByLabel(x, *s, *startAtom))
            continue;
        if (endAtom && BondLineItemPairMetrics<float>::separated(x, *s, *endAtom))
            continue;
        // Comes last so that it runs, and logs, only for a bond that would otherwise take the
        // line.
        if (lostDashRule(kBrokenLineTakesNoDash, bond))
            continue;
        mpDashedBondLineItem = s;
        mpComposedBond = entry.second;
        return true;
    }
    return false;
}

bool LostDashPerceiver::separatedByLabel(const BondLineItem& line, const BondLineItem& bondLine, const AtomItem& atom)
{
    if (BondLineItemPairMetrics<float>::separated(line, bondLine, atom))
        return true;
    const BasicBox<int> joint = line.mBox + bondLine.mBox;
    const int pair = Vectorizers::SectionPairMetrics::getDistanceRelation(line.mSection, bondLine.mSection, true);
    // `pair` encodes which ends face each other: 0 and 1 mean the line's first end, 2 and 3 its
    // second; even values mean the bond's first end, odd ones its second. So 2 is the line's
    // second end with the bond's first.
    const BasicPoint<int>& lineEnd = pair < 2 ? line.mSection.first : line.mSection.second;
    const BasicPoint<int>& bondEnd = pair % 2 == 0 ? bondLine.mSection.first : bondLine.mSection.second;
    for (const BasicBox<int>& box : atom.mCharacterBoxes) {
        // Only a character that overlaps the joint box in both directions can stand between the
        // two; this also spares the angle for the others.
        if (std::min(box.XIntersection(joint), box.YIntersection(joint)) <= 0)
            continue;
        // A letter exactly between the facing ends gives 180 degrees; the limit of 145 also
        // accepts one somewhat off the straight line.
        if (ItemGeometry::degreeAngle(ItemGeometry::centre(box), lineEnd, bondEnd) >= 145.0f)
            return true;
    }
    return false;
}

// The item walked here is the line given up; the bond that takes it is another entry of the same
// map and stays. Returning true therefore marks the absorbed line for removal, while the bond is
// updated in place.
bool LostDashFixer::fixItem()
{
    mPerceiver.clear();
    mPerceiver.reset();
    mPerceiver.mpItem = mpItem;
    mPerceiver.mpFixedItemIds = &mFixedItemIds;
    if (!mPerceiver.qualifies() || !mPerceiver.findDashedBond())
        return false;
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    // The dash lives in the map's list, whose nodes stay put while the
    // composed bond refers to them.
    std::list<ComposedBondBuilders::ComposingLine>& added = *holder->mpDashedBondLineItemMap->mpComposingLines;
    added.push_back(mPerceiver.mComposingLine);
    ComposedBondBuilders::ComposedBond& bond = *mPerceiver.mpComposedBond;
    // The bond must be handed the copy in the list. The perceiver's own mComposingLine is
    // overwritten for the next item, which would change the dash under the bond.
    mComposedBondCreator.addComposingLine(bond, added.back());
    ComposedBondBuilders::ComposedBondTypeMeta<float>::mComposedBondType = 0;
    // One more dash can change the style, so it is perceived again before the item takes it over
    // below.
    mLineStylePerceiver.mpBond = &bond;
    mLineStylePerceiver.perceive();

    BondLineItem& s = *mPerceiver.mpDashedBondLineItem;
    // The item repeats the composed bond's geometry and style and has to be brought into line with
    // it, or later steps would work on the bond without its new dash.
    s.mSection = bond.mSection;
    s.mBox = bond.mBox;
    s.mWidth = bond.mWidth;
    s.mStyle = bond.mStyle;
    s.mStartFree = s.mEndFree = true;
    s.mDashed = bond.mStyle == 1 || bond.mStyle == 2;
    return true;
}

// ---------------------------------------------------------------- short dashed bonds

bool ShortDashedBondFixer::fix()
{
    const CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    if (!holder->mpDashedBondLineItemMap || !holder->mpBondLineItemStore)
        return false;
    // Lines and labels are gathered once for the whole loop, and both must outlive it, as the
    // targets found below point into them. Too few plain lines give no bond length to measure by,
    // so nothing is fixed then.
    PlainLines lines;
    if (!collectPlainLines(lines))
        return false;
    const std::vector<BasicBox<int>> labels = labelBoxes();
    bool fixed = false;
    for (const auto& entry : dashedEntriesInIdOrder(*holder->mpDashedBondLineItemMap)) {
        BondLineItem& x = *entry.first;
        ShortDashedBond bond{&x, entry.second, &lines, &labels, false, 0};
        // Runs before the checks on the pieces, since those demand at least three and would turn
        // the pair away. A redrawn pair already reaches from line end to label, so its ends need
        // no further work.
        if (shortDashedBondRule(kSpeckPairHashedWedge, bond)) {
            fixed = true;
            continue;
        }
        if (!entry.second || entry.second->mComposingLines.size() < 3 || !isDashStyle(x.mStyle)
            || !piecesOnAxis(*entry.second, x.mSection))
            continue;
        const float tolerance = BondLineItemPairMetrics<float>::getDistanceTol(x, x);
        bond.mTolerance = tolerance;
        // The start is moved first, and the section is read again for the second end, whose axis
        // and length therefore include that move.
        for (const bool atStart : {true, false}) {
            float nearest = 0;
            const BasicPoint<int>* target = lineEndOnAxis(lines, x.mSection, atStart, nearest);
            // An end at a label has its atom.
            const BasicPoint<int> end = atStart ? x.mSection.first : x.mSection.second;
            bool atLabel = false;
            for (const BasicBox<int>& box : labels)
                if (box.Abs_Dist(end) <= tolerance)
                    atLabel = true;
            // A label within the tolerance claims the end: it may be carried up to the letter but
            // is not drawn on to a line end, even if the carrying fails.
            if (atLabel) {
                bond.mAtStart = atStart;
                if (shortDashedBondRule(kEndCarriedToLabel, bond))
                    fixed = true;
                continue;
            }
            // An end that already meets a line stays where it is: with a tolerance of 5, a line
            // end 3 pixels away prevents the move even if another lies on the axis.
            if (nearest <= tolerance || !target)
                continue;
            moveBondLineEnd(x, atStart, *target);
            fixed = true;
        }
    }
    return fixed;
}

} // namespace CtBuilders
