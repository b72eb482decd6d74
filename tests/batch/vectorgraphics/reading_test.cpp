// The primitive buffer reader (bounded: every record that would run past
// the end is refused with nothing filed), the selected-region eraser and
// the duplicated-line eraser.

#include "../../utility/little_endian_bytes.h"
#include "batch/vectorgraphics/VgPrimitiveReading.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using bytestest::Bytes;
using namespace VectorGraphics;
using Engine::VgDuplicatedPrimitiveEraser;
using Engine::VgPrimitiveReader;
using Engine::VgUnselectedPrimitiveEraser;
using Primitives::VgPrimitive;
using Utility::ByteCursor;
using vgtest::box;
using vgtest::file;
using vgtest::members;

namespace {

// Builds small byte buffers and strokes, runs the reader and the two erasers on them, and checks
// what is left in the model. Bytes go through a ByteCursor into VgPrimitiveReader::read, which
// files untyped primitives that members(0) lists; file() skips the reader and puts typed strokes
// straight into their class, such as class 1 for lines. The model is shared by all these calls, so
// anything filed stays until it is removed or the model is cleared; the fixture's SetUp gives a
// clean one. isSelected, sameStroke and doErase judge single primitives or pairs, while erase()
// applies such judgements to the whole model.
class VgReadingTest : public vgtest::CleanModel { };

typedef BasicPoint<float> P;

// Layout: a count, then per record one byte, a point count and the points as x, y floats. The size
// is 4 + (1 + 4 + 16) + (1 + 4 + 8) = 38 bytes, which the truncation and position checks build on.
Bytes twoPrimitives()
{
    Bytes b;
    b.i32(2).u8(0).i32(2).f32(0).f32(0).f32(4).f32(4).u8(1).i32(1).f32(100).f32(100);
    return b;
}

// Starts a new cursor at byte 0 and passes no clip window. The position is stored even when the
// read is refused; the primitives themselves have to be looked up in the model.
bool readAll(const Bytes& bytes, uint64_t* position = nullptr)
{
    ByteCursor cursor(bytes.data().data(), bytes.data().size());
    const bool read = VgPrimitiveReader::read(cursor);
    if (position)
        *position = cursor.position();
    return read;
}

} // namespace

TEST_F(VgReadingTest, TruncatedBuffersFileNothing)
{
    const Bytes vectors = twoPrimitives();
    // Tries each proper prefix, 0 to 37 bytes. From 25 bytes on the first record is complete and
    // only the second is cut, yet the first must not be filed either, and the cursor must stand at
    // 0 again.
    for (size_t length = 0; length < vectors.data().size(); ++length) {
        ByteCursor cursor(vectors.data().data(), length);
        EXPECT_FALSE(VgPrimitiveReader::read(cursor)) << length;
        EXPECT_EQ(0u, cursor.position()) << length;
        EXPECT_TRUE(members(0).empty()) << length;
    }
}

TEST_F(VgReadingTest, CountsPastTheEndAreRefusedBeforeAnything)
{
    Bytes promised;
    // Two complete records of 13 bytes follow a count of 1000. Filing these two before noticing
    // the shortage would fail the check at the end.
    promised.i32(1000).u8(0).i32(1).f32(1).f32(1).u8(0).i32(1).f32(2).f32(2);
    EXPECT_FALSE(readAll(promised));
    Bytes points;
    // 0x7FFFFFFF points of 8 bytes need 17179869176 bytes. Computed in signed 32 bits the product
    // would wrap to -8 and slip past a length check.
    points.i32(1).u8(0).i32(0x7FFFFFFF).f32(1).f32(1);
    EXPECT_FALSE(readAll(points));
    EXPECT_TRUE(members(0).empty());
}

TEST_F(VgReadingTest, BuffersOfMoreThanFourMillionPrimitivesAreRefused)
{
    // Empty records take 5 bytes each: without a limit a large buffer of
    // them files one primitive per 5 bytes.
    const int32_t count = (1 << 22) + 1;
    Bytes header;
    header.i32(count);
    std::vector<unsigned char> bytes = header.data();
    // The zero bytes form exactly as many valid records without points as the count promises,
    // 20971529 bytes in all. The buffer is therefore not too short, and only the limit on the
    // count can refuse it.
    bytes.resize(4 + static_cast<size_t>(count) * 5, 0);
    ByteCursor cursor(bytes.data(), bytes.size());
    EXPECT_FALSE(VgPrimitiveReader::read(cursor));
    EXPECT_EQ(0u, cursor.position());
    EXPECT_TRUE(members(0).empty());
}

