#pragma once

// Cutting polygons to a window, so that scan-line regions built from them
// stay as small as the window.

#include "batch/geometry/BasicPolygon.h"

namespace Geometry {

struct ClipWindow {
    double xLow;
    double yLow;
    double xHigh;
    double yHigh;
};

// What a page's content can reach, in the page's units: the page widened by
// its own size and 1024 units more on each side. A side counts as at most
// 14400 units (the largest PDF page, in points), so that whatever is built
// on the window stays small, whatever size a file claims.
ClipWindow pageWindow(double width, double height);

// Cuts the polygon to the window, one side after another. Points inside the
// window keep their winding number; cut points are rounded to the nearest
// integer. A polygon that lies within the window is left untouched.
void clipPolygonToWindow(BasicPolygon<int>& polygon, const ClipWindow& window);

} // namespace Geometry
