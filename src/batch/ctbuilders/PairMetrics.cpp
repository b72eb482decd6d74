/*
 * Measures how atom items and line items lie to each other: whether they touch, run parallel,
 * follow on one line or have a label between them. Small helpers for styles and sections come
 * first, and the metrics templates build on them. For two lines, closestEndPair names the ends
 * that meet, and its code then selects the free flags, wedge ends and points that the further
 * tests use. Several limits come from the static getters of MetricsMetaData<float> rather than
 * from the arguments, so a result depends on these values as well as on the two items.
 */
#include "batch/ctbuilders/PairMetrics.h"

#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/geometry/IntConversions.h"
#include "batch/geometry/PointTripletMetrics.h"

#include <algorithm>
#include <limits>

namespace CtBuilders {

namespace {

// Starting value of the nearest-distance searches, so an item without character boxes counts as
// far from everything. Real distances beyond it are cut to this value too.
const int kFar = 65536;

// Fixed to float, so the templates below read float limits whatever their own T is.
typedef MetricsMetaData<float> Meta;

#ifdef __SIZEOF_INT128__
// A product of two differences of int coordinates can need more than 64 bits. touch compares such
// products, so it works in 128 bits, or in long double where the compiler has no such type.
typedef __int128 Wide;
#else
typedef long double Wide;
#endif

int signOf(Wide value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Points on the edge count as inside.
bool contains(const BasicBox<int>& box, const BasicPoint<int>& p)
{
    return box.xMin <= p.x && p.x <= box.xMax && box.yMin <= p.y && p.y <= box.yMax;
}

// Direction from p to q with its angle computed.
BasicDirection<int> directionTo(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    // The differences are taken in 64 bits and clamped, so far-apart points cannot wrap round and
    // turn the direction about.
    BasicDirection<int> direction(Geometry::clampToInt(static_cast<long long>(q.x) - p.x),
                                  Geometry::clampToInt(static_cast<long long>(q.y) - p.y));
    direction.calcAngle();
    return direction;
}

// Family 0 holds the styles of isSolidFamily and family 1 those of isDashStyled, so a new style
// has to be entered in both places. Styles 9 and 10, which vectorStyle can produce, get -1;
// similarStyled is then false even for two lines of the same style.
int styleFamily(int style)
{
    switch (style) {
    case 0:
    case 3:
    case 5:
    case 6:
        return 0;
    case 1:
    case 2:
    case 7:
    case 8:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

} // namespace

namespace ItemGeometry {

// The sum is taken in 64 bits so that large coordinates cannot overflow, and the half is cut off:
// 3 and 8 give 5.
BasicPoint<int> centre(const BasicBox<int>& box)
{
    return BasicPoint<int>(static_cast<int>((static_cast<long long>(box.xMin) + box.xMax) / 2),
                           static_cast<int>((static_cast<long long>(box.yMax) + box.yMin) / 2));
}

BasicPoint<int> midpoint(const Vectorizers::Section& section)
{
    return BasicPoint<int>(static_cast<int>((static_cast<long long>(section.first.x) + section.second.x) / 2),
                           static_cast<int>((static_cast<long long>(section.first.y) + section.second.y) / 2));
}

// The code holds two choices: 0 and 1 mean the start of the first section, 2 and 3 its end; even
// codes mean the start of the second section, odd ones its end. For code 2, mine gives the end of
// the first section and otherwise the start of the second. The result refers into the section,
// which must outlive it.
const BasicPoint<int>& pairEnd(const Vectorizers::Section& section, int code, bool mine)
{
    const bool start = mine ? code < 2 : code % 2 == 0;
    return start ? section.first : section.second;
}

// The code depends on the argument order: with a and b exchanged, 1 and 2 change places. It
// therefore has to be read with the same order it was asked for.
int closestEndPair(const Vectorizers::Section& a, const Vectorizers::Section& b)
{
    return Vectorizers::SectionPairMetrics::getDistanceRelation(a, b, true);
}

// The vertex comes first: the result is the angle under which p and q are seen from it, so a value
// near 180 means that it lies between them.
float degreeAngle(const BasicPoint<int>& vertex, const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    const double radians = Geometry::PointTripletMetrics<int>::radAngle(vertex, p, q);
    return static_cast<float>(radians * 180.0 / 3.141592653589793);
}

int sideOf(const Vectorizers::Section& section, const BasicPoint<int>& p)
{
    // Differences are taken in 64 bits, and the factors are handed over unmultiplied, so no
    // product can overflow here.
    const long long rx = static_cast<long long>(p.x) - section.first.x;
    const long long ry = static_cast<long long>(p.y) - section.first.y;
    const long long dx = static_cast<long long>(section.second.x) - section.first.x;
    const long long dy = static_cast<long long>(section.second.y) - section.first.y;
    return Geometry::signOfSum(rx, dy, -ry, dx);
}

// 6 is broad at the start of the section and 5 at its end, as getDistanceTol reads them.
bool isSolidWedge(int style)
{
    return style == 5 || style == 6;
}

bool isSolidFamily(int style)
{
    return style == 0 || style == 3 || style == 5 || style == 6;
}

long long squaredDistance(const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    return p.squaredDistance(q);
}

bool isHashedWedge(int style)
{
    return style == 7 || style == 8;
}

bool isDashStyled(int style)
{
    return style == 1 || style == 2 || isHashedWedge(style);
}

} // namespace ItemGeometry

using namespace ItemGeometry;

// ---------------------------------------------------------------- one atom

template <typename T>
int AtomItemCharacterMetrics<T>::enclosingCharacterId(const AtomItem& atom, const BasicBox<int>& box)
{
    // Returns the first character box that holds the given box, or the number of characters when
    // there is none; callers compare with that number, not with -1.
    const std::vector<BasicBox<int>>& boxes = atom.mCharacterBoxes;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const BasicBox<int>& character = boxes[i];
        // Lets a character's own box be passed in without finding itself. An equal box of another
        // character is skipped as well.
        if (character == box)
            continue;
        if (character.xMin <= box.xMin && character.yMin <= box.yMin && character.xMax >= box.xMax
            && character.yMax >= box.yMax)
            return static_cast<int>(i);
    }
    return static_cast<int>(boxes.size());
}

// Measured from the two end points to the whole label box, so a line that crosses the label with
// both ends beyond it still has a distance.
int atomItemBondLineEndDistance(const AtomItem& atom, const BondLineItem& line)
{
    return std::min(atom.mBox.Abs_Dist(line.mSection.first), atom.mBox.Abs_Dist(line.mSection.second));
}

bool atomItemInLineDirection(const AtomItem& atom, const BondLineItem& line)
{
    BasicDirection<int> lineDirection(line.mSection.dx, line.mSection.dy);
    lineDirection.angle = line.mSection.direction;
    const BasicPoint<int> middle = midpoint(line.mSection);
    // The label's centre is tried first, then each character: in a long label the centre can lie
    // well to the side although the letter at its end is straight ahead of the line.
    if (directionTo(middle, centre(atom.mBox)).hasSameDirection(lineDirection, 40))
        return true;
    for (const BasicBox<int>& character : atom.mCharacterBoxes)
        if (directionTo(middle, centre(character)).hasSameDirection(lineDirection, 40))
            return true;
    return false;
}

// ---------------------------------------------------------------- atom and line

template <typename T> int AtomItemBondLineItemMetrics<T>::charDistance(const AtomItem& atom, const BondLineItem& line)
{
    // Only the ends of the line count, not its shaft. Without character boxes the result stays at
    // kFar.
    int nearest = kFar;
    for (const BasicBox<int>& character : atom.mCharacterBoxes)
        nearest = std::min(nearest,
                           std::min(character.Abs_Dist(line.mSection.first), character.Abs_Dist(line.mSection.second)));
    return nearest;
}

// Gives the index of the character nearest to the line's near end, and 1 when that end is the
// start or 0 when it is the end. The index is -1 for a label without character boxes, so it has to
// be checked before use.
template <typename T>
std::pair<int, int> AtomItemBondLineItemMetrics<T>::getRelation(const AtomItem& atom, const BondLineItem& line)
{
    const BasicPoint<int>& start = line.mSection.first;
    const BasicPoint<int>& end = line.mSection.second;
    const int toStart = atom.mBox.Abs_Dist(start);
    const int toEnd = atom.mBox.Abs_Dist(end);
    bool startNear = toStart < toEnd;
    // Both ends can be equally far from the box, for instance when both lie in it; the distance to
    // the label's centre then decides.
    if (toStart == toEnd) {
        const BasicPoint<int> middle = centre(atom.mBox);
        startNear = squaredDistance(start, middle) < squaredDistance(end, middle);
    }
    const BasicPoint<int>& near = startNear ? start : end;
    int index = -1;
    int best = std::numeric_limits<int>::max();
    for (size_t i = 0; i < atom.mCharacterBoxes.size(); ++i) {
        const int distance = atom.mCharacterBoxes[i].Abs_Dist(near);
        if (index < 0 || distance < best) {
            best = distance;
            index = static_cast<int>(i);
        }
    }
    // When both ends are the same point, the start is reported.
    return std::make_pair(index, startNear || start == end ? 1 : 0);
}

template <typename T> bool AtomItemBondLineItemMetrics<T>::overlapX(const AtomItem& atom, const BondLineItem& line)
{
    const T tolerance = Meta::getBoxDistanceTol();
    // A single character that is near enough and passes the overlap test at 0.8 is sufficient; one
    // that passes just one of the two is not.
    for (const BasicBox<int>& character : atom.mCharacterBoxes)
        if (character.Abs_Dist(line.mBox) <= tolerance
            && Geometry::BoxPairMetrics<int>::overlapX(character, line.mBox, 0.8f))
            return true;
    return false;
}

template <typename T> bool AtomItemBondLineItemMetrics<T>::overlapY(const AtomItem& atom, const BondLineItem& line)
{
    const T tolerance = Meta::getBoxDistanceTol();
    const bool horizontal = line.mSection.hasHorizontalDirection();
    for (const BasicBox<int>& character : atom.mCharacterBoxes) {
        if (character.Abs_Dist(line.mBox) > tolerance)
            continue;
        if (horizontal) {
            // Room above the letters for raised charges and the like.
            BasicBox<int> widened = character;
            // yMin is the top edge, so lowering it adds room above. With a character size of 30
            // the top rises by 9 + 5 = 14 pixels, while the other three sides move by 5.
            const long long raise = Geometry::truncateToInt(0.33f * Meta::characterSize());
            widened.yMin = Geometry::clampToInt(static_cast<long long>(widened.yMin) - raise - 5);
            widened.yMax = Geometry::clampToInt(static_cast<long long>(widened.yMax) + 5);
            widened.xMin = Geometry::clampToInt(static_cast<long long>(widened.xMin) - 5);
            widened.xMax = Geometry::clampToInt(static_cast<long long>(widened.xMax) + 5);
            // For a horizontal line any positive overlap in height with the widened box will do;
            // other lines must pass the overlap test at 0.15 against the character as it is.
            if (widened.YIntersection(line.mBox) > 0)
                return true;
        } else if (Geometry::BoxPairMetrics<int>::overlapY(character, line.mBox, 0.15f)) {
            return true;
        }
    }
    return false;
}

namespace {

// Mean height of the label's characters taller than 8; 0 without any.
int ownCharacterHeight(const AtomItem& atom)
{
    long long sum = 0;
    int count = 0;
    for (const BasicBox<int>& character : atom.mCharacterBoxes) {
        const long long height = static_cast<long long>(character.yMax) - character.yMin + 1;
        // Low marks would pull the mean down: characters of 24, 20 and 5 pixels give 22, as the 5
        // is left out.
        if (height > 8) {
            sum += height;
            ++count;
        }
    }
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

} // namespace

// Three tests in turn: an end must be near the label, the line drawn on must meet the label's box,
// and the label must lie in the line's direction. margin widens the box for the second test alone.
template <typename T>
bool AtomItemBondLineItemMetrics<T>::touch(const AtomItem& atom, const BondLineItem& line, int margin)
{
    const T tolerance = Meta::getBoxDistanceTol();
    const int endDistance = atomItemBondLineEndDistance(atom, line);
    const int characterDistance = charDistance(atom, line);
    if (endDistance > tolerance || characterDistance > tolerance) {
        // Some programs stop a bond well short of its label: a free end aimed
        // at the label reaches it within the label's own character height.
        const bool startNear = atom.mBox.Abs_Dist(line.mSection.first) <= atom.mBox.Abs_Dist(line.mSection.second);
        // When both ends are equally near, the flag of the start is used.
        const bool nearEndFree = startNear ? line.mStartFree : line.mEndFree;
        const int reach = ownCharacterHeight(atom);
        // With a tolerance of 8 and letters 20 high, a free end 15 pixels away passes and a joined
        // one does not. Dot-sized lines get no such extension, and neither does a label whose own
        // height came out as 0.
        if (!nearEndFree || line.mSection.length <= Meta::getMaxDotSize() || endDistance > reach
            || characterDistance > reach)
            return false;
    }
    // The direction of so short a line says little, so nearness is enough.
    if (line.mSection.length <= Meta::getMaxDotSize())
        return true;
    const BasicPoint<int>& start = line.mSection.first;
    const BasicPoint<int>& end = line.mSection.second;
    BasicBox<int> widened;
    widened.xMin = Geometry::clampToInt(static_cast<long long>(atom.mBox.xMin) - margin);
    widened.xMax = Geometry::clampToInt(static_cast<long long>(atom.mBox.xMax) + margin);
    widened.yMin = Geometry::clampToInt(static_cast<long long>(atom.mBox.yMin) - margin);
    widened.yMax = Geometry::clampToInt(static_cast<long long>(atom.mBox.yMax) + margin);
    // Very short lines and lines with an end in the widened box go straight to the direction test.
    if (line.mSection.length >= 6 && !contains(widened, start) && !contains(widened, end)) {
        // Products of coordinate differences and line deltas pass 32 bits on
        // large pages; only their signs matter.
        const Wide dx = static_cast<Wide>(end.x) - start.x;
        const Wide dy = static_cast<Wide>(end.y) - start.y;
        // u and v belong to the left and right edge, w and z to the bottom and top. A difference
        // such as w - u has the sign of the side of the line on which that corner, here bottom
        // left, lies.
        const Wide u = (static_cast<Wide>(widened.xMin) - start.x) * dy;
        const Wide v = (static_cast<Wide>(widened.xMax) - start.x) * dy;
        const Wide w = (static_cast<Wide>(widened.yMax) - start.y) * dx;
        const Wide z = (static_cast<Wide>(widened.yMin) - start.y) * dx;
        auto sameSide = [](Wide p, Wide q) { return signOf(p) * signOf(q) > 0; };
        // When all four corners lie on one side, the line misses the box even if drawn on. For a
        // line from (0,0) to (8,0) and a box from 10 to 20 both ways, u and v are 0, w is 160 and
        // z is 80, so it misses. A corner exactly on the line has sign 0 and counts as met.
        if (sameSide(w - u, w - v) && sameSide(w - u, z - u) && sameSide(w - v, z - v) && sameSide(z - v, z - u))
            return false;
    }
    return atomItemInLineDirection(atom, line);
}

// ---------------------------------------------------------------- two atoms

template <typename T> int AtomItemPairMetrics<T>::characterBoxDistance(const AtomItem& a, const AtomItem& b)
{
    // Stays at kFar when either label has no character boxes.
    int nearest = kFar;
    for (const BasicBox<int>& p : a.mCharacterBoxes)
        for (const BasicBox<int>& q : b.mCharacterBoxes)
            nearest = std::min(nearest, p.Abs_Dist(q));
    return nearest;
}

template <typename T>
bool AtomItemPairBondLineItemMetrics<T>::isBetweenTwoAtoms(const BondLineItem& line, const AtomItem& a,
                                                           const AtomItem& b)
{
    const BasicBox<int> joint = a.mBox + b.mBox;
    // The line's box has to lie wholly within the box around both labels, so a line reaching out
    // past them is refused before angles are tried.
    if (line.mBox.xMax > joint.xMax || line.mBox.xMin < joint.xMin || line.mBox.yMin < joint.yMin
        || line.mBox.yMax > joint.yMax)
        return false;
    const BasicPoint<int> middle = midpoint(line.mSection);
    // Seen from the middle of the line, the labels must lie on nearly opposite sides: 180 is
    // straight between them, and 140 is still allowed. The pairs of characters are tried next, as
    // a line may point at one letter rather than at the label's centre.
    if (degreeAngle(middle, centre(a.mBox), centre(b.mBox)) >= 140)
        return true;
    for (const BasicBox<int>& p : a.mCharacterBoxes)
        for (const BasicBox<int>& q : b.mCharacterBoxes)
            if (degreeAngle(middle, centre(p), centre(q)) >= 140)
                return true;
    return false;
}

// ---------------------------------------------------------------- two lines

template <typename T> bool BondLineItemPairMetrics<T>::similarStyled(const BondLineItem& a, const BondLineItem& b)
{
    const int family = styleFamily(a.mStyle);
    return family >= 0 && family == styleFamily(b.mStyle);
}

template <typename T> T BondLineItemPairMetrics<T>::getDistanceTol(const BondLineItem& a, const BondLineItem& b)
{
    // The order of the tests sets the precedence: a dash style on either line decides before style
    // 4, and both before the free ends and the wedge width are looked at.
    if (isDashStyled(a.mStyle) || isDashStyled(b.mStyle))
        return std::max(Meta::getBoxDistanceTol() + 4, Meta::getDashedBondDistanceTol());
    if (a.mStyle == 4 || b.mStyle == 4)
        return Meta::getBoxDistanceTol() + 4;
    const int code = closestEndPair(a.mSection, b.mSection);
    const bool aAtStart = code < 2;
    const bool bAtStart = code % 2 == 0;
    const bool aFree = aAtStart ? a.mStartFree : a.mEndFree;
    const bool bFree = bAtStart ? b.mStartFree : b.mEndFree;
    // One free end is enough for the plain point tolerance; neither the wedge width nor the factor
    // 1.15 is then applied.
    if (aFree || bFree)
        return Meta::getPointDistanceTol();
    // The broad end of a solid wedge reaches out by half its width.
    auto broadEnd = [](const BondLineItem& line, bool atStart) {
        // A wedge that meets the other line with its narrow end adds nothing.
        return (line.mStyle == 6 && atStart) || (line.mStyle == 5 && !atStart) ? line.mWidth : 0;
    };
    const int width = std::max(broadEnd(a, aAtStart), broadEnd(b, bAtStart));
    // A broad end 12 wide with a point tolerance of 5 gives 6 + 5 = 11.
    if (width > 0)
        return T(0.5) * width + Meta::getPointDistanceTol();
    return Meta::getPointDistanceTol() * T(1.15);
}

// The largest value getDistanceTol can give as far as this line's own width goes. The width of the
// partner is not in it, so a search for pairs has to allow for the partner's reach too. A new
// branch in getDistanceTol needs its value added here, or such a search could pass over touching
// lines.
template <typename T> T BondLineItemPairMetrics<T>::touchReach(const BondLineItem& line)
{
    const T point = Meta::getPointDistanceTol();
    return std::max({Meta::getBoxDistanceTol() + 4, Meta::getDashedBondDistanceTol(), point, point * T(1.15),
                     T(0.5) * std::max(0, line.mWidth) + point});
}

template <typename T> bool BondLineItemPairMetrics<T>::touch(const BondLineItem& a, const BondLineItem& b)
{
    const int code = closestEndPair(a.mSection, b.mSection);
    const int s = a.mStyle;
    const int t = b.mStyle;
    // Wedges whose meeting ends cannot belong to one atom.
    switch (code) {
    // Each refused pair is a solid wedge against a hashed one, where 6 and 8 meet with their start
    // and 5 and 7 with their end. Two solid or two hashed wedges go on to the distance test.
    case 0:
        if ((s == 6 && t == 8) || (s == 8 && t == 6))
            return false;
        break;
    case 1:
        if ((s == 6 && t == 7) || (s == 8 && t == 5))
            return false;
        break;
    case 2:
        if ((s == 5 && t == 8) || (s == 7 && t == 6))
            return false;
        break;
    default:
        if ((s == 5 && t == 7) || (s == 7 && t == 5))
            return false;
        break;
    }
    return Vectorizers::SectionPairMetrics::pointDistance(a.mSection, b.mSection) <= getDistanceTol(a, b);
}

template <typename T> bool BondLineItemPairMetrics<T>::close(const BondLineItem& line, const BasicPoint<int>& point)
{
    return Vectorizers::SectionMetrics::pointDistance(line.mSection, point) <= Meta::characterSize();
}

// True when the box stands in the gap between the two ends that meet. It must first overlap the
// joint box of both lines in width and in height.
template <typename T>
bool BondLineItemPairMetrics<T>::separated(const BondLineItem& a, const BondLineItem& b, const BasicBox<int>& box)
{
    const BasicBox<int> joint = a.mBox + b.mBox;
    if (joint.XIntersection(box) < 1 || joint.YIntersection(box) < 1)
        return false;
    const int code = closestEndPair(a.mSection, b.mSection);
    // With ends at (0,0) and (20,0), a box centred at (10,2) sees them at about 157 degrees and
    // separates them; one centred at (10,4) sees them at about 136 and does not.
    return degreeAngle(centre(box), pairEnd(a.mSection, code, true), pairEnd(b.mSection, code, false)) >= 145;
}

// The whole label is tried first and then each character, so one letter in the gap is enough even
// if the label's centre lies elsewhere.
template <typename T>
bool BondLineItemPairMetrics<T>::separated(const BondLineItem& a, const BondLineItem& b, const AtomItem& atom)
{
    if (separated(a, b, atom.mBox))
        return true;
    for (const BasicBox<int>& character : atom.mCharacterBoxes)
        if (separated(a, b, character))
            return true;
    return false;
}

// Tests styles, length ratio, spacing, shift along the lines and direction, in that order. A
// negative angleTolerance asks for one chosen from the lines themselves; any other value is used
// as given.
template <typename T>
bool BondLineItemPairMetrics<T>::parallel(const BondLineItem& a, const BondLineItem& b, int angleTolerance)
{
    if ((isSolidWedge(a.mStyle) && isHashedWedge(b.mStyle)) || (isHashedWedge(a.mStyle) && isSolidWedge(b.mStyle)))
        return false;
    const int aLength = a.mSection.length;
    const int bLength = b.mSection.length;
    const int longer = std::max(aLength, bLength);
    const int shorter = std::min(aLength, bLength);
    // Lengths of 40 and 20 pass, 50 and 20 do not. The test for zero length has to come first, as
    // it guards the division.
    if (shorter <= 0 || static_cast<T>(longer) / static_cast<T>(shorter) > T(2.2))
        return false;

    const T cs = Meta::characterSize();
    T overlap = T(0.8);
    bool near = false;
    const bool aBothFree = a.mStartFree && a.mEndFree;
    const bool bBothFree = b.mStartFree && b.mEndFree;
    if (aBothFree || bBothFree) {
        // A line free at both ends is allowed the widest spacing, a full character size.
        overlap = 1;
    } else if (a.mStartFree != a.mEndFree && b.mStartFree != b.mEndFree) {
        // Each line has exactly one free end here, so joined is the end of a that is not free. If
        // it lies within a character size of b, both the spacing and the angle limit are eased a
        // little.
        const BasicPoint<int>& joined = a.mStartFree ? a.mSection.second : a.mSection.first;
        near = Vectorizers::SectionMetrics::pointDistance(b.mSection, joined) <= cs;
        overlap = near ? T(0.83) : T(0.8);
    }

    if (angleTolerance < 0) {
        const T dot = Meta::getMaxDotSize();
        // Rounding to pixels turns short lines more than long ones, so two dot-sized lines are
        // given 35 degrees.
        if (aLength <= dot && bLength <= dot)
            angleTolerance = 35;
        else
            angleTolerance = near ? 20 : 14;
    }

    // A character size of 30 gives a limit of 24 at 0.8, 24.9 at 0.83 and 30 at 1.
    T spacing = static_cast<T>(Geometry::truncateToInt(cs + T(0.5))) * overlap;
    // A negative character size gives no usable limit, so a share of the shorter line takes its
    // place.
    if (spacing < 0)
        spacing = T(0.7) * shorter;
    if (Geometry::truncateToInt(Vectorizers::SectionPairMetrics::lineDistance(a.mSection, b.mSection)) > spacing)
        return false;

    // Half the shorter length but at least 5 pixels: 30 gives 15 and 8 gives 5.
    const int shiftTolerance = std::max(5, static_cast<int>(0.5 * shorter));
    const bool aLonger = aLength >= bLength;
    const Vectorizers::Section& longSection = aLonger ? a.mSection : b.mSection;
    const Vectorizers::Section& shortSection = aLonger ? b.mSection : a.mSection;
    if (Vectorizers::SectionPairMetrics::areShifted(longSection, shortSection, shiftTolerance))
        return false;

    // When either line is four pixels long or less, its direction is mostly rounding; the pair
    // then passes on the tests above.
    if (a.mSection.squaredLength > 16 && b.mSection.squaredLength > 16)
        return a.mSection.hasSameDirection(b.mSection, angleTolerance);
    return true;
}

// ---------------------------------------------------------------- sections

bool sectionsFollowOnOneLine(const Vectorizers::Section& s, const Vectorizers::Section& t, int& span)
{
    using Vectorizers::SectionMetrics;
    using Vectorizers::SectionPairMetrics;
    // Sections close to one line skip the finer tests. The others need an end of each near the
    // line through the other, an angle of at least 173 degrees, and a line through both middles
    // that stays near both.
    if (Geometry::truncateToInt(SectionPairMetrics::lineDistance(s, t)) > 4) {
        const float tToS =
            std::min(SectionMetrics::lineDistance(s, t.first), SectionMetrics::lineDistance(s, t.second));
        const float sToT =
            std::min(SectionMetrics::lineDistance(t, s.first), SectionMetrics::lineDistance(t, s.second));
        if (Geometry::truncateToInt(tToS) > 4 || Geometry::truncateToInt(sToT) > 4)
            return false;
        if (SectionPairMetrics::angle(s, t) < 173)
            return false;
        const Vectorizers::Section joining(midpoint(s), midpoint(t));
        if (Geometry::truncateToInt(SectionPairMetrics::lineDistance(joining, s)) > 4
            || Geometry::truncateToInt(SectionPairMetrics::lineDistance(joining, t)) > 4)
            return false;
    }
    // span is set once the tests above have passed, even if the result is then false; after an
    // earlier return it is unchanged.
    span = SectionPairMetrics::distanceOfFarEnds(s, t);
    // Sections lying end to end span at least the sum of their lengths, less 3 pixels of overlap.
    // Lengths 20 and 30 with a gap of 5 span 55, above 47; overlapping by 10 they span 40 and are
    // refused.
    return static_cast<long long>(span) >= static_cast<long long>(s.length) + t.length - 3;
}

bool sectionsFollowOnOneLine(const Vectorizers::Section& s, const Vectorizers::Section& t)
{
    int span = 0;
    return sectionsFollowOnOneLine(s, t, span);
}

// The member bodies stand in this source file, so other sources link against these float
// instances; a further T would need its own lines here.
template class AtomItemCharacterMetrics<float>;
template class AtomItemBondLineItemMetrics<float>;
template class AtomItemPairMetrics<float>;
template class AtomItemPairBondLineItemMetrics<float>;
template class BondLineItemPairMetrics<float>;

} // namespace CtBuilders