TEST_F(VgReadingTest, CountsOfZeroOrLessMeanNone)
{
    uint64_t position = 0;
    Bytes none;
    // The byte after the count must stay unread: the position ends at 4, not 5.
    none.i32(0).u8(7);
    EXPECT_TRUE(readAll(none, &position));
    EXPECT_EQ(4u, position);
    Bytes negative;
    negative.i32(-5);
    EXPECT_TRUE(readAll(negative));
    EXPECT_TRUE(members(0).empty());

    Bytes noPoints;
    // A record without points is still filed, with an empty box. The count of -3 takes no point
    // bytes, so the position is 4 + 5 + 5 = 14.
    noPoints.i32(2).u8(0).i32(0).u8(0).i32(-3);
    EXPECT_TRUE(readAll(noPoints, &position));
    EXPECT_EQ(14u, position);
    ASSERT_EQ(2u, members(0).size());
    EXPECT_TRUE(members(0)[1]->mPoints.empty());
    EXPECT_TRUE(Base::isEmptyBox(members(0)[1]->mBox));
}

TEST_F(VgReadingTest, PrimitivesAreFiledUntypedWithTheirBoxes)
{
    uint64_t position = 0;
    const Bytes vectors = twoPrimitives();
    ASSERT_TRUE(readAll(vectors, &position));
    EXPECT_EQ(vectors.data().size(), position);
    const std::vector<VgPrimitive*> read = members(0);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(-1, read[0]->mType);
    EXPECT_EQ(0, read[0]->mId);
    EXPECT_EQ(1, read[1]->mId);
    ASSERT_EQ(2, read[0]->pointCount());
    EXPECT_EQ(4, read[0]->mPoints[1].x);
    // The first point at (0, 0) counts in the box.
    EXPECT_EQ(0, read[0]->mBox.xMin);
    EXPECT_EQ(4, read[0]->mBox.xMax);
    EXPECT_EQ(100, read[1]->mBox.yMin);

    Bytes fromOrigin;
    // The second point lies at smaller x and larger y than the origin, so xMax 0 and yMin 0 can
    // come only from the first point. A box that missed it would give -4 and 6.
    fromOrigin.i32(1).u8(0).i32(2).f32(0).f32(0).f32(-4).f32(6);
    ASSERT_TRUE(readAll(fromOrigin));
    const BasicBox<float> box = members(0)[2]->mBox;
    EXPECT_EQ(-4, box.xMin);
    EXPECT_EQ(0, box.xMax);
    EXPECT_EQ(0, box.yMin);
    EXPECT_EQ(6, box.yMax);
    // Calls add up; ids go on.
    EXPECT_EQ(2, members(0)[2]->mId);
}

TEST_F(VgReadingTest, PrimitivesWithCoordinatesThatAreNotNumbersAreDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Bytes b;
    // One bad coordinate drops the whole primitive, including its good point (4, 4). The valid
    // record stands between two bad ones to show that reading goes on after a drop.
    b.i32(3).u8(0).i32(2).f32(0).f32(nan).f32(4).f32(4);
    b.u8(0).i32(1).f32(5).f32(5);
    b.u8(0).i32(1).f32(-inf).f32(5);
    uint64_t position = 0;
    ASSERT_TRUE(readAll(b, &position));
    // Dropped records still use up their bytes; otherwise the next record would be read from the
    // wrong place.
    EXPECT_EQ(b.data().size(), position);
    ASSERT_EQ(1u, members(0).size());
    EXPECT_EQ(5, members(0)[0]->mPoints[0].x);
}

