/*
 * Reduces a traced contour to corner points and then to successively simplified polygons.
 * BuildStairs appends corners to level 0; BuildPolygon must then run for levels 1, 2 and on in
 * order, since it picks its points from the level below. It lets the start of a side test points
 * with GoodForLine until a straight side no longer fits, then JoinTo links that start to its
 * candidate and scores the side. The levels share the same nodes, which hold links, scores and
 * scan state; level 0 alone decides what gets freed. Misuse is reported on cerr, not thrown.
 */
#include "batch/vectorisation/ContourBrPoints.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "batch/geometry/PointTripletMetrics.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/settings/Parameters.h"

namespace Vectorizers {

namespace {

const double kPi = 3.141592653589793;

// The differences are taken in 64 bits because two int coordinates can lie further apart than an
// int holds. Callers compare the result with squared limits: 4 stands for a distance of 2, 100 for
// a distance of 10.
long long squaredDistance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Positive when v lies at a larger direction angle than u, negative at a smaller one, within half
// a turn; zero when they are parallel or one is the zero vector. For u = (1,0) and v = (0,1) the
// result is 1.
long long cross(const BasicDirection<int>& u, long long vx, long long vy)
{
    return static_cast<long long>(u.dx) * vy - static_cast<long long>(u.dy) * vx;
}

long long cross(const BasicDirection<int>& u, const BasicDirection<int>& v)
{
    return cross(u, v.dx, v.dy);
}

// A cross product with the zero vector is 0, so the strict comparisons of the scans neither reject
// a point nor tighten anything against a bound that is still unset.
BasicDirection<int> emptyBound()
{
    BasicDirection<int> bound(0, 0);
    bound.angle = 270;
    return bound;
}

// The scan compares bounds by cross products only: their angle is left
// uncomputed (calcAngle gives it).
BasicDirection<int> makeBound(float x, float y)
{
    return BasicDirection<int>(Geometry::truncateToInt(static_cast<double>(x) + 0.5),
                               Geometry::truncateToInt(static_cast<double>(y) + 0.5));
}

// The tangents from the origin to the circle of radius e around (dx, dy):
// negative at the smaller direction angle, positive at the larger.
void tangents(long long dx, long long dy, float e, float r, BasicDirection<int>& negative,
              BasicDirection<int>& positive)
{
    const float fx = static_cast<float>(dx);
    const float fy = static_cast<float>(dy);
    // Expects r to be sqrt(dx*dx + dy*dy - e*e), the length of the tangent. For (10,0), e = 6 and
    // r = 8 the bounds are (80,-60) and (80,60) before rounding. Their length grows with the
    // squared distance, which does no harm since only the sign of their cross products is used.
    negative = makeBound(r * fx + e * fy, r * fy - e * fx);
    positive = makeBound(r * fx - e * fy, r * fy + e * fx);
}

// Row of a contour length in a score table.
int tableRow(long long length, int unit)
{
    // Ten rows make one unit: with unit 28 a length of 70 gives row 25. The lower limit of 1 keeps
    // the division defined.
    return Geometry::clampToInt(length * 10 / std::max(1, unit));
}

// Combination of the values of the finer sides that a side replaces.
int combineSides(const int* firstThree, long long sum, int count)
{
    // Also keeps the division by count at the end from meeting a zero.
    if (count <= 0)
        return 0;
    if (count == 1)
        return firstThree[0];
    const int a = firstThree[0];
    const int b = firstThree[1];
    if (count == 2) {
        // A very poor side next to a very good one does not dilute it: 10 and 120 give 120, while
        // 60 and 120 give the mean, 90.
        if ((a < 20 && b > 100) || (b < 20 && a > 100))
            return std::max(a, b);
        return static_cast<int>((static_cast<long long>(a) + b) / 2);
    }
    if (count == 3) {
        const int c = firstThree[2];
        // Poor outer sides are left out of the mean here and in the next two cases: 10, 120, 10
        // gives 120 and 10, 120, 130 gives 125. A poor side in the middle still counts, so 120,
        // 10, 120 gives 83.
        if (b > 100 && a < 20 && c < 20)
            return b;
        if (b > 100 && a < 20 && c > 100)
            return static_cast<int>((static_cast<long long>(b) + c) / 2);
        if (b > 100 && a > 100 && c < 20)
            return static_cast<int>((static_cast<long long>(a) + b) / 2);
        return static_cast<int>((static_cast<long long>(a) + b + c) / 3);
    }
    // From four sides on only the plain mean is used, which is why the caller keeps just the first
    // three values.
    return static_cast<int>(sum / count);
}

} // namespace

// ---------------------------------------------------------------- BrPoint

BrPoint::BrPoint(BasicPoint<int> p, int idx) : point(p), index(idx)
{
    for (int level = 0; level < LevelCount; ++level) {
        next[level] = nullptr;
        prev[level] = nullptr;
        levels[level] = 0;
        scores[level] = SideScore{0, 0, 0};
    }
    // With top at -1 slot() finds no level, so Next, Prev and Level answer null or 0 until the
    // point is put on level 0.
    top = -1;
    type = INTERNAL;
    fractionEnd = nullptr;
    fractionStart = nullptr;
    resetScan();
    origin = 0;
}

// Sets only the new point's own links. The neighbours still point past it until the caller turns
// their links, as InsertAfter does.
BrPoint::BrPoint(BasicPoint<int> p, int idx, BrPoint* nextPoint, BrPoint* prevPoint) : BrPoint(p, idx)
{
    next[0] = nextPoint;
    prev[0] = prevPoint;
    levels[0] = 0;
    top = 0;
}

// The status field also carries the marks 16 and 32 outside a scan, so a reset wipes them. A
// caller that needs the mark afterwards must save it first, as IsStraight does.
void BrPoint::resetScan()
{
    status = 0;
    positiveBound = emptyBound();
    negativeBound = emptyBound();
    curveBound = emptyBound();
    candidate = nullptr;
    candidateDistance = 0;
}

void BrPoint::InitLevelBuilding()
{
    resetScan();
}

namespace {

// The largest index met walking forward on level 0 from start while the
// index keeps growing.
int lastIndexFrom(const BrPoint& start)
{
    const BrPoint* p = &start;
    int largest = p->index;
    // Stops at the drop in index where the list wraps, or after one full round when there is no
    // drop. Equal neighbouring indices do not end the walk.
    while (p->next[0] && p->next[0] != &start && p->next[0]->index >= p->index) {
        p = p->next[0];
        largest = std::max(largest, static_cast<int>(p->index));
    }
    return largest;
}

} // namespace

int BrPoint::DistanceOnContourForward(const BrPoint& b) const
{
    if (b.index >= index)
        return b.index - index;
    // The way leads over the list's wrap. With last index 99, from 90 to 5 is 5 + 99 - 90 = 14: 9
    // up to the last point, 0 across the wrap, 5 more.
    return Geometry::clampToInt(static_cast<long long>(b.index) + lastIndexFrom(*this) - index);
}

int BrPoint::DistanceOnContourBackward(const BrPoint& b) const
{
    if (index >= b.index)
        return index - b.index;
    // Here b has the larger index, so the walk to the last point starts from b. The result equals
    // the forward distance from b to this point.
    return Geometry::clampToInt(static_cast<long long>(index) + lastIndexFrom(b) - b.index);
}

int BrPoint::DistanceToNext() const
{
    return next[0] ? DistanceOnContourForward(*next[0]) : 0;
}

int BrPoint::DistanceToPrev() const
{
    return prev[0] ? DistanceOnContourBackward(*prev[0]) : 0;
}

int BrPoint::slot(int level) const
{
    if (level >= LevelCount)
        return -1;
    // A level above top falls back to top, the coarsest list the point is on; a negative level
    // asks for top itself. Outside a list top is -1 and the result stays -1.
    const int s = level < 0 ? top : std::min(level, static_cast<int>(top));
    return s >= 0 && s < LevelCount ? s : -1;
}

BrPoint* BrPoint::Next(int level) const
{
    // slot() would read a negative level as top, so it is turned away here; Level() lets it
    // through on purpose of its callers, such as Save.
    if (level < 0)
        return nullptr;
    const int s = slot(level);
    return s < 0 ? nullptr : next[s];
}

BrPoint* BrPoint::Prev(int level) const
{
    if (level < 0)
        return nullptr;
    const int s = slot(level);
    return s < 0 ? nullptr : prev[s];
}

int BrPoint::Level(int level) const
{
    const int s = slot(level);
    return s < 0 ? 0 : levels[s];
}

// Follows levels[], which names the level where a side was first made, so copies of the same side
// are skipped. With levels 0,1,1,3 and top 3, a table score of 40 against a combined 60 at level 3
// leads to levels[2] = 1; if the table score there is not below the combined one, the answer is 1.
int BrPoint::BestLevel() const
{
    const int s = slot(-1);
    if (s < 0)
        return 0;
    int c = levels[s];
    // levels[k] never exceeds k, so every step descends.
    while (c >= 1 && c < LevelCount && scores[c].table < scores[c].combined)
        c = levels[c - 1];
    return std::max(0, std::min(c, LevelCount - 1));
}

bool BrPoint::IsBetween(const BrPoint& a, const BrPoint& b) const
{
    // Equal indices of a and b give an empty range, not a full round; only IsBetweenSE then
    // accepts that one index. In the wrapped case 90 to 5, index 2 is inside and 50 is not.
    if (a.index <= b.index)
        return index > a.index && index < b.index;
    return index > a.index || index < b.index;
}

bool BrPoint::IsBetweenS(const BrPoint& a, const BrPoint& b) const
{
    if (a.index <= b.index)
        return index >= a.index && index < b.index;
    return index >= a.index || index < b.index;
}

bool BrPoint::IsBetweenE(const BrPoint& a, const BrPoint& b) const
{
    if (a.index <= b.index)
        return index > a.index && index <= b.index;
    return index > a.index || index <= b.index;
}

bool BrPoint::IsBetweenSE(const BrPoint& a, const BrPoint& b) const
{
    if (a.index <= b.index)
        return index >= a.index && index <= b.index;
    return index >= a.index || index <= b.index;
}

// Keeps the directions in which one side can still go as a cone between negativeBound and
// positiveBound. A true result only means that the scan may go on: candidate moves just when n
// would itself make a good end, so it can lag behind the last accepted point. After a refusal with
// status 4 further points are refused until the scan is reset.
bool BrPoint::GoodForLine(BrPoint& n, BrPoint* q, int level, float e, int s)
{
    const long long dx = static_cast<long long>(n.point.x) - point.x;
    const long long dy = static_cast<long long>(n.point.y) - point.y;
    const long long d = dx * dx + dy * dy;
    const float reach = static_cast<float>(d) - e * e;
    // The point lies within e of the start, so there is no tangent and it cannot narrow the cone.
    // Before a cone exists it still becomes the candidate.
    if (reach <= 0) {
        if (status == 0) {
            candidate = &n;
            return true;
        }
        if (status != 1)
            return false;
        if (d >= candidateDistance)
            return true;
        // candidateDistance holds the largest squared distance so far. If the scan reached 20 and
        // n is at 15, the loss of 5 ends the side for s = 4 but not for s = 5.
        if (std::sqrt(static_cast<float>(candidateDistance)) - std::sqrt(static_cast<float>(d)) > s) {
            status = 4;
            return false;
        }
        return true;
    }
    BasicDirection<int> a;
    BasicDirection<int> b;
    tangents(dx, dy, e, std::sqrt(reach), a, b);
    if (status == 0) {
        positiveBound = b;
        negativeBound = a;
        candidateDistance = Geometry::clampToInt(d);
        candidate = &n;
        // At a distance of 2 or less the direction is too coarse to bind the scan: status stays 0
        // and the next point outside the circle sets the bounds afresh.
        if (d > 4)
            status = 1;
        return true;
    }
    if (status != 1)
        return false;
    // The cone of n lies wholly beyond one edge of the cone so far, so no single direction serves
    // both.
    if (cross(negativeBound, b) < 0 || cross(a, positiveBound) < 0) {
        status = 4;
        return false;
    }
    if (d < candidateDistance) {
        if (std::sqrt(static_cast<float>(candidateDistance)) - std::sqrt(static_cast<float>(d)) > s) {
            status = 4;
            return false;
        }
    } else {
        candidateDistance = Geometry::clampToInt(d);
        // Must come before the narrowing below: n is judged against the cone left by the earlier
        // points, not against its own tangents.
        if (goodForLineEnd(n, q, level))
            candidate = &n;
    }
    // Intersects the cone with that of n. Each edge only moves inwards, so points accepted earlier
    // stay covered.
    if (cross(positiveBound, b) < 0)
        positiveBound = b;
    if (cross(negativeBound, a) > 0)
        negativeBound = a;
    return true;
}

// Decides whether the side may end at n, which is stricter than letting the scan pass over n. It
// reads the bounds and the candidate of the running scan, so it has a meaning only inside
// GoodForLine.
bool BrPoint::goodForLineEnd(BrPoint& n, BrPoint* q, int level)
{
    const BrPoint& before = q ? *q : *this;
    if (n.point == before.point)
        return false;
    // A point within 2 of its predecessor does not displace a candidate that lies more than 10
    // away from that predecessor.
    if (level >= 0 && level <= top && level < LevelCount && next[level] &&
        squaredDistance(n.point, before.point) <= 4) {
        if (candidate && squaredDistance(candidate->point, before.point) > 100)
            return false;
    }
    const long long dx = static_cast<long long>(n.point.x) - point.x;
    const long long dy = static_cast<long long>(n.point.y) - point.y;
    // The direction to n must lie strictly inside the cone. With bounds (80,60) and (80,-60) the
    // offset (20,10) gives -400 and 2000 and passes; (10,10) gives 200 against the first and
    // fails.
    if (!(cross(positiveBound, dx, dy) < 0 && cross(negativeBound, dx, dy) > 0))
        return false;
    // The angle test applies only when all three points are more than 10 apart; for closer points
    // one unit of coordinate changes the angle too much.
    if (&before != this && squaredDistance(n.point, point) > 100 && squaredDistance(point, before.point) > 100 &&
        squaredDistance(n.point, before.point) > 100) {
        const float radians = Geometry::PointTripletMetrics<int>::radAngle(point, n.point, before.point);
        const float degrees = static_cast<float>(radians * 180.0 / kPi);
        return degrees < 10.0f;
    }
    return true;
}

// Reads the scan state alone: true once the scan has recorded a distance of more than 2 from this
// point.
bool BrPoint::goodForLineStart(BrPoint&) const
{
    return candidateDistance > 4;
}

// Here v is an offset from the origin, not a contour point, and the scan state is untouched. When
// v lies within e of the origin there is no tangent; the result is false and both outputs keep
// their old values.
bool BrPoint::DetermineDirectionRange(const BasicPoint<int>& v, BasicDirection<int>& positive,
                                      BasicDirection<int>& negative, float e) const
{
    const long long d = static_cast<long long>(v.x) * v.x + static_cast<long long>(v.y) * v.y;
    const float reach = static_cast<float>(d) - e * e;
    if (reach <= 0)
        return false;
    tangents(v.x, v.y, e, std::sqrt(reach), negative, positive);
    return true;
}

// Starts as a line cone in status 1. The first point that breaks out fixes the bending side, 2
// towards larger direction angles and 3 towards smaller ones, and from then on curveBound may only
// move that way. A turn back ends the scan with 5 or 6, a loss of distance in status 1 with 4.
bool BrPoint::GoodForCurve(BrPoint& n, float e, int s)
{
    const long long dx = static_cast<long long>(n.point.x) - point.x;
    const long long dy = static_cast<long long>(n.point.y) - point.y;
    const long long d = dx * dx + dy * dy;
    const float reach = static_cast<float>(d) - e * e;
    // Only status 1 acts on this. Once a bend has begun the contour may come back towards its
    // start, as a curve does.
    const bool shortened =
        d < candidateDistance &&
        std::sqrt(static_cast<float>(candidateDistance)) - std::sqrt(static_cast<float>(d)) > s;
    if (reach <= 0) {
        switch (status) {
        case 0:
            candidate = &n;
            return true;
        case 1:
            if (shortened) {
                status = 4;
                return false;
            }
            return true;
        // A point this close to the start gives no direction, so a running bend accepts it but
        // neither the bound nor the candidate moves.
        case 2:
        case 3:
            return true;
        case 4:
        case 5:
        case 6:
            return false;
        default:
            Error("GoodForCurve: invalid status");
            return false;
        }
    }
    BasicDirection<int> a;
    BasicDirection<int> b;
    tangents(dx, dy, e, std::sqrt(reach), a, b);
    switch (status) {
    case 0:
        positiveBound = b;
        negativeBound = a;
        candidateDistance = Geometry::clampToInt(d);
        candidate = &n;
        // Unlike in GoodForLine, the first point outside the circle fixes the cone, however near
        // it is.
        status = 1;
        return true;
    case 1:
        // Even the larger tangent of n lies below the cone, so the contour has left it towards
        // smaller angles. This is tested before the loss of distance, so a point that does both
        // starts a bend.
        if (cross(negativeBound, b) < 0) {
            curveBound = b;
            candidate = &n;
            status = 3;
            return true;
        }
        if (cross(a, positiveBound) < 0) {
            curveBound = a;
            candidate = &n;
            status = 2;
            return true;
        }
        if (shortened) {
            status = 4;
            return false;
        }
        if (cross(positiveBound, b) < 0)
            positiveBound = b;
        if (cross(negativeBound, a) > 0)
            negativeBound = a;
        if (d >= candidateDistance) {
            candidateDistance = Geometry::clampToInt(d);
            if (cross(positiveBound, dx, dy) < 0 && cross(negativeBound, dx, dy) > 0)
                candidate = &n;
        }
        return true;
    case 2:
        // The whole cone of n has fallen back below the bound already reached, so the bend has
        // reversed. A smaller setback that still overlaps the bound is tolerated.
        if (cross(curveBound, b) < 0) {
            status = 5;
            return false;
        }
        if (cross(curveBound, a) > 0)
            curveBound = a;
        candidate = &n;
        return true;
    case 3:
        // The mirror case of status 2: the cone of n lies wholly above the bound.
        if (cross(curveBound, a) > 0) {
            status = 6;
            return false;
        }
        if (cross(curveBound, b) < 0)
            curveBound = b;
        candidate = &n;
        return true;
    default:
        return false;
    }
}

void BrPoint::JoinTo(BrPoint& to, int level, float e, int unit, const IntTable& lineTable)
{
    // Levels are filled without gaps, since the scores of a level are made from the links of the
    // level below. A call that would leave a gap changes nothing.
    if (level < 1 || level >= LevelCount || top + 1 < level)
        return;
    next[level] = &to;
    to.prev[level] = this;
    // Set to level even when it was higher, so joining a lower level again takes the point off its
    // coarser lists. The point `to` gets only its back link here; its own top rises when it is
    // joined onwards.
    top = level;
    // The side is the same as one level finer, so it keeps the level where it was first made and
    // the scores it got there. BestLevel relies on this.
    if (next[level - 1] == &to) {
        levels[level] = levels[level - 1];
        scores[level] = scores[level - 1];
    } else {
        levels[level] = level;
        scores[level] = CalculateScores(level, e, unit, lineTable);
    }
}

// Needs next[level] and the finer links to be set already. Yields all zeros when the side does not
// exist.
BrPoint::SideScore BrPoint::CalculateScores(int level, float e, int unit, const IntTable& lineTable) const
{
    SideScore result{0, 0, 0};
    if (level < 1 || level >= LevelCount || !next[level])
        return result;
    const BrPoint* to = next[level];
    // The column is the error in tenths: 1.5 gives column 15.
    const int column = Geometry::truncateToInt(e * 10.0f);
    result.table = lineTable(tableRow(DistanceOnContourForward(*to), unit), column);
    int firstThree[3] = {0, 0, 0};
    long long sum = 0;
    int count = 0;
    const BrPoint* p = this;
    // The first step is taken before any test because a side may lead from a point round to
    // itself; testing first would count no finer sides.
    do {
        // A finer side counts with the better of its two scores, as a whole or as its parts, so a
        // good score survives through several levels.
        const int value = std::max(p->scores[level - 1].table, p->scores[level - 1].combined);
        if (count < 3)
            firstThree[count] = value;
        sum += value;
        ++count;
        p = p->next[level - 1];
    } while (p && p != to && p != this);
    result.combined = combineSides(firstThree, sum, count);
    result.sides = count;
    return result;
}

void BrPoint::Save(std::ostream& out) const
{
    out << '(' << point.x << ',' << point.y << ")\t" << index << '\t' << top << '\t' << Level(-1) << '\t' << type
        << '\t' << origin;
    if (type != INTERNAL && fractionEnd)
        out << '\t' << fractionEnd->index;
}

void BrPoint::Error(const char* text) const
{
    std::cerr << "BrPoint::" << text << std::endl;
}

std::ostream& operator<<(std::ostream& out, BrPoint::BrPointType type)
{
    switch (type) {
    case BrPoint::INTERNAL:
        return out << "INTERNAL";
    case BrPoint::LINE_START:
        return out << "LINE_START";
    case BrPoint::P_CURVE_START:
        return out << "P_CURVE_START";
    case BrPoint::N_CURVE_START:
        return out << "N_CURVE_START";
    case BrPoint::GARBAGE_START:
        return out << "GARBAGE_START";
    }
    return out << "Invalid BrPointType";
}

// ---------------------------------------------------------------- ContourBrPoints

ContourBrPoints::ContourBrPoints()
    : firstFraction(nullptr), topLevel(0), unit(1), doubleUnit(2), curveError(0.0f), sideShortening(0),
      straightScore1(0), straightScore2(0), arrowHeadBorderScore(0), curveScore(0), arrowHeadGarbagePercent(0),
      arrowHeadBorderPercent(0)
{
    // The delegating constructors build on this: freePoints, called by the move assignment, must
    // find null heads and not indeterminate ones.
    for (int level = 0; level < LevelCount; ++level) {
        heads[level] = nullptr;
        errors[level] = 0.0f;
    }
}

ContourBrPoints::ContourBrPoints(Image::CcxImage* image) : ContourBrPoints()
{
    Talvo::Utils::Parameters& parameters = *Talvo::Utils::ParametersFactory::create();
    const int resolution = parameters(Talvo::Utils::Param::ImageResolution);
    const int characterSize = Image::CcxImageMetricsMeta::getAvgCharacterSize(image, false);
    unit = computeUnit(resolution, characterSize, parameters(Talvo::Utils::Param::MinLineLength), parameters(Talvo::Utils::Param::StraightFractionLength));
    doubleUnit = std::max(1, Geometry::clampToInt(2LL * unit));
    // The parameter is in hundredths: 150 gives an error of 1.5.
    curveError = static_cast<float>(parameters(Talvo::Utils::Param::CurveFractionError) / 100.0);
    // A percentage of the resolution: at resolution 300 a value of 5 allows a loss of 15. The
    // product is formed in 64 bits before the division.
    sideShortening =
        Geometry::clampToInt(static_cast<long long>(resolution) * parameters(Talvo::Utils::Param::ContourPolygonSideShorting) / 100);
    straightScore1 = parameters(Talvo::Utils::Param::StraightFractionScore1);
    straightScore2 = parameters(Talvo::Utils::Param::StraightFractionScore2);
    arrowHeadBorderScore = parameters(Talvo::Utils::Param::ArrowHeadBorderScore);
    curveScore = parameters(Talvo::Utils::Param::CurveFractionScore);
    arrowHeadGarbagePercent = parameters(Talvo::Utils::Param::ArrowHeadGarbagePercent);
    arrowHeadBorderPercent = parameters(Talvo::Utils::Param::ArrowHeadBorderPercent);
}

ContourBrPoints::~ContourBrPoints()
{
    freePoints();
}

ContourBrPoints::ContourBrPoints(ContourBrPoints&& other) noexcept : ContourBrPoints()
{
    *this = std::move(other);
}

ContourBrPoints& ContourBrPoints::operator=(ContourBrPoints&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old points must go before the heads are overwritten, as nothing else leads to them.
    freePoints();
    other.pointsChanged();
    for (int level = 0; level < LevelCount; ++level) {
        heads[level] = other.heads[level];
        errors[level] = other.errors[level];
    }
    firstFraction = other.firstFraction;
    topLevel = other.topLevel;
    unit = other.unit;
    doubleUnit = other.doubleUnit;
    curveError = other.curveError;
    sideShortening = other.sideShortening;
    straightScore1 = other.straightScore1;
    straightScore2 = other.straightScore2;
    arrowHeadBorderScore = other.arrowHeadBorderScore;
    curveScore = other.curveScore;
    arrowHeadGarbagePercent = other.arrowHeadGarbagePercent;
    arrowHeadBorderPercent = other.arrowHeadBorderPercent;
    // LazyClear and not Clear: the points now belong to this object, and Clear would delete them.
    other.LazyClear();
    other.topLevel = 0;
    return *this;
}

int ContourBrPoints::computeUnit(int resolution, int avgCharacterSize, int minLineLength, int straightFractionLength)
{
    long long d;
    long long e;
    // A negative size selects the two parameters in place of the built-in pairs.
    if (avgCharacterSize < 0) {
        d = minLineLength;
        e = straightFractionLength;
    } else if (avgCharacterSize < 11) {
        d = 1;
        e = 140;
    } else if (avgCharacterSize < 17) {
        d = 2;
        e = 100;
    } else if (avgCharacterSize < 36) {
        d = 2;
        e = 140;
    } else {
        d = 3;
        e = 120;
    }
    // The inner division cuts first. Resolution 300 and size 20 give 300 * 2 / 100 = 6 and then
    // 140 * 6 / 100 = 8; resolution 50 and size 5 already give 0 in the inner step and end at 1.
    const long long unit = e * (static_cast<long long>(resolution) * d / 100) / 100;
    // A missing parameter reads 0; a unit below 1 would divide by zero.
    return std::max(1, Geometry::clampToInt(unit));
}

// Walks level 0 only: the coarser lists link the same nodes, so walking them too would delete
// points twice. topLevel is left to the caller.
void ContourBrPoints::freePoints()
{
    pointsChanged();
    BrPoint* head = heads[0];
    if (head) {
        BrPoint* p = head;
        do {
            // The link has to be read before the point that holds it is deleted.
            BrPoint* following = p->next[0];
            delete p;
            p = following;
        } while (p && p != head);
    }
    for (int level = 0; level < LevelCount; ++level)
        heads[level] = nullptr;
    firstFraction = nullptr;
}

void ContourBrPoints::Clear()
{
    // The coarser heads are cleared too: they pointed at freed points.
    freePoints();
    topLevel = 0;
}

void ContourBrPoints::LazyClear()
{
    pointsChanged();
    for (int level = 0; level < LevelCount; ++level)
        heads[level] = nullptr;
    firstFraction = nullptr;
}

int ContourBrPoints::Length() const
{
    if (!heads[0] || !heads[0]->prev[0])
        return 0;
    // Taken from the last point's index, not by counting points, so it relies on indices that
    // start at 0 and grow along the list.
    return heads[0]->prev[0]->index + 1;
}

int ContourBrPoints::pointCount() const
{
    const BrPoint* p = heads[0];
    if (!p)
        return 0;
    // The head stays the same when points are added behind it, so this test alone cannot notice a
    // change. Code that adds or removes level 0 points must call pointsChanged.
    if (p == mCountedHead)
        return mPointCount;
    int count = 0;
    do {
        ++count;
        p = p->next[0];
    } while (p && p != heads[0]);
    mCountedHead = heads[0];
    mPointCount = count;
    return count;
}

// Puts a point at the first link and at the last link of each run of equal directions. The index
// is the number of links passed: directions 0,0,0,2,2 give points with indices 0, 3 and 5 if their
// positions differ.
void ContourBrPoints::BuildStairs(CcxContour& contour, const IntTable& lineTable)
{
    freePoints();
    topLevel = 0;
    errors[0] = 0.0f;
    const std::list<ContourPoint>& links = contour.links;
    if (links.empty())
        return;
    auto appendMoved = [&](const ContourPoint& link, int index) {
        // Drops a point that equals the one just appended, such as when the first run has a single
        // link. Only the last point is compared, so the contour's end may still coincide with its
        // head.
        const BasicPoint<int> p(link.x, link.y);
        if (!heads[0] || heads[0]->prev[0]->point != p)
            Append(p, index, lineTable);
    };
    auto it = links.begin();
    appendMoved(*it, 0);
    int passed = 0;
    while (it != links.end()) {
        const int direction = it->direction;
        // A copy is kept because the iterator has already moved past the run when the point is
        // appended.
        ContourPoint last = *it;
        while (it != links.end() && it->direction == direction) {
            last = *it;
            ++it;
            ++passed;
        }
        appendMoved(last, passed);
    }
}

// Adds at the end of the circle, just before the head. Indices are expected to grow from call to
// call, since the difference becomes a row of the score table.
void ContourBrPoints::Append(BasicPoint<int> p, int index, const IntTable& lineTable)
{
    pointsChanged();
    BrPoint* point = new BrPoint(p, index);
    point->levels[0] = 0;
    point->top = 0;
    if (!heads[0]) {
        // A single point is linked to itself, so heads[0]->prev[0] is the last point from the
        // first call on.
        point->next[0] = point;
        point->prev[0] = point;
        heads[0] = point;
        return;
    }
    BrPoint* last = heads[0]->prev[0];
    point->next[0] = heads[0];
    point->prev[0] = last;
    last->next[0] = point;
    heads[0]->prev[0] = point;
    // A side can be scored only when its far end is known, so each call scores the side that ends
    // at the new point. The closing side from the last point to the head keeps its 0. Column 0
    // goes with the error 0 of this level.
    last->scores[0].table = lineTable(tableRow(static_cast<long long>(index) - last->index, unit), 0);
}

// Puts x between p and its successor on level 0 only: coarser links and the scores of p stay as
// they were. The new point is owned by the list.
BrPoint* ContourBrPoints::InsertAfter(BrPoint* p, BasicPoint<int> x)
{
    if (!p || !p->next[0])
        return nullptr;
    BrPoint* n = p->next[0];
    const int span = p->point.distance(n->point);
    int index = 0;
    if (span != 0) {
        // The index is interpolated by distance: between index 10 and 30, 10 apart, a point 5 from
        // p gets 10 + 20 * 5 / 10 = 20. Behind the last point the way to the head counts 0, so the
        // new point shares the last index.
        const long long along = static_cast<long long>(p->DistanceOnContourForward(*n)) * p->point.distance(x) / span;
        index = Geometry::clampToInt(p->index + along);
    }
    pointsChanged();
    BrPoint* point = new BrPoint(x, index, n, p);
    p->next[0] = point;
    n->prev[0] = point;
    return point;
}

// Greedy: each side runs from p as far as the scan allows, and its candidate becomes the next p.
// An empty level below leaves everything unchanged, topLevel included.
void ContourBrPoints::BuildPolygon(float e, int s, const IntTable& lineTable, int level)
{
    if (level < 1 || level >= LevelCount) {
        Error("BuildPolygon: Too high (low) level");
        return;
    }
    if (topLevel + 1 < level) {
        Error("BuildPolygon: Previous level not created");
        return;
    }
    const int previous = level - 1;
    BrPoint* const head = heads[previous];
    if (!head)
        return;
    auto finish = [&](BrPoint* newHead) {
        heads[level] = newHead;
        topLevel = level;
        errors[level] = e;
    };
    BrPoint* p = head;
    // A lone point has no other point to scan, so its side leads to itself.
    if (p->next[previous] == p) {
        p->JoinTo(*p, level, e, unit, lineTable);
        finish(p);
        return;
    }
    // Every scan ends after at most one round; the bound only guards
    // against a list broken from outside.
    const long long count = pointCount();
    const long long stepLimit = (count + 2) * (count + 2) * 2;
    long long steps = 0;
    for (;;) {
        // Each scan counts its own passes of the head: a scan that went
        // round to the head and back to its start must not close the next.
        int wraps = 0;
        p->InitLevelBuilding();
        // q trails one behind n, giving GoodForLine the last accepted point.
        BrPoint* q = p;
        BrPoint* n = p->next[previous];
        for (;;) {
            if (!n || ++steps > stepLimit) {
                p->JoinTo(*head, level, e, unit, lineTable);
                finish(head);
                return;
            }
            if (n == head && ++wraps >= 2) {
                p->JoinTo(*head, level, e, unit, lineTable);
                finish(head);
                return;
            }
            if (p->GoodForLine(*n, q, previous, e, s)) {
                q = n;
                n = n->next[previous];
                continue;
            }
            BrPoint* c = p->candidate;
            // Falls back to the direct neighbour, so that a side has a far end and the polygon
            // moves on even when the scan found no candidate.
            if (!c || c == p)
                c = p->next[previous];
            if (c == head) {
                p->JoinTo(*c, level, e, unit, lineTable);
                finish(c);
                return;
            }
            if (c->index >= p->index) {
                p->JoinTo(*c, level, e, unit, lineTable);
                p = c;
                break;
            }
            // The candidate lies past the head: the polygon closes on the
            // last of its first points that the side reaches.
            BrPoint* target = head;
            BrPoint* before = head;
            BrPoint* walked = head->next[level];
            for (long long guard = 0; walked && walked != head && walked->index <= c->index && guard < count;
                 ++guard) {
                // These points lie under the closing side and leave the level. With level points
                // at 0, 12 and 25 and a candidate at 20, point 0 drops back to the level below, p
                // is joined to 12, and 12 becomes the new head. With a candidate at 5 the head
                // stays.
                before->top = previous;
                target = walked;
                before = walked;
                walked = walked->next[level];
            }
            p->JoinTo(*target, level, e, unit, lineTable);
            finish(target);
            return;
        }
    }
}

// Spreads the errors evenly: 5 levels from 1.0 to 3.0 use 1.0, 1.5, 2.0, 2.5 and 3.0. A single
// level uses startError alone, which also avoids dividing by zero.
void ContourBrPoints::BuildAllPolygons(int levels, float startError, float maxError, int s,
                                       const IntTable& lineTable)
{
    const float step = levels > 1 ? (maxError - startError) / static_cast<float>(levels - 1) : 0.0f;
    float e = startError;
    for (int level = 1; level <= levels; ++level) {
        BuildPolygon(e, s, lineTable, level);
        if (level >= LevelCount)
            return; // reported once; no later level can be built
        e += step;
    }
}

// Runs a line scan over the level 0 points up to and including `to`. end receives the last good
// end of the side, which on failure shows how far the line held. The bounds and the candidate in
// `from` are overwritten.
bool ContourBrPoints::IsStraight(BrPoint& from, BrPoint& to, float e, BrPoint*& end)
{
    // The scan uses the same field as the fraction marks, so the value is put back at the end.
    const int savedStatus = from.status;
    from.InitLevelBuilding();
    bool straight = true;
    BrPoint* q = &from;
    BrPoint* n = from.next[0];
    // The count limits the walk to one round even if `to` is never met.
    for (int guard = pointCount(); n && guard > 0; --guard) {
        if (!from.GoodForLine(*n, q, 0, e, sideShortening)) {
            straight = false;
            break;
        }
        if (n == &to)
            break;
        q = n;
        n = n->next[0];
    }
    end = from.candidate;
    from.status = savedStatus;
    return straight;
}

// A level above topLevel is reported but still looked up while it has a slot. First does the same
// without the message for an empty list.
BrPoint* ContourBrPoints::Front(int level)
{
    if (level > topLevel)
        Error("Front: Too high level");
    if (level < 0 || level >= LevelCount)
        return nullptr;
    if (!heads[level])
        Error("Front: Empty list");
    return heads[level];
}

BrPoint* ContourBrPoints::Rear(int level)
{
    if (level > topLevel)
        Error("Rear: Too high level");
    if (level < 0 || level >= LevelCount)
        return nullptr;
    if (!heads[level]) {
        Error("Rear: Empty list");
        return nullptr;
    }
    return heads[level]->prev[level];
}

BrPoint* ContourBrPoints::First(int level)
{
    if (level > topLevel)
        Error("First: Too high level");
    if (level < 0 || level >= LevelCount)
        return nullptr;
    return heads[level];
}

BrPoint* ContourBrPoints::Last(int level)
{
    if (level > topLevel)
        Error("Last: Too high level");
    if (level < 0 || level >= LevelCount || !heads[level])
        return nullptr;
    return heads[level]->prev[level];
}

// Ends at null when the step would return to the head, so a loop from First can run until p is
// null. A level above the point's top is reported, yet the link stored there is still followed.
void ContourBrPoints::Next(BrPoint*& p, int level)
{
    if (!p)
        return;
    if (level > p->top)
        Error(p, "Next: Too high level");
    if (level < 0 || level >= LevelCount || p->top < 0) {
        p = nullptr;
        return;
    }
    BrPoint* n = p->next[level];
    p = n == heads[level] ? nullptr : n;
}

void ContourBrPoints::Prev(BrPoint*& p, int level)
{
    if (!p)
        return;
    if (level > p->top)
        Error(p, "Prev: Too high level");
    if (level < 0 || level >= LevelCount || p->top < 0) {
        p = nullptr;
        return;
    }
    // The head is tested before the step, so going back from Last visits it and then ends at null.
    p = p == heads[level] ? nullptr : p->prev[level];
}

// Goes past the head without stopping, so the caller needs its own end condition; null comes only
// from a bad level or a point outside a list.
void ContourBrPoints::NextCircular(BrPoint*& p, int level)
{
    if (!p)
        return;
    if (level > p->top)
        Error(p, "NextCircular: Too high level");
    if (level < 0 || level >= LevelCount || p->top < 0) {
        p = nullptr;
        return;
    }
    p = p->next[level];
}

void ContourBrPoints::PrevCircular(BrPoint*& p, int level)
{
    if (!p)
        return;
    if (level > p->top)
        Error(p, "PrevCircular: Too high level");
    if (level < 0 || level >= LevelCount || p->top < 0) {
        p = nullptr;
        return;
    }
    p = p->prev[level];
}

void ContourBrPoints::Save(int level, std::ostream& out)
{
    if (level < 0 || level >= LevelCount || !heads[level])
        return;
    BrPoint* p = heads[level];
    // The count of level 0 is enough as a limit, since a coarser level holds a subset of those
    // points.
    for (int guard = pointCount(); p && guard > 0; --guard) {
        p->Save(out);
        out << '\n';
        p = p->next[level];
        if (p == heads[level])
            break;
    }
}

void ContourBrPoints::Save(std::ostream& out)
{
    for (int level = 0; level <= topLevel && level < LevelCount; ++level) {
        out << "Level " << level << ":\n\n";
        Save(level, out);
    }
}

void ContourBrPoints::Error(const char* text) const
{
    std::cerr << "ContourBrPoints::" << text << std::endl;
}

void ContourBrPoints::Error(const BrPoint* p, const char* text) const
{
    if (!p) {
        Error(text);
        return;
    }
    std::cerr << "ContourBrPoints[" << p->point.x << ',' << p->point.y << "]::" << text << std::endl;
}

} // namespace Vectorizers
