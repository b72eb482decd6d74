#pragma once

// Types the raw primitives of a page: two-point strokes become lines, small
// polylines are cut into lines and wedges between clusters of their points,
// small outlines of many points become closed curves, and large polylines
// are drawn into a bitmap and vectorised as a component.

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/vectorgraphics/VgElements.h"

#include <list>
#include <memory>

namespace Vectorizers {
class Vector;
}

namespace VectorGraphics {
namespace Vectorizers {

// Points of a polyline that lie close together.
class VgBucket {
public:
    // The mean of the points, cached; one point itself; (0, 0) without points.
    BasicPoint<float> centerPoint();
    void add(const BasicPoint<float>& point);

    std::list<BasicPoint<float>> mPoints; // in the order they joined
    BasicPoint<float> mCenter;            // (0, 0) until computed
    float mWidth = 0;
};

class VgBucketMetrics {
public:
    // The spread of the points across the x-axis; 0 below two points.
    static float calcBucketWidth(VgBucket& bucket);
    // Both widths across the line through the two centres, written into
    // the buckets; their points stay.
    static void calcBucketWidth(VgBucket& first, VgBucket& second);
};

// The type of a piece between buckets of the two widths: 0, or 4 (wider at
// its first point) or 5 (wider at its second) when the widths differ by at
// least max(1.2, a tenth of the character size).
Primitives::VgType wedgeType(float firstWidth, float secondWidth, float characterSize);

class VgBucketPrimitiveVectorizerImp {
public:
    void setPrimitive(Primitives::VgPrimitive* primitive) { mpPrimitive = primitive; }
    void createBuckets();
    void createVectors();
    // The primitive becomes the piece between the two bucket centres; reuse
    // retypes it in place, otherwise a copy is filed.
    void createVector(Primitives::VgPrimitive* primitive, VgBucket& first, VgBucket& second, bool reuse);
    void clear() { mBuckets.clear(); }
    const std::list<VgBucket>& buckets() const { return mBuckets; }

private:
    // Piece type between two buckets by their widths.
    Primitives::VgType pieceType(VgBucket& first, VgBucket& second);

    Primitives::VgPrimitive* mpPrimitive = nullptr; // not owned
    std::list<VgBucket> mBuckets;
    float mRadius = 0;
};

// The component image the large primitives are drawn into.
class VgCcxImage : public Image::CcxImage {
public:
    int mAvgCharacterSize = 10;
};

class VgCcxPrimitiveVectorizerImp {
public:
    // The largest bitmap a primitive is drawn into.
    static const long long MaxBitmapPixels = 16LL * 1024 * 1024;

    // True when the primitive was replaced by the vectors of its drawing.
    bool vectorize(Primitives::VgPrimitive* primitive);
    void createVector(Primitives::VgPrimitive* primitive, const ::Vectorizers::Vector& vector, bool reuse);

private:
    Primitives::VgPrimitive* mpPrimitive = nullptr; // not owned
    std::unique_ptr<VgCcxImage> mpImage;
    BasicBox<float> mBox;
    float mOffsetX = 0;
    float mOffsetY = 0;
    Bitmap mBitmap;
};

class VgVectorizer {
public:
    // Types every primitive of class 0.
    void vectorize();
    // Types one primitive.
    void vectorize(Primitives::VgPrimitive* primitive);
    // Frees the buckets.
    void clear() { mBucketVectorizer.clear(); }

private:
    VgBucketPrimitiveVectorizerImp mBucketVectorizer;
    VgCcxPrimitiveVectorizerImp mCcxVectorizer;
    Primitives::VgPrimitive* mpPrimitive = nullptr; // not owned
};

} // namespace Vectorizers
} // namespace VectorGraphics