TEST_F(VgReadingTest, PointsAreMovedIntoTheWindowAndTheBoxFollows)
{
    // The order is xMin, yMin, xMax, yMax, as the expected points show: x is held to -100..300 and
    // y to -50..200.
    const Geometry::ClipWindow window{-100, -50, 300, 200};
    struct Case {
        const char* name;
        float x;
        float y;
        P expected;
    };
    const Case cases[] = {
        {"inside", 10.5f, 20.25f, P(10.5f, 20.25f)},
        {"at the int range's ends", -2147483648.0f, 2147483648.0f, P(-100, 200)},
        {"far past them", 1e30f, -3.4e38f, P(300, -50)},
        {"on the edge", 300, -50, P(300, -50)},
    };
    for (const Case& c : cases) {
        // Primitives of the previous case would otherwise add up and break the count of one below.
        SetUp(); // a clean model per case
        Bytes b;
        b.i32(1).u8(0).i32(2).f32(0).f32(0).f32(c.x).f32(c.y);
        ByteCursor cursor(b.data().data(), b.data().size());
        ASSERT_TRUE(VgPrimitiveReader::read(cursor, &window)) << c.name;
        ASSERT_EQ(1u, members(0).size()) << c.name;
        const VgPrimitive* read = members(0)[0];
        EXPECT_EQ(c.expected.x, read->mPoints[1].x) << c.name;
        EXPECT_EQ(c.expected.y, read->mPoints[1].y) << c.name;
        // The other point is the origin, so the box edge is the larger or smaller of 0 and the
        // moved coordinate. For the point moved to (-100, 200) that gives xMax 0 and yMin 0; for
        // (300, -50) it gives 300 and -50. A box taken before the move would show the far values.
        EXPECT_EQ(std::max(0.0f, c.expected.x), read->mBox.xMax) << c.name;
        EXPECT_EQ(std::min(0.0f, c.expected.y), read->mBox.yMin) << c.name;
    }
}

TEST_F(VgReadingTest, PrimitivesOutsideTheRegionsAreErased)
{
    ASSERT_TRUE(readAll(twoPrimitives()));
    // An empty list of regions means no selection was made, so everything stays.
    VgUnselectedPrimitiveEraser::erase({});
    EXPECT_EQ(2u, members(0).size());
    // The first primitive has its centre at (2, 2), inside the box; the single point at (100, 100)
    // is outside and goes.
    VgUnselectedPrimitiveEraser::erase({box(-10, -10, 50, 50)});
    ASSERT_EQ(1u, members(0).size());
    EXPECT_EQ(2, members(0)[0]->pointCount());
    // The pointer is kept to look at the primitive after its removal, which must set its index in
    // the class to -1.
    VgPrimitive* read = members(0)[0];
    EXPECT_EQ(0, read->mIndexInClass);
    // Polygons of fewer than three points hold nothing.
    BasicPolygon<int> segment;
    // The line's centre (2, 2) lies exactly on this segment, so even a point on the outline does
    // not count here. A list holding only such a region is not an empty list: it selects nothing
    // and everything is erased.
    segment.points = {BasicPoint<int>(-10, -10), BasicPoint<int>(50, 50)};
    VgUnselectedPrimitiveEraser::erase({segment});
    EXPECT_TRUE(members(0).empty());
    EXPECT_EQ(-1, read->mIndexInClass);
}

TEST_F(VgReadingTest, LinesAreSelectedByTheirRoundedCentre)
{
    // Centre (10.5, 10.5) rounds to (11, 11).
    VgPrimitive* line = file({P(0, 0), P(21, 21)}, -1);
    // The rounded centre falls on the box's corner, so a region's edge belongs to it.
    EXPECT_TRUE(VgUnselectedPrimitiveEraser::isSelected(line, {box(11, 11, 20, 20)}));
    // Truncating 10.5 to 10 instead of rounding would wrongly select the line here.
    EXPECT_FALSE(VgUnselectedPrimitiveEraser::isSelected(line, {box(0, 0, 10, 10)}));
    EXPECT_TRUE(VgUnselectedPrimitiveEraser::isSelected(line, {box(0, 0, 10, 10), box(11, 11, 20, 20)}));
}

TEST_F(VgReadingTest, CurvesKeepTheirSelectedPoints)
{
    // isSelected changes the primitive it accepts: (40, 40) is taken out and the other three
    // points keep their order, which makes the former fourth point the third.
    VgPrimitive* three = file({P(1, 1), P(5, 1), P(40, 40), P(5, 5)}, 10);
    ASSERT_TRUE(VgUnselectedPrimitiveEraser::isSelected(three, {box(0, 0, 10, 10)}));
    ASSERT_EQ(3, three->pointCount());
    EXPECT_EQ(5, three->mPoints[2].y);

    // Only (1, 1) and (5, 5) are inside. Two points are too few for a curve, and a refused one
    // keeps all four of its points.
    VgPrimitive* two = file({P(1, 1), P(40, 40), P(5, 5), P(50, 50)}, 10);
    EXPECT_FALSE(VgUnselectedPrimitiveEraser::isSelected(two, {box(0, 0, 10, 10)}));
    EXPECT_EQ(4, two->pointCount());

    VgUnselectedPrimitiveEraser::erase({box(0, 0, 10, 10)});
    EXPECT_EQ(std::vector<VgPrimitive*>{three}, members(3));
}

