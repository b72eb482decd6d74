/*
 * Builds a stroke from one or two border sections and measures how its width changes along its
 * length. The node constructor sets the order: Get pairs a graph node with its first neighbour and
 * sets borders, free ends and axis, computeScore measures distances from that axis, and calcType
 * settles the kind from the score. A negative width means not yet measured, and calcScore relies
 * on it to decide whether to compute. Both borders are held running from the first end to the
 * second, which the axis and the wedge sums depend on. Extending and splitting work on the centre
 * line alone.
 */
#include "batch/vectorisation/Vector.h"
#include "batch/vectorisation/PointMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "batch/settings/Parameters.h"

namespace Vectorizers {

namespace {

using Talvo::Utils::Param;

int parameter(Param key)
{
    return Talvo::Utils::Parameters::get(key);
}

BasicBox<int> boxOf(const Section& s)
{
    return BasicBox<int>(s.first, s.second);
}

// Columns (or rows) two inclusive ranges share.
int overlap(int a0, int a1, int b0, int b1)
{
    // Both ends count, hence the + 1: 2..5 and 5..9 share one column, while disjoint ranges are
    // held at 0.
    return std::max(0, std::min(a1, b1) - std::max(a0, b0) + 1);
}

// A contour never has more break points than this.
const int kWalkLimit = 1 << 20;

} // namespace

bool PositionPredicate::operator()(const BasicPoint<int>& a, const BasicPoint<int>& b) const
{
    return squaredPointDistance(vector.centre.first, a) < squaredPointDistance(vector.centre.first, b);
}

Vector::Vector() : freeStart(false), freeEnd(false), width(-1), score(-1), kind(None)
{
}

Vector::Vector(const Section& s, int w, ItemType k)
    : centre(s.first, s.second), freeStart(true), freeEnd(true), width(w), score(0), kind(k)
{
}

// A width of -1 makes the next calcScore run computeScore, which without nodes settles on width 0,
// score 0 and Line.
Vector::Vector(const BasicPoint<int>& p1, const BasicPoint<int>& p2, int w, ItemType k)
    : centre(p1, p2), freeStart(true), freeEnd(true), width(w), score(0), kind(k)
{
}

Vector::Vector(const Section& b1, const Section& b2, int charSize)
    : border1(b1), border2(b2.second, b2.first), freeStart(true), freeEnd(true), width(0), score(0), kind(Line)
{
    // The axis must exist before the width, which is measured from it.
    BasicPoint<int> p1, p2;
    getVectorEndPoints(p1, p2, charSize);
    centre.init(p1, p2);
    // Half the sum of four end distances is the mean distance of one border plus that of the
    // other. Distances 2, 2, 3 and 3 give 10 * 0.5 + 0.5, cut to a width of 5.
    const float sum = SectionMetrics::lineDistance(centre, border1.first) +
                      SectionMetrics::lineDistance(centre, border1.second) +
                      SectionMetrics::lineDistance(centre, border2.first) +
                      SectionMetrics::lineDistance(centre, border2.second);
    width = static_cast<int>(static_cast<double>(sum) * 0.5 + 0.5);
}

Vector::Vector(SectionGraph* graph, SectionGraphNode node, int charSize) : Vector()
{
    Get(graph, node, charSize);
    computeScore();
    calcType();
}

// Follows the contour from start until it meets one of the vector's own two fractions. With check
// set it only looks, and fails at the first used fraction; without it, it marks what it passes and
// always returns true. An open contour, a fraction that follows itself or a return to start also
// ends the walk with true.
bool Vector::traverseFractions(const Fraction& start, bool check)
{
    if (node1.Null() || node2.Null())
        return true;
    const Fraction stop1 = node1.Value().fraction;
    const Fraction stop2 = node2.Value().fraction;
    Fraction f = start;
    for (int guard = kWalkLimit; f.start && guard > 0; --guard) {
        // Tested before the used flag, so the stroke's own borders are neither marked nor held
        // against its cap.
        if (f == stop1 || f == stop2)
            return true;
        if (check && f.Used())
            return false;
        if (!check)
            f.SetUsed();
        const Fraction next = f.Next();
        if (!next.start || next == f || next == start)
            return true;
        f = next;
    }
    return true;
}

void Vector::Get(SectionGraph*, SectionGraphNode node, int charSize)
{
    node1 = node;
    node2 = node.FirstEdge().Null() ? SectionGraphNode() : node.FirstEdge().ToNode();
    width = -1;
    score = -1;
    if (node2.Null()) {
        border1 = node.Value().section;
        border2 = Section(border1.second, border1.first);
        BasicPoint<int> p1, p2;
        getVectorEndPoints(p1, p2, charSize);
        centre.init(p1, p2);
        return;
    }
    SectionFr& f1 = node1.Value();
    SectionFr& f2 = node2.Value();
    f1.Extend(f2, 2.0f);
    f2.Extend(f1, 2.0f);

    // The cap between the end of one border and the start of the other.
    auto capIsFree = [&](const Fraction& from, const Fraction& to) {
        const Fraction after = from.Next();
        BrPoint* end = from.End();
        // A cap is free outright when its contour path is under three times the straight gap, and
        // its fractions are then marked used. With a gap of 6, a path of 14 steps passes; one of
        // 25 is free only if no fraction on it is already used.
        if (from.OnSameContour(to) && end && to.start) {
            const long long g = end->DistanceOnContourForward(*to.start);
            const long long o = end->point.distance(to.start->point);
            if (g < 3 * o)
                return traverseFractions(after, false);
        }
        return traverseFractions(after, true);
    };
    freeEnd = capIsFree(f1.fraction, f2.fraction);
    freeStart = capIsFree(f2.fraction, f1.fraction);

    // The sections are read only after both Extend calls. The second is turned round because the
    // contour runs up one side of the stroke and back down the other.
    border1 = Section(f1.section.first, f1.section.second);
    border2 = Section(f2.section.second, f2.section.first);
    BasicPoint<int> p1, p2;
    getVectorEndPoints(p1, p2, charSize);
    centre.init(p1, p2);
}

void Vector::getVectorEndPoints(BasicPoint<int>& p1, BasicPoint<int>& p2, int charSize) const
{
    const int l1 = border1.length;
    const int l2 = border2.length;
    const double d = 1.2 * charSize;
    const double f = 0.33 * std::min(l1, l2);
    // The tolerance is the larger of 1.2 character sizes and about a third of the shorter border,
    // but at least 15. For character size 10 and lengths 60 and 40 it is 15; the difference of 20
    // exceeds it, so the longer border alone becomes the axis. Lengths 50 and 40 are averaged end
    // by end.
    const int e = d < 15 && f < 15 ? 15 : static_cast<int>(std::max(d, f));
    if (std::abs(l1 - l2) > e) {
        const Section& longer = l1 <= l2 ? border2 : border1;
        p1 = longer.first;
        p2 = longer.second;
    } else {
        p1 = BasicPoint<int>((border1.first.x + border2.first.x) / 2, (border1.first.y + border2.first.y) / 2);
        p2 = BasicPoint<int>((border1.second.x + border2.second.x) / 2, (border1.second.y + border2.second.y) / 2);
    }
    // Coinciding ends would leave the axis without a direction, so they are spread to two pixels
    // vertically.
    if (p1 == p2) {
        p1.y -= 1;
        p2.y += 1;
    }
}

// Walks the border's contour points, adding each distance from the axis to sum and count for the
// mean width. Over the first and last thirds of the contour length it also adds step length times
// the two neighbouring distances, which is twice the area between border and axis. The results are
// added to the arguments, so two borders can share them.
void Vector::calcContourPointDistanceSum(SectionFr& border, int& count, float& sum, float& nearStart,
                                         float& nearEnd)
{
    BrPoint* s = border.fraction.Start();
    BrPoint* e = border.fraction.End();
    if (!s || !e || !s->Next(0))
        return;
    const int g = border.fraction.Length() / 3;
    auto d = [&](BrPoint* p) { return SectionMetrics::lineDistance(centre, p->point); };
    auto fwd = [](BrPoint* a, BrPoint* b) { return static_cast<float>(a->DistanceOnContourForward(*b)); };
    auto near = [&](BrPoint* p, int limit) {
        return std::abs(p->point.x - e->point.x) <= limit && std::abs(p->point.y - e->point.y) <= limit;
    };
    BrPoint* n = s->Next(0);
    if (std::abs(n->point.x - s->point.x) > 3 || std::abs(n->point.y - s->point.y) > 3) {
        for (int guard = kWalkLimit; n != e && guard > 0; --guard) {
            if (s->DistanceOnContourForward(*n) < e->DistanceOnContourBackward(*n))
                break;
            n = n->Next(0);
        }
    }
    BrPoint* p = s;
    float ep = d(s);
    float f = d(n);
    sum += ep;
    count += 1;
    // One budget serves all the loops below, so a contour that does not meet the end point still
    // stops.
    int guard = kWalkLimit;
    while (fwd(s, n) < g && n != e && --guard > 0) {
        nearStart += fwd(p, n) * (ep + f);
        p = n;
        n = n->Next(0);
        sum += f;
        count += 1;
        ep = f;
        f = d(n);
    }
    const float span = fwd(p, n);
    // The third's boundary usually falls between two points, so the distance there is
    // interpolated. With p at step 8, n at 14, g 10 and distances 3 and 6, r is 2, the distance at
    // the boundary is 4, and (4 + 3) * 2 = 14 is added.
    float r = g - fwd(s, p);
    if (span != 0)
        nearStart += (((span - r) * ep + f * r) / span + ep) * r;
    while (fwd(s, n) < 2 * g && n != e && --guard > 0) {
        p = n;
        n = n->Next(0);
        sum += f;
        count += 1;
        ep = f;
        f = d(n);
    }
    const float h = fwd(p, n);
    const float k = 2 * g - fwd(s, p);
    // Here r is the part of the step beyond the two-thirds mark, which belongs to the last third.
    r = h - k;
    if (h != 0)
        nearEnd += ((ep * r + k * f) / h + f) * r;
    BrPoint* n2 = n->Next(0);
    float t = d(n2);
    sum += f;
    count += 1;
    if (n == e || near(n, 1))
        return;
    while (--guard > 0) {
        nearEnd += fwd(n, n2) * (f + t);
        sum += t;
        count += 1;
        if (n2 == e || near(n2, 1))
            break;
        n = n2;
        n2 = n2->Next(0);
        f = t;
        t = d(n2);
    }
}

void Vector::computeScore()
{
    if (node1.Null() || node2.Null()) {
        // Raising -1 to 0 marks an unpaired vector as measured, so calcScore does not compute it
        // again.
        width = std::max(0, width);
        score = 0;
        kind = Line;
        return;
    }
    const int l1 = node1.Value().fraction.Length();
    const int l2 = node2.Value().fraction.Length();
    int count = 0;
    float sum = 0, a = 0, b = 0;
    calcContourPointDistanceSum(node1.Value(), count, sum, a, b);
    // The sums are passed swapped: the second border runs the other way, so its start lies at the
    // vector's second end.
    calcContourPointDistanceSum(node2.Value(), count, sum, b, a);
    // The mean distance covers one side of the axis, so it is doubled before rounding.
    width = count > 0 ? static_cast<int>(sum * 2.0 / count + 0.5) : 0;
    scoreFromSums(a, b, l1, l2, score, kind);
}

void Vector::scoreFromSums(float nearStart, float nearEnd, int length1, int length2, int32_t& score,
                           ItemType& kind)
{
    // The thirds are cut to whole steps per border, as in the walk that made the sums.
    const float t = static_cast<float>(length1 / 3 + length2 / 3);
    // Borders too short to have thirds carry no wedge.
    if (t == 0) {
        score = 0;
        kind = Line;
        return;
    }
    // The sums hold twice the area, so dividing by the steps gives the full width at that end,
    // here in tenths of a pixel. With lengths 60 and 60, t is 40; sums of 80 and 200 give 20 and
    // 50, hence WedgeSecond with score 30.
    const float sa = 10 * nearStart / t;
    const float sb = 10 * nearEnd / t;
    if (sb > sa) {
        kind = WedgeSecond;
        score = static_cast<int>(sb - sa);
    } else if (sa > sb) {
        kind = WedgeFirst;
        score = static_cast<int>(sa - sb);
    } else {
        kind = Line;
        score = 0;
    }
}

int Vector::calcScore(int, int, int)
{
    if (width >= 0)
        return score;
    computeScore();
    return score;
}

void Vector::calcType()
{
    // A wedge whose ends differ by no more than the limit counts as a line. Arrow and wavy kinds
    // keep their kind whatever the limit.
    const int limit = parameter(Param::MaxLineScore) + parameter(Param::MaxLineScoreMargin);
    if (score < 0)
        kind = None;
    else if (!(kind & (ArrowBeyond | ArrowOther | WavyPiece)) && score <= limit)
        kind = Line;
}

bool Vector::extend(const Section& s)
{
    if (s.length <= 5)
        return false;
    const BasicBox<int> b1 = boxOf(centre);
    const BasicBox<int> b2 = boxOf(s);
    const int xo = overlap(b1.xMin, b1.xMax, b2.xMin, b2.xMax);
    const int yo = overlap(b1.yMin, b1.yMax, b2.yMin, b2.yMax);
    // Boxes sharing at most two columns or rows, as two upright lines do, say little about
    // closeness. Both must then be nearly upright or nearly level, run beside each other for more
    // than two pixels, lie within kExtendGap and have boxes of similar thickness.
    if (std::min(xo, yo) <= 2) {
        const int gap = b1.Abs_Dist(b2);
        const int w1 = b1.xMax - b1.xMin, w2 = b2.xMax - b2.xMin;
        const int h1 = b1.yMax - b1.yMin, h2 = b2.yMax - b2.yMin;
        const bool vertical = std::abs(centre.first.x - centre.second.x) <= 3 && std::abs(s.first.x - s.second.x) <= 3 &&
                              yo > 2 && gap <= kExtendGap && std::abs(w1 - w2) <= 2;
        const bool horizontal = !vertical && std::abs(centre.first.y - centre.second.y) <= 3 &&
                                std::abs(s.first.y - s.second.y) <= 3 && xo > 2 && gap <= kExtendGap && std::abs(h1 - h2) <= 2;
        if (!vertical && !horizontal)
            return false;
    }
    const SectionRelation r = centre.relationTo(s, 3 * parameter(Param::EpyslonConst), parameter(Param::DeltaConst));
    if (!(r.relation & SectionRelation::TouchesLine))
        return false;
    const BasicPoint<int> ends[4] = {centre.first, centre.second, s.first, s.second};
    static const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    // The new centre joins the two farthest of the four ends: (0,0)-(50,0) and (40,1)-(80,1) give
    // (0,0)-(80,1). A tie keeps the earlier pair, so a section that adds no length leaves the
    // centre alone.
    int best = 0;
    long long bestD = -1;
    for (int i = 0; i < 6; ++i) {
        const long long d = squaredPointDistance(ends[pairs[i][0]], ends[pairs[i][1]]);
        if (d > bestD) {
            bestD = d;
            best = i;
        }
    }
    centre.init(ends[pairs[best][0]], ends[pairs[best][1]]);
    return true;
}

void Vector::split(std::list<BasicPoint<int>>& points, std::list<Vector>& pieces) const
{
    // Cleared even when there are no cuts, so an empty result means the vector was not split.
    pieces.clear();
    if (points.empty())
        return;
    std::vector<BasicPoint<int>> cuts(points.begin(), points.end());
    // The points may come in any order: cuts at 20 and 10 on a line from 0 to 30 give 0-10, 10-20
    // and 20-30.
    std::stable_sort(cuts.begin(), cuts.end(), PositionPredicate(*this));
    cuts.insert(cuts.begin(), centre.first);
    cuts.push_back(centre.second);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const BasicPoint<int>& a = cuts[i];
        const BasicPoint<int>& b = cuts[i + 1];
        // The second border is given reversed because the constructor turns it round; both then
        // lie on the cut line and the width is 0.
        Vector piece(Section(a, b), Section(b, a), 0);
        const bool atFirst = i == 0;
        const bool atSecond = i + 2 == cuts.size();
        // Only the outer ends inherit the free flags; an end made by a cut joins the next piece.
        piece.freeStart = atFirst ? freeStart : false;
        piece.freeEnd = atSecond && !atFirst ? freeEnd : false;
        pieces.push_back(piece);
    }
}

} // namespace Vectorizers
