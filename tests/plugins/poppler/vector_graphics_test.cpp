/*
 * Decodes the binary vector buffer of a page into primitives and checks their number, order,
 * points and curve flag. The fixture's readPage opens a page of vectors.pdf, parses its buffer
 * and, where the allocation size is known, requires the parse to end exactly there. The last test
 * leaves the buffer out: it draws a page straight into a VectorGraphicsOutputDev and questions the
 * device itself. Coordinates are four times points, measured from the top left.
 */
#include <Page.h>

#include "PdfTestSupport.h"
#include "plugins/poppler/CorePages.h"
#include "plugins/poppler/VectorGraphicsOutputDev.h"

using namespace PdfTest;
using Plugins::Poppler::VectorGraphicsOutputDev;
using Plugins::Poppler::VectorGraphicsPrimitive;

namespace {

// One subpath as stored in the buffer: the curve byte, 1 for a Bezier and 0 for a straight line in
// these tests, and its points as x and y.
struct Primitive
{
    int curve;
    std::vector<std::pair<float, float>> points;
};

// Reads a 32-bit count and then, for each primitive, a flag byte, a 32-bit point count and two
// floats a point. A single line takes 4 + 1 + 4 + 16 = 25 bytes. Returns false on a negative count
// or a short read, with the list partly filled.
bool parsePrimitives(ByteReader& in, std::vector<Primitive>& primitives)
{
    int count;
    if (!in.int32(count) || count < 0)
        return false;
    primitives.resize(count);
    for (Primitive& primitive : primitives)
    {
        int pointCount;
        if (!in.uint8(primitive.curve) || !in.int32(pointCount) || pointCount < 0)
            return false;
        primitive.points.resize(pointCount);
        for (auto& point : primitive.points)
            if (!in.float32(point.first) || !in.float32(point.second))
                return false;
    }
    return true;
}

} // namespace

class PdfVectorGraphics : public PdfFixture
{
protected:
    std::vector<Primitive> readPage(int pageNumber)
    {
        std::vector<Primitive> primitives;
        PageHandle page = openPage("vectors.pdf", pageNumber);
        EXPECT_TRUE(page);
        if (!page)
            return primitives;
        Buffer buffer(poppler_page_get_vector_graphics(page.get()));
        EXPECT_NE(buffer, nullptr);
        if (!buffer)
            return primitives;
        // Without the allocator's size, the parse must still stop on its own.
        long size = allocatedSize(buffer.get());
        // The limit is one mebibyte when the size is unknown; the check that every byte was
        // consumed is then skipped.
        ByteReader in(buffer.get(), size >= 0 ? size : 1 << 20);
        EXPECT_TRUE(parsePrimitives(in, primitives));
        if (size >= 0)
        {
            EXPECT_EQ(static_cast<long>(in.consumed()), size);
        }
        return primitives;
    }
};

TEST_F(PdfVectorGraphics, PaintedPathsGiveOnePrimitivePerSubpathUnlessWhite)
{
    struct Case
    {
        const char* label;
        int pageNumber;
        size_t primitives;
    };
    // The fill and the stroke of a rectangle count separately. Pure white paint is dropped, which
    // leaves one primitive, while grey 0.99 is kept and gives two. Text adds none.
    const Case cases[] = {
        {"black line", 0, 1},
        {"rectangle filled white, stroked black", 1, 1},
        {"rectangle filled grey 0.99, stroked black", 2, 2},
        {"move and one Bezier", 3, 1},
        {"text only", 4, 0},
        {"120 subpaths", 5, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readPage(c.pageNumber).size(), c.primitives) << c.label;
}

TEST_F(PdfVectorGraphics, LineIsTwoPointsAtFourTimesItsPositionFromTheTopLeft)
{
    const std::vector<Primitive> primitives = readPage(0);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].curve, 0);
    ASSERT_EQ(primitives[0].points.size(), 2u);
    // In points the line runs from x 10 to x 110 and from y 20 to y 70, counted from the top.
    EXPECT_NEAR(primitives[0].points[0].first, 40, 0.01);
    EXPECT_NEAR(primitives[0].points[0].second, 80, 0.01);
    EXPECT_NEAR(primitives[0].points[1].first, 440, 0.01);
    EXPECT_NEAR(primitives[0].points[1].second, 280, 0.01);
}

