#pragma once

// Measures of the vector-graphics elements: per-element metric records kept
// in process-wide caches indexed by element id, the page tolerances, and the
// static closeness, touching, separation and angle measures.

#include "batch/vectorgraphics/VgElements.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

namespace Ocr {
class TextPage;
}

namespace VectorGraphics {

namespace Interpreters {
class VgAtomLabel;
}

namespace Meta {

template <typename T> class VgMetaData {
public:
    static T mMinGraphicalRegionSize;
};
template <typename T> T VgMetaData<T>::mMinGraphicalRegionSize = 8;

template <typename T> class VgDocumentMetaData {
public:
    static T mDefaultCharacterSize;
    static T mAvgCharacterSize; // set per page by the extraction engine
};
template <typename T> T VgDocumentMetaData<T>::mDefaultCharacterSize = 20;
template <typename T> T VgDocumentMetaData<T>::mAvgCharacterSize = 20;

} // namespace Meta

namespace Metrics {

using Characters::VgCharacter;
using Groups::VgGroup;
using Primitives::VgPrimitive;

// A cached value is used only when the element did not change since, it was
// computed and no recomputation is asked.
inline bool useCached(bool elementChanged, bool computed, bool recompute)
{
    return !elementChanged && computed && !recompute;
}

template <typename T> class VgElementMetrics : public Base::VgElement {
public:
    void clear() override { Base::VgElement::clear(); }
    virtual void setVgElement(const T* element)
    {
        clear();
        mpElement = element;
    }

    const T* mpElement = nullptr; // not owned
};

class VgPrimitiveMetrics : public VgElementMetrics<VgPrimitive> {
public:
    void clear() override;

    // Empty without an element or points.
    BasicBox<float> getBoundingBox(bool recompute);
    // The longest segment between consecutive points; -1 below two points.
    float getMaxPointDistance(bool recompute);
    // The shortest non-zero segment, 0 when all are; -1 below two points.
    float getMinPointDistance(bool recompute);
    // One point itself, two their midpoint, more their mean; (0, 0) without points.
    BasicPoint<float> getCenterPoint(bool recompute);

    float mMinSegmentLength = -1;
    float mMaxSegmentLength = -1;
    BasicBox<float> mMetricsBox;
    BasicPoint<float> mCenter;
};

class VgGroupMetrics : public VgElementMetrics<VgGroup> {
public:
    void clear() override;
    void setVgElement(const VgGroup* group) override { VgElementMetrics<VgGroup>::setVgElement(group); }

    void calculateLineCounts();
    // Whether every line of the group is joined at both ends; lowers the
    // end-open flags of the ends found joined.
    bool isFullyConnected(bool recompute);

    float mMinLineLength = -1;
    float mMaxLineLength = -1;
    float mAvgLineLength = -1;
    float mAvgCharacterSize = -1;
    int32_t mLineCount = -1;
    int32_t mVerticalLineCount = -1;
    int32_t mHorizontalLineCount = -1;
    int32_t mObliqueLineCount = -1;
    int32_t mCurveCount = -1;
    int32_t mSmallCurveCount = -1;
    int32_t mLargeCurveCount = -1;
    bool mFullyConnected = false;
    bool mConnectionComputed = false;
};

// Elements in the page's order (by id), so that a walk over them and the
// first of equals it picks do not depend on where they lie in memory.
struct VgElementIdOrder {
    template <typename T> bool operator()(const T* a, const T* b) const
    {
        if (a->mId != b->mId)
            return a->mId < b->mId;
        return std::less<const T*>()(a, b);
    }
};
typedef std::set<VgCharacter*, VgElementIdOrder> VgCharacterSet;
typedef std::set<VgPrimitive*, VgElementIdOrder> VgPrimitiveSet;

class VgGroupElementsMetrics : public VgElementMetrics<VgGroup> {
public:
    struct ValuesType {
        VgCharacterSet characters;
        VgPrimitiveSet primitives;
    };

    void clear() override;
    void setVgElement(const VgGroup* group) override { VgElementMetrics<VgGroup>::setVgElement(group); }

    void getClosePrimitives(VgPrimitive* primitive, VgPrimitiveSet& out, bool recompute);
    void getCloseCharacters(VgPrimitive* primitive, VgCharacterSet& out, bool recompute);
    bool isPrimitiveMapped(const VgPrimitive* primitive) const;

