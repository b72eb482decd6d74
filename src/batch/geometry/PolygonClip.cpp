/*
 * Cuts polygons to a rectangular window and works out that window from a page size. pageWindow
 * limits the page sides and scales the result; clipPolygonToWindow then runs the points through
 * one clipSide pass per window side, each pass working on the output of the one before. The points
 * stay doubles between passes and are rounded to ints once, at the end.
 */
#include "batch/geometry/PolygonClip.h"

#include "batch/geometry/IntConversions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Geometry {

namespace {

struct ClipPoint {
    double x;
    double y;
};

// Keeps what lies on the inner side of coordinate `axis` (0 x, 1 y) against
// limit; an edge crossing the limit gets a point on it.
std::vector<ClipPoint> clipSide(const std::vector<ClipPoint>& points, int axis, double limit, bool keepBelow)
{
    std::vector<ClipPoint> kept;
    if (points.empty())
        return kept;
    auto value = [axis](const ClipPoint& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const ClipPoint& p) { return keepBelow ? value(p) <= limit : value(p) >= limit; };
    // Starting from the last point makes the closing edge the first one tested.
    ClipPoint previous = points.back();
    for (const ClipPoint& current : points) {
        const bool currentIn = inside(current);
        if (currentIn != inside(previous)) {
            // The ends lie on different sides of the limit, so the divisor is not zero. From x =
            // -10 to x = 30 with limit 0, t is 0.25.
            const double t = (limit - value(previous)) / (value(current) - value(previous));
            ClipPoint cut{previous.x + (current.x - previous.x) * t, previous.y + (current.y - previous.y) * t};
            // Set exactly, since the interpolation may miss the limit by a rounding error.
            if (axis == 0)
                cut.x = limit;
            else
                cut.y = limit;
            // The cut goes in before the current point, which keeps the points in order along the
            // outline.
            kept.push_back(cut);
        }
        if (currentIn)
            kept.push_back(current);
        previous = current;
    }
    return kept;
}

int nearestInt(double value)
{
    // floor rounds negatives to the nearest too: -2.7 becomes -3, where truncating -2.2 would give
    // -2.
    return truncateToInt(std::floor(value + 0.5));
}

} // namespace

bool fitsPageWindow(double widthPt, double heightPt)
{
    const double largest = LargestPageSidePt + 0.5;
    return widthPt >= 0 && widthPt < largest && heightPt >= 0 && heightPt < largest;
}

ClipWindow pageWindow(double width, double height, double unitsPerPoint)
{
    const double largestSide = LargestPageSidePt;
    const double margin = 1024;
    // NaN and negative sizes and scales count as 0.
    width = width > 0 ? std::min(width, largestSide) : 0;
    height = height > 0 ? std::min(height, largestSide) : 0;
    const double scale = unitsPerPoint > 0 ? unitsPerPoint : 0;
    // A page of 600 x 800 at scale 1 gives x from -1624 to 2224 and y from -1824 to 2624.
    return ClipWindow{scale * (-width - margin), scale * (-height - margin), scale * (2 * width + margin),
                      scale * (2 * height + margin)};
}

void clipPolygonToWindow(BasicPolygon<int>& polygon, const ClipWindow& window)
{
    polygon.calcEnclosingBox();
    const BasicBox<int>& box = polygon.enclosingBox;
    if (box.xMin >= window.xLow && box.xMax <= window.xHigh && box.yMin >= window.yLow && box.yMax <= window.yHigh)
        return;
    std::vector<ClipPoint> points;
    for (const BasicPoint<int>& p : polygon.points)
        points.push_back(ClipPoint{static_cast<double>(p.x), static_cast<double>(p.y)});
    // A polygon wholly outside one side comes back empty, passes through the remaining calls as
    // empty and ends without points.
    points = clipSide(points, 0, window.xLow, false);
    points = clipSide(points, 0, window.xHigh, true);
    points = clipSide(points, 1, window.yLow, false);
    points = clipSide(points, 1, window.yHigh, true);
    polygon.points.clear();
    for (const ClipPoint& p : points)
        polygon.points.push_back(BasicPoint<int>(nearestInt(p.x), nearestInt(p.y)));
    polygon.calcEnclosingBox();
}

} // namespace Geometry
