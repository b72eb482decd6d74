/*
 * Measures primitives and groups and decides whether they are close, touching, crossing or
 * separated. Listeners hand out a record for an element, and the record keeps lengths, boxes,
 * centres and counts until the element's changed flag or the caller asks for new ones. The
 * distance functions work on points and boxes, and the closeness and touching tests compare their
 * results with static tolerances that adjustTolerances derives from a character size. Those
 * tolerances are shared by all groups, so they must be set before a group is tested and reset
 * afterwards. Computing a group's connection also changes its primitives, since it lowers the
 * end-open flags of joined lines.
 */
#include "batch/vectorgraphics/VgMetrics.h"

#include "batch/geometry/BoxGrid.h"
#include "batch/ocr/TextPage.h"

#include <algorithm>
#include <cmath>

namespace VectorGraphics {
namespace Metrics {

using Base::isEmptyBox;
using Base::VgBaseFactory;
using Primitives::isLineType;

namespace {

// Starts the searches for a minimum; where it is left standing, nothing was found.
const float FarDistance = 65536.0f;

// The differences are taken in double and the result is narrowed once, at the end.
float pointGap(const BasicPoint<float>& a, const BasicPoint<float>& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float boxToPointsDistance(const BasicBox<float>& box, const VgPrimitive& primitive)
{
    return VgDistanceMetrics::boxToPointsDistance(box, primitive);
}

// A value that is not a number gives the lower bound.
float atLeast(float low, float value)
{
    return low < value ? value : low;
}

// The zero point marks a centre that is not yet computed. A centre that really lies at the origin
// looks the same and gives no cached value.
bool isZeroPoint(const BasicPoint<float>& p)
{
    return p.x == 0 && p.y == 0;
}

bool within(float distance, float tolerance)
{
    return withinTolerance(distance, tolerance);
}

} // namespace

// ---- Primitive records ----------------------------------------------------------------

void VgPrimitiveMetrics::clear()
{
    VgElementMetrics<VgPrimitive>::clear();
    // -1 marks a length as not computed. Zero cannot do so, as it is the valid result for points
    // that coincide.
    mMinSegmentLength = -1;
    mMaxSegmentLength = -1;
    mMetricsBox = BasicBox<float>();
    mCenter = BasicPoint<float>();
}

BasicBox<float> VgPrimitiveMetrics::getBoundingBox(bool recompute)
{
    if (!mpElement || mpElement->mPoints.empty())
        return BasicBox<float>();
    // Passes on whether the points changed, whether a stored box exists and whether the caller
    // insists; the getters below use the same pattern with their own marker.
    if (useCached(mpElement->mPointsChanged, !isEmptyBox(mMetricsBox), recompute))
        return mMetricsBox;
    const std::vector<BasicPoint<float>>& points = mpElement->mPoints;
    // Starts from the first point and not from a default box, which would pull the origin into the
    // result.
    BasicBox<float> box(points.front(), points.front());
    for (const BasicPoint<float>& p : points) {
        box.xMin = std::min(box.xMin, p.x);
        box.xMax = std::max(box.xMax, p.x);
        box.yMin = std::min(box.yMin, p.y);
        box.yMax = std::max(box.yMax, p.y);
    }
    mMetricsBox = box;
    return box;
}

float VgPrimitiveMetrics::getMaxPointDistance(bool recompute)
{
    if (!mpElement || mpElement->pointCount() < 2)
        return -1;
    if (useCached(mpElement->mPointsChanged, mMaxSegmentLength != -1, recompute))
        return mMaxSegmentLength;
    // The closing segment from the last point to the first is not taken.
    const std::vector<BasicPoint<float>>& points = mpElement->mPoints;
    float longest = 0;
    // Takes the longest step between neighbouring points, not the whole length: (0,0), (3,4),
    // (3,10) has steps of 5 and 6 and gives 6. For a two-point line this is its length.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i] != points[i + 1])
            longest = std::max(longest, pointGap(points[i], points[i + 1]));
    mMaxSegmentLength = longest;
    return longest;
}

float VgPrimitiveMetrics::getMinPointDistance(bool recompute)
{
    if (!mpElement || mpElement->pointCount() < 2)
        return -1;
    if (useCached(mpElement->mPointsChanged, mMinSegmentLength != -1, recompute))
        return mMinSegmentLength;
    const std::vector<BasicPoint<float>>& points = mpElement->mPoints;
    float shortest = FarDistance;
    // Repeated points are passed over, or a single duplicate would make the shortest step 0.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i] != points[i + 1])
            shortest = std::min(shortest, pointGap(points[i], points[i + 1]));
    // No step had a length because all points coincide.
    if (shortest == FarDistance)
        shortest = 0;
    mMinSegmentLength = shortest;
    return shortest;
}

BasicPoint<float> VgPrimitiveMetrics::getCenterPoint(bool recompute)
{
    if (!mpElement || mpElement->mPoints.empty())
        return BasicPoint<float>();
    if (useCached(mpElement->mPointsChanged, !isZeroPoint(mCenter), recompute))
        return mCenter;
    const std::vector<BasicPoint<float>>& points = mpElement->mPoints;
    BasicPoint<float> centre;
    // One point is its own centre, two give the midpoint, and longer point lists are left to
    // meanPoint.
    if (points.size() == 1) {
        centre = points.front();
    } else if (points.size() == 2) {
        centre = BasicPoint<float>((points[0].x + points[1].x) * 0.5f, (points[0].y + points[1].y) * 0.5f);
    } else {
        centre = Base::meanPoint(points);
    }
    mCenter = centre;
    return centre;
}

// The getters below check the result for null and then answer -1, false, an empty box or a zero
// point.
VgPrimitiveMetrics* VgPrimitiveMetricsListener::recordOf(const VgPrimitive* primitive)
{
    return VgBaseFactory<VgPrimitiveMetricsListener>::create()->getMetrics(primitive, true);
}

float VgPrimitiveMetricsListener::lineLength(const VgPrimitive* primitive)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    // Curves and primitives with another number of points have no line length. Callers must allow
    // for the -1: some skip it, others let it pass as a very small length.
    if (!record || primitive->pointCount() != 2 || !isLineType(primitive->mType))
        return -1;
    return record->getMaxPointDistance(false);
}

BasicBox<float> VgPrimitiveMetricsListener::boundingBox(const VgPrimitive* primitive)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    return record ? record->getBoundingBox(false) : BasicBox<float>();
}

BasicPoint<float> VgPrimitiveMetricsListener::getCenterPoint(const VgPrimitive* primitive, bool recompute)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    return record ? record->getCenterPoint(recompute) : BasicPoint<float>();
}