TEST_F(PdfVectorGraphics, BezierSegmentGivesFourPointsAndTheCurveFlag)
{
    const std::vector<Primitive> primitives = readPage(3);
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].curve, 1);
    ASSERT_EQ(primitives[0].points.size(), 4u);
    // Start point, two control points and end point, in that order. The first control point lies
    // on the top edge of the page, at y 0.
    const float expected[4][2] = {{80, 80}, {160, 0}, {320, 240}, {400, 80}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(primitives[0].points[i].first, expected[i][0], 0.01) << i;
        EXPECT_NEAR(primitives[0].points[i].second, expected[i][1], 0.01) << i;
    }
}

TEST_F(PdfVectorGraphics, TextOnlyPageGivesFourZeroBytes)
{
    PageHandle page = openPage("vectors.pdf", 4);
    ASSERT_TRUE(page);
    Buffer buffer(poppler_page_get_vector_graphics(page.get()));
    ASSERT_NE(buffer, nullptr);
    // An empty result is a 32-bit count of zero and nothing more.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer.get()[i], 0);
    const long allocated = allocatedSize(buffer.get());
    if (allocated >= 0)
    {
        EXPECT_EQ(allocated, 4);
    }
}

TEST_F(PdfVectorGraphics, ManySubpathsKeepTheirDrawingOrder)
{
    const std::vector<Primitive> primitives = readPage(5);
    ASSERT_EQ(primitives.size(), 120u);
    for (size_t i = 0; i < primitives.size(); ++i)
    {
        ASSERT_EQ(primitives[i].points.size(), 2u);
        // Subpath i starts at x 1 + 2i points and ends at y 11 + i % 7. For i = 8 that is 17 and
        // 12 points, so 68 and 48 in the buffer. The growing x shows any change of order.
        EXPECT_NEAR(primitives[i].points[0].first, 4.0f * (1 + 2 * i), 0.01) << i;
        EXPECT_NEAR(primitives[i].points[1].second, 4.0f * (10 + (i % 7) + 1), 0.01) << i;
    }
}

TEST_F(PdfVectorGraphics, DeviceAccessorsAnswerOutOfRangeWithEmptyValues)
{
    PageHandle page = openPage("vectors.pdf", 3);
    ASSERT_TRUE(page);
    VectorGraphicsOutputDev device;
    Plugins::Poppler::drawPage(Plugins::Poppler::corePageOf(page.get()), &device, 288.0);

    // The questions go to a copy, so the copy constructor has to carry the primitives over.
    const VectorGraphicsOutputDev copy(device);
    const VectorGraphicsPrimitive curve = copy.GetPrimitive(0);
    EXPECT_EQ(curve.GetNumPoints(), 4);
    EXPECT_TRUE(curve.IsCurve());
    EXPECT_NEAR(curve.GetPointX(3), 400, 0.01);
    // The curve has points 0 to 3, so these are the nearest numbers outside on both sides; both
    // coordinates answer -1.
    for (int i : {-1, 4})
    {
        EXPECT_EQ(curve.GetPointX(i), -1.0f) << i;
        EXPECT_EQ(curve.GetPointY(i), -1.0f) << i;
    }
    // The page holds a single primitive, so 1 is already out of range and gives an empty, straight
    // one.
    for (int i : {-1, 1})
    {
        EXPECT_EQ(copy.GetPrimitive(i).GetNumPoints(), 0) << i;
        EXPECT_FALSE(copy.GetPrimitive(i).IsCurve()) << i;
    }

    VectorGraphicsPrimitive cleared = curve;
    cleared.Clear();
    EXPECT_EQ(cleared.GetNumPoints(), 0);
    EXPECT_FALSE(cleared.IsCurve());
}
