#ifndef TALVO_GEOMETRY_POINTTRANSFORM_H
#define TALVO_GEOMETRY_POINTTRANSFORM_H

#include "batch/geometry/BasicBox.h"
#include "molgraph/graphics/Primitives.h"

namespace Geometry {

// Applies the affine part of the transform; coordinates are rounded by adding
// 0.5 and truncating toward zero.
inline BasicPoint<int> operator*(const BasicPoint<int>& point, const Graphics::Primitives::Transform<double>& transform)
{
    double x = point.x;
    double y = point.y;
    return BasicPoint<int>(roundToInt(transform[0] * x + transform[1] * y + transform[2]),
                           roundToInt(transform[3] * x + transform[4] * y + transform[5]));
}

} // namespace Geometry

#endif
