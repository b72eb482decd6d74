/*
 * Implements directed line sections between whole-number points and the measures between them.
 * init derives direction, lengths, slope and intercept from the two ends, and the queries work
 * from those stored values. The relation functions start with foot, which projects a point on to a
 * section's line; the foot's place along the section and the point's side then become bit codes
 * through prRelTable and relTable. The metrics classes add distances, angles and crossings, and
 * the last two classes collect cut points and rotate a section.
 */
#include "batch/vectorisation/Section.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "batch/geometry/PointTransform.h"
#include "batch/geometry/PointTripletMetrics.h"
#include "molgraph/graphics/Primitives.h"

namespace Vectorizers {

// The row is the place of the other section's first end, the column that of its second end,
// numbered from 0 to 4 as in RelativeRelTo: before, at first, between, at second, beyond. The
// table is not symmetric, so swapping the ends changes the code. PointRelation positions index it
// directly and must keep this order.
const int32_t prRelTable[5][5] = {
    {0x0800, 0x2802, 0x0086, 0x0046, 0x0026},
    {0x2800, 0x0000, 0x008A, 0x004A, 0x002A},
    {0x0084, 0x0088, 0x0090, 0x0052, 0x0032},
    {0x0044, 0x0048, 0x0050, 0x0000, 0x5002},
    {0x0024, 0x0028, 0x0030, 0x5000, 0x1000},
};

// Indexed by the side values of two points. relationTo builds a side from 1 for nearness plus 2 or
// 4 for the side of the line, so 1 + 4 = 5 is the largest and six rows are enough. A side of 0 at
// either point gives no bits.
const int32_t relTable[6][6] = {
    {0, 0, 0, 0, 0, 0},
    {0, 0x400, 0x500, 0x500, 0x600, 0x600},
    {0, 0x500, 0x100, 0x500, 0x400, 0x400},
    {0, 0x500, 0x500, 0x500, 0x400, 0x400},
    {0, 0x600, 0x400, 0x400, 0x200, 0x600},
    {0, 0x600, 0x400, 0x400, 0x600, 0x600},
};

namespace {

const double kPi = 3.141592653589793;

long long squaredDistance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The difference of two int values can need 33 bits, so results are computed wide and clamped
// here.
int32_t narrow(long long value)
{
    return Geometry::clampToInt(value);
}

float square(float value)
{
    return value * value;
}

float infinity()
{
    return std::numeric_limits<float>::infinity();
}

// Slope of a degenerate section: tan of its direction.
float degenerateSlope(int direction)
{
    // At 270 degrees the rounded pi gives a very large finite number, not infinity.
    return static_cast<float>(std::tan(direction * 2 * kPi / 360));
}

BasicPoint<int> midpoint(const Section& s)
{
    return BasicPoint<int>(narrow((static_cast<long long>(s.first.x) + s.second.x) / 2),
                           narrow((static_cast<long long>(s.first.y) + s.second.y) / 2));
}

} // namespace

// Gives whole degrees from 0 to 359. atan covers just half the circle, so a negative dx adds 180,
// and a negative angle with positive dx adds 360: (-10,-10) has the ratio 1, hence 45 + 180 = 225.
// A zero vector gives 270, the direction of a default section.
int sectionDirection(int dx, int dy)
{
    if (dx == 0)
        return dy > 0 ? 90 : 270;
    const float radians = std::atan(static_cast<float>(dy) / static_cast<float>(dx));
    const float scaled = radians * 360.0f;
    const int degrees = static_cast<int>(static_cast<double>(scaled) / 6.283185307179586 + 0.5);
    if (dx < 0)
        return degrees + 180;
    return degrees < 0 ? degrees + 360 : degrees;
}

// ---------------------------------------------------------------- Section

Section::Section()
    : dx(0), dy(0), direction(270), length(0), squaredLength(0), slope(degenerateSlope(270)), intercept(0.0f)
{
}

// init does not write intercept for a vertical section, so it needs a defined value beforehand.
Section::Section(const BasicPoint<int>& p1, const BasicPoint<int>& p2) : intercept(0.0f)
{
    init(p1.x, p1.y, p2.x, p2.y);
}

Section::Section(int x1, int y1, int x2, int y2) : intercept(0.0f)
{
    init(x1, y1, x2, y2);
}

void Section::init(const BasicPoint<int>& p1, const BasicPoint<int>& p2)
{
    init(p1.x, p1.y, p2.x, p2.y);
}

// Recomputes the derived values from the ends; a vertical section keeps its former intercept, so
// readers must check for vertical before using it. From (0,5) to (10,25) this gives dx 10, dy 20,
// slope 2, intercept 5, squaredLength 500 and length 22.
void Section::init(int x1, int y1, int x2, int y2)
{
    first = BasicPoint<int>(x1, y1);
    second = BasicPoint<int>(x2, y2);
    const long long wideDx = static_cast<long long>(x2) - x1;
    const long long wideDy = static_cast<long long>(y2) - y1;
    dx = narrow(wideDx);
    dy = narrow(wideDy);
    direction = sectionDirection(dx, dy);
    // Worked out in double from the unclamped differences, because the square of a 33-bit
    // difference can exceed 64 bits.
    const double squared = static_cast<double>(wideDx) * wideDx + static_cast<double>(wideDy) * wideDy;
    squaredLength = Geometry::truncateToInt(squared);
    length = Geometry::truncateToInt(std::sqrt(squared));
    // The case split avoids dividing by zero. A vertical section gets an infinite slope with the
    // sign of dy.
    if (dx != 0)
        slope = static_cast<float>(dy) / static_cast<float>(dx);
    else if (dy != 0)
        slope = dy > 0 ? infinity() : -infinity();
    else
        slope = degenerateSlope(direction);
    if (x1 != x2)
        intercept = static_cast<float>(y1) - static_cast<float>(x1) * slope;
}

// Returns to the state of a default section. intercept is left alone, as init does when dx is 0.
void Section::clear()
{
    first = BasicPoint<int>();
    second = BasicPoint<int>();
    dx = 0;
    dy = 0;
    direction = 270;
    length = 0;
    squaredLength = 0;
    slope = degenerateSlope(270);
}

int Section::width() const
{
    return narrow(std::llabs(static_cast<long long>(first.x) - second.x));
}

int Section::height() const
{
    return narrow(std::llabs(static_cast<long long>(first.y) - second.y));
}

bool Section::hasHorizontalDirection() const
{
    // Directions are whole degrees, so these limits all mean at most 14 degrees away from 0 or
    // 180.
    return direction < 15 || direction > 345 || (direction >= 166 && direction <= 194);
}

bool Section::hasVerticalDirection() const
{
    return (direction >= 76 && direction <= 104) || (direction >= 256 && direction <= 284);
}

// Opposite directions count as the same, which is why the other direction is also compared after a
// half turn. The tests against 360 - tol handle the wrap: 358 and 3 differ by 355, which is above
// 353 for a tolerance of 7. If either section is 10 or shorter, the tolerance grows by 5 degrees.
bool Section::hasSameDirection(const Section& other, int tolerance) const
{
    const long long reversed = other.direction > 179 ? other.direction - 180LL : other.direction + 180LL;
    const long long e = std::llabs(static_cast<long long>(direction) - other.direction);
    const long long f = std::llabs(static_cast<long long>(direction) - reversed);
    const long long tol = tolerance;
    if (length > 10 && other.length > 10)
        return e < tol || e > 360 - tol || f < tol || f > 360 - tol;
    return e < tol + 5 || e > 355 - tol || f < tol + 5 || f > 355 - tol;
}

// Gives a squared distance. For two sloped lines it is the squared intercept gap over slope
// squared plus 1, using this section's slope for both: y = x and y = x + 10 give 100 / 2 = 50.
float Section::paralellDistance_o(const Section& other) const
{
    const bool vertical = isVertical();
    const bool otherVertical = other.isVertical();
    if (vertical && otherVertical)
        return square(static_cast<float>(first.x) - static_cast<float>(other.first.x));
    if (!vertical && !otherVertical)
        return square(intercept - other.intercept) / (square(slope) + 1.0f);
    // With one vertical line, the distance is taken along the perpendicular to the sloped line
    // through the origin. For y = x and the vertical x = 10 that perpendicular runs from (0,0) to
    // (10,-10), so the result is 200.
    const float m = vertical ? other.slope : slope;
    const float b = vertical ? other.intercept : intercept;
    const float x = static_cast<float>(vertical ? first.x : other.first.x);
    if (m == 0.0f)
        return infinity(); // a horizontal and a vertical line cross
    return square(b / (square(m) + 1.0f) + x / m) * (square(m) + 1.0f);
}

// Gives the squared distance from this section's midpoint to the other line, measured along this
// section's perpendicular. Swapping the sections can therefore change the result. Vertical and
// horizontal sections are handled first because the general formula divides by slope and needs
// valid intercepts.
float Section::paralellDistance_m(const Section& other) const
{
    const float mx = static_cast<float>(static_cast<long long>(first.x) + second.x) / 2.0f;
    const float my = static_cast<float>(static_cast<long long>(first.y) + second.y) / 2.0f;
    const float m = slope;
    const float b = intercept;
    const float m2 = other.slope;
    const float b2 = other.intercept;
    const bool vertical = isVertical();
    const bool otherVertical = other.isVertical();
    if (vertical && otherVertical)
        return square(static_cast<float>(first.x) - static_cast<float>(other.first.x));
    if (vertical) {
        // The perpendicular of a vertical section is horizontal and does not meet a horizontal
        // line at a single point.
        if (m2 == 0.0f)
            return infinity();
        const float sum = static_cast<float>(static_cast<long long>(first.y) + second.y);
        return square(sum / (2.0f * m2) - b2 / m2 - static_cast<float>(first.x));
    }
    if (otherVertical) {
        if (m == 0.0f)
            return infinity();
        // The perpendicular has slope -1/m, so a horizontal step of d to the vertical line covers
        // d squared times (1 + 1/m squared).
        return (1.0f / square(m) + 1.0f) * square(static_cast<float>(other.first.x) - mx);
    }
    const float y1 = static_cast<float>(first.y);
    if (first.y == second.y) {
        if (other.first.y == other.second.y)
            return square(y1 - static_cast<float>(other.first.y));
        // The perpendicular is vertical here, so the other line is evaluated at this midpoint's x.
        return square(m2 * mx + b2 - y1);
    }
    if (other.first.y == other.second.y) {
        // This case measures from the other section's midpoint instead, vertically on to this
        // line.
        const float otherMx = static_cast<float>(static_cast<long long>(other.first.x) + other.second.x) / 2.0f;
        return square(m * otherMx + b - static_cast<float>(other.first.y));
    }
    // v is the y-intercept of the perpendicular through the midpoint, y = v - x / m. The lines
    // below intersect it with the other line.
    const float v = my + mx / m;
    const float w = 1.0f + m * m2;
    // The slopes multiply to -1, so the perpendicular runs parallel to the other line and has no
    // crossing to measure to.
    if (w == 0.0f)
        return infinity();
    const float x = (v - b2) * m / w;
    const float y = (v * m * m2 + b2) / w;
    return square(mx - x) + square(my - y);
}

int Section::distance2(const BasicPoint<int>& p, PointRelation::PrPointRelationEnum& position) const
{
    const BasicPoint<int> f = foot(p);
    const long long d1 = squaredDistance(f, first);
    const long long d2 = squaredDistance(f, second);
    long long value;
    // The foot lies past an end when it is farther from the opposite end than the section is long.
    // Past an end, the value is measured to that end instead of the foot.
    if (d1 > squaredLength) {
        position = PointRelation::BeyondSecond;
        value = squaredDistance(p, second);
    } else if (d2 > squaredLength) {
        position = PointRelation::BeforeFirst;
        value = squaredDistance(p, first);
    } else {
        position = PointRelation::Between;
        value = p.distance(f);
    }
    const long long cross1 = (static_cast<long long>(p.x) - first.x) * dy;
    const long long cross2 = (static_cast<long long>(p.y) - first.y) * dx;
    // The sign tells the side. For a section from (0,0) to (10,0), the point (5,3) stays positive
    // and (5,-3) turns negative; a point on the line is not negated.
    return narrow(cross1 > cross2 ? -value : value);
}

void Section::cut(const BasicPoint<int>& p, Section& head)
{
    // head has to take the old first end before init replaces it.
    head.init(first, p);
    init(p, second);
}

// Projects p at right angles on to the endless line, so the foot may lie beyond either end. A
// vertical section has no usable intercept and is handled first. With slope 1 and intercept 0, the
// point (0,10) gives x = (10 + 0) / 2 = 5 and the foot (5,5). y is computed from the untruncated
// x.
BasicPoint<int> Section::foot(const BasicPoint<int>& p) const
{
    if (isVertical())
        return BasicPoint<int>(first.x, p.y);
    const float xf = ((static_cast<float>(p.y) - intercept) * slope + static_cast<float>(p.x)) / (slope * slope + 1.0f);
    return BasicPoint<int>(Geometry::truncateToInt(xf), Geometry::truncateToInt(slope * xf + intercept));
}

// d1 and d2 are squared distances from the foot to the ends, so tolerance is in squared units too.
// The first end wins when both are near. On a section from (0,0) to (10,0) with tolerance 4, a
// foot at (13,0) has d1 = 169 and d2 = 9 and lies beyond the second end.
int Section::positionOf(long long d1, long long d2, int tolerance) const
{
    if (d1 <= tolerance)
        return PointRelation::AtFirst;
    if (d2 <= tolerance)
        return PointRelation::AtSecond;
    if (d1 < squaredLength && d2 < squaredLength)
        return PointRelation::Between;
    return d2 < d1 ? PointRelation::BeyondSecond : PointRelation::BeforeFirst;
}

PointRelation Section::relationTo(const BasicPoint<int>& p, int tolerance) const
{
    const BasicPoint<int> f = foot(p);
    const long long offset = squaredDistance(p, f);
    const long long d1 = squaredDistance(f, first);
    const long long d2 = squaredDistance(f, second);
    PointRelation relation;
    relation.position = static_cast<PointRelation::PrPointRelationEnum>(positionOf(d1, d2, tolerance));
    // Nearness to the line contributes 1, and the side adds 2 or 4. A point equal to one of the
    // ends gets no side part, so it ends up as 0 or 1.
    int side = offset <= tolerance ? 1 : 0;
    if (p != first && p != second) {
        const long long cross1 = (static_cast<long long>(p.x) - first.x) * dy;
        const long long cross2 = (static_cast<long long>(p.y) - first.y) * dx;
        side += cross1 > cross2 ? 2 : 4;
    }
    relation.side = side;
    relation.footX = f.x;
    relation.footY = f.y;
    relation.offset2 = narrow(offset);
    relation.firstDist2 = narrow(d1);
    relation.secondDist2 = narrow(d2);
    return relation;
}

// Same orientation is tested first, then the other direction after a half turn. The result is 0
// when the directions differ by the tolerance or more both ways. Unlike hasSameDirection, short
// sections get no extra tolerance.
int Section::parallelCode(const Section& other, int angleTolerance) const
{
    const long long tol = angleTolerance;
    const long long e = std::llabs(static_cast<long long>(direction) - other.direction);
    if (e < tol || e > 360 - tol)
        return SectionRelation::Parallel | SectionRelation::SameOrientation;
    const long long reversed = other.direction > 179 ? other.direction - 180LL : other.direction + 180LL;
    const long long f = std::llabs(static_cast<long long>(direction) - reversed);
    if (f < tol || f > 360 - tol)
        return SectionRelation::Parallel;
    return 0;
}

// Sections that are not parallel return the value-initialised relation, with no feet or offsets.
// Otherwise the code joins parallel, place and side bits, and the feet and squared offsets of
// other's two ends are kept for the caller.
SectionRelation Section::relationTo(const Section& other, int angleTolerance, int distanceTolerance) const
{
    SectionRelation relation = SectionRelation();
    const int parallel = parallelCode(other, angleTolerance);
    if (parallel == 0)
        return relation;
    const PointRelation a = relationTo(other.first, distanceTolerance);
    const PointRelation b = relationTo(other.second, distanceTolerance);
    relation.relation = parallel | prRelTable[a.position][b.position] | relTable[a.side][b.side];
    relation.foot1X = a.footX;
    relation.foot1Y = a.footY;
    relation.foot2X = b.footX;
    relation.foot2Y = b.footY;
    relation.offset1 = a.offset2;
    relation.offset2 = b.offset2;
    return relation;
}

// Compares places along a third section: both sections are projected on to reference, and other's
// feet are placed relative to this section's feet. Unlike relationTo it does not stop when the
// sections are not parallel, so the place bits are set in that case too.
int Section::RelativeRelTo(Section& other, const Section& reference, int angleTolerance, int distanceTolerance) const
{
    int bits = parallelCode(other, angleTolerance);
    const BasicPoint<int> a1 = reference.foot(first);
    const BasicPoint<int> a2 = reference.foot(second);
    const BasicPoint<int> b1 = reference.foot(other.first);
    const BasicPoint<int> b2 = reference.foot(other.second);
    const long long span = squaredDistance(a1, a2);
    // The numbers returned are row and column indices of prRelTable, and the tolerance applies to
    // squared distances.
    auto positionOfFoot = [&](const BasicPoint<int>& b) {
        const long long d1 = squaredDistance(a1, b);
        const long long d2 = squaredDistance(a2, b);
        if (d1 <= distanceTolerance)
            return 1;
        if (d2 <= distanceTolerance)
            return 3;
        if (d1 < span && d2 < span)
            return 2;
        return d1 > d2 ? 4 : 0;
    };
    auto inside = [&](const BasicPoint<int>& b) { return squaredDistance(a1, b) < span && squaredDistance(a2, b) < span; };
    // The side is judged against this section's own line, not against reference.
    auto sideBit = [&](const BasicPoint<int>& q) {
        const long long cross1 = (static_cast<long long>(q.x) - first.x) * dy;
        const long long cross2 = (static_cast<long long>(q.y) - first.y) * dx;
        return cross1 > cross2 ? SectionRelation::FirstSide : SectionRelation::SecondSide;
    };
    bits |= prRelTable[positionOfFoot(b1)][positionOfFoot(b2)];
    // A side bit needs an end whose foot falls strictly inside this section's projected span. The
    // first end is preferred, and if neither qualifies no side is reported.
    if (inside(b1))
        bits |= sideBit(other.first);
    else if (inside(b2))
        bits |= sideBit(other.second);
    return bits;
}

// Gives the place and side bits without asking whether the sections are parallel.
int Section::relTo(const Section& other, int distanceTolerance) const
{
    const PointRelation a = relationTo(other.first, distanceTolerance);
    const PointRelation b = relationTo(other.second, distanceTolerance);
    return relTable[a.side][b.side] | prRelTable[a.position][b.position];
}

// Checks for overlap along the sections, first from this section's view and then from other's.
// Either view without a place bit rejects the pair.
bool Section::isSideBySide(Section& other, int distanceTolerance) const
{
    const int placeBits = 0xFC;
    const int u = prRelTable[relationTo(other.first, distanceTolerance).position]
                            [relationTo(other.second, distanceTolerance).position];
    // Both bits together settle the answer at once, without the view from other or a direction
    // test.
    if ((u & SectionRelation::LowerAtFirst) && (u & SectionRelation::HigherAtSecond))
        return true;
    if (!(u & placeBits))
        return false;
    const int v = prRelTable[other.relationTo(first, distanceTolerance).position]
                            [other.relationTo(second, distanceTolerance).position];
    if (!(v & placeBits))
        return false;
    // Differing place bits are accepted directly. When both views agree, the directions must also
    // match within 14 degrees, with opposite directions allowed.
    if ((u & placeBits) != (v & placeBits))
        return true;
    return hasSameDirection(other, 14);
}

// ---------------------------------------------------------------- SectionMetrics

bool SectionMetrics::betweenEnds(const Section& s, const BasicPoint<int>& p, int tolerance)
{
    // The sum of the distances to both ends equals the length on the section and grows away from
    // it, so the accepted area is an ellipse around the section that widens with tolerance.
    const long long sum = static_cast<long long>(p.distance(s.first)) + p.distance(s.second);
    return sum <= static_cast<long long>(s.length) + tolerance;
}

// Measures to the nearer end point, not to the line between the ends.
int SectionMetrics::pointDistance(const Section& s, const BasicPoint<int>& p)
{
    const int toFirst = p.distance(s.first);
    const int toSecond = p.distance(s.second);
    return toFirst < toSecond ? toFirst : toSecond;
}

// Measures to the endless line, so a point far beyond an end can still give 0. Horizontal and
// vertical sections go first, the latter because their slope is infinite and their intercept is
// not set.
float SectionMetrics::lineDistance(const Section& s, const BasicPoint<int>& p)
{
    if (s.first.y == s.second.y)
        return static_cast<float>(std::llabs(static_cast<long long>(s.first.y) - p.y));
    if (s.first.x == s.second.x)
        return static_cast<float>(std::llabs(static_cast<long long>(s.first.x) - p.x));
    const float numerator =
        std::fabs(static_cast<float>(p.y) - s.intercept - static_cast<float>(p.x) * s.slope);
    const double slope = s.slope;
    return static_cast<float>(numerator / std::sqrt(slope * slope + 1.0));
}

// ---------------------------------------------------------------- SectionPairMetrics

int SectionPairMetrics::pointDistance(const Section& s, const Section& u)
{
    const int a = s.first.distance(u.first);
    const int b = s.first.distance(u.second);
    const int c = s.second.distance(u.first);
    const int d = s.second.distance(u.second);
    return std::min(std::min(a, b), std::min(c, d));
}

// From each section's view the farther end of the other one counts, and the smaller view wins. The
// result is thus small as soon as one section lies along the other's line.
float SectionPairMetrics::lineDistance(const Section& s, const Section& u)
{
    const float one = std::max(SectionMetrics::lineDistance(s, u.first), SectionMetrics::lineDistance(s, u.second));
    const float two = std::max(SectionMetrics::lineDistance(u, s.first), SectionMetrics::lineDistance(u, s.second));
    return std::min(one, two);
}

// Swaps the min and max of lineDistance: each view takes the nearer end, and the larger view wins.
float SectionPairMetrics::minLineDistance(const Section& s, const Section& u)
{
    const float one = std::min(SectionMetrics::lineDistance(s, u.first), SectionMetrics::lineDistance(s, u.second));
    const float two = std::min(SectionMetrics::lineDistance(u, s.first), SectionMetrics::lineDistance(u, s.second));
    return std::max(one, two);
}

int SectionPairMetrics::getDistanceRelation(const Section& s, const Section& u, bool nearest)
{
    // The far pair consists of the ends opposite the nearest pair, so 1 becomes 2. It is not
    // searched for as the greatest distance.
    static const int farEnds[4] = {3, 2, 1, 0};
    const long long distances[4] = {squaredDistance(s.first, u.first), squaredDistance(s.first, u.second),
                                    squaredDistance(s.second, u.first), squaredDistance(s.second, u.second)};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[best])
            best = i;
    return nearest ? best : farEnds[best];
}

