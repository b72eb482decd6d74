#include "batch/vectorgraphics/VgPrimitiveReading.h"

#include "batch/geometry/BoxGrid.h"
#include "batch/geometry/IntConversions.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace VectorGraphics {
namespace Engine {

using Base::VgBaseFactory;
using Metrics::VgPrimitiveMetricsListener;
using Primitives::VgPrimitive;
using Primitives::VgPrimitiveClassManager;

namespace {

// A primitive record takes at least 5 bytes, a point 8.
const uint64_t PrimitiveRecordBytes = 5;
const uint64_t PointBytes = 8;
// More primitives than any drawing has; a buffer announcing more is
// refused, so a buffer of empty records cannot take all memory.
const int32_t MaxPrimitives = 1 << 22;

// A count that announces more items than the bytes left can hold is refused;
// one of zero or less means none.
bool readItemCount(Utility::ByteCursor& cursor, uint64_t itemBytes, int32_t& count)
{
    if (!cursor.readInt32(count))
        return false;
    if (count <= 0) {
        count = 0;
        return true;
    }
    return static_cast<uint64_t>(count) <= cursor.remaining() / itemBytes;
}

bool insideAny(const std::list<BasicPolygon<int>>& polygons, const BasicPoint<float>& p)
{
    const BasicPoint<int> rounded(Geometry::roundToInt(p.x), Geometry::roundToInt(p.y));
    for (const BasicPolygon<int>& polygon : polygons)
        if (polygon.isPointInside(rounded))
            return true;
    return false;
}

bool isWedge(const VgPrimitive& primitive)
{
    return primitive.mType == Primitives::WedgeWideFirst || primitive.mType == Primitives::WedgeWideSecond;
}

} // namespace

namespace {

// Walks the records of one buffer; with a manager, files every primitive
// whose coordinates are all finite. False at the first record that runs
// past the end.
bool walkRecords(Utility::ByteCursor& cursor, VgPrimitiveClassManager* manager, const Geometry::ClipWindow* window)
{
    int32_t count = 0;
    if (!readItemCount(cursor, PrimitiveRecordBytes, count) || count > MaxPrimitives)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t pointCount = 0;
        if (!cursor.skip(1) || !readItemCount(cursor, PointBytes, pointCount))
            return false;
        if (!manager) {
            if (!cursor.skip(static_cast<uint64_t>(pointCount) * PointBytes))
                return false;
            continue;
        }
        VgPrimitive primitive;
        primitive.mPoints.reserve(static_cast<size_t>(pointCount));
        bool finite = true;
        bool boxEmpty = true;
        for (int32_t k = 0; k < pointCount; ++k) {
            float x = 0;
            float y = 0;
            if (!cursor.readFloat(x) || !cursor.readFloat(y))
                return false;
            if (!std::isfinite(x) || !std::isfinite(y)) {
                finite = false;
                continue;
            }
            if (window) {
                x = static_cast<float>(std::min(std::max(static_cast<double>(x), window->xLow), window->xHigh));
                y = static_cast<float>(std::min(std::max(static_cast<double>(y), window->yLow), window->yHigh));
            }
            primitive.mPoints.emplace_back(x, y);
            BasicBox<float>& box = primitive.mBox;
            if (boxEmpty) {
                box = BasicBox<float>(BasicPoint<float>(x, y), BasicPoint<float>(x, y));
                boxEmpty = false;
            } else {
                box.xMin = std::min(box.xMin, x);
                box.xMax = std::max(box.xMax, x);
                box.yMax = std::max(box.yMax, y);
                box.yMin = std::min(box.yMin, y);
            }
        }
        primitive.mPointsChanged = true;
        if (finite)
            manager->add(primitive);
    }
    return true;
}

} // namespace

bool VgPrimitiveReader::read(Utility::ByteCursor& cursor, const Geometry::ClipWindow* window)
{
    // A dry walk first: nothing is filed from a broken buffer.
    Utility::ByteCursor probe = cursor;
    if (!walkRecords(probe, nullptr, nullptr))
        return false;
    return walkRecords(cursor, VgBaseFactory<VgPrimitiveClassManager>::create(), window);
}

bool VgUnselectedPrimitiveEraser::isSelected(VgPrimitive* primitive, const std::list<BasicPolygon<int>>& polygons)
{
    if (!primitive)
        return false;
    // Curves: types 9, 10 and 13.
    if (Primitives::classOfType(primitive->mType) == Primitives::CurvePrimitiveClass) {
        std::vector<BasicPoint<float>> kept;
        for (const BasicPoint<float>& p : primitive->mPoints)
            if (insideAny(polygons, p))
                kept.push_back(p);
        if (kept.size() <= 2)
            return false;
        primitive->mPoints.swap(kept);
        primitive->mPointsChanged = true;
        return true;
    }
    return insideAny(polygons, VgPrimitiveMetricsListener::getCenterPoint(primitive, false));
}

