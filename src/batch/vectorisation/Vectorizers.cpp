#include "batch/vectorisation/Vectorizers.h"

#include <cmath>
#include <cstdlib>

namespace Vectorizers {

Section::Section()
    : dx(0), dy(0), direction(0), length(0), squaredLength(0), slope(0.0f), intercept(0.0f)
{
}

Section::Section(const BasicPoint<int>& first, const BasicPoint<int>& second)
    : first(first), second(second), dx(second.x - first.x), dy(second.y - first.y), direction(0), length(0),
      squaredLength(0), slope(0.0f), intercept(0.0f)
{
    long long squared = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
    squaredLength = Geometry::clampToInt(squared);
    length = Geometry::truncateToInt(std::sqrt(static_cast<double>(squared)));
    BasicDirection<int> way(dx, dy);
    way.calcAngle();
    direction = way.angle % 360;
    if (dx != 0) {
        slope = static_cast<float>(dy) / static_cast<float>(dx);
        intercept = static_cast<float>(first.y) - slope * static_cast<float>(first.x);
    }
}

bool Section::hasHorizontalDirection() const
{
    return direction < 15 || direction > 345 || (direction >= 166 && direction <= 194);
}

bool Section::hasVerticalDirection() const
{
    return (direction >= 76 && direction <= 104) || (direction >= 256 && direction <= 284);
}

bool Section::hasSameDirection(const Section& other, int tolerance) const
{
    if (length <= 10 || other.length <= 10)
        tolerance += 5;
    BasicDirection<int> mine(dx, dy);
    BasicDirection<int> theirs(other.dx, other.dy);
    mine.angle = direction;
    theirs.angle = other.direction;
    return mine.hasSameDirection(theirs, tolerance);
}

void CcxVectorizer::vectorize(CCX* ccx, Image::CcxImage* image)
{
    setCcx(ccx);
    setImage(image);
    // Polygon, fractions and vectors come with the vectoriser proper.
}

void CcxVectorizer::fixVectors()
{
}

void CcxVectorizer::changeToReactionArrow(int, int)
{
}

} // namespace Vectorizers
