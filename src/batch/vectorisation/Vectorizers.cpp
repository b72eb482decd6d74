#include "batch/vectorisation/Vectorizers.h"
#include "batch/vectorisation/PointMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "batch/geometry/BoxGrid.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/settings/Parameters.h"

namespace Vectorizers {

namespace {

using Talvo::Utils::Param;

Talvo::Utils::Parameters& parameters()
{
    return *Talvo::Utils::ParametersFactory::create();
}

// std::lround, inline for the ink probes that call it half a million times
// a drawing: halves away from zero. The difference from the truncated value
// is exact below 2^52; larger values and NaN go to std::lround.
BasicBox<int> centreBox(const Vector& v)
{
    return BasicBox<int>(v.centre.first, v.centre.second);
}

long roundHalfAway(double value)
{
    if (!(std::fabs(value) < 4503599627370496.0))
        return std::lround(value);
    const long truncated = static_cast<long>(value);
    const double rest = value - static_cast<double>(truncated);
    if (rest >= 0.5)
        return truncated + 1;
    if (rest <= -0.5)
        return truncated - 1;
    return truncated;
}

// Whole degrees of the angle at w between p and q, as splitVector measures
// it: the law of cosines on truncated sides, on ten-fold coordinates for
// short sides.
int angleAt(const BasicPoint<int>& w, const BasicPoint<int>& p, const BasicPoint<int>& q)
{
    auto measure = [&](double scale, double& a2, double& b2, double& c2, double& a, double& b) {
        auto sq = [&](const BasicPoint<int>& u, const BasicPoint<int>& v) {
            const double dx = static_cast<double>(static_cast<long long>(u.x * scale) - static_cast<long long>(v.x * scale));
            const double dy = static_cast<double>(static_cast<long long>(u.y * scale) - static_cast<long long>(v.y * scale));
            return dx * dx + dy * dy;
        };
        a2 = sq(w, p);
        b2 = sq(w, q);
        c2 = sq(p, q);
        a = std::floor(std::sqrt(a2));
        b = std::floor(std::sqrt(b2));
    };
    double a2, b2, c2, a, b;
    measure(1.0, a2, b2, c2, a, b);
    if (a < 20 || b < 20 || c2 < 400)
        measure(10.0, a2, b2, c2, a, b);
    if (a == 0 || b == 0)
        return 0;
    double cosine = (a2 + b2 - c2) / (2 * a * b);
    cosine = std::max(-1.0, std::min(1.0, cosine));
    return static_cast<int>(std::acos(cosine) * 180.0 / M_PI);
}

void markUsed(SectionGraphNode node)
{
    node.SetStatus((node.GetStatus() & ~0xFF) | SectionGraph::UsedStatus);
}

// A straight line fitted to points: through the centroid along the main
// axis.
struct FittedLine {
    double x = 0, y = 0, dx = 0, dy = 0;
    bool valid = false;
};

// Calls take(x, y) for the contour pixels from the level-0 break point
// start up to, not including, end: the break points and the straight runs
// between them. Stops after one turn when end is not met.
template <typename Take>
void walkContour(BrPoint* start, BrPoint* end, Take take)
{
    BrPoint* p = start;
    for (int guard = 1 << 20; p && guard > 0; --guard) {
        BrPoint* q = p->Next(0);
        if (!q)
            break;
        const int dx = q->point.x - p->point.x, dy = q->point.y - p->point.y;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int k = 0; k < steps; ++k)
            take(p->point.x + static_cast<double>(dx) * k / steps, p->point.y + static_cast<double>(dy) * k / steps);
        p = q;
        if (p == end || p == start)
            break;
    }
}

// Fits the contour of a border fraction (its level-0 break points with the
// straight runs between them) where its foot lies in the middle four
// fifths of the border's section, away from the rounded caps.
FittedLine fitBorder(const SectionFr& border)
{
    FittedLine line;
    BrPoint* start = border.fraction.Start();
    BrPoint* end = border.fraction.End();
    const Section& s = border.section;
    const double sx = s.second.x - s.first.x, sy = s.second.y - s.first.y;
    const double length2 = sx * sx + sy * sy;
    if (!start || !end || length2 < 16)
        return line;
    std::vector<std::pair<double, double>> points;
    auto take = [&](double x, double y) {
        const double t = ((x - s.first.x) * sx + (y - s.first.y) * sy) / length2;
        if (t >= 0.1 && t <= 0.9)
            points.emplace_back(x, y);
    };
    walkContour(start, end, take);
    take(end->point.x, end->point.y);
    if (points.size() < 4)
        return line;
    for (const auto& q : points) {
        line.x += q.first;
        line.y += q.second;
    }
    line.x /= points.size();
    line.y /= points.size();
    double sxx = 0, syy = 0, sxy = 0;
    for (const auto& q : points) {
        sxx += (q.first - line.x) * (q.first - line.x);
        syy += (q.second - line.y) * (q.second - line.y);
        sxy += (q.first - line.x) * (q.second - line.y);
    }
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    line.dx = std::cos(angle);
    line.dy = std::sin(angle);
    line.valid = true;
    return line;
}

// Moves a wedge's narrow end to where its two borders meet. A wedge's tip
// thins below a pixel before it ends, so the ink, and the break points
// with it, stop short of the tip; the more so the more the drawing is
// blurred. The borders' lines still meet at the tip. A tip joined to other
// strokes ends in their ink, where the borders' lines still run apart: it
// is left to the junction step.
void extendWedgeTip(Vector& v)
{
    if (!(v.kind & (Vector::WedgeFirst | Vector::WedgeSecond)) || v.node1.Null() || v.node2.Null())
        return;
    if (!(v.kind == Vector::WedgeFirst ? v.freeEnd : v.freeStart))
        return;
    const FittedLine a = fitBorder(v.node1.Value());
    const FittedLine b = fitBorder(v.node2.Value());
    if (!a.valid || !b.valid)
        return;
    const double cross = a.dx * b.dy - a.dy * b.dx;
    if (std::fabs(cross) < 1e-3)
        return;
    const double along = ((b.x - a.x) * b.dy - (b.y - a.y) * b.dx) / cross;
    const double apexX = a.x + along * a.dx, apexY = a.y + along * a.dy;
    const bool narrowAtSecond = v.kind == Vector::WedgeFirst;
    const BasicPoint<int> narrow = narrowAtSecond ? v.centre.second : v.centre.first;
    const BasicPoint<int> wide = narrowAtSecond ? v.centre.first : v.centre.second;
    const double ux = narrow.x - wide.x, uy = narrow.y - wide.y;
    const double length = std::hypot(ux, uy);
    if (length < 1)
        return;
    // The apex must lie ahead of the narrow end on the axis, near it.
    const double ahead = ((apexX - wide.x) * ux + (apexY - wide.y) * uy) / length - length;
    const double aside = std::fabs((apexX - wide.x) * uy - (apexY - wide.y) * ux) / length;
    if (ahead <= 0.5 || ahead > 0.5 * length || aside > std::max(2.0, 0.5 * v.width))
        return;
    const BasicPoint<int> tip(static_cast<int>(std::lround(wide.x + (length + ahead) * ux / length)),
                              static_cast<int>(std::lround(wide.y + (length + ahead) * uy / length)));
    if (narrowAtSecond)
        v.centre.init(wide, tip);
    else
        v.centre.init(tip, wide);
}

// The narrow and wide ends of a wedge vector, its length and whether its
// narrow end is free; false when v is no wedge.
bool wedgeEnds(const Vector& v, BasicPoint<int>& narrow, BasicPoint<int>& wide, double& length, bool& narrowFree)
{
    if (!(v.kind & (Vector::WedgeFirst | Vector::WedgeSecond)))
        return false;
    const bool narrowAtSecond = v.kind == Vector::WedgeFirst;
    narrow = narrowAtSecond ? v.centre.second : v.centre.first;
    wide = narrowAtSecond ? v.centre.first : v.centre.second;
    length = std::hypot(narrow.x - wide.x, narrow.y - wide.y);
    narrowFree = narrowAtSecond ? v.freeEnd : v.freeStart;
    return true;
}

// Moves a wedge's narrow end to tip.
void moveNarrowEnd(Vector& v, const BasicPoint<int>& tip)
{
    const BasicPoint<int> first = v.centre.first, second = v.centre.second;
    if (v.kind == Vector::WedgeFirst)
        v.centre.init(first, tip);
    else
        v.centre.init(tip, second);
}

// A wedge's tip drawn onto another stroke thins below the threshold just
// before it: its ink ends in a narrow gap with the other ink beyond, where
// the tip is. Moves a free narrow end across such a gap, no wider than a
// quarter of the wedge, to the first ink beyond it; false when there is no
// gap or no ink.
bool crossTipGap(Vector& v, Bitmap& page)
{
    BasicPoint<int> narrow, wide;
    double length = 0;
    bool narrowFree = false;
    if (!wedgeEnds(v, narrow, wide, length, narrowFree) || !narrowFree || length < 8)
        return false;
    const double ux = (narrow.x - wide.x) / length, uy = (narrow.y - wide.y) / length;
    const int reach = static_cast<int>(0.25 * length);
    auto at = [&](int step) {
        return BasicPoint<int>(static_cast<int>(std::lround(narrow.x + step * ux)),
                               static_cast<int>(std::lround(narrow.y + step * uy)));
    };
    int step = 0;
    // Out of the wedge's own ink first.
    while (step <= reach && page.is_set(at(step).x, at(step).y))
        ++step;
    const int gapStart = step;
    while (step <= reach && !page.is_set(at(step).x, at(step).y))
        ++step;
    if (step > reach || step == gapStart)
        return false;
    moveNarrowEnd(v, at(step));
    return true;
}

// The page's ink about a vector's axis, at a distance along it from its
// first end and across it, in pixels.
class AxisInk
{
public:
    AxisInk(const Section& centre, Bitmap& bitmap) : c(centre), page(bitmap)
    {
        const double sx = c.second.x - c.first.x, sy = c.second.y - c.first.y;
        length = std::hypot(sx, sy);
        ux = length > 0 ? sx / length : 0;
        uy = length > 0 ? sy / length : 0;
    }
    bool at(double along, double across) const
    {
        return page.is_set(static_cast<int>(roundHalfAway(c.first.x + along * ux - across * uy)),
                           static_cast<int>(roundHalfAway(c.first.y + along * uy + across * ux)));
    }
    // Samples, every half pixel across, of the run of ink at `along` through
    // the inked point `start` across, no further than `reach` from the axis.
    int run(double along, double start, double reach) const
    {
        int count = 1;
        for (double across = start + 0.5; across <= reach && at(along, across); across += 0.5)
            ++count;
        for (double across = start - 0.5; across >= -reach && at(along, across); across -= 0.5)
            ++count;
        return count;
    }
    double length = 0;

private:
    const Section& c;
    Bitmap& page;
    double ux = 0, uy = 0;
};

// Mean width of the ink across v's axis over the part of its length from
// `from` to `to` (fractions of the length), sampled every half pixel along
// it. A sample is the run of ink through the axis, or through the ink within
// a pixel of it, up to 0.12 of the length (at least 3 px, at most 24 px) on
// either side: ink beyond a gap, as the outer strokes of a triple bond that
// a line runs into, is another line's. Neighbouring bonds leave that band
// within a tenth of the length of a shared atom; a double bond's partner
// lies beyond it. The wide end of a short wedge drawn at 150 dpi, 5 or 6 px,
// stays inside.
double inkWidth(const Vector& v, Bitmap& page, double from, double to)
{
    const AxisInk ink(v.centre, page);
    const double length = ink.length;
    if (length < 4 || to <= from)
        return 0;
    const double reach = std::min(24.0, std::max(3.0, 0.12 * length));
    int count = 0, steps = 0;
    for (double along = from * length; along < to * length; along += 0.5, ++steps)
        for (double across : {0.0, 0.5, -0.5, 1.0, -1.0})
            if (ink.at(along, across)) {
                count += ink.run(along, across, reach);
                break;
            }
    return steps ? 0.5 * count / steps : 0;
}

// The ink's width across v's axis as a straight function of the distance
// along it from its first end, fitted over the part from `from` to `to`
// (fractions of the length) every half pixel. A sample is the run of ink
// through the axis, so a stroke beside it counts only where it touches.
struct WidthProfile {
    double atFirst = 0, slope = 0, deviation = 0;
    bool valid = false;
    double at(double along) const { return atFirst + slope * along; }
};

WidthProfile fitInkWidth(const Vector& v, Bitmap& page, double from, double to)
{
    WidthProfile profile;
    const AxisInk ink(v.centre, page);
    const double length = ink.length;
    if (length < 4 || to <= from)
        return profile;
    const double reach = 0.5 * length;
    std::vector<std::pair<double, double>> samples; // along, width
    for (double along = from * length; along <= to * length; along += 0.5)
        if (ink.at(along, 0))
            samples.emplace_back(along, 0.5 * ink.run(along, 0, reach));
    double n = static_cast<double>(samples.size()), sa = 0, sw = 0, saa = 0, saw = 0;
    for (const auto& [along, width] : samples) {
        sa += along;
        sw += width;
        saa += along * along;
        saw += along * width;
    }
    const double spread = n * saa - sa * sa;
    if (n < 6 || spread <= 0)
        return profile;
    profile.slope = (n * saw - sa * sw) / spread;
    profile.atFirst = (sw - profile.slope * sa) / n;
    double squares = 0;
    for (const auto& [along, width] : samples)
        squares += (width - profile.at(along)) * (width - profile.at(along));
    profile.deviation = std::sqrt(squares / n);
    profile.valid = true;
    return profile;
}

// A wedge's ink ends where its tip thins below half a pixel, so short of
// the tip by half a pixel over the rate at which the width grows: for a
// given shape the same number of pixels at every resolution, more than the
// tolerance of a small drawing. Moves a free narrow end that far beyond the
// last ink on the axis, the rate taken from the ink's width fitted along
// the middle of the wedge, when that lies ahead of the end by no more than
// a quarter of the wedge's length.
void reachThinnedTip(Vector& v, Bitmap& page)
{
    BasicPoint<int> narrow, wide;
    double length = 0;
    bool narrowFree = false;
    if (!wedgeEnds(v, narrow, wide, length, narrowFree) || !narrowFree || length < 8)
        return;
    const bool narrowAtSecond = v.kind == Vector::WedgeFirst;
    // The wide half gives the width at the wide end: stairs of the thin
    // half would pull it down.
    const WidthProfile profile = narrowAtSecond ? fitInkWidth(v, page, 0.05, 0.5) : fitInkWidth(v, page, 0.5, 0.95);
    const double slope = narrowAtSecond ? -profile.slope : profile.slope;
    const double wideWidth = profile.at(narrowAtSecond ? 0 : length);
    if (!profile.valid || slope <= 0 || wideWidth < 1.5)
        return;
    const double ux = (narrow.x - wide.x) / length, uy = (narrow.y - wide.y) / length;
    // The last ink pixel along the axis, by its centre's place on the axis.
    double inkEnd = 0.5 * length;
    for (double along = inkEnd; along <= 1.25 * length; along += 0.5) {
        bool found = false;
        for (double across : {0.0, 0.5, -0.5}) {
            const int x = static_cast<int>(std::lround(wide.x + along * ux - across * uy));
            const int y = static_cast<int>(std::lround(wide.y + along * uy + across * ux));
            if (page.is_set(x, y)) {
                inkEnd = std::max(inkEnd, (x - wide.x) * ux + (y - wide.y) * uy);
                found = true;
            }
        }
        if (!found)
            break;
    }
    // From the outer edge of the wide end's pixels to that of the last ink.
    const double inkLength = inkEnd + 1;
    const double tip = inkEnd + 0.5 + 0.5 * inkLength / (wideWidth - 0.5);
    const double ahead = tip - length;
    if (ahead <= 0.5 || ahead > 0.25 * length)
        return;
    moveNarrowEnd(v, BasicPoint<int>(static_cast<int>(std::lround(wide.x + tip * ux)),
                                     static_cast<int>(std::lround(wide.y + tip * uy))));
}

// A free wide end, where the border pairing leaves it, can sit a pixel or
// two to one side of the wide edge's middle: at 150 dpi beyond the
// tolerance. Moves it across the axis to the middle of the run of ink that
// crosses the axis a pixel inside the end, measured between the centres of
// its outer pixels, when that lies a pixel or more aside and the run is no
// longer than half the wedge.
void centreWideEnd(Vector& v, Bitmap& page)
{
    BasicPoint<int> narrow, wide;
    double length = 0;
    bool narrowFree = false;
    if (!wedgeEnds(v, narrow, wide, length, narrowFree) || length < 8)
        return;
    const bool wideAtFirst = v.kind == Vector::WedgeFirst;
    if (!(wideAtFirst ? v.freeStart : v.freeEnd))
        return;
    const double ux = (narrow.x - wide.x) / length, uy = (narrow.y - wide.y) / length;
    const double cx = wide.x + ux, cy = wide.y + uy;
    // The pixel a step across the axis falls in, and its centre's place
    // across the axis.
    auto pixel = [&](double across) {
        return BasicPoint<int>(static_cast<int>(std::lround(cx - across * uy)),
                               static_cast<int>(std::lround(cy + across * ux)));
    };
    auto place = [&](const BasicPoint<int>& p) { return (p.x - cx) * -uy + (p.y - cy) * ux; };
    double start = 0;
    bool found = false;
    // The axis may just miss the ink: the nearest within a pixel.
    for (double across : {0.0, 0.5, -0.5, 1.0, -1.0})
        if (!found && page.is_set(pixel(across).x, pixel(across).y)) {
            start = across;
            found = true;
        }
    if (!found)
        return;
    const double limit = 0.5 * length;
    double low = place(pixel(start)), high = low;
    for (int side : {1, -1})
        for (double across = start + 0.5 * side; std::fabs(across - start) <= limit; across += 0.5 * side) {
            const BasicPoint<int> p = pixel(across);
            if (!page.is_set(p.x, p.y))
                break;
            low = std::min(low, place(p));
            high = std::max(high, place(p));
        }
    const double shift = 0.5 * (low + high);
    if (high - low > limit || std::fabs(shift) < 1)
        return;
    const BasicPoint<int> moved(static_cast<int>(std::lround(wide.x - shift * uy)),
                                static_cast<int>(std::lround(wide.y + shift * ux)));
    if (wideAtFirst)
        v.centre.init(moved, v.centre.second);
    else
        v.centre.init(v.centre.first, moved);
}

// Whether the ink's width along v falls in a straight line from its wide
// end to nothing at or a little beyond its narrow end: the stairs of a
// drawn wedge at low resolution stay within a sixth of its width of that
// line.
bool tapersToPoint(const Vector& v, Bitmap& page, bool wideAtFirst)
{
    const WidthProfile profile = fitInkWidth(v, page, 0.1, 0.9);
    const double length = std::hypot(v.centre.second.x - v.centre.first.x, v.centre.second.y - v.centre.first.y);
    if (!profile.valid || length < 4 || (wideAtFirst ? -profile.slope : profile.slope) <= 0)
        return false;
    const double wideWidth = profile.at(wideAtFirst ? 0 : length);
    // Distance of the width's zero from the wide end.
    const double zero = wideAtFirst ? -profile.atFirst / profile.slope : length + profile.atFirst / profile.slope;
    return zero >= 0.9 * length && zero <= 1.5 * length && profile.deviation <= wideWidth / 6;
}

// The contour score and width are in whole pixels, so a wedge drawn at low
// resolution measures like a line does at a high one. A candidate line
// becomes a wedge when its ink shows one at the drawing's own scale: the
// wider half at least two and a half times as wide as the component's lines
// and a quarter wider than the other half.
template <typename Candidate> void keepInkWedges(std::list<Vector>& vectors, Bitmap& page, Candidate candidate)
{
    // The candidates whose ink widens by a quarter from one half to the
    // other, with the widths of their halves; the scale is read only then.
    struct Widening {
        Vector* v;
        double first, second;
    };
    std::vector<Widening> widening;
    for (Vector& v : vectors) {
        if (!candidate(v))
            continue;
        const double first = inkWidth(v, page, 0.15, 0.5);
        const double second = inkWidth(v, page, 0.5, 0.85);
        if (std::fabs(first - second) >= 0.25 * std::max(first, second) && std::max(first, second) > 0)
            widening.push_back({&v, first, second});
    }
    if (widening.empty())
        return;
    std::vector<double> lineWidths;
    for (const Vector& v : vectors)
        if (v.kind == Vector::Line && v.centre.length >= 8)
            lineWidths.push_back(inkWidth(v, page, 0.15, 0.85));
    // A stroke alone has no other line to give the scale: it takes the
    // thinnest line, one pixel.
    double stroke = 1;
    if (lineWidths.size() >= 2) {
        std::nth_element(lineWidths.begin(), lineWidths.begin() + lineWidths.size() / 2, lineWidths.end());
        stroke = lineWidths[lineWidths.size() / 2];
        if (stroke <= 0)
            return;
    }
    for (const Widening& w : widening) {
        Vector& v = *w.v;
        const double wide = std::max(w.first, w.second);
        // A stout wedge, under four times as long as wide, is told from a
        // short thick stroke by its width falling straight to nothing.
        const bool slender = v.centre.length >= 4 * wide;
        if (wide >= 2.5 * stroke &&
            (slender || (v.centre.length >= 2 * wide && tapersToPoint(v, page, w.first > w.second))))
            v.kind = w.first > w.second ? Vector::WedgeFirst : Vector::WedgeSecond;
    }
}

// A wedge whose tip meets other bonds ends where their ink thins it away,
// short of the atom the others share. Moves such a tip to the nearest end
// of another vector that lies no more than a sixth of the wedge's length
// (at least 3 px) from it and not behind it; of ends as near, the last in
// list order. The ends are looked up through a grid of the vectors' boxes,
// filed by list position, which follows every tip moved.
void reachTipJunctions(std::list<Vector>& vectors)
{
    std::vector<Vector*> order;
    std::unique_ptr<Geometry::BoxGrid> grid;
    std::vector<int> near;
    int index = 0;
    for (Vector& v : vectors) {
        const int at = index++;
        BasicPoint<int> narrow, wide;
        double length = 0;
        bool narrowFree = false;
        if (!wedgeEnds(v, narrow, wide, length, narrowFree) || narrowFree || length < 8)
            continue;
        if (!grid) {
            std::vector<BasicBox<int>> boxes;
            for (Vector& w : vectors) {
                order.push_back(&w);
                boxes.push_back(centreBox(w));
            }
            grid.reset(new Geometry::BoxGrid(boxes, 16));
        }
        const double ux = (narrow.x - wide.x) / length, uy = (narrow.y - wide.y) / length;
        const double radius = std::max(3.0, length / 6);
        double nearest = radius;
        const BasicPoint<int>* best = nullptr;
        // An end within radius lies within radius on each axis.
        grid->near(BasicBox<int>(narrow, narrow), static_cast<int>(std::ceil(radius)), near);
        for (int i : near) {
            const Vector& w = *order[static_cast<size_t>(i)];
            if (&w == &v)
                continue;
            for (const BasicPoint<int>* e : {&w.centre.first, &w.centre.second}) {
                const double d = std::hypot(e->x - narrow.x, e->y - narrow.y);
                const double ahead = (e->x - narrow.x) * ux + (e->y - narrow.y) * uy;
                if (d <= nearest && ahead >= -1) {
                    nearest = d;
                    best = e;
                }
            }
        }
        if (best) {
            moveNarrowEnd(v, *best);
            grid->refile(at, centreBox(v));
        }
    }
}

// The contour points walkContour gives, filed in square cells by their
// floor coordinates, so that the points near a spot are read without the
// whole contour.
class ContourPointCells {
public:
    explicit ContourPointCells(std::list<ContourBrPoints>& contours)
    {
        std::vector<std::pair<double, double>> points;
        for (ContourBrPoints& contour : contours)
            if (BrPoint* first = contour.heads[0])
                walkContour(first, first, [&](double x, double y) { points.emplace_back(x, y); });
        if (points.empty())
            return;
        double left = points[0].first, right = left, top = points[0].second, bottom = top;
        for (const auto& p : points) {
            left = std::min(left, p.first);
            right = std::max(right, p.first);
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second);
        }
        mLeft = std::floor(left);
        mTop = std::floor(top);
        // Coarser cells for a wide spread, so that the table stays small.
        for (;;) {
            mColumns = static_cast<long long>((right - mLeft) / mCell) + 1;
            mRows = static_cast<long long>((bottom - mTop) / mCell) + 1;
            if (mColumns * mRows <= (1LL << 20))
                break;
            mCell *= 2;
        }
        std::vector<size_t> count(static_cast<size_t>(mColumns * mRows) + 1, 0);
        for (const auto& p : points)
            ++count[cellOf(p.first, p.second) + 1];
        for (size_t i = 1; i < count.size(); ++i)
            count[i] += count[i - 1];
        mStart = count;
        mPoints.resize(points.size());
        for (const auto& p : points)
            mPoints[count[cellOf(p.first, p.second)]++] = p;
    }

