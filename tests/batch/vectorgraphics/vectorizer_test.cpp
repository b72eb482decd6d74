// Typing raw primitives: by point count, as small closed curves, by
// buckets of close points (lines and wedges), and through the component
// route for large polylines. The component route reads the tuning
// parameters of the built data folder.

#include "../vectorisation/program_data.h"
#include "batch/vectorgraphics/VgVectorizer.h"
#include "vg_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace VectorGraphics;
using Primitives::VgPrimitive;
using VectorGraphics::Vectorizers::VgBucket;
using VectorGraphics::Vectorizers::VgBucketMetrics;
using VectorGraphics::Vectorizers::VgVectorizer;
using vgtest::file;
using vgtest::members;

namespace {

// Each test starts from CleanModel's empty page and its average character size of 20, so the sizes
// in the drawings below are to be read against that 20.
class VgVectorizerTest : public vgtest::CleanModel {
protected:
    // Works on whatever the class manager holds at that moment, so primitives must be filed before
    // the call. Results are read back through the class lists and through the pointers that filing
    // returned.
    void vectorize() { Base::VgBaseFactory<VgVectorizer>::create()->vectorize(); }
};

typedef BasicPoint<float> P;

// Straight distance between the points, with the tolerance itself still accepted.
bool near(const P& a, const P& b, float tolerance)
{
    return std::hypot(a.x - b.x, a.y - b.y) <= tolerance;
}

} // namespace