int SectionPairMetrics::distanceOfFarEnds(const Section& s, const Section& u)
{
    const int pair = getDistanceRelation(s, u, false);
    const BasicPoint<int>& mine = pair < 2 ? s.first : s.second;
    const BasicPoint<int>& theirs = pair % 2 == 0 ? u.first : u.second;
    return mine.distance(theirs);
}

// Projects both ends of u on to s. If neither foot lies on s, the result is true even when u
// reaches past s on both sides. If one does, the other foot decides by its distance to the nearer
// end of s.
bool SectionPairMetrics::areShifted(const Section& s, const Section& u, int tolerance)
{
    const BasicPoint<int> f1 = s.foot(u.first);
    const BasicPoint<int> f2 = s.foot(u.second);
    auto onSection = [&](const BasicPoint<int>& f) {
        // The slack of 2 leaves room for feet that foot has cut to whole numbers.
        return static_cast<long long>(f.distance(s.first)) + f.distance(s.second) <= static_cast<long long>(s.length) + 2;
    };
    const bool firstOn = onSection(f1);
    const bool secondOn = onSection(f2);
    if (!firstOn && !secondOn)
        return true;
    if (firstOn && secondOn)
        return false;
    return SectionMetrics::pointDistance(s, firstOn ? f2 : f1) > tolerance;
}