    // Calls take(x, y) for every point, repeats included, whose cell meets
    // the square of half side `reach` around (x, y); in no useful order.
    template <typename Take>
    void near(double x, double y, double reach, Take take) const
    {
        if (mPoints.empty())
            return;
        const long long c0 = column(x - reach), c1 = column(x + reach);
        const long long r0 = row(y - reach), r1 = row(y + reach);
        for (long long r = r0; r <= r1; ++r)
            for (long long c = c0; c <= c1; ++c) {
                const size_t cell = static_cast<size_t>(r * mColumns + c);
                for (size_t i = mStart[cell]; i < mStart[cell + 1]; ++i)
                    take(mPoints[i].first, mPoints[i].second);
            }
    }

private:
    long long clampIndex(double v, long long count) const
    {
        if (!(v >= 0))
            return 0;
        const double cell = std::floor(v / mCell);
        return cell >= static_cast<double>(count - 1) ? count - 1 : static_cast<long long>(cell);
    }
    long long column(double x) const { return clampIndex(x - mLeft, mColumns); }
    long long row(double y) const { return clampIndex(y - mTop, mRows); }
    size_t cellOf(double x, double y) const { return static_cast<size_t>(row(y) * mColumns + column(x)); }

    double mLeft = 0, mTop = 0, mCell = 16;
    long long mColumns = 0, mRows = 0;
    std::vector<size_t> mStart; // per cell, and one past the last
    std::vector<std::pair<double, double>> mPoints;
};

