#pragma once

// A page's primitives enter the model here: the packed primitive buffer is
// read into untyped primitives, those outside the selected regions are
// dropped, and after vectorising duplicated lines are removed.

#include "batch/geometry/BasicPolygon.h"
#include "batch/geometry/PolygonClip.h"
#include "batch/vectorgraphics/VgElements.h"
#include "utility/ByteCursor.h"

#include <list>

namespace VectorGraphics {
namespace Engine {

class VgPrimitiveReader {
public:
    // Reads one buffer (count, then per primitive a skipped flag byte, a
    // point count and the points) and files its primitives untyped. A
    // primitive with a coordinate that is not finite is dropped. False,
    // nothing filed, when a record runs past the end or the buffer holds
    // more than 4 194 304 primitives. With a window, every point is moved
    // into it, so that later steps never see a coordinate near the int
    // range's ends.
    static bool read(Utility::ByteCursor& cursor, const Geometry::ClipWindow* window = nullptr);
};

class VgUnselectedPrimitiveEraser {
public:
    // Unfiles the primitives of classes 0 and 3 that are not selected;
    // nothing without polygons.
    static void erase(const std::list<BasicPolygon<int>>& polygons);
    // A curve is selected by more than two of its points inside, which then
    // become its only points; anything else by its rounded centre.
    static bool isSelected(Primitives::VgPrimitive* primitive, const std::list<BasicPolygon<int>>& polygons);
};

class VgDuplicatedPrimitiveEraser {
public:
    // Unfiles the lines that duplicate another line longer than a character,
    // and the second of two short lines that are one stroke drawn twice.
    static void erase();
    // Two two-point lines whose ends meet pairwise, in either order, within
    // the equality tolerance.
    static bool sameStroke(const Primitives::VgPrimitive& a, const Primitives::VgPrimitive& b);
    // Whether candidate duplicates kept and is to be removed.
    static bool doErase(Primitives::VgPrimitive* kept, Primitives::VgPrimitive* candidate);
    // The same with the two line lengths already read.
    static bool doErase(Primitives::VgPrimitive* kept, Primitives::VgPrimitive* candidate, float keptLength,
                        float candidateLength);
};

} // namespace Engine
} // namespace VectorGraphics
