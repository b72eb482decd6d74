#pragma once

// Bounded reading of the packed little-endian buffers of engine streams:
// inflating stored buffers and vector primitives. The text model reads the
// structured text itself.

#include "batch/geometry/BasicPolygon.h"
#include "utility/ByteCursor.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Talvo {
namespace Io {

using Utility::ByteCursor;

// Deflate never inflates more than this per stored byte.
const uint64_t MaximumInflationRatio = 1032;
// What the compressed buffers of one document may inflate to in all; a
// buffer past it is not inflated.
const uint64_t DocumentInflateBudget = 512ULL * 1024 * 1024;

// The size bytes a zlib stream of storedSize bytes inflates to; null when
// zlib fails, the result has another size, or size breaks the ratio.
std::unique_ptr<unsigned char[]> inflateBuffer(const unsigned char* stored, uint64_t storedSize, uint64_t size);

// One vector primitive of a primitive buffer, in 288-dpi units.
struct EnginePrimitive {
    bool curve = false;
    std::vector<BasicPoint<float>> points;
};

// A primitive buffer. False, primitives untouched, when a record runs past
// the end or a count is negative.
bool readPrimitives(ByteCursor& cursor, std::vector<EnginePrimitive>& primitives);

// Drops the primitives with no point inside a polygon; nothing without
// polygons.
void eraseUnselectedPrimitives(std::vector<EnginePrimitive>& primitives, const std::list<BasicPolygon<int>>& regions);

} // namespace Io
} // namespace Talvo