// Moves a line's free end to the last ink along its axis: the borders'
// fractions stop where the cap begins to round off, some stroke widths
// short of the end.
void reachFreeEnds(std::list<Vector>& vectors, std::list<ContourBrPoints>& contours)
{
    std::unique_ptr<ContourPointCells> cells; // made at the first free end
    for (Vector& v : vectors) {
        // Only a stroke paired from two borders has a cap beyond them.
        if (v.kind != Vector::Line || v.node1.Null() || v.node2.Null() || v.width < 1)
            continue;
        for (int end = 0; end < 2; ++end) {
            if (!(end == 0 ? v.freeStart : v.freeEnd))
                continue;
            const BasicPoint<int> e = end == 0 ? v.centre.first : v.centre.second;
            const BasicPoint<int> o = end == 0 ? v.centre.second : v.centre.first;
            const double length = std::hypot(e.x - o.x, e.y - o.y);
            if (length < 2 * v.width)
                continue;
            const double ux = (e.x - o.x) / length, uy = (e.y - o.y) / length;
            const double acrossLimit = std::max(1.0, 0.5 * v.width + 0.5);
            const double aheadLimit = 3.0 * v.width + 4.0;
            std::vector<double> ahead;
            auto take = [&](double x, double y) {
                const double along = (x - e.x) * ux + (y - e.y) * uy;
                const double across = std::fabs((x - e.x) * uy - (y - e.y) * ux);
                if (along > 0 && along <= aheadLimit && across <= acrossLimit)
                    ahead.push_back(along);
            };
            if (!cells)
                cells.reset(new ContourPointCells(contours));
            // A point taken lies within along + across of the end on each
            // axis; one pixel more for rounding.
            cells->near(e.x, e.y, aheadLimit + acrossLimit + 1, take);
            // The ink must go on without a gap from the end.
            std::sort(ahead.begin(), ahead.end());
            double farthest = 0;
            for (double along : ahead) {
                if (along > farthest + 1.5)
                    break;
                farthest = along;
            }
            if (farthest < 1)
                continue;
            const BasicPoint<int> moved(static_cast<int>(std::lround(e.x + farthest * ux)),
                                        static_cast<int>(std::lround(e.y + farthest * uy)));
            if (end == 0)
                v.centre.init(moved, o);
            else
                v.centre.init(o, moved);
        }
    }
}

} // namespace