float VgPrimitiveMetricsListener::getMinPointDistance(const VgPrimitive* primitive, bool recompute)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    return record ? record->getMinPointDistance(recompute) : -1;
}

float VgPrimitiveMetricsListener::getMaxPointDistance(const VgPrimitive* primitive, bool recompute)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    return record ? record->getMaxPointDistance(recompute) : -1;
}

namespace {

// 3, or a fifth of the two-point primitive's length when that is larger.
float straightnessTolerance(VgPrimitiveMetrics& record)
{
    const float length = record.getMaxPointDistance(false);
    return 0.2f * length < 3 ? 3.0f : 0.2f * length;
}

} // namespace

bool VgPrimitiveMetricsListener::horizontal(const VgPrimitive* primitive)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    if (!record || primitive->pointCount() != 2)
        return false;
    const BasicBox<float> box = record->getBoundingBox(false);
    // The 1 added counts the extent in whole units. A line of length 20 has a tolerance of 4 and
    // may rise by 3; one of length 10 has the minimum of 3 and may rise by 2.
    return box.yMax - box.yMin + 1 <= straightnessTolerance(*record);
}

bool VgPrimitiveMetricsListener::vertical(const VgPrimitive* primitive)
{
    VgPrimitiveMetrics* record = recordOf(primitive);
    if (!record || primitive->pointCount() != 2)
        return false;
    const BasicBox<float> box = record->getBoundingBox(false);
    // Mirrors the test in horizontal. A stroke of at most 2 units in both directions passes both
    // tests, so callers that need one answer must pick an order.
    return box.xMax - box.xMin + 1 <= straightnessTolerance(*record);
}

// ---- Group records --------------------------------------------------------------------

void VgGroupMetrics::clear()
{
    VgElementMetrics<VgGroup>::clear();
    // -1 means not computed, since 0 is a real count.
    mMinLineLength = mMaxLineLength = mAvgLineLength = mAvgCharacterSize = -1;
    mLineCount = mVerticalLineCount = mHorizontalLineCount = mObliqueLineCount = -1;
    mCurveCount = mSmallCurveCount = mLargeCurveCount = -1;
    // The connection has no spare value to mark it as unknown, hence the separate computed flag.
    mFullyConnected = false;
    mConnectionComputed = false;
}

void VgGroupMetrics::calculateLineCounts()
{
    // All four line counts are filled in one walk. Starting at 0 marks them as computed even for a
    // record without an element; the curve counts are not touched here.
    mLineCount = mVerticalLineCount = mHorizontalLineCount = mObliqueLineCount = 0;
    if (!mpElement)
        return;
    for (const VgPrimitive* primitive : mpElement->mPrimitives) {
        if (!isLineType(primitive->mType))
            continue;
        ++mLineCount;
        VgPrimitiveMetrics* record = VgPrimitiveMetricsListener::recordOf(primitive);
        bool isVertical = false;
        if (record && primitive->pointCount() == 2) {
            const BasicBox<float> box = record->getBoundingBox(false);
            // Tested before horizontal, so a tiny stroke that passes both counts once, as
            // vertical.
            isVertical = box.xMax - box.xMin + 1 <= std::max(3.0f, 0.2f * record->getMaxPointDistance(false));
        }
        // Every line lands in exactly one of the three kinds, and they add up to mLineCount. A
        // line type without exactly two points passes neither test and counts as oblique.
        if (isVertical)
            ++mVerticalLineCount;
        else if (VgPrimitiveMetricsListener::horizontal(primitive))
            ++mHorizontalLineCount;
        else
            ++mObliqueLineCount;
    }
}