void VgUnselectedPrimitiveEraser::erase(const std::list<BasicPolygon<int>>& polygons)
{
    if (polygons.empty())
        return;
    VgPrimitiveClassManager* manager = VgBaseFactory<VgPrimitiveClassManager>::create();
    for (int classIndex : {Primitives::DefaultPrimitiveClass, Primitives::CurvePrimitiveClass}) {
        const Primitives::VgPrimitiveClass& primitiveClass = manager->getClass(classIndex);
        for (auto range = primitiveClass.primitives(); range.first != range.second; ++range.first) {
            VgPrimitive* primitive = *range.first;
            if (!isSelected(primitive, polygons))
                manager->remove(primitive);
        }
    }
}

namespace {

// Distances from p to the line through s and e and to the segment from s
// to e.
std::pair<double, double> lineDistances(const BasicPoint<float>& p, const BasicPoint<float>& s,
                                        const BasicPoint<float>& e)
{
    const double dx = static_cast<double>(e.x) - s.x;
    const double dy = static_cast<double>(e.y) - s.y;
    const double px = static_cast<double>(p.x) - s.x;
    const double py = static_cast<double>(p.y) - s.y;
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0)) {
        const double d = std::sqrt(px * px + py * py);
        return std::make_pair(d, d);
    }
    const double across = std::fabs(px * dy - py * dx) / std::sqrt(length2);
    const double t = std::max(0.0, std::min(1.0, (px * dx + py * dy) / length2));
    const double x = t * dx - px;
    const double y = t * dy - py;
    return std::make_pair(across, std::sqrt(x * x + y * y));
}

// Whether line b lies along the line a that is not shorter: a stroke drawn
// over part of another, such as the short strokes some renderers add where
// lines join, adds no ink of its own. Its ends may stand out past a's end as
// far as ends count as near (3), where another line takes over.
bool liesOnLine(const VgPrimitive& a, const VgPrimitive& b, float lengthA, float lengthB)
{
    // An eighth of a point at 288 dpi: strokes beside a line stay.
    const double across = 0.5;
    const double near = 3;
    if (lengthA < 0 || lengthB < 0 || lengthB > lengthA || !Primitives::isLineType(a.mType)
        || !Primitives::isLineType(b.mType))
        return false;
    for (int k = 0; k < 2; ++k) {
        const std::pair<double, double> d =
            lineDistances(b.mPoints[static_cast<size_t>(k)], a.mPoints[0], a.mPoints[1]);
        if (!(d.first <= across && d.second <= near))
            return false;
    }
    return true;
}

} // namespace

bool VgDuplicatedPrimitiveEraser::sameStroke(const VgPrimitive& a, const VgPrimitive& b)
{
    if (a.pointCount() != 2 || b.pointCount() != 2 || !Primitives::isLineType(a.mType)
        || !Primitives::isLineType(b.mType))
        return false;
    const double tolerance2 = Metrics::VgEqualityMetrics<float>::mClosenessTol2;
    auto near = [tolerance2](const BasicPoint<float>& p, const BasicPoint<float>& q) {
        const double dx = static_cast<double>(p.x) - q.x;
        const double dy = static_cast<double>(p.y) - q.y;
        return dx * dx + dy * dy <= tolerance2;
    };
    return (near(a.mPoints[0], b.mPoints[0]) && near(a.mPoints[1], b.mPoints[1]))
           || (near(a.mPoints[0], b.mPoints[1]) && near(a.mPoints[1], b.mPoints[0]));
}

bool VgDuplicatedPrimitiveEraser::doErase(VgPrimitive* kept, VgPrimitive* candidate)
{
    if (!kept || !candidate)
        return false;
    return doErase(kept, candidate, VgPrimitiveMetricsListener::lineLength(kept),
                   VgPrimitiveMetricsListener::lineLength(candidate));
}

