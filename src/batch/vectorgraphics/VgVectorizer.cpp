/*
 * Turns the raw point lists of a page into typed lines, wedges and curves, with most limits scaled
 * by the page's average character size. VgVectorizer picks a route from the point count, the box
 * and the point distances. Shorter polylines go through buckets, whose centres become the ends of
 * the pieces and whose widths decide between line and wedge; longer ones are drawn into a bitmap
 * and replaced by the centre lines extracted from it. On both routes the raw primitive itself
 * becomes the first piece and further pieces are filed with the manager. For buckets the order is
 * setPrimitive, createBuckets, createVectors.
 */
#include "batch/vectorgraphics/VgVectorizer.h"

#include "batch/geometry/IntConversions.h"
#include "batch/imageanalysis/CcxExtractor.h"
#include "batch/vectorgraphics/VgMetrics.h"
#include "batch/vectorisation/Vector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VectorGraphics {
namespace Vectorizers {

using Base::VgBaseFactory;
using Metrics::VgPrimitiveMetricsListener;
using Primitives::VgPrimitive;
using Primitives::VgPrimitiveClassManager;
using Primitives::VgType;

namespace {

float characterSize()
{
    return Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
}

// Callers fetch the manager anew on each use, so the factory has to hand back one shared instance
// for the pieces to end up beside the primitives they came from.
VgPrimitiveClassManager* primitiveManager()
{
    return VgBaseFactory<VgPrimitiveClassManager>::create();
}

// Exactly (0, 0) marks a centre that has not been computed. A bucket whose true mean is (0, 0)
// still gets the right answer; it is just recomputed on each call.
bool isZeroPoint(const BasicPoint<float>& p)
{
    return p.x == 0 && p.y == 0;
}

} // namespace

// ---- Buckets --------------------------------------------------------------------------

BasicPoint<float> VgBucket::centerPoint()
{
    if (!isZeroPoint(mCenter))
        return mCenter;
    if (mPoints.empty())
        return BasicPoint<float>();
    if (mPoints.size() == 1)
        return mPoints.front();
    mCenter = Base::meanPoint(mPoints);
    return mCenter;
}

// Dropping the cached centre forces the next centerPoint() to include the new point. Code that
// appends to mPoints directly bypasses this.
void VgBucket::add(const BasicPoint<float>& point)
{
    mPoints.push_back(point);
    mCenter = BasicPoint<float>();
}

// Measures from the axis, not between the extreme points: y values 5 and -2 give 7, but 5 and 2
// give 5, because the axis at 0 counts as the lower edge.
float VgBucketMetrics::calcBucketWidth(VgBucket& bucket)
{
    if (bucket.mPoints.size() < 2)
        return 0;
    float above = 0;
    float below = 0;
    for (const BasicPoint<float>& p : bucket.mPoints) {
        if (p.y >= 0)
            above = std::max(above, p.y);
        else
            below = std::max(below, -p.y);
    }
    return above + below;
}

// Turns copies of both buckets so that the first centre is the origin and the second lies on the
// positive x-axis, which lets the one-bucket overload read widths as plain y values. The same
// bucket may be passed twice, as createVectors does for a lone bucket.
void VgBucketMetrics::calcBucketWidth(VgBucket& first, VgBucket& second)
{
    const BasicPoint<float> origin = first.centerPoint();
    const BasicPoint<float> target = second.centerPoint();
    const double dx = static_cast<double>(target.x) - origin.x;
    const double dy = static_cast<double>(target.y) - origin.y;
    // Nearly level or upright lines turn by whole quarter turns.
    double cosine = 0;
    double sine = 0;
    // This holds for a difference below about 0.22. Testing dy first also catches coinciding
    // centres, which get cosine 1 and so never reach the division by a zero length below.
    if (dy * dy < 0.05) {
        cosine = dx < 0 ? -1 : 1;
    } else if (dx * dx < 0.05) {
        sine = dy < 0 ? -1 : 1;
    } else {
        const double length = std::sqrt(dx * dx + dy * dy);
        cosine = dx / length;
        sine = dy / length;
    }
    auto moved = [&](const VgBucket& bucket) {
        VgBucket copy;
        for (const BasicPoint<float>& p : bucket.mPoints) {
            const double x = static_cast<double>(p.x) - origin.x;
            const double y = static_cast<double>(p.y) - origin.y;
            // Rotation by the negative angle of the line. With dx 3 and dy 4 the cosine is 0.6 and
            // the sine 0.8, so the second centre itself lands on (5, 0).
            copy.mPoints.emplace_back(static_cast<float>(x * cosine + y * sine),
                                      static_cast<float>(-x * sine + y * cosine));
        }
        return copy;
    };
    VgBucket firstMoved = moved(first);
    VgBucket secondMoved = moved(second);
    first.mWidth = calcBucketWidth(firstMoved);
    second.mWidth = calcBucketWidth(secondMoved);
}

VgType wedgeType(float firstWidth, float secondWidth, float characterSizeValue)
{
    if (firstWidth == 0 && secondWidth == 0)
        return Primitives::PlainLine;
    // At character size 20 the limit is 2, so widths 5 and 1 make a wedge while 5 and 4 stay a
    // line. Below size 12 the fixed 1.2 takes over.
    if (std::fabs(firstWidth - secondWidth) < std::max(1.2f, 0.1f * characterSizeValue))
        return Primitives::PlainLine;
    return firstWidth > secondWidth ? Primitives::WedgeWideFirst : Primitives::WedgeWideSecond;
}

VgType VgBucketPrimitiveVectorizerImp::pieceType(VgBucket& first, VgBucket& second)
{
    VgBucketMetrics::calcBucketWidth(first, second);
    return wedgeType(first.mWidth, second.mWidth, characterSize());
}

// Groups the points in path order: a point joins the oldest bucket that has a member within
// mRadius, otherwise it opens a new one. Chains of near points can therefore make a bucket wider
// than the radius, and two buckets are never merged when a later point lies close to both.
void VgBucketPrimitiveVectorizerImp::createBuckets()
{
    mBuckets.clear();
    if (!mpPrimitive)
        return;
    const float longest = VgPrimitiveMetricsListener::getMaxPointDistance(mpPrimitive, false);
    // With character size 20 and a greatest point distance of 30 the candidates are 3, 4 and 12,
    // so points up to 12 apart share a bucket.
    mRadius = std::max({3.0f, 0.2f * characterSize(), 0.4f * longest});
    const double radius2 = static_cast<double>(mRadius) * mRadius;
    for (const BasicPoint<float>& p : mpPrimitive->mPoints) {
        VgBucket* home = nullptr;
        for (VgBucket& bucket : mBuckets) {
            for (const BasicPoint<float>& q : bucket.mPoints) {
                const double dx = static_cast<double>(p.x) - q.x;
                const double dy = static_cast<double>(p.y) - q.y;
                if (dx * dx + dy * dy <= radius2) {
                    home = &bucket;
                    break;
                }
            }
            if (home)
                break;
        }
        if (!home) {
            mBuckets.emplace_back();
            home = &mBuckets.back();
        }
        home->add(p);
    }
}

// Joins neighbouring buckets in the order they were created. Four buckets give three pieces, or
// four when the path is closed.
void VgBucketPrimitiveVectorizerImp::createVectors()
{
    if (!mpPrimitive || mBuckets.empty())
        return;
    VgBucket& head = mBuckets.front();
    if (mBuckets.size() == 1) {
        // A lone bucket gives a line whose two ends coincide; both widths are the same value, so
        // it cannot become a wedge.
        createVector(mpPrimitive, head, head, true);
        return;
    }
    // Has to be settled before the first createVector, which overwrites the primitive's points.
    // With only two buckets a closing piece would repeat the one already made, hence the demand
    // for more than two.
    bool closed = false;
    if (mBuckets.size() > 2 && !mpPrimitive->mPoints.empty()) {
        const BasicPoint<float> last = mpPrimitive->mPoints.back();
        closed = std::find(head.mPoints.begin(), head.mPoints.end(), last) != head.mPoints.end();
    }
    auto first = mBuckets.begin();
    auto second = std::next(first);
    createVector(mpPrimitive, *first, *second, true);
    for (++first, ++second; second != mBuckets.end(); ++first, ++second) {
        VgPrimitive piece;
        piece.mPoints = {first->centerPoint(), second->centerPoint()};
        piece.mType = pieceType(*first, *second);
        primitiveManager()->add(piece);
    }
    if (closed) {
        VgPrimitive closing;
        // The points and the widths are both given head first, so that a wedge type names the
        // correct end.
        closing.mPoints = {head.centerPoint(), mBuckets.back().centerPoint()};
        closing.mType = pieceType(head, mBuckets.back());
        primitiveManager()->add(closing);
    }
}

void VgBucketPrimitiveVectorizerImp::createVector(VgPrimitive* primitive, VgBucket& first, VgBucket& second, bool reuse)
{
    if (!primitive)
        return;
    primitive->mPoints = {first.centerPoint(), second.centerPoint()};
    primitive->mPointsChanged = true;
    const VgType type = pieceType(first, second);
    if (reuse) {
        primitiveManager()->move(primitive, type);
    } else {
        primitive->mType = type;
        primitiveManager()->add(*primitive);
    }
}

// ---- The component route --------------------------------------------------------------

bool VgCcxPrimitiveVectorizerImp::vectorize(VgPrimitive* primitive)
{
    // The refusals up to the bitmap's creation leave the primitive's points untouched, and the
    // caller then files it as untyped.
    if (!primitive || primitive->pointCount() < 3)
        return false;
    mpPrimitive = primitive;
    if (!mpImage) {
        mpImage.reset(new VgCcxImage);
        mpImage->InitParameters();
    }
    const int characterSizeInt = Geometry::truncateToInt(characterSize());
    mpImage->mAvgCharacterSize = characterSizeInt;

    mBox = VgPrimitiveMetricsListener::boundingBox(primitive);
    mOffsetX = mBox.xMin;
    mOffsetY = mBox.yMin;
    const float width = mBox.xMax - mBox.xMin + 1;
    const float height = mBox.yMax - mBox.yMin + 1;
    // Only the shorter side is limited: at character size 20 a box 1000 by 150 goes on, one 1000
    // by 200 does not.
    if (std::min(width, height) >= 10.0f * static_cast<float>(characterSizeInt))
        return false;
    const long long columns = static_cast<long long>(Geometry::truncateToInt(width)) + 1;
    const long long rows = static_cast<long long>(Geometry::truncateToInt(height)) + 1;
    // Points far apart along one side would make a huge drawing.
    if (columns <= 0 || rows <= 0 || columns > MaxBitmapPixels / rows)
        return false;

    // The extra column and row leave room for rounding: an extent of 99.6 gives 101 columns, and
    // its far point maps to column 100, the last one.
    mBitmap.init(static_cast<int>(columns), static_cast<int>(rows));
    auto mapped = [](float value, float offset) { return Geometry::truncateToInt(value - offset + 0.5); };
    const std::vector<BasicPoint<float>>& points = primitive->mPoints;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        mBitmap.draw(mapped(points[i].x, mOffsetX), mapped(points[i].y, mOffsetY), mapped(points[i + 1].x, mOffsetX),
                     mapped(points[i + 1].y, mOffsetY), 0);

    mpImage->Init(&mBitmap);
    Image::CcxExtractor extractor;
    const double shortest = VgPrimitiveMetricsListener::getMinPointDistance(primitive, false);
    const double longest = VgPrimitiveMetricsListener::getMaxPointDistance(primitive, false);
    // A greatest distance of 100 with a smallest of 30 sets the limit, one with 40 does not, and
    // neither does a smallest distance of 0.
    if (shortest > 0 && 0.35 * longest >= shortest)
        extractor.setMaxContourCount(1);
    extractor.extract(&mBitmap, mpImage.get());

    Image::CcxGroupIdIter first;
    first.group = Image::Characters;
    mpImage->first(first);
    // CcxImage::vectorize skips components of the Characters group unless their regionKind is 1 or
    // 2, so the drawing's component is taken out of that group first.
    if (CCX* component = mpImage->getCcx(first))
        mpImage->move(component, Image::Graphics);
    const Image::CcxGroupMask all = static_cast<Image::CcxGroupMask>(0x3FFFF);
    mpImage->vectorize(all, true);
    std::list<::Vectorizers::Vector> vectors;
    mpImage->GetVectors(all, vectors);

    if (!vectors.empty()) {
        auto vector = vectors.begin();
        createVector(primitive, *vector, true);
        for (++vector; vector != vectors.end(); ++vector) {
            VgPrimitive piece;
            // The centre lines are in bitmap coordinates; adding the box corner brings them back
            // to the page.
            piece.mPoints = {BasicPoint<float>(vector->centre.first.x + mOffsetX, vector->centre.first.y + mOffsetY),
                             BasicPoint<float>(vector->centre.second.x + mOffsetX, vector->centre.second.y + mOffsetY)};
            piece.mType = Primitives::PlainLine;
            primitiveManager()->add(piece);
        }
    }
    // The vectors were copied into the local list, so the bitmap and components can go now. The
    // image object itself stays for the next primitive.
    mBitmap.destroy();
    mpImage->clear();
    return !vectors.empty();
}

void VgCcxPrimitiveVectorizerImp::createVector(VgPrimitive* primitive, const ::Vectorizers::Vector& vector, bool reuse)
{
    if (!primitive)
        return;
    primitive->mPoints = {BasicPoint<float>(vector.centre.first.x + mOffsetX, vector.centre.first.y + mOffsetY),
                          BasicPoint<float>(vector.centre.second.x + mOffsetX, vector.centre.second.y + mOffsetY)};
    primitive->mPointsChanged = true;
    if (reuse) {
        primitiveManager()->move(primitive, Primitives::PlainLine);
    } else {
        primitive->mType = Primitives::PlainLine;
        primitiveManager()->getClass(Primitives::LinePrimitiveClass).add(*primitive);
    }
}

// ---- Per primitive --------------------------------------------------------------------

void VgVectorizer::vectorize()
{
    const Primitives::VgPrimitiveClass& raw = primitiveManager()->getClass(Primitives::DefaultPrimitiveClass);
    for (auto range = raw.primitives(); range.first != range.second; ++range.first)
        vectorize(*range.first);
}

// The outcome rests on typeByCount, which only rules out the closed-curve type; a primitive that
// is neither typed by count nor a small curve still falls through to the choice by number of
// points.
void VgVectorizer::vectorize(VgPrimitive* primitive)
{
    mBucketVectorizer.clear();
    mpPrimitive = primitive;
    if (!primitive)
        return;
    VgPrimitiveClassManager* manager = primitiveManager();
    const float a = characterSize();
    const int n = primitive->pointCount();
    const float longest = VgPrimitiveMetricsListener::getMaxPointDistance(primitive, false);
    bool typeByCount = VgPrimitiveMetricsListener::getMinPointDistance(primitive, false) >= a;
    bool smallOutline = false;
    if (!typeByCount) {
        // Stays -1 when the primitive has no metrics record, which passes the size test below and
        // leaves the choice to the point count.
        float size = -1;
        if (Metrics::VgPrimitiveMetricsListener::recordOf(primitive)) {
            const BasicBox<float> box = VgPrimitiveMetricsListener::boundingBox(primitive);
            const float width = box.xMax - box.xMin + 1;
            const float height = box.yMax - box.yMin + 1;
            size = n < 2 ? 0 : std::max(width, height);
            // Many points spread both ways, three tenths of the page's
            // characters or more: a letter of a smaller label drawn as an
            // outline, not a dot, dash or wedge.
            smallOutline = n > 7 && size >= 0.3f * a && std::min(width, height) >= 0.3f * size;
        }
        // At character size 20, twelve points in a box 8 by 10 form an outline and become a closed
        // curve, while five points in the same box are typed by count and go to the buckets.
        typeByCount = size <= 0.75f * a && !smallOutline;
    }
    if (!typeByCount && longest <= 2 * a && n > 7) {
        manager->move(primitive, Primitives::SmallClosedCurve);
        return;
    }
    if (n == 0) {
        manager->move(primitive, Primitives::UntypedPrimitive);
    } else if (n == 1) {
        // A line needs two ends, so a single point is doubled into a line of no length.
        primitive->mPoints.push_back(primitive->mPoints.front());
        primitive->mPointsChanged = true;
        manager->move(primitive, Primitives::PlainLine);
    } else if (n == 2) {
        manager->move(primitive, Primitives::PlainLine);
    } else {
        mBucketVectorizer.clear();
        mBucketVectorizer.setPrimitive(primitive);
        if (longest < 10 * a) {
            mBucketVectorizer.createBuckets();
            mBucketVectorizer.createVectors();
        } else if (!mCcxVectorizer.vectorize(primitive)) {
            manager->move(primitive, Primitives::UntypedPrimitive);
        }
    }
}

} // namespace Vectorizers
} // namespace VectorGraphics
