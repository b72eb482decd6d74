#pragma once

// Bounded reading of the packed little-endian buffers of engine streams:
// selected regions, structured text and vector primitives.

#include "batch/geometry/BasicPolygon.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace Ocr {
class TextPage;
}

namespace Talvo {
namespace Io {

// Reads fixed-size little-endian values from a byte range and refuses to
// read past its end. A failed read leaves the position where it was.
class ByteCursor {
public:
    ByteCursor(const unsigned char* data, uint64_t size) : mpData(data), mSize(data ? size : 0) {}

    uint64_t remaining() const { return mSize - mPosition; }
    uint64_t position() const { return mPosition; }
    bool atEnd() const { return mPosition == mSize; }

    bool readInt16(int16_t& value);
    bool readInt32(int32_t& value);
    bool readUInt8(uint8_t& value);
    bool readFloat(float& value);
    bool skip(uint64_t count);

    // A count read as int32 that is not negative and announces at most as
    // many items of itemSize bytes as are left.
    bool readCount(int32_t& count, uint64_t itemSize);

private:
    bool readBytes(void* target, uint64_t count);

    const unsigned char* mpData; // not owned
    uint64_t mSize;
    uint64_t mPosition = 0;
};

// One vector primitive of a primitive buffer, in 288-dpi units.
struct EnginePrimitive {
    bool curve = false;
    std::vector<BasicPoint<float>> points;
};

// A structured-text page record: one text block per block with its box
// (288-dpi units). False, page untouched, when a record runs past the end
// or a count is negative.
bool readStructuredText(ByteCursor& cursor, Ocr::TextPage& textPage);

// Drops the blocks whose box meets none of the polygons; nothing without
// polygons.
void removeUnselectedText(Ocr::TextPage& textPage, const std::list<BasicPolygon<int>>& regions);

// A primitive buffer. False, primitives untouched, when a record runs past
// the end or a count is negative.
bool readPrimitives(ByteCursor& cursor, std::vector<EnginePrimitive>& primitives);

// Drops the primitives with no point inside a polygon; nothing without
// polygons.
void eraseUnselectedPrimitives(std::vector<EnginePrimitive>& primitives, const std::list<BasicPolygon<int>>& regions);

} // namespace Io
} // namespace Talvo