// Finds line ends that meet within the group, lowers their end-open flags and reports whether any
// end is still open.
bool VgGroupMetrics::isFullyConnected(bool recompute)
{
    if (!mpElement)
        return false;
    if (useCached(mpElement->mChanged, mConnectionComputed, recompute))
        return mFullyConnected;
    // Holds until an open end turns up, so a group without primitives counts as connected.
    mFullyConnected = true;
    const float boxTol = VgTouchingMetrics<float>::mBoxTouchingTol;
    const float pointTol = VgTouchingMetrics<float>::mPointTouchingTol;
    const std::vector<VgPrimitive*> members(mpElement->mPrimitives.begin(), mpElement->mPrimitives.end());
    // Only lines within the box tolerance of each other take part. A large
    // group finds them in a grid of its members' boxes: a gap within the
    // tolerance stays within it, plus one for whole units, in boxes rounded
    // outwards. Lowering end flags does not depend on the order of b.
    const size_t gridFrom = 64;
    // The limits on the tolerance also keep the conversion to int below within range. Smaller
    // groups compare every pair directly.
    const bool gridded = members.size() >= gridFrom && boxTol >= 0 && boxTol < 1e6f;
    // A tolerance of 6.6 gives a reach of 9: 7 after rounding up, plus 2.
    const int reach = gridded ? static_cast<int>(std::ceil(boxTol)) + 2 : 0;
    std::vector<BasicBox<float>> boxes;
    std::vector<float> lengths;
    std::vector<BasicBox<int>> cells;
    boxes.reserve(members.size());
    lengths.reserve(members.size());
    for (const VgPrimitive* member : members) {
        // Boxes, lengths and cells share the index of members, so the inner loop needs no record
        // lookups for them.
        boxes.push_back(VgPrimitiveMetricsListener::boundingBox(member));
        lengths.push_back(VgPrimitiveMetricsListener::lineLength(member));
        if (gridded)
            cells.push_back(VgDistanceMetrics::outerPixelBox(boxes.back()));
    }
    // Without gridding, cells is empty and the grid goes unused. The cell size grows with the
    // reach but is at least 16.
    const Geometry::BoxGrid grid(cells, std::max(16, 4 * reach));
    std::vector<int> near;
    for (size_t i = 0; i < members.size(); ++i) {
        VgPrimitive* a = members[i];
        // Both ends were already closed, perhaps as partner of an earlier line, and there is
        // nothing left to lower.
        if (!a->mFirstEndOpen && !a->mLastEndOpen)
            continue;
        if (gridded) {
            grid.near(cells[i], reach, near);
        } else {
            // The small-group path lists every index, a itself included; the loop below drops it.
            near.resize(members.size());
            for (size_t j = 0; j < members.size(); ++j)
                near[j] = static_cast<int>(j);
        }
        for (int j : near) {
            VgPrimitive* b = members[static_cast<size_t>(j)];
            if (b == a || !isLineType(a->mType) || !isLineType(b->mType))
                continue;
            // The grid merely preselects on rounded boxes, so the exact gap is tested here for
            // both paths.
            if (boxes[i].Abs_Dist(boxes[static_cast<size_t>(j)]) > boxTol)
                continue;
            const float shorter = std::min(lengths[i], lengths[static_cast<size_t>(j)]);
            // Strokes of 6 units or less do not close ends. They may be dashes or charge signs,
            // and analyzeGroup looks for those by their open flags.
            if (shorter <= std::max(6.0f, boxTol))
                continue;
            int endA = -1;
            int endB = -1;
            const std::pair<float, float> ends = VgDistanceMetrics::lineEndDistance(*a, *b, &endA, &endB);
            const float closeness = VgClosenessMetrics<float>::getClosenessTol(*a, *b);
            // When both pairs of ends are close, the lines run side by side like a double bond.
            // Closing their ends would make two free strokes look joined.
            if (ends.first <= closeness && ends.second <= closeness)
                continue; // on top of each other
            // Each end index says which flag to lower, and both partners are updated at once. A
            // flag is lowered here and not raised again, so repeating a pair does no harm.
            if (within(ends.first, pointTol)) {
                (endA == 0 ? a->mFirstEndOpen : a->mLastEndOpen) = false;
                (endB == 0 ? b->mFirstEndOpen : b->mLastEndOpen) = false;
            }
        }
        // Curves take no part in the joining, so one that still has an open flag also makes the
        // group count as not fully connected.
        if (a->mFirstEndOpen || a->mLastEndOpen)
            mFullyConnected = false;
    }
    mConnectionComputed = true;
    return mFullyConnected;
}