ContourTolerances ContourTolerances::fromParameters()
{
    return {Talvo::Utils::Parameters::get(Param::StraightFractionScore2),
            Talvo::Utils::Parameters::get(Param::ContourPolygonMaxError)};
}

CcxVectorizer::CcxVectorizer() : mpCcx(nullptr), mpImage(nullptr), mpTolerances(nullptr), mpFixers(new CcxVectorizerFixers())
{
}

CcxVectorizer::~CcxVectorizer() = default;

int CcxVectorizer::charSize(bool recompute) const
{
    return Image::CcxImageMetricsMeta::getAvgCharacterSize(mpImage, recompute);
}

void CcxVectorizer::vectorize(CCX* ccx, Image::CcxImage* image, const ContourTolerances* tolerances)
{
    setCcx(ccx);
    setImage(image);
    if (!ccx || !image || !ccx->vectorData)
        return;
    mpTolerances = tolerances;
    try {
        buildPolygon();
    } catch (...) {
        mpTolerances = nullptr;
        throw;
    }
    mpTolerances = nullptr;
    buildFractions();
    buildVectors();
}

void CcxVectorizer::buildPolygon()
{
    Talvo::Utils::Parameters& p = parameters();
    const int r = p(Param::ImageResolution);
    const int levels = p(Param::ContourPolygonLevels);
    const float startError = static_cast<float>(r * p(Param::ContourPolygonStartingError)) / 10000.0f;
    const int maxErrorValue = mpTolerances ? mpTolerances->polygonMaxError : p(Param::ContourPolygonMaxError);
    const float maxError = static_cast<float>(r * maxErrorValue) / 10000.0f;
    const int sideShortening = r * p(Param::ContourPolygonSideShorting) / 100;
    const IntTable& lineTable = p.mLineScoreTable;
    const IntTable& curveTable = p.mCurveScoreTable;
    CcxVectorData& data = *mpCcx->vectorData;
    auto add = [&](CcxContour& contour) {
        ContourBrPoints points(mpImage);
        if (mpTolerances)
            points.straightScore2 = mpTolerances->garbageScore;
        points.BuildStairs(contour, lineTable);
        if (points.Empty())
            return;
        points.BuildAllPolygons(levels, startError, maxError, sideShortening, lineTable);
        points.CreateFractions(curveTable);
        data.breakPoints.push_back(std::move(points));
    };
    add(mpCcx->externalContour);
    for (CcxContour& contour : mpCcx->internalContours)
        if (contour.length >= 30)
            add(contour);
}

