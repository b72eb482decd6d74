#include "batch/document/loaders/EngineBuffers.h"

#include <zlib.h>

#include <climits>

namespace Talvo {
namespace Io {

namespace {

bool insideAny(const std::list<BasicGdkPolygon<int>>& tests, const BasicPoint<int>& point)
{
    for (const BasicGdkPolygon<int>& test : tests)
        if (test.isPointInside(point))
            return true;
    return false;
}

std::list<BasicGdkPolygon<int>> insideTests(const std::list<BasicPolygon<int>>& regions)
{
    std::list<BasicGdkPolygon<int>> tests;
    for (const BasicPolygon<int>& region : regions) {
        tests.emplace_back();
        tests.back().points = region.points;
        tests.back().calcEnclosingBox();
    }
    return tests;
}

} // namespace

std::unique_ptr<unsigned char[]> inflateBuffer(const unsigned char* stored, uint64_t storedSize, uint64_t size)
{
    std::unique_ptr<unsigned char[]> result;
    if (!stored || size == 0 || size / MaximumInflationRatio > storedSize || size > ULONG_MAX || storedSize > ULONG_MAX)
        return result;
    result.reset(new unsigned char[size]);
    uLongf inflated = static_cast<uLongf>(size);
    if (uncompress(result.get(), &inflated, stored, static_cast<uLong>(storedSize)) != Z_OK || inflated != size)
        result.reset();
    return result;
}

// ---- Primitives -----------------------------------------------------------------------

bool readPrimitives(ByteCursor& cursor, std::vector<EnginePrimitive>& primitives)
{
    // A primitive record takes at least 5 bytes, a point 8.
    int32_t count = 0;
    if (!cursor.readCount(count, 5))
        return false;
    // Grown as records are read: a record costs more memory than its bytes.
    std::vector<EnginePrimitive> read;
    for (int32_t i = 0; i < count; ++i) {
        EnginePrimitive primitive;
        uint8_t curve = 0;
        int32_t pointCount = 0;
        if (!cursor.readUInt8(curve) || !cursor.readCount(pointCount, 8))
            return false;
        primitive.curve = curve != 0;
        primitive.points.reserve(static_cast<size_t>(pointCount));
        for (int32_t k = 0; k < pointCount; ++k) {
            float x = 0;
            float y = 0;
            if (!cursor.readFloat(x) || !cursor.readFloat(y))
                return false;
            primitive.points.emplace_back(x, y);
        }
        read.push_back(std::move(primitive));
    }
    primitives.insert(primitives.end(), read.begin(), read.end());
    return true;
}

void eraseUnselectedPrimitives(std::vector<EnginePrimitive>& primitives, const std::list<BasicPolygon<int>>& regions)
{
    if (regions.empty())
        return;
    const std::list<BasicGdkPolygon<int>> tests = insideTests(regions);
    std::vector<EnginePrimitive> kept;
    for (EnginePrimitive& primitive : primitives)
        for (const BasicPoint<float>& p : primitive.points)
            if (insideAny(tests, BasicPoint<int>(Geometry::truncateToInt(p.x), Geometry::truncateToInt(p.y)))) {
                kept.push_back(std::move(primitive));
                break;
            }
    primitives.swap(kept);
}

} // namespace Io
} // namespace Talvo