VgGroupMetrics* VgGroupMetricsListener::recordOf(const VgGroup* group)
{
    return VgBaseFactory<VgGroupMetricsListener>::create()->getMetrics(group, true);
}

namespace {

// Totals of one walk over a group's lines. Each getter below keeps just the figure it was asked
// for.
struct LineLengths {
    float shortest = FarDistance;
    float longest = 0;
    float sum = 0;
    int count = 0;
};

LineLengths lineLengthsOf(const VgGroup& group)
{
    LineLengths lengths;
    for (const VgPrimitive* primitive : group.mPrimitives) {
        const float length = VgPrimitiveMetricsListener::lineLength(primitive);
        // Curves report -1 and are left out, or they would become the shortest line and spoil the
        // mean.
        if (length < 0)
            continue;
        lengths.shortest = std::min(lengths.shortest, length);
        lengths.longest = std::max(lengths.longest, length);
        lengths.sum += length;
        ++lengths.count;
    }
    // The group has no lines; report 0 and not the start value.
    if (lengths.shortest == FarDistance)
        lengths.shortest = 0;
    return lengths;
}

} // namespace

float VgGroupMetricsListener::getMaxLineLength(const VgGroup* group, bool recompute)
{
    VgGroupMetrics* record = recordOf(group);
    if (!record)
        return -1;
    // A result of 0 is stored as well and differs from the -1 marker, so a group without lines is
    // not measured again on each call.
    if (!useCached(group->mChanged, record->mMaxLineLength != -1, recompute))
        record->mMaxLineLength = lineLengthsOf(*group).longest;
    return record->mMaxLineLength;
}

float VgGroupMetricsListener::getMinLineLength(const VgGroup* group, bool recompute)
{
    VgGroupMetrics* record = recordOf(group);
    if (!record)
        return -1;
    if (!useCached(group->mChanged, record->mMinLineLength != -1, recompute))
        record->mMinLineLength = lineLengthsOf(*group).shortest;
    return record->mMinLineLength;
}

float VgGroupMetricsListener::getAvgLineLength(const VgGroup* group, bool recompute)
{
    VgGroupMetrics* record = recordOf(group);
    if (!record)
        return -1;
    if (!useCached(group->mChanged, record->mAvgLineLength != -1, recompute)) {
        const LineLengths lengths = lineLengthsOf(*group);
        // Guards the division: no lines gives 0.
        record->mAvgLineLength = lengths.count > 0 ? lengths.sum / static_cast<float>(lengths.count) : 0;
    }
    return record->mAvgLineLength;
}

float VgGroupMetricsListener::getAvgCharacterSize(const VgGroup* group, bool recompute)
{
    VgGroupMetrics* record = recordOf(group);
    if (!record)
        return -1;
    if (!useCached(group->mChanged, record->mAvgCharacterSize != -1, recompute)) {
        float sum = 0;
        int count = 0;
        for (const VgCharacter* character : group->mCharacters) {
            const BasicBox<float>& box = character->mBox;
            // The larger side counts, so that narrow letters do not pull the average down. A box
            // from 0 to 9 by 0 to 14 measures 10 by 15 and gives 15.
            const float size = std::max(box.xMax - box.xMin + 1, box.yMax - box.yMin + 1);
            // An inverted box can give a negative size and is left out of both sum and count.
            if (size >= 0) {
                sum += size;
                ++count;
            }
        }
        record->mAvgCharacterSize = count > 0 ? sum / static_cast<float>(count) : 0;
    }
    return record->mAvgCharacterSize;
}

int VgGroupMetricsListener::horizontalLineCount(const VgGroup* group, bool recompute)
{
    VgGroupMetrics* record = recordOf(group);
    if (!record)
        return -1;
    if (!useCached(group->mChanged, record->mHorizontalLineCount != -1, recompute))
        record->calculateLineCounts();
    return record->mHorizontalLineCount;
}

// ---- Close elements of a group --------------------------------------------------------

void VgGroupElementsMetrics::clear()
{
    VgElementMetrics<VgGroup>::clear();
    mCloseElements.clear();
}

bool VgGroupElementsMetrics::isPrimitiveMapped(const VgPrimitive* primitive) const
{
    return primitive && mCloseElements.count(primitive->mId) > 0;
}

