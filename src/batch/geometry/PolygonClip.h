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

// The largest side of a PDF page, in points.
const double LargestPageSidePt = 14400;

// Whether a page of that size in points lies within the limits the page
// window keeps: no side negative, NaN or above LargestPageSidePt (half a
// point more is allowed, which rounds to it).
bool fitsPageWindow(double widthPt, double heightPt);

// What a page's content can reach: the page widened by its own size and
// 1024 points more on each side. A side counts as at most 14400 points (the
// largest PDF page), so that whatever is built on the window stays small,
// whatever size a file claims. The size is given in points and the window
// comes in units of which unitsPerPoint make a point (4 for the 288-dpi
// text and primitives of a PDF page).
ClipWindow pageWindow(double width, double height, double unitsPerPoint = 1);

// Cuts the polygon to the window, one side after another. Points inside the
// window keep their winding number; cut points are rounded to the nearest
// integer. A polygon that lies within the window is left untouched.
void clipPolygonToWindow(BasicPolygon<int>& polygon, const ClipWindow& window);

} // namespace Geometry