TEST_F(VgReadingTest, DuplicatedLines)
{
    struct Case {
        const char* name;
        P a0, a1;
        Primitives::VgType aType;
        P b0, b1;
        Primitives::VgType bType;
        bool erased;
    };
    const Case cases[] = {
        {"identical", P(0, 0), P(10, 0), 0, P(0, 0), P(10, 0), 0, true},
        {"reversed", P(0, 0), P(10, 0), 0, P(10, 1), P(0, 1), 0, true},
        {"parallel 4 apart", P(0, 0), P(10, 0), 0, P(0, 4), P(10, 4), 0, false},
        {"short line by a long one's end", P(0, 0), P(100, 0), 0, P(101, 2), P(103, 2), 0, true},
        {"short line beside a long one's middle", P(0, 0), P(100, 0), 0, P(50, 2), P(52, 2), 0, false},
        {"kept wedge over a line", P(0, 0), P(10, 0), 4, P(0, 4), P(10, 4), 0, true},
        {"line over a wedge", P(0, 0), P(10, 0), 0, P(0, 4), P(10, 4), 5, false},
        {"points pairwise within 2", P(0, 0), P(20, 0), 0, P(0, 1), P(18.5f, 1), 0, true},
        {"one point pair 2.2 apart", P(0, 0), P(20, 0), 0, P(0, 1), P(18, 1), 0, false},
        {"stroke over a line's end", P(0, 0), P(100, 0), 0, P(80, 0.5f), P(100, 0), 0, true},
        {"stroke over a line's middle", P(0, 0), P(100, 0), 0, P(30, 0), P(60, -0.5f), 0, true},
        {"stroke reaching 2.5 past a line's end", P(0, 0), P(100, 0), 0, P(95, 0), P(102.5f, 0), 0, true},
        {"stroke reaching 10 past a line's end", P(0, 0), P(100, 0), 0, P(95, 0), P(110, 0), 0, false},
        {"stroke 1.5 beside a line", P(0, 0), P(100, 0), 0, P(30, 1.5f), P(60, 1.5f), 0, false},
        {"line under a shorter stroke", P(80, 0), P(100, 0), 0, P(0, 0), P(100, 0), 0, false},
    };
    for (const Case& c : cases) {
        VgPrimitive* a = file({c.a0, c.a1}, c.aType);
        VgPrimitive* b = file({c.b0, c.b1}, c.bType);
        // doErase only answers whether b may go while a stays, and removes nothing. The order
        // matters: a stroke from (80, 0.5) to (100, 0) goes when the line from 0 to 100 is kept,
        // but that line does not go when the short stroke is kept. For the pairwise cases, (20, 0)
        // to (18.5, 1) is 1.8 and (20, 0) to (18, 1) is 2.2, on either side of the limit of 2.
        EXPECT_EQ(c.erased, VgDuplicatedPrimitiveEraser::doErase(a, b)) << c.name;
    }
    VgPrimitive* empty = file({}, -1);
    // A candidate without points is never taken for a duplicate.
    EXPECT_FALSE(VgDuplicatedPrimitiveEraser::doErase(file({P(0, 0), P(10, 0)}), empty));
}

TEST_F(VgReadingTest, TheLaterOfTwoEqualLinesIsErased)
{
    VgPrimitive* first = file({P(0, 0), P(100, 0)});
    VgPrimitive* second = file({P(0, 0), P(100, 0)});
    VgPrimitive* shortOne = file({P(200, 0), P(210, 0)});
    VgPrimitive* shortStroke = file({P(200, 4), P(210, 4)});
    VgDuplicatedPrimitiveEraser::erase();
    EXPECT_EQ((std::vector<VgPrimitive*>{first, shortOne, shortStroke}), members(1));
    EXPECT_EQ(-1, second->mIndexInClass);

    // A wedge found later wins over the plain line met first.
    Engine::VgExtractionEngine<float>::clear();
    VgPrimitive* line = file({P(0, 0), P(100, 0)});
    // The wedge is filed second, so erasing only the later one of a pair would lose it; the pair
    // has to be judged in both directions.
    VgPrimitive* wedge = file({P(0, 1), P(100, 1)}, 5);
    VgDuplicatedPrimitiveEraser::erase();
    EXPECT_EQ(std::vector<VgPrimitive*>{wedge}, members(1));
    EXPECT_EQ(-1, line->mIndexInClass);
}