void VgGroupElementsMetrics::getClosePrimitives(VgPrimitive* primitive, VgPrimitiveSet& out, bool recompute)
{
    // Emptied first, so the caller gets no leftovers when the method returns early.
    out.clear();
    if (!mpElement)
        return;
    if (useCached(mpElement->mChanged, isPrimitiveMapped(primitive), recompute)) {
        out = mCloseElements[primitive->mId].primitives;
        return;
    }
    if (!primitive)
        return;
    const float boxTol = VgClosenessMetrics<float>::mBoxClosenessTol;
    // The box gap comes first as the cheap test, then the nearest points are measured. The
    // primitive itself is not excluded and lies at distance 0 from itself, so callers that want
    // others must drop it, as calcReferences does.
    for (VgPrimitive* other : mpElement->mPrimitives)
        if (VgDistanceMetrics::boxDistance(*primitive, *other) <= boxTol
            && within(VgDistanceMetrics::pointDistance(*primitive, *other),
                      VgClosenessMetrics<float>::getClosenessTol(*primitive, *other)))
            out.insert(other);
    if (!out.empty())
        mCloseElements[primitive->mId].primitives = out;
}

void VgGroupElementsMetrics::getCloseCharacters(VgPrimitive* primitive, VgCharacterSet& out, bool recompute)
{
    out.clear();
    if (!mpElement)
        return;
    if (useCached(mpElement->mChanged, isPrimitiveMapped(primitive), recompute)) {
        out = mCloseElements[primitive->mId].characters;
        return;
    }
    if (!primitive)
        return;
    const BasicBox<float> box = VgPrimitiveMetricsListener::boundingBox(primitive);
    // Measures from the character's box to the primitive's points, not to the stroke between them.
    // A long line whose middle passes a character is not close to it unless an end is.
    for (VgCharacter* character : mpElement->mCharacters)
        if (box.Abs_Dist(character->mBox) <= VgClosenessMetrics<float>::mBoxClosenessTol
            && within(boxToPointsDistance(character->mBox, *primitive), VgClosenessMetrics<float>::mPointClosenessTol))
            out.insert(character);
    if (!out.empty())
        mCloseElements[primitive->mId].characters = out;
}

// ---- Tolerances -----------------------------------------------------------------------

template <typename T> void VgMetrics<T>::adjustTolerances(T value, T factor, bool store)
{
    // Storing makes the values the base to which resetTolerances returns. Adjusting for a single
    // group passes false, so the base survives it.
    if (store) {
        mBaseToleranceValue = value;
        mClosenessToleranceFactor = factor;
    }
    // The lower limits keep small type workable. A value of 20 with factor 0.8 gives 16; a value
    // of 5 gives 4 and is raised to 5.
    const float closeness = atLeast(5, factor * value);
    VgClosenessMetrics<float>::mPointClosenessTol = closeness;
    VgClosenessMetrics<float>::mBoxClosenessTol = closeness;
    // The alignment factors are fixed and do not depend on the value.
    VgAtomLabelMetrics<float>::mAlignmentFactor1 = 0.8f;
    VgAtomLabelMetrics<float>::mAlignmentFactor2 = 0.5f;
    VgAtomLabelMetrics<float>::mAlignmentFactor3 = 0.2f;
    // A value of 20 gives 6.6, while 10 gives 3.3 and is raised to 4. Touching is stricter than
    // closeness at the usual factor of 0.8. The length tolerance for clusters of isolated strokes
    // follows the same figure.
    const float touching = atLeast(4, 0.33f * value);
    VgTouchingMetrics<float>::mPointTouchingTol = touching;
    VgIsolatedPrimitiveGroupMetrics<float>::mLineLengthTol = touching;
    VgTouchingMetrics<float>::mBoxTouchingTol = atLeast(5, 0.33f * value);
    VgAtomLabelMetrics<float>::mClosenessTol = atLeast(4, 0.4f * value);
    VgAtomLabelMetrics<float>::mChargeClosenessTol = atLeast(6, 0.75f * value);
}

template <typename T> void VgMetrics<T>::resetTolerances()
{
    // Derives everything again from the stored base; passing false avoids storing it once more.
    adjustTolerances(mBaseToleranceValue, mClosenessToleranceFactor, false);
}

template <typename T> void VgMetrics<T>::adjustTolerances(VgGroup* group)
{
    // Without characters there is no size to measure, and the current tolerances stay in force.
    if (!group || group->mCharacters.empty())
        return;
    adjustTolerances(VgGroupMetricsListener::getAvgCharacterSize(group, false), 0.8f, false);
}

// ---- Distances, closeness, touching ---------------------------------------------------

float VgDistanceMetrics::pointDistance(const VgPrimitive& a, const VgPrimitive& b)
{
    // -1 says there is nothing to measure; callers must not take it for a very small distance.
    if (a.mPoints.empty() || b.mPoints.empty())
        return -1;
    float best = FarDistance;
    // Compares points, not the strokes between them. The crossing lines (0,0)-(10,10) and
    // (0,10)-(10,0) come out 10 apart although they meet in the middle.
    for (const BasicPoint<float>& p : a.mPoints)
        for (const BasicPoint<float>& q : b.mPoints)
            best = std::min(best, pointGap(p, q));
    return best;
}

