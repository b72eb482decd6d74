/*
 * Tidies a component's finished strokes by turning narrow wedges back into lines and joining the
 * pieces of a broken line. The base fixer runs init once and then fixVector on each vector, while
 * BrokenLineFixer replaces that loop with one decision on the whole list. Joining rests on
 * VectorPairMerger, which finds the facing ends of two vectors, tests whether they continue each
 * other and keeps the far ends. The vectors are changed in place.
 */
#include "batch/vectorisation/VectorFixers.h"
#include "batch/vectorisation/PointMath.h"

#include <algorithm>
#include <cmath>

#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/vectorisation/Vectorizers.h"

namespace Vectorizers {

namespace {

int distance(const BasicPoint<int>& a, const BasicPoint<int>& b)
{
    return a.distance(b);
}

// The larger distance of u's ends from s's line, and the smaller.
void offsets(const Section& s, const Section& u, float& larger, float& smaller)
{
    const float d1 = SectionMetrics::lineDistance(s, u.first);
    const float d2 = SectionMetrics::lineDistance(s, u.second);
    larger = std::max(d1, d2);
    smaller = std::min(d1, d2);
}

// Takes the better of the two directions, so one line passing close to both ends of the other is
// enough. Offsets 5 and 1 one way and 3 and 2 the other give 3 here and 2 in fitD2.
float fitD1(const Section& a, const Section& b)
{
    float la, sa, lb, sb;
    offsets(a, b, la, sa);
    offsets(b, a, lb, sb);
    return std::min(la, lb);
}

float fitD2(const Section& a, const Section& b)
{
    float la, sa, lb, sb;
    offsets(a, b, la, sa);
    offsets(b, a, lb, sb);
    return std::max(sa, sb);
}

// Whole degrees of the angle at c between p and q, by the law of cosines
// on truncated side lengths; -1 when the cosine is above 1.
int jointAngle(BasicPoint<int> c, BasicPoint<int> p, BasicPoint<int> q)
{
    long long sp = squaredPointDistance(c, p);
    long long sq = squaredPointDistance(c, q);
    long long spq = squaredPointDistance(p, q);
    double a = std::floor(std::sqrt(static_cast<double>(sp)));
    double b = std::floor(std::sqrt(static_cast<double>(sq)));
    // Cutting a short side to whole pixels would distort the angle, so squares are scaled by 100
    // and sides by 10: a squared side of 50 gives 70 tenths instead of 7.
    if (a < 20 || b < 20 || spq < 400) {
        sp *= 100;
        sq *= 100;
        spq *= 100;
        a = std::floor(std::sqrt(static_cast<double>(sp)));
        b = std::floor(std::sqrt(static_cast<double>(sq)));
    }
    // A side of no length has no angle; 0 fails the straightness test in areMergeable, as does -1.
    if (a == 0 || b == 0)
        return 0;
    const double cosine = (static_cast<double>(sp) + sq - spq) / (2 * a * b);
    if (cosine > 1)
        return -1;
    // Truncated sides can push the cosine below -1 on a straight joint. Sides (5,5) and (-5,-5)
    // give -10000 / 9800, which is held at -1 and yields 180.
    return static_cast<int>(std::acos(std::max(-1.0, cosine)) * 180.0 / M_PI);
}

} // namespace

void BaseCcxVectorizerDataFixer::fix()
{
    if (!mpData)
        return;
    // Runs before the loop because fixVector reads the limits it sets.
    init();
    for (Vector& v : mpData->vectors)
        fixVector(v);
}

void NarrowWedgeFixer::init()
{
    const int lineWidth = Image::CcxImageMetricsMeta::getAvgLongVectorWidthOfAllGraphics(false);
    // The mean is truncated from whole-pixel widths: lines two or more pixels
    // wide measure up to a pixel over it. A wedge turned back here is still
    // kept when its ink widens.
    widthLimit = lineWidth >= 2 ? lineWidth + 1 : lineWidth;
    shortWidthLimit = lineWidth + 4;
    const int size = Image::CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(false);
    shortLengthLimit = size <= 10 ? 10 : size;
}

void NarrowWedgeFixer::fixVector(Vector& v)
{
    if (!(v.kind & (Vector::WedgeFirst | Vector::WedgeSecond)))
        return;
    // A short stroke joined at both ends gets the looser limit. With a mean line width of 2, a
    // wedge 5 wide and 8 long becomes a line if connected (limit 6), but stays a wedge if an end
    // is free (limit 3).
    const bool shortConnected = v.centre.length <= shortLengthLimit && !v.freeStart && !v.freeEnd;
    if (v.width <= (shortConnected ? shortWidthLimit : widthLimit))
        v.kind = Vector::Line;
}

// The result packs two choices: 2 is added when a's second end is the near one, 1 when b's is.
// Ties go to the lower code.
int VectorPairMerger::nearestEnds(const Vector& a, const Vector& b)
{
    const long long ss = squaredPointDistance(a.centre.first, b.centre.first);
    const long long se = squaredPointDistance(a.centre.first, b.centre.second);
    const long long es = squaredPointDistance(a.centre.second, b.centre.first);
    const long long ee = squaredPointDistance(a.centre.second, b.centre.second);
    if (ee < ss && ee < se && ee < es)
        return 3;
    if (es < ss && es < se)
        return 2;
    if (se < ss)
        return 1;
    return 0;
}

void VectorPairMerger::joinFarEnds(Vector& a, const Vector& b)
{
    const int near = nearestEnds(a, b);
    // The far pair is the opposite one.
    const bool aFarIsEnd = near < 2;
    const bool bFarIsEnd = near % 2 == 0;
    // Ends and flags are copied out before a is overwritten, and each flag travels with its end.
    // For (0,0)-(10,0) and (12,0)-(30,0) the code is 2 and the result (0,0)-(30,0); a's far end
    // comes first.
    const BasicPoint<int> p1 = aFarIsEnd ? a.centre.second : a.centre.first;
    const BasicPoint<int> p2 = bFarIsEnd ? b.centre.second : b.centre.first;
    const bool f1 = aFarIsEnd ? a.freeEnd : a.freeStart;
    const bool f2 = bFarIsEnd ? b.freeEnd : b.freeStart;
    a.centre.init(p1, p2);
    a.freeStart = f1;
    a.freeEnd = f2;
}

bool VectorPairMerger::mergeToArrow(Vector& line, const Vector& head, Vector::ItemType kind)
{
    // Other kinds are refused before the line is touched. On success the line runs from the
    // shaft's far end to the head's and keeps its own width.
    if (kind != Vector::ArrowOther && kind != Vector::ArrowBeyond)
        return false;
    joinFarEnds(line, head);
    line.kind = kind;
    return true;
}

bool VectorPairMerger::areMergeable(const Vector& a, const Vector& b, int tolerance)
{
    const int near = nearestEnds(a, b);
    const bool aNearIsEnd = near >= 2;
    const bool bNearIsEnd = near % 2 == 1;
    const BasicPoint<int> an = aNearIsEnd ? a.centre.second : a.centre.first;
    const BasicPoint<int> bn = bNearIsEnd ? b.centre.second : b.centre.first;
    const BasicPoint<int> af = aNearIsEnd ? a.centre.first : a.centre.second;
    const BasicPoint<int> bf = bNearIsEnd ? b.centre.first : b.centre.second;
    if (distance(an, bn) > 3)
        return false;
    // A free end is a real stroke end, so both facing ends must be connected.
    if ((aNearIsEnd ? a.freeEnd : a.freeStart) || (bNearIsEnd ? b.freeEnd : b.freeStart))
        return false;
    if (std::abs(a.width - b.width) > 3)
        return false;
    // Refused only when both measures fail; being cut to whole pixels, an offset of 4.9 still
    // passes a tolerance of 4.
    if (static_cast<int>(fitD1(a.centre, b.centre)) > tolerance &&
        static_cast<int>(fitD2(a.centre, b.centre)) > tolerance)
        return false;
    // Shifts b so the near ends coincide and the small gap does not bend the measured angle. With
    // near ends (100,0) and (103,1), a far end at (150,1) moves to (147,0).
    const BasicPoint<int> moved(bf.x + an.x - bn.x, bf.y + an.y - bn.y);
    if (jointAngle(an, af, moved) < 173)
        return false;
    const BasicPoint<int> ma((a.centre.first.x + a.centre.second.x) / 2, (a.centre.first.y + a.centre.second.y) / 2);
    const BasicPoint<int> mb((b.centre.first.x + b.centre.second.x) / 2, (b.centre.first.y + b.centre.second.y) / 2);
    // The line through both midpoints must also fit each piece, which turns away parallel pieces
    // set too far apart sideways.
    const Section m(ma, mb);
    if (static_cast<int>(std::max(fitD1(a.centre, m), fitD1(b.centre, m))) > tolerance)
        return false;
    // Pieces that overlap lengthwise fall short here: lengths 40 and 30 need far ends at least 67
    // apart.
    return distance(af, bf) >= a.centre.length + b.centre.length - 3;
}

void BrokenLineFixer::fix()
{
    if (!mpData)
        return;
    std::list<Vector>& list = mpData->vectors;
    // Also keeps std::next below from stepping past the end of an empty list.
    if (list.size() < 2 || list.size() > 4)
        return;
    for (auto previous = list.begin(), it = std::next(list.begin()); it != list.end(); ++previous, ++it)
        if (!VectorPairMerger::areMergeable(*it, *previous, 4))
            return;
    Vector& first = list.front();
    const Vector& last = list.back();
    if (!VectorPairMerger::areMergeable(first, last, 4))
        return;
    VectorPairMerger::joinFarEnds(first, last);
    first.kind = Vector::Line;
    // Last refers into the list, so its width is read before the list is cut to one. Widths 3 and
    // 4 give 3.
    first.width = (first.width + last.width) / 2;
    // Only a join leaves the other pieces behind.
    list.resize(1);
}

} // namespace Vectorizers