TEST_F(VgVectorizerTest, WedgeRuleByBucketWidths)
{
    struct Case {
        float first, second, characterSize;
        Primitives::VgType type;
    };
    // Type 5 is expected when the second width is clearly the larger, 4 when the first is, and 0
    // when they differ too little. The margin grows with the character size: from width 0, a
    // second width of 1.2 is a wedge at size 10 but 1.1 is not, and at size 30 even 2.5 stays a
    // line.
    const Case cases[] = {
        {0.5f, 2.5f, 10, 5}, {1.0f, 2.0f, 10, 0}, {2.5f, 0.5f, 10, 4}, {0, 0, 10, 0},
        {0, 1.2f, 10, 5},    {0, 1.1f, 10, 0},    {0, 2.5f, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, VectorGraphics::Vectorizers::wedgeType(c.first, c.second, c.characterSize))
            << c.first << " " << c.second << " " << c.characterSize;
}

TEST_F(VgVectorizerTest, BucketWidthsAcrossTheLineBetweenCentres)
{
    struct Case {
        const char* name;
        std::vector<P> first, second;
        float firstWidth, secondWidth;
    };
    // A width is the spread of a bucket's points at right angles to the line joining the two
    // centres. In the diagonal case the centres are (0,0) and (100,100), and the second bucket's
    // points lie 2 across and 2 down from each other, which gives 2 times the root of 2. A bucket
    // with one point has width 0.
    const Case cases[] = {
        {"level", {P(0, -1), P(0, 1)}, {P(100, -3), P(100, 3)}, 2, 6},
        {"upright", {P(-1, 0), P(1, 0)}, {P(-2, 100), P(2, 100)}, 2, 4},
        {"diagonal", {P(0, 0)}, {P(99, 101), P(101, 99)}, 0, 2 * std::sqrt(2.0f)},
        {"one side only", {P(0, 0), P(0, 2)}, {P(100, 1)}, 2, 0},
    };
    for (const Case& c : cases) {
        VgBucket first;
        VgBucket second;
        for (const P& p : c.first)
            first.add(p);
        for (const P& p : c.second)
            second.add(p);
        // Both buckets have to be filled first, since each width depends on the other bucket's
        // centre as well. The points themselves must still be there afterwards.
        VgBucketMetrics::calcBucketWidth(first, second);
        EXPECT_NEAR(c.firstWidth, first.mWidth, 1e-4) << c.name;
        EXPECT_NEAR(c.secondWidth, second.mWidth, 1e-4) << c.name;
        EXPECT_EQ(c.first.size(), first.mPoints.size()) << c.name;
    }
}

TEST_F(VgVectorizerTest, BucketCentres)
{
    VgBucket bucket;
    // An empty bucket answers 0 rather than dividing by its point count.
    EXPECT_EQ(0, bucket.centerPoint().x);
    bucket.add(P(4, 6));
    EXPECT_EQ(4, bucket.centerPoint().x);
    bucket.add(P(8, 10));
    // The mean of 4 and 8. The centre was already asked for after the first point, so a value kept
    // from that call would show here as 4.
    EXPECT_EQ(6, bucket.centerPoint().x);
    EXPECT_EQ(8, bucket.centerPoint().y);
}

TEST_F(VgVectorizerTest, TypedByPointCount)
{
    VgPrimitive* single = file({P(5, 5)}, -1);
    VgPrimitive* pair = file({P(0, 0), P(50, 0)}, -1);
    VgPrimitive* none = file({}, -1);
    vectorize();
    // A lone point becomes a line of no length: it is doubled, so code that reads two ends of a
    // type 0 primitive finds both.
    EXPECT_EQ(0, single->mType);
    ASSERT_EQ(2, single->pointCount());
    EXPECT_EQ(single->mPoints[0], single->mPoints[1]);
    EXPECT_EQ(0, pair->mType);
    // Without points there is nothing to type, so the primitive keeps -1 and stays in class 0,
    // while the two lines move to class 1 in the order they were filed.
    EXPECT_EQ(-1, none->mType);
    EXPECT_EQ(std::vector<VgPrimitive*>{none}, members(0));
    EXPECT_EQ((std::vector<VgPrimitive*>{single, pair}), members(1));
}

TEST_F(VgVectorizerTest, SmallOutlinesOfManyPointsBecomeClosedCurves)
{
    // Longest segment 30 (1.5 characters), box 31 wide.
    const std::vector<P> outline = {P(0, 0),   P(30, 0), P(30, 10), P(30, 20), P(30, 30), P(20, 30),
                                    P(10, 30), P(0, 30), P(0, 20),  P(0, 10),  P(0, 5),   P(0, 2)};
    VgPrimitive twelve;
    twelve.mPoints = outline;
    VgPrimitive* curve = vgtest::primitives()->add(twelve);
    VgPrimitive seven;
    // The first seven points already reach every side of the same box and include the longest
    // segment, so size cannot explain the different result for this shorter outline.
    seven.mPoints.assign(outline.begin(), outline.begin() + 7);
    VgPrimitive* cut = vgtest::primitives()->add(seven);
    vectorize();
    EXPECT_EQ(10, curve->mType);
    EXPECT_EQ(12, curve->pointCount());
    EXPECT_EQ(std::vector<VgPrimitive*>{curve}, members(3));
    // The shorter outline is cut into lines instead, and the filed primitive itself is turned into
    // one of them with two points.
    EXPECT_NE(10, cut->mType);
    EXPECT_EQ(1, cut->mClassId);
    EXPECT_EQ(2, cut->pointCount());
}

TEST_F(VgVectorizerTest, PolylinesAreCutBetweenBuckets)
{
    struct Case {
        const char* name;
        std::vector<P> points;
        std::vector<std::pair<P, P>> lines;
    };
    // Line ends are the means of close points: 0 and 1 give 0.5, 100 and 101 give 100.5. A bucket
    // in the middle, such as (60,0), ends one line and starts the next. In the closed case the
    // last point falls into the first bucket, and the third line is expected from (0,0) to
    // (60,60), not in drawing direction.
    const Case cases[] = {
        {"two buckets", {P(0, 0), P(1, 0), P(100, 0), P(101, 0)}, {{P(0.5f, 0), P(100.5f, 0)}}},
        {"three buckets", {P(0, 0), P(1, 0), P(60, 0), P(60, 60)}, {{P(0.5f, 0), P(60, 0)}, {P(60, 0), P(60, 60)}}},
        {"closed",
         {P(0, 0), P(60, 0), P(60, 60), P(0, 0)},
         {{P(0, 0), P(60, 0)}, {P(60, 0), P(60, 60)}, {P(0, 0), P(60, 60)}}},
    };
    for (const Case& c : cases) {
        // The fixture clears the page only once per test, so without this the lines of the
        // previous case would still be counted in class 1.
        Engine::VgExtractionEngine<float>::clear();
        VgPrimitive raw;
        raw.mPoints = c.points;
        VgPrimitive* primitive = vgtest::primitives()->add(raw);
        vectorize();
        const std::vector<VgPrimitive*> lines = members(1);
        ASSERT_EQ(c.lines.size(), lines.size()) << c.name;
        // The filed primitive is reused as the first line and only the further lines are new, so
        // nothing is left over in class 0.
        EXPECT_EQ(primitive, lines[0]) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(0, lines[i]->mType) << c.name << " " << i;
            ASSERT_EQ(2, lines[i]->pointCount()) << c.name << " " << i;
            EXPECT_TRUE(near(c.lines[i].first, lines[i]->mPoints[0], 1e-4f)) << c.name << " " << i;
            EXPECT_TRUE(near(c.lines[i].second, lines[i]->mPoints[1], 1e-4f)) << c.name << " " << i;
        }
        EXPECT_TRUE(members(0).empty()) << c.name;
    }
}