namespace {

// The nearest pair of ends of two lines, the earliest pair on ties.
void nearestEnds(const VgPrimitive& a, const VgPrimitive& b, int& ia, int& ib, float& distance)
{
    distance = FarDistance;
    ia = 0;
    ib = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const float d = pointGap(a.getPoint(i), b.getPoint(j));
            // The strict comparison keeps the first pair found when two are equally near, so the
            // end indices are repeatable.
            if (d < distance) {
                distance = d;
                ia = i;
                ib = j;
            }
        }
}

} // namespace

// Returns the gap of the nearest pair of ends and then the gap of the two ends left over. Two
// small values mean lines side by side; a small and a large one mean a joint or a row. For
// (0,0)-(10,0) and (20,0)-(10,2) the result is 2 and 20, with index 1 for both.
std::pair<float, float> VgDistanceMetrics::lineEndDistance(const VgPrimitive& a, const VgPrimitive& b, int* ia, int* ib)
{
    // The indices are optional and read -1 unless both primitives are lines.
    if (ia)
        *ia = -1;
    if (ib)
        *ib = -1;
    if (!isLineType(a.mType) || !isLineType(b.mType))
        return std::make_pair(-1.0f, -1.0f);
    int i = 0;
    int j = 0;
    float nearest = 0;
    nearestEnds(a, b, i, j, nearest);
    if (ia)
        *ia = i;
    if (ib)
        *ib = j;
    // With two ends each, 1 - i is the end that the nearest pair did not use.
    return std::make_pair(nearest, pointGap(a.getPoint(1 - i), b.getPoint(1 - j)));
}

float VgDistanceMetrics::boxToPointsDistance(const BasicBox<float>& box, const VgPrimitive& primitive)
{
    if (primitive.mPoints.empty())
        return -1;
    // Takes the point nearest to the box. A stroke that passes right through the box with both
    // ends far outside still gets a large distance.
    float best = FarDistance;
    for (const BasicPoint<float>& p : primitive.mPoints)
        best = std::min(best, box.Abs_Dist(p));
    return best;
}

BasicBox<int> VgDistanceMetrics::outerPixelBox(const BasicBox<float>& box)
{
    const float limit = 1e9f;
    // Stands in for a box that cannot be rounded. It covers practically the whole int range, so
    // such a member overlaps its neighbours in the grid and is left to the exact test, and its
    // limits leave some room before int overflows.
    BasicBox<int> all;
    all.xMin = all.yMin = -2000000000;
    all.xMax = all.yMax = 2000000000;
    // The negated comparison also catches values that are not numbers, whose conversion to int
    // would be undefined.
    for (float v : {box.xMin, box.xMax, box.yMin, box.yMax})
        if (!(std::fabs(v) <= limit))
            return all;
    if (box.xMin > box.xMax || box.yMin > box.yMax)
        return all;
    BasicBox<int> out;
    // Rounds outwards so that the whole box is covered: 3.2 to 7.1 becomes 3 to 8.
    out.xMin = static_cast<int>(std::floor(box.xMin));
    out.yMin = static_cast<int>(std::floor(box.yMin));
    out.xMax = static_cast<int>(std::ceil(box.xMax));
    out.yMax = static_cast<int>(std::ceil(box.yMax));
    return out;
}

float VgDistanceMetrics::boxDistance(const VgPrimitive& a, const VgPrimitive& b)
{
    return VgPrimitiveMetricsListener::boundingBox(&a).Abs_Dist(VgPrimitiveMetricsListener::boundingBox(&b));
}

template <typename T> T VgClosenessMetrics<T>::getClosenessTol(const VgPrimitive& a, const VgPrimitive& b)
{
    // If either one is not a line, the shorter length is -1 and the point tolerance decides.
    const float shorter =
        std::min(VgPrimitiveMetricsListener::lineLength(&a), VgPrimitiveMetricsListener::lineLength(&b));
    // Long lines may lie further apart: with a point tolerance of 16, lengths of 100 and 80 give
    // 20, while 40 and 30 stay at 16.
    return std::max(mPointClosenessTol, 0.25f * shorter);
}