// A bond between two labels is shorter than a character once the program
// leaves room for the labels; drawn twice, as Open Babel's SVG through rsvg
// draws some, it must not stay as the two lines of a double bond.
TEST_F(VgReadingTest, AShortStrokeDrawnTwiceIsErasedOnce)
{
    struct Case {
        const char* name;
        P b0, b1;
        Primitives::VgType bType;
        bool sameStroke;
    };
    // The kept stroke runs from (69.4, 277) to (82.2, 292.7), 20.3 long,
    // below the average character size of 21.4.
    const Case cases[] = {
        {"the same points", P(69.4f, 277), P(82.2f, 292.7f), 0, true},
        {"drawn the other way", P(82.2f, 292.7f), P(69.4f, 277), 0, true},
        {"ends 1.4 off", P(70.4f, 278), P(83.2f, 293.7f), 0, true},
        {"one end 2.5 off", P(69.4f, 277), P(79.7f, 292.7f), 0, false},
        {"the second line of a double bond", P(73.4f, 274), P(86.2f, 289.7f), 0, false},
        {"a wedge on it", P(69.4f, 277), P(82.2f, 292.7f), 5, true},
    };
    for (const Case& c : cases) {
        Engine::VgExtractionEngine<float>::clear();
        // Set again after each clear(), so that no case depends on what clear() leaves here. With
        // 21.4 the 20.3 long stroke counts as short.
        Meta::VgDocumentMetaData<float>::mAvgCharacterSize = 21.4f;
        VgPrimitive* kept = file({P(69.4f, 277), P(82.2f, 292.7f)});
        VgPrimitive* again = file({c.b0, c.b1}, c.bType);
        // The type plays no part in sameStroke: the wedge on the line also gives true. Which of
        // the two goes is decided by erase().
        EXPECT_EQ(c.sameStroke, VgDuplicatedPrimitiveEraser::sameStroke(*kept, *again)) << c.name;
        VgDuplicatedPrimitiveEraser::erase();
        const std::vector<VgPrimitive*> left = members(1);
        if (!c.sameStroke)
            EXPECT_EQ((std::vector<VgPrimitive*>{kept, again}), left) << c.name;
        else if (c.bType == 5) // the wedge is what was drawn
            EXPECT_EQ(std::vector<VgPrimitive*>{again}, left) << c.name;
        else
            EXPECT_EQ(std::vector<VgPrimitive*>{kept}, left) << c.name;
    }
}

TEST_F(VgReadingTest, CornerStrokesDrawnOverTwoLinesAreErased)
{
    // Two lines meeting at the origin, then a short stroke back over each
    // from the corner, as RDKit draws the joins: longer than the short-line
    // limit of max(3, 0.1 x 20), so only their lying on the lines erases them.
    VgPrimitive* horizontal = file({P(0, 0), P(100, 0)});
    VgPrimitive* slanted = file({P(0, 0), P(50, 86.6f)});
    VgPrimitive* overHorizontal = file({P(5, 0), P(0, 0)});
    // Each short stroke is 5 long and lies on its own line: 4.33 / 2.5 is the same slope as 86.6 /
    // 50. One runs towards the corner and the other away from it, so direction must not matter.
    VgPrimitive* overSlanted = file({P(0, 0), P(2.5f, 4.33f)});
    VgDuplicatedPrimitiveEraser::erase();
    EXPECT_EQ((std::vector<VgPrimitive*>{horizontal, slanted}), members(1));
    EXPECT_EQ(-1, overHorizontal->mIndexInClass);
    EXPECT_EQ(-1, overSlanted->mIndexInClass);
}