    std::map<int32_t, ValuesType> mCloseElements;
};

class VgPrimitiveMetricsStore : public Base::VgElementStore<VgPrimitiveMetrics> { };
class VgGroupMetricsStore : public Base::VgElementStore<VgGroupMetrics> { };
class VgGroupElementsMetricsStore : public Base::VgElementStore<VgGroupElementsMetrics> { };

// Records by element id, made on demand.
template <typename M, typename E> class VgElementMetricsListener : public Base::VgElementManager<M> {
public:
    VgElementMetricsListener(int growthStep, Base::VgElementStore<M>* store)
        : Base::VgElementManager<M>(growthStep, store, true)
    {
    }

    // Null for a null element or a negative id, or when create is false
    // and there is no record yet.
    M* getMetrics(const E* element, bool create)
    {
        if (!element || element->mId < 0)
            return nullptr;
        const int id = element->mId;
        if (M* record = this->at(id)) {
            // Ids restart on every page: a record follows the element now filed there.
            if (record->mpElement != element)
                record->setVgElement(element);
            return record;
        }
        if (!create || !this->store())
            return nullptr;
        M* record = this->store()->add(M());
        record->mId = this->store()->size() - 1;
        this->extendTo(id);
        this->setElement(record, id);
        record->setVgElement(element);
        return record;
    }
};

class VgPrimitiveMetricsListener : public VgElementMetricsListener<VgPrimitiveMetrics, VgPrimitive> {
public:
    VgPrimitiveMetricsListener() : VgElementMetricsListener(200, new VgPrimitiveMetricsStore) { }

    // The measures through the page's cache (made on first use); each gives
    // its no-value result without a record.
    static float lineLength(const VgPrimitive* primitive);
    static BasicBox<float> boundingBox(const VgPrimitive* primitive);
    static BasicPoint<float> getCenterPoint(const VgPrimitive* primitive, bool recompute);
    static float getMinPointDistance(const VgPrimitive* primitive, bool recompute);
    static float getMaxPointDistance(const VgPrimitive* primitive, bool recompute);
    static bool horizontal(const VgPrimitive* primitive);
    static bool vertical(const VgPrimitive* primitive);

    static VgPrimitiveMetrics* recordOf(const VgPrimitive* primitive);
};

class VgGroupMetricsListener : public VgElementMetricsListener<VgGroupMetrics, VgGroup> {
public:
    VgGroupMetricsListener() : VgElementMetricsListener(30, new VgGroupMetricsStore) { }

    static float getMaxLineLength(const VgGroup* group, bool recompute);
    static float getMinLineLength(const VgGroup* group, bool recompute);
    static float getAvgLineLength(const VgGroup* group, bool recompute);
    static float getAvgCharacterSize(const VgGroup* group, bool recompute);
    static int horizontalLineCount(const VgGroup* group, bool recompute);