template <typename T> bool VgClosenessMetrics<T>::crossingLine(const VgPrimitive& primitive, const BasicBox<T>& box)
{
    if (primitive.pointCount() < 2)
        return false;
    const BasicPoint<float> a = primitive.mPoints[0];
    const BasicPoint<float> b = primitive.mPoints[1];
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    // A stroke of 4 units or less gives no dependable direction.
    if (dx * dx + dy * dy <= 16)
        return false;
    // The box is widened by 2 on each side so that a near miss still counts.
    const double xMin = static_cast<double>(box.xMin) - 2;
    const double xMax = static_cast<double>(box.xMax) + 2;
    const double yMin = static_cast<double>(box.yMin) - 2;
    const double yMax = static_cast<double>(box.yMax) + 2;
    for (const BasicPoint<float>& p : {a, b})
        if (xMin <= p.x && p.x <= xMax && yMin <= p.y && p.y <= yMax)
            return true;
    // The sign tells on which side of the line a corner lies, and 0 means on it.
    auto side = [&](double cx, double cy) { return (cy - a.y) * dx - (cx - a.x) * dy; };
    const double topLeft = side(xMin, yMax);
    const double topRight = side(xMax, yMax);
    const double bottomLeft = side(xMin, yMin);
    const double bottomRight = side(xMax, yMin);
    // Two neighbouring corners on different sides mean that the line passes between them. The line
    // is taken without ends, so a stroke that merely points at the box counts. For (0,0)-(10,0)
    // and a box from 20 to 30 by -5 to 5, the right corners give 70 and -70, and the answer is
    // true.
    return topLeft * topRight <= 0 || topLeft * bottomLeft <= 0 || topRight * bottomRight <= 0
           || bottomLeft * bottomRight <= 0;
}

