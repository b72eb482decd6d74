// The bounded reader of primitive buffers: every record that would run past
// the end, and every negative count, is refused with nothing kept. The text
// model's tests cover structured text.

#include "../../../../utility/little_endian_bytes.h"
#include "batch/document/loaders/EngineBuffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using bytestest::Bytes;
using Talvo::Io::ByteCursor;

namespace {

// The count 2, then per primitive a kind byte, a point count and the points: a line from (0, 0) to
// (4, 4) and a curve with the single point (100, 100). That makes 4 + 21 + 13 = 38 bytes.
Bytes primitives()
{
    Bytes b;
    b.i32(2).u8(0).i32(2).f32(0).f32(0).f32(4).f32(4).u8(1).i32(1).f32(100).f32(100);
    return b;
}

} // namespace

TEST(EngineBuffersTest, TruncatedRecordsLeaveTheTargetsUntouched)
{
    const Bytes vectors = primitives();
    // Tries each prefix from 0 to 37 bytes. From 25 bytes on the first primitive is complete, yet
    // it too must be dropped when the second is cut short.
    for (size_t length = 0; length < vectors.data().size(); ++length) {
        ByteCursor cursor(vectors.data().data(), length);
        std::vector<Talvo::Io::EnginePrimitive> read;
        EXPECT_FALSE(Talvo::Io::readPrimitives(cursor, read)) << length;
        EXPECT_TRUE(read.empty()) << length;
    }
}

TEST(EngineBuffersTest, NegativeCountsAreRefused)
{
    // One primitive that claims -3 points.
    Bytes vectors;
    vectors.i32(1).u8(0).i32(-3);
    ByteCursor vectorCursor(vectors.data().data(), vectors.data().size());
    std::vector<Talvo::Io::EnginePrimitive> read;
    EXPECT_FALSE(Talvo::Io::readPrimitives(vectorCursor, read));
}

TEST(EngineBuffersTest, PrimitivesOutsideTheRegionsAreErased)
{
    const Bytes b = primitives();
    ByteCursor cursor(b.data().data(), b.data().size());
    std::vector<Talvo::Io::EnginePrimitive> read;
    ASSERT_TRUE(Talvo::Io::readPrimitives(cursor, read));
    ASSERT_EQ(2u, read.size());
    EXPECT_FALSE(read[0].curve);
    EXPECT_TRUE(read[1].curve);

    BasicPolygon<int> region;
    region.points = {BasicPoint<int>(-10, -10), BasicPoint<int>(50, -10), BasicPoint<int>(50, 50),
                     BasicPoint<int>(-10, 50)};
    std::vector<Talvo::Io::EnginePrimitive> kept = read;
    // An empty region list means no selection, so both primitives stay.
    Talvo::Io::eraseUnselectedPrimitives(kept, {});
    EXPECT_EQ(2u, kept.size());
    // The square from -10 to 50 holds the line but not the point at (100, 100); the two points
    // checked below show that the line is the survivor.
    Talvo::Io::eraseUnselectedPrimitives(kept, {region});
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(2u, kept[0].points.size());
}