void CcxVectorizer::buildFractions()
{
    CcxVectorData& data = *mpCcx->vectorData;
    for (ContourBrPoints& points : data.breakPoints) {
        if (!points.firstFraction)
            continue;
        for (BrPoint* p = points.FirstFraction(); p; points.NextFraction(p)) {
            if (ToFractionType(p->type) != Fraction::LINE)
                continue;
            Fraction f(&points, p);
            SectionFr value(f);
            SectionGraphNode node = data.sectionGraph.AddNode(value);
            node.SetStatus(SectionGraph::LineStatus);
        }
    }
    createEdges();
}

void CcxVectorizer::createEdges()
{
    Talvo::Utils::Parameters& p = parameters();
    const int r = p(Param::ImageResolution);
    const int wedgeAngle = p(Param::MaxWedgeAngle);
    const int d = r * p(Param::MaxDistanceError) / 100;
    const float mergeError = static_cast<float>(r * p(Param::FractionsMergeError)) / 100.0f / 100.0f;
    const int mergeCutOff = r * p(Param::FractionsMergeCutOff) / 100;
    const int maxLineWidth = p(Param::MaxLineWidth);
    const int parallelAngle = p(Param::FractionsParallelAngle);
    SectionGraph& graph = mpCcx->vectorData->sectionGraph;
    graph.setAvgCharSize(charSize(true));
    graph.createEdges(wedgeAngle, d * d, parallelAngle, maxLineWidth);
    graph.cutsAndMerges(mergeError, mergeCutOff);
}