TEST_F(VgVectorizerTest, LargeDrawingsAreNotDrawn)
{
    struct Case {
        const char* name;
        std::vector<P> points;
    };
    // Character size 20: boxes of 10 characters and more are refused, and so
    // are drawings past the pixel budget whatever their height.
    const Case cases[] = {
        {"ten characters each way", {P(0, 0), P(250, 0), P(250, 250)}},
        {"a billion units long", {P(0, 0), P(1e9f, 0), P(1e9f, 50)}},
        {"a hundred thousand units long", {P(0, 0), P(1e5f, 0), P(1e5f, 190)}},
    };
    for (const Case& c : cases) {
        Engine::VgExtractionEngine<float>::clear();
        VgPrimitive raw;
        raw.mPoints = c.points;
        VgPrimitive* primitive = vgtest::primitives()->add(raw);
        vectorize();
        // A refused drawing stays untyped in class 0, and no partial lines may appear in class 1.
        EXPECT_EQ(-1, primitive->mType) << c.name;
        EXPECT_EQ(std::vector<VgPrimitive*>{primitive}, members(0)) << c.name;
        EXPECT_TRUE(members(1).empty()) << c.name;
    }
}

TEST_F(VgVectorizerTest, LargePolylinesGoThroughTheComponentRoute)
{
    // The box is 290 by 160, or 14.5 by 8 characters: wide, but less than ten characters high, so
    // it is not refused like the drawings of the test before.
    const std::vector<P> drawn = {P(100, 100), P(390, 180), P(100, 260)};
    VgPrimitive raw;
    raw.mPoints = drawn;
    VgPrimitive* primitive = vgtest::primitives()->add(raw);
    vectorize();
    const std::vector<VgPrimitive*> lines = members(1);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(primitive, lines[0]);
    for (const VgPrimitive* line : lines) {
        EXPECT_EQ(0, line->mType);
        ASSERT_EQ(2, line->pointCount());
        for (const P& end : line->mPoints) {
            bool nearDrawn = false;
            // Line ends come back from a drawn image, so they may be off by up to 4 units. Any of
            // the three corners may match, as the direction of a line is not fixed on this route.
            for (const P& p : drawn)
                nearDrawn = nearDrawn || near(p, end, 4);
            EXPECT_TRUE(nearDrawn) << end.x << "," << end.y;
        }
    }
    // The image and bitmap are emptied after use: a second page works alike.
    Engine::VgExtractionEngine<float>::clear();
    vgtest::primitives()->add(raw);
    vectorize();
    EXPECT_EQ(2u, members(1).size());
}