// The eraser tests near pairs only; what it erases is what the scan over
// every later line erases, on a page of repeated, overlapping, short and
// broken strokes. The box closeness of large print passes many pairs that
// no erasing test takes.
TEST_F(VgReadingTest, DuplicateEraserErasesWhatTheScanErases)
{
    const float closeness = 20;
    Metrics::VgClosenessMetrics<float>::mBoxClosenessTol = closeness;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fixed seed gives the same page in each run.
    std::mt19937 random(31u);
    std::uniform_real_distribution<float> place(0, 300);
    std::uniform_real_distribution<float> jitter(-2, 2);
    // Of 20 kinds, 0 to 5 are moved copies, 6 to 8 short pieces, 9 a single point, 10 a stroke
    // with a NaN, and the rest new strokes. The first stroke has nothing to copy, so kinds 0 to 8
    // draw a new one then.
    std::uniform_int_distribution<int> kind(0, 19);
    auto fill = [&]() {
        std::vector<VgPrimitive*> out;
        std::vector<std::vector<P>> drawn;
        for (int i = 0; i < 600; ++i) {
            const int k = kind(random);
            std::vector<P> points;
            if (k < 6 && !drawn.empty()) { // a copy of an earlier stroke, moved a little
                // Each coordinate moves by up to 3 on its own, so copies fall on both sides of the
                // erasing limits. A copy of a NaN stroke keeps its NaN.
                for (const P& p : drawn[static_cast<size_t>(random() % drawn.size())])
                    points.push_back(P(p.x + jitter(random) * 1.5f, p.y + jitter(random) * 1.5f));
            } else if (k < 9 && !drawn.empty()) { // a short piece along an earlier one
                const std::vector<P>& o = drawn[static_cast<size_t>(random() % drawn.size())];
                const P a = o.front(), b = o.back();
                points.push_back(a);
                // The first eighth of the earlier stroke. If that was a single point, front and
                // back are the same and the piece has two equal points, a line of no length.
                points.push_back(P(a.x + (b.x - a.x) / 8, a.y + (b.y - a.y) / 8));
            } else if (k == 9) {
                points.push_back(P(place(random), place(random)));
            } else if (k == 10) {
                // These strokes are added directly, not through the reader that would drop them,
                // so the eraser has to cope with NaN.
                points.push_back(P(nan, place(random)));
                points.push_back(P(place(random), place(random)));
            } else {
                const float x = place(random), y = place(random);
                points.push_back(P(x, y));
                points.push_back(P(x + 40 * jitter(random), y + 40 * jitter(random)));
            }
            // Has to come before the swap below, which empties points.
            drawn.push_back(points);
            VgPrimitive primitive;
            primitive.mPoints.swap(points);
            primitive.mType = k == 11 ? 5 : 0;
            out.push_back(vgtest::primitives()->add(primitive));
        }
        return out;
    };
    // The scan, as a reference: every later line, a removed one skipped.
    std::mt19937 again = random;
    fill();
    const float characterSize = Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
    Primitives::VgPrimitiveClass& lines = vgtest::primitives()->getClass(1);
    for (int i = 0; i < lines.count(); ++i) {
        // A removed line leaves a null slot, so the scan can remove lines while its indices go on.
        VgPrimitive* kept = lines.at(i);
        if (!kept)
            continue;
        // Written as a negated comparison so that a NaN length, for which > is false, counts as
        // short.
        const bool shortLine = !(Metrics::VgPrimitiveMetricsListener::lineLength(kept) > characterSize);
        for (int j = i + 1; j < lines.count(); ++j) {
            VgPrimitive* candidate = lines.at(j);
            if (!candidate)
                continue;
            if (shortLine) {
                if (!VgDuplicatedPrimitiveEraser::sameStroke(*kept, *candidate))
                    continue;
                // Of two equal short strokes the later one goes, unless it alone is a wedge. Then
                // kept is removed, and the break is needed because a removed line must not erase
                // others.
                if (candidate->mType == 5 && kept->mType != 5) {
                    vgtest::primitives()->remove(kept);
                    break;
                }
                vgtest::primitives()->remove(candidate);
                continue;
            }
            // The later line is tried first, so of two equal lines the earlier one stays. Only
            // when it may not go is the pair tried the other way round.
            if (VgDuplicatedPrimitiveEraser::doErase(kept, candidate)) {
                vgtest::primitives()->remove(candidate);
            } else if (VgDuplicatedPrimitiveEraser::doErase(candidate, kept)) {
                vgtest::primitives()->remove(kept);
                break;
            }
        }
    }
    // Ids are compared, not pointers, because the second page consists of new primitives. This
    // relies on clear() letting the ids start over.
    std::vector<int> expected;
    for (VgPrimitive* p : members(1))
        expected.push_back(p->mId);
    Engine::VgExtractionEngine<float>::clear();
    Metrics::VgClosenessMetrics<float>::mBoxClosenessTol = closeness;
    // Going back to the state saved before the first fill() draws the same strokes in the same
    // order; without it the two results would come from different pages.
    random = again;
    fill();
    VgDuplicatedPrimitiveEraser::erase();
    std::vector<int> erased;
    for (VgPrimitive* p : members(1))
        erased.push_back(p->mId);
    // Guards against an empty comparison: if neither way erased anything, the two lists would be
    // equal too.
    EXPECT_LT(expected.size(), 500u); // the page has duplicates
    EXPECT_EQ(expected, erased);
}