void CcxVectorizer::buildVectors()
{
    CcxVectorData& data = *mpCcx->vectorData;
    SectionGraph& graph = data.sectionGraph;
    std::list<Vector>& vectors = data.vectors;
    const int size = charSize(false);
    for (SectionGraphNode n = graph.FirstNode(); !n.Null(); graph.Next(n)) {
        if (!(n.GetStatus() & SectionGraph::LineStatus) || n.FirstEdge().Null())
            continue;
        SectionGraphNode partner = n.FirstEdge().ToNode();
        vectors.push_back(Vector(&graph, n, size));
        markUsed(n);
        markUsed(partner);
    }
    if (!vectors.empty()) {
        // Each free line fraction extends the first vector, in list order,
        // that takes it. Vector::extend takes only a section whose box lies
        // within kExtendGap of the vector's, so only those are tried. The
        // grid follows every vector that changes; split pieces go last.
        std::vector<std::list<Vector>::iterator> order;
        std::vector<BasicBox<int>> boxes;
        for (auto v = vectors.begin(); v != vectors.end(); ++v) {
            order.push_back(v);
            boxes.push_back(centreBox(*v));
        }
        Geometry::BoxGrid grid(boxes, 16);
        std::vector<int> near, nearSplit;
        std::vector<std::list<Vector>::iterator> others;
        for (SectionGraphNode n = graph.FirstNode(); !n.Null(); graph.Next(n)) {
            if (!(n.GetStatus() & SectionGraph::LineStatus))
                continue;
            const Fraction& f = n.Value().fraction;
            if (!f.start || !f.End())
                continue;
            const Section s(f.start->point, f.End()->point);
            grid.near(BasicBox<int>(s.first, s.second), Vector::kExtendGap, near);
            for (int i : near) {
                auto v = order[static_cast<size_t>(i)];
                if (!v->extend(s))
                    continue;
                auto last = std::prev(vectors.end());
                grid.near(centreBox(*v), splitReach(*v), nearSplit);
                others.clear();
                for (int j : nearSplit)
                    others.push_back(order[static_cast<size_t>(j)]);
                splitVector(v, others);
                grid.refile(i, centreBox(*v));
                for (auto piece = std::next(last); piece != vectors.end(); ++piece) {
                    order.push_back(piece);
                    grid.refile(grid.size(), centreBox(*piece));
                }
                markUsed(n);
                break;
            }
        }
    } else if (graph.NumOfNodes() == 0 && mpCcx->width <= dotLimit() && mpCcx->height <= dotLimit()) {
        const BasicPoint<int> c(static_cast<int>(mpCcx->xmin + mpCcx->width * 0.5),
                                static_cast<int>(mpCcx->ymin + mpCcx->height * 0.5));
        vectors.push_back(Vector(Section(c, c), Section(c, c), 0));
    } else if (!graph.FirstNode().Null() && (graph.FirstNode().GetStatus() & SectionGraph::LineStatus)) {
        SectionGraphNode first = graph.FirstNode();
        const Section& s = first.Value().section;
        // The partner border runs the other way, so the centre is the section.
        vectors.push_back(Vector(s, Section(s.second, s.first), 0));
        markUsed(first);
    }
    removeShortCrossingVectors();
    calcVectorScore();
    Bitmap* page = mpImage ? mpImage->getBitmap() : nullptr;
    for (Vector& v : vectors) {
        if (page && crossTipGap(v, *page))
            continue;
        extendWedgeTip(v);
        if (page)
            reachThinnedTip(v, *page);
    }
    if (page)
        for (Vector& v : vectors)
            centreWideEnd(v, *page);
    reachTipJunctions(vectors);
    reachFreeEnds(vectors, data.breakPoints);
}