bool VgDuplicatedPrimitiveEraser::doErase(VgPrimitive* kept, VgPrimitive* candidate, float lengthA, float lengthB)
{
    if (!kept || !candidate)
        return false;
    VgPrimitive& a = *kept;
    VgPrimitive& b = *candidate;
    const float ratio = std::min(lengthA, lengthB) / std::max(lengthA, lengthB);
    // A ratio that is not a number counts as similar lengths.
    if (!(ratio <= 0.95f) && Primitives::isLineType(a.mType) && Primitives::isLineType(b.mType)) {
        const float tolerance = isWedge(a) || isWedge(b) ? 5.0f : 3.0f;
        const std::pair<float, float> ends = Metrics::VgDistanceMetrics::lineEndDistance(a, b, nullptr, nullptr);
        const float nearest = ends.first;
        const float other = ends.second;
        if (nearest <= tolerance && other <= tolerance) {
            if (isWedge(a))
                return true;
            if (isWedge(b))
                return false;
            return b.pointCount() <= a.pointCount();
        }
    }
    const float shortLine = std::max(3.0f, 0.1f * Meta::VgDocumentMetaData<float>::mAvgCharacterSize);
    const float distance = Metrics::VgDistanceMetrics::pointDistance(a, b);
    // A primitive without points (-1) is near nothing.
    if (lengthB <= shortLine && distance >= 0 && distance <= 3)
        return true;
    if (liesOnLine(a, b, lengthA, lengthB))
        return true;
    if (a.pointCount() == b.pointCount()) {
        // The points first: they part most pairs without the boxes' look-up.
        const float tolerance2 = Metrics::VgEqualityMetrics<float>::mClosenessTol2;
        for (int k = 0; k < a.pointCount(); ++k) {
            const double dx =
                static_cast<double>(a.mPoints[static_cast<size_t>(k)].x) - b.mPoints[static_cast<size_t>(k)].x;
            const double dy =
                static_cast<double>(a.mPoints[static_cast<size_t>(k)].y) - b.mPoints[static_cast<size_t>(k)].y;
            if (!(dx * dx + dy * dy <= tolerance2))
                return false;
        }
        return !(Metrics::VgDistanceMetrics::boxDistance(a, b) > Metrics::VgClosenessMetrics<float>::mBoxClosenessTol);
    }
    return false;
}

namespace {

// The box of a primitive in whole pixels, widened outwards. One that does
// not fit (not finite, or far out) covers everything, and so does one of
// fewer than two points, whose missing ends the end tests read elsewhere.
BasicBox<int> pixelBox(const VgPrimitive* primitive)
{
    if (!primitive || primitive->pointCount() < 2) {
        BasicBox<int> all;
        all.xMin = all.yMin = -2000000000;
        all.xMax = all.yMax = 2000000000;
        return all;
    }
    return Metrics::VgDistanceMetrics::outerPixelBox(VgPrimitiveMetricsListener::boundingBox(primitive));
}

} // namespace

void VgDuplicatedPrimitiveEraser::erase()
{
    VgPrimitiveClassManager* manager = VgBaseFactory<VgPrimitiveClassManager>::create();
    const Primitives::VgPrimitiveClass& lines = manager->getClass(Primitives::LinePrimitiveClass);
    const float characterSize = Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
    // Every erasing test needs the two within a few points: ends within 5,
    // a short line within 3, a line along another within 3 of it, the
    // points of a same-sized pair each within the equality tolerance (the
    // box closeness asked there as well only passes fewer pairs, since
    // paired points that close put the boxes as close on each axis). Only
    // such pairs are tested, in the order of the scan over all later lines;
    // a slot emptied on the way is skipped as the scan skips it.
    const int count = lines.count();
    const double tolerance = std::max(
        5.0, std::sqrt(std::max(0.0, static_cast<double>(Metrics::VgEqualityMetrics<float>::mClosenessTol2))));
    const int reach = tolerance < 1e6 ? static_cast<int>(std::ceil(tolerance)) + 2 : -1;
    std::vector<BasicBox<int>> boxes;
    std::vector<float> lengths;
    boxes.reserve(static_cast<size_t>(std::max(0, count)));
    lengths.reserve(static_cast<size_t>(std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        boxes.push_back(pixelBox(lines.at(i)));
        lengths.push_back(lines.at(i) ? VgPrimitiveMetricsListener::lineLength(lines.at(i)) : -1);
    }
    const Geometry::BoxGrid grid(boxes, std::max(16, 4 * std::max(0, reach)));
    std::vector<int> near;
    for (int i = 0; i < count; ++i) {
        VgPrimitive* kept = lines.at(i);
        if (!kept)
            continue;
        // Short lines are only tested for the very same stroke drawn again,
        // which would otherwise read as a double bond.
        const bool shortLine = !(lengths[static_cast<size_t>(i)] > characterSize);
        if (reach >= 0) {
            grid.near(boxes[static_cast<size_t>(i)], reach, near, INT_MAX, i);
        } else {
            near.clear();
            for (int j = i + 1; j < count; ++j)
                near.push_back(j);
        }
        for (int j : near) {
            if (j <= i)
                continue;
            VgPrimitive* candidate = lines.at(j);
            if (!candidate)
                continue;
            const float keptLength = lengths[static_cast<size_t>(i)];
            const float candidateLength = lengths[static_cast<size_t>(j)];
            if (shortLine) {
                if (!sameStroke(*kept, *candidate))
                    continue;
                if (isWedge(*candidate) && !isWedge(*kept)) {
                    manager->remove(kept);
                    break;
                }
                manager->remove(candidate);
                continue;
            }
            if (doErase(kept, candidate, keptLength, candidateLength)) {
                manager->remove(candidate);
            } else if (doErase(candidate, kept, candidateLength, keptLength)) {
                manager->remove(kept);
                break;
            }
        }
    }
}

} // namespace Engine
} // namespace VectorGraphics
