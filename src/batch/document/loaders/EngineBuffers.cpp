#include "batch/document/loaders/EngineBuffers.h"

#include "batch/ocr/TextPage.h"

#include <zlib.h>

#include <climits>

namespace Talvo {
namespace Io {

namespace {

BasicBox<int> boxOf(float xMin, float yMin, float xMax, float yMax)
{
    return BasicBox<int>(BasicPoint<int>(Geometry::truncateToInt(xMin), Geometry::truncateToInt(yMin)),
                         BasicPoint<int>(Geometry::truncateToInt(xMax), Geometry::truncateToInt(yMax)));
}

bool readBox(ByteCursor& cursor, BasicBox<int>& box)
{
    float coordinates[4];
    for (float& c : coordinates)
        if (!cursor.readFloat(c))
            return false;
    box = boxOf(coordinates[0], coordinates[1], coordinates[2], coordinates[3]);
    return true;
}

// A 16-bit count that is not negative and announces at most as many records
// of at least minimumSize bytes as are left.
bool readShortCount(ByteCursor& cursor, int16_t& count, uint64_t minimumSize)
{
    if (!cursor.readInt16(count))
        return false;
    return count >= 0 && static_cast<uint64_t>(count) <= cursor.remaining() / minimumSize;
}

// Block, line and word records share their head: a box and a child count.
bool skipChildren(ByteCursor& cursor, int depth)
{
    // Depth 0: the characters of a word.
    int16_t count = 0;
    if (depth == 0) {
        if (!readShortCount(cursor, count, 18))
            return false;
        for (int16_t i = 0; i < count; ++i) {
            BasicBox<int> box;
            int16_t bytes = 0;
            if (!readBox(cursor, box) || !cursor.readInt16(bytes) || bytes < 0 ||
                !cursor.skip(static_cast<uint64_t>(bytes)))
                return false;
        }
        return true;
    }
    if (!readShortCount(cursor, count, 18))
        return false;
    for (int16_t i = 0; i < count; ++i) {
        BasicBox<int> box;
        if (!readBox(cursor, box) || !skipChildren(cursor, depth - 1))
            return false;
    }
    return true;
}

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

// ---- Structured text ----------------------------------------------------------------

bool readStructuredText(ByteCursor& cursor, Ocr::TextPage& textPage)
{
    // A block record takes at least 18 bytes.
    int16_t blockCount = 0;
    if (!readShortCount(cursor, blockCount, 18))
        return false;
    std::vector<Ocr::TextBlock> blocks;
    blocks.reserve(static_cast<size_t>(blockCount));
    for (int16_t i = 0; i < blockCount; ++i) {
        BasicBox<int> box;
        // Lines, words and characters are checked; the text model keeps blocks.
        if (!readBox(cursor, box) || !skipChildren(cursor, 2))
            return false;
        blocks.emplace_back(box);
    }
    for (const Ocr::TextBlock& block : blocks)
        textPage.add(block);
    return true;
}

void removeUnselectedText(Ocr::TextPage& textPage, const std::list<BasicPolygon<int>>& regions)
{
    if (regions.empty())
        return;
    const std::list<BasicGdkPolygon<int>> tests = insideTests(regions);
    std::vector<Ocr::TextBlock> kept;
    for (int i = 0; i < textPage.blockCount(); ++i) {
        const Ocr::TextBlock* block = textPage.getBlock(i);
        for (const BasicGdkPolygon<int>& test : tests)
            if (test.intersect(block->GetBBox())) {
                kept.push_back(*block);
                break;
            }
    }
    textPage.clear();
    for (const Ocr::TextBlock& block : kept)
        textPage.add(block);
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