int CcxVectorizer::dotLimit() const
{
    // 5 px at 300 dpi, and as many times more as the resolution is higher.
    return std::max(5, 5 * parameters()(Param::ImageResolution) / 300);
}

int CcxVectorizer::splitReach(const Vector& v) const
{
    // Ends within sqrt(t) of v's ends touch them. angleAt reads 170 degrees
    // or more only where the true angle is over 142 (its sides are
    // truncated, at least ten units long): within 0.17 of v's length of its
    // line, between its ends.
    const float tenth = 0.1f * charSize(false);
    const int t = tenth >= 3 ? static_cast<int>(tenth) : 3;
    const double length = std::hypot(static_cast<double>(v.centre.second.x) - v.centre.first.x,
                                     static_cast<double>(v.centre.second.y) - v.centre.first.y);
    const double reach = std::max(std::sqrt(static_cast<double>(t)) + 1, 0.25 * length + 2);
    return reach < 1e9 ? static_cast<int>(std::ceil(reach)) : 1000000000;
}

void CcxVectorizer::splitVector(std::list<Vector>::iterator v, const std::vector<std::list<Vector>::iterator>& others)
{
    const float tenth = 0.1f * charSize(false);
    const int t = tenth >= 3 ? static_cast<int>(tenth) : 3;
    auto touch = [&](const BasicPoint<int>& a, const BasicPoint<int>& b) { return squaredPointDistance(a, b) <= t; };
    v->freeStart = true;
    v->freeEnd = true;
    std::list<BasicPoint<int>> cuts;
    for (std::list<Vector>::iterator w : others) {
        if (w == v)
            continue;
        const BasicPoint<int>& vs = v->centre.first;
        const BasicPoint<int>& ve = v->centre.second;
        if (touch(vs, w->centre.first) || touch(vs, w->centre.second)) {
            v->freeStart = false;
            continue;
        }
        if (touch(ve, w->centre.first) || touch(ve, w->centre.second)) {
            v->freeEnd = false;
            continue;
        }
        const int a1 = angleAt(w->centre.first, vs, ve);
        const int a2 = angleAt(w->centre.second, vs, ve);
        if (a1 >= 170) {
            if (a2 >= 11 && a2 <= 169) {
                cuts.push_back(w->centre.first);
                w->freeStart = false;
            }
        } else if (a2 >= 170) {
            if (a1 >= 11 && a1 <= 169) {
                cuts.push_back(w->centre.second);
                w->freeEnd = false;
            }
        }
    }
    if (cuts.empty())
        return;
    std::list<Vector> pieces;
    v->split(cuts, pieces);
    if (pieces.empty())
        return;
    *v = pieces.front();
    pieces.pop_front();
    for (const Vector& piece : pieces)
        mpCcx->addVector(piece);
}