// Crosses the endless lines, so the point may lie outside both sections. (0,0) stands for no
// crossing and cannot be told from a true crossing at the origin.
BasicPoint<int> SectionPairMetrics::getCrossingPoint(const Section& s, const Section& u)
{
    if (s.hasSameDirection(u, 7))
        return BasicPoint<int>(0, 0);
    const long long a = static_cast<long long>(s.first.x) * s.second.y - static_cast<long long>(s.first.y) * s.second.x;
    const long long b = static_cast<long long>(u.first.x) * u.second.y - static_cast<long long>(u.first.y) * u.second.x;
    const long long sdx = static_cast<long long>(s.first.x) - s.second.x;
    const long long sdy = static_cast<long long>(s.first.y) - s.second.y;
    const long long udx = static_cast<long long>(u.first.x) - u.second.x;
    const long long udy = static_cast<long long>(u.first.y) - u.second.y;
    // The determinant of the two directions. For (0,0)-(10,10) and (0,10)-(10,0), a is 0, b is
    // -100 and d is -200, which gives x = y = -1000 / -200 = 5.
    const long long d = sdx * udy - udx * sdy;
    if (d == 0)
        return BasicPoint<int>(0, 0); // a degenerate section: no single crossing
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    const float fd = static_cast<float>(d);
    const float x = (static_cast<float>(udx) * fa - static_cast<float>(sdx) * fb) / fd;
    const float y = (static_cast<float>(udy) * fa - static_cast<float>(sdy) * fb) / fd;
    return BasicPoint<int>(Geometry::truncateToInt(x + 0.5), Geometry::truncateToInt(y + 0.5));
}

