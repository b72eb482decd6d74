// PDF drawings (tests/data/vectorgraphics, made by make_drawings.py there)
// through the PDF plug-in's primitive buffer, the reader, the region eraser,
// the vectoriser and the duplicate eraser, with a character size of 20.

#include "batch/vectorgraphics/VgPrimitiveReading.h"
#include "batch/vectorgraphics/VgVectorizer.h"
#include "plugins/poppler/GlobalParamsFactory.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "plugins/poppler/glib/PopplerPageFunctions.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace VectorGraphics;
using Plugins::Poppler::PopplerDocumentFactory;
using Primitives::VgPrimitive;
using vgtest::box;
using vgtest::members;

namespace {

// Runs real PDF pages through the whole drawing chain and checks what ends up in the model. The
// fixture's read() fills class 0 with raw primitives and applies the region filter, then
// vectorize() turns them into lines in class 1 and closed curves in class 3. The stages hand data
// on through one shared model, so a test reads first, vectorises second and looks at members()
// after each step. Expected lengths and positions are in the drawing's own units, with small
// tolerances for float coordinates.
typedef BasicPoint<float> P;

std::string drawing(const std::string& name)
{
    return std::string(TALVO_SOURCE_DIR) + "/tests/data/vectorgraphics/" + name;
}

class VgDrawingsTest : public vgtest::CleanModel {
protected:
    // The global parameters must exist before read() opens a document.
    void SetUp() override
    {
        vgtest::CleanModel::SetUp();
        Plugins::Poppler::GlobalParamsFactory::create("/usr/share/poppler", true);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the document goes first, while the global parameters it was
        // opened under still exist.
        PopplerDocumentFactory::destroy();
        Plugins::Poppler::GlobalParamsFactory::destroy();
        vgtest::CleanModel::TearDown();
    }

    // Reads page (0-based) of the PDF and drops what lies outside polygons.
    void read(const std::string& name, int page, const std::list<BasicPolygon<int>>& polygons = {})
    {
        // The ASSERT macros return from the function they stand in, which therefore has to be
        // void.
        ASSERT_TRUE(PopplerDocumentFactory::open(drawing(name).c_str())) << name;
        PopplerPage* pdfPage = PopplerDocumentFactory::getPage(page);
        ASSERT_NE(nullptr, pdfPage);
        std::unique_ptr<unsigned char[]> buffer(poppler_page_get_vector_graphics(pdfPage));
        g_object_unref(pdfPage);
        ASSERT_NE(nullptr, buffer);
        // The page function hands back a bare pointer without a length, so the cursor's limit
        // comes from the size of the heap block, which may be a little larger than what was asked
        // for.
        Utility::ByteCursor cursor(buffer.get(), malloc_usable_size(buffer.get()));
        // The model outlives a single read. Clearing it lets a test read twice, as the region test
        // does, without counting the first page's primitives again.
        Engine::VgExtractionEngine<float>::clear();
        ASSERT_TRUE(Engine::VgPrimitiveReader::read(cursor));
        // With the default empty polygon list nothing is dropped, so the whole page stays.
        Engine::VgUnselectedPrimitiveEraser::erase(polygons);
    }

    void vectorize() { Base::VgBaseFactory<VectorGraphics::Vectorizers::VgVectorizer>::create()->vectorize(); }
};

// Uses the first two points only, so the primitive must have at least two.
float length(const VgPrimitive* line)
{
    return std::hypot(line->mPoints[1].x - line->mPoints[0].x, line->mPoints[1].y - line->mPoints[0].y);
}

} // namespace

TEST_F(VgDrawingsTest, HexagonGivesSixLines)
{
    read("drawings.pdf", 0);
    ASSERT_EQ(1u, members(0).size());
    // Six sides need seven points, because the path returns to its start; each neighbouring pair
    // then becomes one line.
    EXPECT_EQ(7, members(0)[0]->pointCount());
    vectorize();
    const std::vector<VgPrimitive*> lines = members(1);
    ASSERT_EQ(6u, lines.size());
    for (const VgPrimitive* line : lines) {
        EXPECT_EQ(0, line->mType);
        EXPECT_NEAR(30, length(line), 0.5);
    }
}

TEST_F(VgDrawingsTest, FilledTriangleGivesAWedgeWideAtItsBase)
{
    read("drawings.pdf", 1);
    vectorize();
    const std::vector<VgPrimitive*> lines = members(1);
    ASSERT_EQ(1u, lines.size());
    const VgPrimitive* wedge = lines[0];
    // Both wedge types are accepted because they differ only in direction: type 4 has its wide end
    // at point 0, type 5 at point 1.
    ASSERT_TRUE(wedge->mType == 4 || wedge->mType == 5) << wedge->mType;
    // The tip is at x = 80 units, the base at x = 180.
    const P wide = wedge->mType == 4 ? wedge->mPoints[0] : wedge->mPoints[1];
    const P narrow = wedge->mType == 4 ? wedge->mPoints[1] : wedge->mPoints[0];
    EXPECT_NEAR(180, wide.x, 0.5);
    EXPECT_NEAR(80, narrow.x, 0.5);
}

TEST_F(VgDrawingsTest, SmallCircleIsAClosedCurve)
{
    read("drawings.pdf", 2);
    vectorize();
    ASSERT_EQ(1u, members(3).size());
    EXPECT_EQ(10, members(3)[0]->mType);
    // No chord of the circle may be left behind as a separate line.
    EXPECT_TRUE(members(1).empty());
}