namespace {

// The caller chooses which members are compared, all of them or a preselection; the characters are
// taken from the group in both cases.
template <typename Members> bool touchingPrimitive(VgGroup& group, VgPrimitive& primitive, const Members& members)
{
    const float boxTol = VgClosenessMetrics<float>::mBoxClosenessTol;
    const float pointTol = VgClosenessMetrics<float>::mPointClosenessTol;
    const BasicBox<float> box = VgPrimitiveMetricsListener::boundingBox(&primitive);
    // The group's box is a quick way out, which relies on mBox covering all members.
    if (group.mBox.Abs_Dist(box) > boxTol)
        return false;
    if (!within(boxToPointsDistance(group.mBox, primitive), pointTol))
        return false;
    for (VgPrimitive* member : members)
        if (VgDistanceMetrics::boxDistance(*member, primitive) <= boxTol
            && within(VgDistanceMetrics::pointDistance(primitive, *member),
                      VgClosenessMetrics<float>::getClosenessTol(primitive, *member)))
            return true;
    // Reached when no member primitive is near: a stroke may also join the group through one of
    // its characters.
    for (VgCharacter* character : group.mCharacters)
        if (character->mBox.Abs_Dist(box) <= boxTol
            && within(boxToPointsDistance(character->mBox, primitive), pointTol))
            return true;
    return false;
}

template <typename Members> bool touchingCharacter(VgGroup& group, VgCharacter& character, const Members& members)
{
    const float boxTol = VgClosenessMetrics<float>::mBoxClosenessTol;
    const float pointTol = VgClosenessMetrics<float>::mPointClosenessTol;
    const BasicBox<float>& box = character.mBox;
    if (group.mBox.Abs_Dist(box) > boxTol)
        return false;
    // The character's larger side, against which the member's length is weighed below.
    const float size = std::max(box.xMax - box.xMin + 1, box.yMax - box.yMin + 1);
    for (VgPrimitive* member : members) {
        if (VgPrimitiveMetricsListener::boundingBox(member).Abs_Dist(box) > boxTol
            || !within(boxToPointsDistance(box, *member), pointTol))
            continue;
        // A stroke no longer than the character touches it by being near. A curve, with its length
        // of -1, passes the same way.
        if (VgPrimitiveMetricsListener::lineLength(member) <= size)
            return true;
        // A longer line must end at the character, or a label would stick to bonds that merely run
        // past it. The nearest point is looked up first, to see whether it is a free end.
        int nearest = 0;
        float best = FarDistance;
        for (int i = 0; i < member->pointCount(); ++i) {
            const float d = box.Abs_Dist(member->mPoints[static_cast<size_t>(i)]);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        // The flags describe points 0 and 1, so a nearest point with a higher index is not taken
        // as an end.
        const bool openEnd = (nearest == 0 && member->mFirstEndOpen) || (nearest == 1 && member->mLastEndOpen);
        // The free end must also aim at the box, which keeps out characters beside the end.
        if (openEnd && VgClosenessMetrics<float>::crossingLine(*member, box))
            return true;
    }
    // Between characters the gap of the boxes is enough. The character itself is skipped in case
    // it already belongs to the group.
    for (VgCharacter* other : group.mCharacters)
        if (other != &character && other->mBox.Abs_Dist(box) <= boxTol)
            return true;
    return false;
}

} // namespace

template <typename T> bool VgTouchingMetrics<T>::touching(VgGroup& group, VgPrimitive& primitive)
{
    // Compares with every member of the group.
    return touchingPrimitive(group, primitive, group.mPrimitives);
}

template <typename T> bool VgTouchingMetrics<T>::touching(VgGroup& group, VgCharacter& character)
{
    return touchingCharacter(group, character, group.mPrimitives);
}

template <typename T>
bool VgTouchingMetrics<T>::touching(VgGroup& group, VgPrimitive& primitive, const std::vector<VgPrimitive*>& near)
{
    // The caller supplies the candidates; a member missing from near is not considered, so the
    // list must hold every one within the box tolerance.
    return touchingPrimitive(group, primitive, near);
}

template <typename T>
bool VgTouchingMetrics<T>::touching(VgGroup& group, VgCharacter& character, const std::vector<VgPrimitive*>& near)
{
    // Here too near limits just the primitives, and the group's characters are all compared.
    return touchingCharacter(group, character, near);
}

// ---- Separation and angles ------------------------------------------------------------

template <typename T> bool VgSeparationMetrics<T>::separated(VgGroup& a, VgGroup& b, Ocr::TextPage* page)
{
    // Without a page there is no text that could stand between the groups.
    if (!page)
        return false;
    const BasicBox<float> both = a.mBox + b.mBox;
    for (const Ocr::TextBlock& block : page->blocks) {
        // Blocks marked graphical belong to drawings and do not count as separating text.
        if (block.graphical)
            continue;
        // Tested against the box around both groups, so text that overlaps one of them separates
        // them as well as text in the gap.
        if (both.Intersection(block.getBox()) != 0)
            return true;
    }
    return false;
}

template <typename T> bool VgSeparationMetrics<T>::separated(VgGroup& group, BasicBox<T>& box, bool withCharacters)
{
    bool found = false;
    for (VgPrimitive* primitive : group.mPrimitives) {
        if (found)
            break;
        // The ignored elements are set by the caller before the call, usually because they are the
        // ones being compared.
        if (primitive == mpIgnorePrimitive1 || primitive == mpIgnorePrimitive2)
            continue;
        const BasicPoint<float> c = VgPrimitiveMetricsListener::getCenterPoint(primitive, false);
        // A primitive counts by its centre, edges included. A long line that just passes through
        // the box does not separate.
        found = box.xMin <= c.x && c.x <= box.xMax && box.yMin <= c.y && c.y <= box.yMax;
    }
    if (withCharacters)
        for (VgCharacter* character : group.mCharacters) {
            if (found)
                break;
            if (character == mpIgnoreCharacter1 || character == mpIgnoreCharacter2)
                continue;
            // Characters count by overlap, a wider test than the centre used for primitives.
            found = character->mBox.Intersection(box) != 0;
        }
    // The exceptions hold for one call. Clearing them here keeps them from affecting the next, so
    // a caller must set them anew each time.
    mpIgnorePrimitive1 = mpIgnorePrimitive2 = nullptr;
    mpIgnoreCharacter1 = mpIgnoreCharacter2 = nullptr;
    return found;
}

template <typename T> double VgAngleMetrics<T>::radAngle(const VgPrimitive& a, const VgPrimitive& b)
{
    // -1 lies outside the range of angles and lets lineAngleDegrees recognise the case.
    if (!isLineType(a.mType) || !isLineType(b.mType))
        return -1;
    int c = 0;
    int k = 0;
    float nearest = 0;
    nearestEnds(a, b, c, k, nearest);
    // Both directions start at the nearest ends and point away from them, as at a joint. Two
    // strokes in a row thus give about pi and two side by side about 0, however they were drawn.
    double ux = static_cast<double>(a.getPoint(1 - c).x) - a.getPoint(c).x;
    double uy = static_cast<double>(a.getPoint(1 - c).y) - a.getPoint(c).y;
    double wx = static_cast<double>(b.getPoint(1 - k).x) - b.getPoint(k).x;
    double wy = static_cast<double>(b.getPoint(1 - k).y) - b.getPoint(k).y;
    auto length2 = [](double x, double y) { return x * x + y * y; };
    // Short vectors are enlarged, all by the same factor, which leaves the angle unchanged.
    if (length2(ux, uy) < 400 || length2(wx, wy) < 400 || length2(ux - wx, uy - wy) < 400) {
        ux *= 10;
        uy *= 10;
        wx *= 10;
        wy *= 10;
    }
    const double u2 = length2(ux, uy);
    const double w2 = length2(wx, wy);
    const double denominator = 2 * std::sqrt(u2) * std::sqrt(w2);
    // The law of cosines: (10,0) and (0,10) give 100 + 100 - 200 = 0, a right angle. A line
    // without length has no direction and yields cosine 1, thus angle 0.
    double cosine = denominator > 0 ? (u2 + w2 - length2(ux - wx, uy - wy)) / denominator : 1;
    // Rounding can push the quotient just past 1 or -1, where acos has no result.
    cosine = std::max(-1.0, std::min(1.0, cosine));
    return static_cast<double>(static_cast<float>(std::acos(cosine)));
}

// The measures exist for single precision only.
template class VgMetrics<float>;
template class VgClosenessMetrics<float>;
template class VgTouchingMetrics<float>;
template class VgSeparationMetrics<float>;
template class VgAngleMetrics<float>;

} // namespace Metrics
} // namespace VectorGraphics