// Takes the nearest pair of ends as the corner and shifts u so that its near end falls on that
// corner. A gap between the sections therefore does not affect the angle, and a section that
// continues the other in a straight line comes out near 180 degrees.
int SectionPairMetrics::angle(const Section& s, const Section& u)
{
    const int pair = getDistanceRelation(s, u, true);
    const BasicPoint<int>& vertex = pair < 2 ? s.first : s.second;
    const BasicPoint<int>& sOther = pair < 2 ? s.second : s.first;
    const BasicPoint<int>& near = pair % 2 == 0 ? u.first : u.second;
    const BasicPoint<int>& uOther = pair % 2 == 0 ? u.second : u.first;
    const BasicPoint<int> moved(narrow(static_cast<long long>(uOther.x) + vertex.x - near.x),
                                narrow(static_cast<long long>(uOther.y) + vertex.y - near.y));
    const float radians = Geometry::PointTripletMetrics<int>::radAngle(vertex, sOther, moved);
    return Geometry::truncateToInt(static_cast<float>(static_cast<double>(radians) * 180.0 / kPi));
}

// Requires three things: a small line distance, an angle above 172 degrees, so that one section
// continues the other, and both sections lying close to the line through their centres.
bool SectionPairMetrics::onSimilarLine(const Section& s, const Section& u, int tolerance)
{
    if (Geometry::truncateToInt(minLineDistance(s, u)) > tolerance)
        return false;
    if (angle(s, u) <= 172)
        return false;
    // Joining the centres exposes a sideways step between two sections that are themselves nearly
    // in line.
    const Section centres(midpoint(s), midpoint(u));
    const float spread = std::max(lineDistance(centres, s), lineDistance(centres, u));
    return Geometry::truncateToInt(spread) <= tolerance;
}