TEST_F(VgDrawingsTest, LongPolylineGoesThroughTheComponentRoute)
{
    read("drawings.pdf", 3);
    ASSERT_EQ(1u, members(0).size());
    // Copied before vectorising, so that the comparison does not depend on what happens to the raw
    // primitive.
    const std::vector<P> drawn = members(0)[0]->mPoints;
    ASSERT_EQ(3u, drawn.size());
    vectorize();
    const std::vector<VgPrimitive*> lines = members(1);
    ASSERT_EQ(2u, lines.size());
    for (const VgPrimitive* line : lines) {
        EXPECT_EQ(0, line->mType);
        for (const P& end : line->mPoints) {
            // Larger than any distance on the page, so the first drawn point always replaces it.
            float nearest = 1e9f;
            for (const P& p : drawn)
                nearest = std::min(nearest, std::hypot(p.x - end.x, p.y - end.y));
            EXPECT_LE(nearest, 4) << end.x << "," << end.y;
        }
    }
}

TEST_F(VgDrawingsTest, LineDrawnTwiceIsKeptOnce)
{
    read("drawings.pdf", 4);
    ASSERT_EQ(2u, members(0).size());
    vectorize();
    // Vectorising keeps both copies; removing the second is a separate step that has to be called
    // afterwards.
    ASSERT_EQ(2u, members(1).size());
    Engine::VgDuplicatedPrimitiveEraser::erase();
    ASSERT_EQ(1u, members(1).size());
    EXPECT_NEAR(100, length(members(1)[0]), 0.5);
}

TEST_F(VgDrawingsTest, BenzeneGivesNineLines)
{
    read("benzene.pdf", 0);
    vectorize();
    const std::vector<VgPrimitive*> lines = members(1);
    // Six ring sides plus the three inner strokes of the double bonds.
    ASSERT_EQ(9u, lines.size());
    for (const VgPrimitive* line : lines)
        EXPECT_EQ(0, line->mType);
}

TEST_F(VgDrawingsTest, SelectedRegionKeepsThePrimitivesCentredInside)
{
    read("benzene.pdf", 0);
    std::vector<P> centres;
    float left = 1e9f;
    float right = -1e9f;
    for (const VgPrimitive* primitive : members(0)) {
        centres.push_back(Metrics::VgPrimitiveMetricsListener::getCenterPoint(primitive, false));
        left = std::min(left, primitive->mBox.xMin);
        right = std::max(right, primitive->mBox.xMax);
    }
    ASSERT_EQ(9u, centres.size());
    // The left half of the ring, in whole units.
    const int middle = static_cast<int>((left + right) / 2);
    // Counts with the centre rounded to whole units, to match the integer polygon used for the
    // filter below.
    size_t inside = 0;
    for (const P& c : centres)
        inside += static_cast<int>(c.x + 0.5f) < middle;
    // The split must leave primitives on both sides; with 0 or 9 inside, the filter check would
    // prove nothing.
    ASSERT_GT(inside, 0u);
    ASSERT_LT(inside, 9u);

    // The second read starts from the full page again. The box is tall enough that only x decides.
    read("benzene.pdf", 0, {box(0, 0, middle, 10000)});
    EXPECT_EQ(inside, members(0).size());
    for (const VgPrimitive* primitive : members(0))
        EXPECT_LT(Metrics::VgPrimitiveMetricsListener::getCenterPoint(primitive, false).x, middle);
}

TEST_F(VgDrawingsTest, CurvesAreSelectedByTheirPointsInside)
{
    // A circle of radius 15 whose leftmost point is at x = 225: the points
    // rounding below 227 are that one and its two neighbours.
    read("drawings.pdf", 2);
    vectorize();
    ASSERT_EQ(1u, members(3).size());
    VgPrimitive* circle = members(3)[0];
    P leftmost = circle->mPoints[0];
    for (const P& p : circle->mPoints)
        if (p.x < leftmost.x)
            leftmost = p;
    EXPECT_NEAR(225, leftmost.x, 0.01);
    // Rounded the same way as in countInside, so the leftmost point falls exactly on the top edge
    // of the smaller box.
    const int leftmostY = static_cast<int>(leftmost.y + 0.5f);
    auto countInside = [&](const BasicPolygon<int>& polygon) {
        int count = 0;
        for (const P& p : circle->mPoints)
            count += polygon.isPointInside(BasicPoint<int>(static_cast<int>(p.x + 0.5f), static_cast<int>(p.y + 0.5f)));
        return count;
    };
    const BasicPolygon<int> three = box(0, 0, 227, 10000);
    // Starting at the leftmost point's own y cuts off the neighbour with the smaller y. The
    // leftmost point on the edge still counts, which leaves two of the three.
    const BasicPolygon<int> two = box(0, leftmostY, 227, 10000);
    ASSERT_EQ(3, countInside(three));
    ASSERT_EQ(2, countInside(two));

    const int before = circle->pointCount();
    // The rejected case has to come first: isSelected changes a curve it accepts, cutting it down
    // to the points inside, but leaves a rejected one whole. Two points inside are too few, three
    // are enough.
    EXPECT_FALSE(Engine::VgUnselectedPrimitiveEraser::isSelected(circle, {two}));
    EXPECT_EQ(before, circle->pointCount());
    EXPECT_TRUE(Engine::VgUnselectedPrimitiveEraser::isSelected(circle, {three}));
    ASSERT_EQ(3, circle->pointCount());
    // The kept points stay in curve order, so the leftmost lies between its two neighbours. It was
    // copied by value and survives the cut.
    EXPECT_EQ(leftmost, circle->mPoints[1]);
}