    static VgGroupMetrics* recordOf(const VgGroup* group);
};

class VgGroupElementsMetricsListener : public VgElementMetricsListener<VgGroupElementsMetrics, VgGroup> {
public:
    VgGroupElementsMetricsListener() : VgElementMetricsListener(30, new VgGroupElementsMetricsStore) { }
};

// The page tolerances.
template <typename T> class VgMetrics {
public:
    static void adjustTolerances(T value, T factor, bool store);
    static void resetTolerances();
    // Narrows the set to the group's character size; the stored base stays.
    static void adjustTolerances(VgGroup* group);

    static T mBaseToleranceValue;
    static T mClosenessToleranceFactor;
};
template <typename T> T VgMetrics<T>::mBaseToleranceValue = 15;
template <typename T> T VgMetrics<T>::mClosenessToleranceFactor = static_cast<T>(0.8);

class VgDistanceMetrics {
public:
    // The smallest distance between a point of a and one of b; -1 when
    // either has no points.
    static float pointDistance(const VgPrimitive& a, const VgPrimitive& b);
    // (nearest ends' distance, other ends' distance) of two lines, with the
    // nearest ends' indices; (-1, -1) unless both are lines.
    static std::pair<float, float> lineEndDistance(const VgPrimitive& a, const VgPrimitive& b, int* ia, int* ib);
    static float boxDistance(const VgPrimitive& a, const VgPrimitive& b);
    // The smallest distance from the box to a point of the primitive; -1
    // without points.
    static float boxToPointsDistance(const BasicBox<float>& box, const VgPrimitive& primitive);
    // The box in whole pixels, widened outwards, for neighbour searches: one
    // that is not finite, lies far out or is turned inside out covers
    // everything, since such a box can be near anything.
    static BasicBox<int> outerPixelBox(const BasicBox<float>& box);
};

// Within 0 and tolerance: a missing distance (-1) is never close.
inline bool withinTolerance(float distance, float tolerance)
{
    return distance >= 0 && distance <= tolerance;
}

template <typename T> class VgClosenessMetrics {
public:
    static T getClosenessTol(const VgPrimitive& a, const VgPrimitive& b);
    // Whether the first segment reaches the box widened by 2.
    static bool crossingLine(const VgPrimitive& primitive, const BasicBox<T>& box);

    static T mPointClosenessTol;
    static T mBoxClosenessTol;
};
template <typename T> T VgClosenessMetrics<T>::mPointClosenessTol = 5;
template <typename T> T VgClosenessMetrics<T>::mBoxClosenessTol = 5;

template <typename T> class VgTouchingMetrics {
public:
    static bool touching(VgGroup& group, VgPrimitive& primitive);
    static bool touching(VgGroup& group, VgCharacter& character);
    // The same, with only the lines and curves in near tested as members:
    // near holds at least every member whose box lies within the box
    // closeness of the element's box.
    static bool touching(VgGroup& group, VgPrimitive& primitive, const std::vector<VgPrimitive*>& near);
    static bool touching(VgGroup& group, VgCharacter& character, const std::vector<VgPrimitive*>& near);

    static T mPointTouchingTol;
    static T mBoxTouchingTol;
};
template <typename T> T VgTouchingMetrics<T>::mPointTouchingTol = 4;
template <typename T> T VgTouchingMetrics<T>::mBoxTouchingTol = 5;

template <typename T> class VgAtomLabelMetrics {
public:
    // Some character of b lies within the closeness tolerance of one of a.
    static bool close(Interpreters::VgAtomLabel& a, Interpreters::VgAtomLabel& b);
    // No line of the label's group comes near and crosses the label's box.
    static bool isolated(Interpreters::VgAtomLabel& label);

    static T mClosenessTol;
    static T mChargeClosenessTol;
    static T mAlignmentFactor1;
    static T mAlignmentFactor2;
    static T mAlignmentFactor3;
};
template <typename T> T VgAtomLabelMetrics<T>::mClosenessTol = 4;
template <typename T> T VgAtomLabelMetrics<T>::mChargeClosenessTol = 6;
template <typename T> T VgAtomLabelMetrics<T>::mAlignmentFactor1 = static_cast<T>(0.8);
template <typename T> T VgAtomLabelMetrics<T>::mAlignmentFactor2 = static_cast<T>(0.5);
template <typename T> T VgAtomLabelMetrics<T>::mAlignmentFactor3 = static_cast<T>(0.2);
// Defined with the atom labels.
template <> bool VgAtomLabelMetrics<float>::close(Interpreters::VgAtomLabel& a, Interpreters::VgAtomLabel& b);
template <> bool VgAtomLabelMetrics<float>::isolated(Interpreters::VgAtomLabel& label);

template <typename T> class VgIsolatedPrimitiveGroupMetrics {
public:
    static T mLineLengthTol;
};
template <typename T> T VgIsolatedPrimitiveGroupMetrics<T>::mLineLengthTol = 4;

template <typename T> class VgEqualityMetrics {
public:
    static T mClosenessTol2; // squared
};
template <typename T> T VgEqualityMetrics<T>::mClosenessTol2 = 4;

template <typename T> class VgSeparationMetrics {
public:
    // Whether a text block that is not graphical overlaps the union of the
    // two groups' boxes.
    static bool separated(VgGroup& a, VgGroup& b, Ocr::TextPage* page);
    // Whether a primitive centre of the group, or with withCharacters a
    // character box, lies in the box; clears the ignore pointers.
    static bool separated(VgGroup& group, BasicBox<T>& box, bool withCharacters);

    static VgPrimitive* mpIgnorePrimitive1;
    static VgPrimitive* mpIgnorePrimitive2;
    static VgCharacter* mpIgnoreCharacter1;
    static VgCharacter* mpIgnoreCharacter2;
};
template <typename T> VgPrimitive* VgSeparationMetrics<T>::mpIgnorePrimitive1 = nullptr;
template <typename T> VgPrimitive* VgSeparationMetrics<T>::mpIgnorePrimitive2 = nullptr;
template <typename T> VgCharacter* VgSeparationMetrics<T>::mpIgnoreCharacter1 = nullptr;
template <typename T> VgCharacter* VgSeparationMetrics<T>::mpIgnoreCharacter2 = nullptr;

template <typename T> class VgAngleMetrics {
public:
    // The angle between two lines at their nearest ends, 0 to pi; -1
    // unless both are lines.
    static double radAngle(const VgPrimitive& a, const VgPrimitive& b);
};

// Defined for single precision in VgMetrics.cpp.
extern template class VgMetrics<float>;
extern template class VgClosenessMetrics<float>;
extern template class VgTouchingMetrics<float>;
extern template class VgSeparationMetrics<float>;
extern template class VgAngleMetrics<float>;

} // namespace Metrics
} // namespace VectorGraphics