// ---------------------------------------------------------------- SectionSplitter

long long SectionSplitter::CutPoint::distance2() const
{
    return squaredDistance(point, origin);
}

void SectionSplitter::addCutPoint(const BasicPoint<int>& p)
{
    // Passing section.first as the origin makes the point's distance2 count from the start of the
    // section.
    cutPoints.insert(CutPoint(p, section.first));
}

// ---------------------------------------------------------------- SectionTransformer

void SectionTransformer::centerRotateRadian(Section& s, double angle)
{
    // The centre is halved in whole numbers before the conversion, so ends at 0 and 5 turn about
    // 2.
    const double cx = static_cast<double>((static_cast<long long>(s.first.x) + s.second.x) / 2);
    const double cy = static_cast<double>((static_cast<long long>(s.first.y) + s.second.y) / 2);
    const double c = std::cos(angle);
    const double n = std::sin(angle);
    // The third and sixth values are the shift that keeps the centre in place: putting (cx, cy)
    // through the first row gives c * cx - n * cy + cx - c * cx + n * cy = cx.
    const Graphics::Primitives::Transform<double> turn(c, -n, cx - c * cx + n * cy, n, c, cy - n * cx - c * cy);
    using Geometry::operator*;
    s.first = s.first * turn;
    s.second = s.second * turn;
}

} // namespace Vectorizers