void CcxVectorizer::removeShortCrossingVectors()
{
    std::list<Vector>& vectors = mpCcx->vectorData->vectors;
    if (vectors.size() != 2)
        return;
    const Section& a = vectors.front().centre;
    const Section& b = vectors.back().centre;
    const BasicPoint<int> ma((a.first.x + a.second.x) / 2, (a.first.y + a.second.y) / 2);
    const BasicPoint<int> mb((b.first.x + b.second.x) / 2, (b.first.y + b.second.y) / 2);
    if (squaredPointDistance(ma, mb) > 6)
        return;
    if (a.first.distance(a.second) >= b.first.distance(b.second))
        vectors.pop_back();
    else
        vectors.pop_front();
}

void CcxVectorizer::calcVectorScore()
{
    std::list<Vector>& vectors = mpCcx->vectorData->vectors;
    for (Vector& v : vectors) {
        v.calcScore();
        v.calcType();
    }
    // Any stroke paired from two borders may be a wedge: the contour score
    // of a short wedge drawn at low resolution can be as low as a line's.
    if (Bitmap* page = mpImage ? mpImage->getBitmap() : nullptr)
        keepInkWedges(vectors, *page,
                      [](const Vector& v) { return v.kind == Vector::Line && !v.node1.Null() && !v.node2.Null(); });
}

void CcxVectorizer::fixVectors()
{
    if (!mpCcx || !mpCcx->vectorData)
        return;
    std::list<Vector>& vectors = mpCcx->vectorData->vectors;
    std::vector<const Vector*> wedges;
    for (const Vector& v : vectors)
        if (v.kind & (Vector::WedgeFirst | Vector::WedgeSecond))
            wedges.push_back(&v);
    NarrowWedgeFixer& fixer = mpFixers->narrowWedge;
    fixer.setData(mpCcx->vectorData.get());
    fixer.fix();
    // The fixer's limit is the page's mean line width in whole pixels: with
    // one-pixel lines a thin wedge measures no wider, though its ink widens.
    auto turnedBack = [&](const Vector& v) {
        return v.kind == Vector::Line && std::find(wedges.begin(), wedges.end(), &v) != wedges.end();
    };
    // Only then is the image read: the page's vectorisation pass sets it.
    if (std::none_of(vectors.begin(), vectors.end(), turnedBack))
        return;
    if (Bitmap* page = mpImage ? mpImage->getBitmap() : nullptr)
        keepInkWedges(vectors, *page, turnedBack);
}

void CcxVectorizer::changeToReactionArrow(int angleTolerance, int distanceTolerance)
{
    if (!mpCcx || !mpCcx->vectorData)
        return;
    CcxVectorData& data = *mpCcx->vectorData;
    std::list<Vector>& vectors = data.vectors;
    if (vectors.empty())
        return;
    float w = 0;
    for (const Vector& v : vectors)
        w += static_cast<float>(v.width);
    w /= static_cast<float>(vectors.size());

    bool found = false;
    ContourBrPoints* headContour = nullptr;
    BrPoint* headFirst = nullptr;
    BrPoint* headLast = nullptr;
    Section head;
    for (ContourBrPoints& points : data.breakPoints) {
        if (!points.firstFraction)
            continue;
        BrPoint* first = nullptr;
        BrPoint* last = nullptr;
        int guard = 1 << 16;
        for (bool more = points.FirstUnusedPart(first, last); more && first && last && --guard > 0;
             more = points.NextUnusedPart(first, last)) {
            const int length = first->DistanceOnContourForward(*last);
            if (!(length > 5 * w))
                continue;
            Section candidate;
            if (found || !points.IsArrowHead(first, last, candidate))
                return;
            found = true;
            headContour = &points;
            headFirst = first;
            headLast = last;
            head = candidate;
        }
    }

    if (vectors.size() == 1 && found) {
        Vector& line = vectors.front();
        const int r = line.centre.relationTo(head, angleTolerance, distanceTolerance).relation;
        if ((r & 0x401) != 0x401)
            return;
        const Vector headVector(head, 1, Vector::Line);
        VectorPairMerger::mergeToArrow(line, headVector,
                                       (r & SectionRelation::AllBeyond) ? Vector::ArrowBeyond : Vector::ArrowOther);
        Fraction f(headContour, headFirst);
        for (int guard = 1 << 16; f.start && f.start != headLast && guard > 0; --guard) {
            f.SetUsed();
            const Fraction next = f.Next();
            if (!next.start || next.start == headFirst)
                break;
            f = next;
        }
        return;
    }
    if (vectors.size() != 2 || found)
        return;
    Vector& v1 = vectors.front();
    Vector& v2 = vectors.back();
    const int r = v1.centre.relationTo(v2.centre, angleTolerance, distanceTolerance).relation;
    if ((r & 0x401) != 0x401)
        return;
    if (v1.kind == Vector::Line && v2.kind == Vector::Line)
        return;
    const bool firstIsHead = v1.score >= v2.score;
    Vector& line = firstIsHead ? v2 : v1;
    Vector& headVector = firstIsHead ? v1 : v2;
    const int rl = line.centre.relationTo(headVector.centre, angleTolerance, distanceTolerance).relation;
    const bool same = rl & SectionRelation::SameOrientation;
    bool merged = false;
    if (rl & SectionRelation::AllBeyond) {
        if (headVector.kind == (same ? Vector::WedgeFirst : Vector::WedgeSecond))
            merged = VectorPairMerger::mergeToArrow(line, headVector, Vector::ArrowBeyond);
    } else if (headVector.kind == (same ? Vector::WedgeSecond : Vector::WedgeFirst)) {
        merged = VectorPairMerger::mergeToArrow(line, headVector, Vector::ArrowOther);
    }
    // A head that merged nothing may be a real wedge: it stays.
    if (merged) {
        if (firstIsHead)
            vectors.pop_front();
        else
            vectors.pop_back();
    }
}

} // namespace Vectorizers
