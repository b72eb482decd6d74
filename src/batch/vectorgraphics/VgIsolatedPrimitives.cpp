/*
 * Looks in each default-class group for strokes whose two ends are both open, clusters those that
 * lie close together and are alike, and replaces or retypes each cluster. VgAnalyzer drives the
 * work: it sets tolerances for the group, has the end flags brought up to date, fills mIsolated in
 * order, deals those strokes out to clusters and then lets each cluster settle its type. The type
 * tests read shared static tolerances, so they must run before analyzeGroup resets them. A
 * cluster's verdict takes effect in calcType, which moves primitives between classes and files new
 * lines in the group.
 */
#include "batch/vectorgraphics/VgIsolatedPrimitives.h"

#include "batch/vectorgraphics/VgGrouping.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace VectorGraphics {
namespace Interpreters {

using Base::VgBaseFactory;
using Characters::VgCharacter;
using Groups::VgGroup;
using Metrics::VgClosenessMetrics;
using Metrics::VgDistanceMetrics;
using Metrics::VgPrimitiveMetricsListener;
using Metrics::withinTolerance;
using Primitives::isLineType;
using Primitives::VgPrimitive;
using Primitives::VgPrimitiveClassManager;
using Primitives::VgType;

namespace {

// Start value of the searches for a minimum; a real distance is expected to undercut it.
const float FarDistance = 65536.0f;
// Share of the average character size that a minus must reach: with characters of 20 units, a
// stroke of at least 4.
const float MinusLeast = 0.2f;

// The document-wide average, not that of the group. The tolerance changes in analyzeGroup leave it
// alone.
float averageCharacterSize()
{
    return Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
}

// Gives -1 for whatever is not a two-point line. The length limits below therefore see curves as
// very short, which decides several branches.
float lengthOf(const VgPrimitive* primitive)
{
    return VgPrimitiveMetricsListener::lineLength(primitive);
}

BasicPoint<float> centreOf(const VgPrimitive* primitive)
{
    return VgPrimitiveMetricsListener::getCenterPoint(primitive, false);
}

// Left squared because most callers just compare two gaps; the one that needs a real distance
// takes the root itself.
double squaredGap(const BasicPoint<float>& a, const BasicPoint<float>& b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
}

double squaredLength(const VgPrimitive& line)
{
    return squaredGap(line.getPoint(0), line.getPoint(1));
}

bool isSign(char c)
{
    return c == '+' || c == '-';
}

// Whether both ends of the flat stroke reach a character level with it, one
// on each side: a short bond joining two labels, not a minus sign.
bool betweenLetters(const BasicBox<float>& stroke, const Metrics::VgCharacterSet& characters)
{
    // With tolerances set for characters of 20 units the reach is 6.6. A stroke from x 10 to 16
    // between boxes ending at 8 and starting at 18 has gaps of 2 on both sides and counts as
    // joining them.
    const float reach = Metrics::VgTouchingMetrics<float>::mPointTouchingTol;
    const float y = (stroke.yMin + stroke.yMax) / 2;
    const float x = (stroke.xMin + stroke.xMax) / 2;
    bool left = false;
    bool right = false;
    for (const VgCharacter* character : characters) {
        // Another charge sign is no label, and a character above or below the stroke's mid-height
        // is not level with it.
        if (!character || isSign(character->mCharacter) || y < character->mBox.yMin || y > character->mBox.yMax)
            continue;
        const BasicBox<float>& box = character->mBox;
        // The box must end before the stroke's middle, but it may overlap the stroke's end: the
        // gap is then negative and passes.
        left = left || (box.xMax <= x && stroke.xMin - box.xMax <= reach);
        right = right || (box.xMin >= x && box.xMin - stroke.xMax <= reach);
    }
    return left && right;
}

BasicPoint<float> midpoint(const BasicPoint<float>& a, const BasicPoint<float>& b)
{
    return BasicPoint<float>((a.x + b.x) / 2, (a.y + b.y) / 2);
}

// The angle between two strokes as lines, whichever way each was drawn:
// 0 to 90 degrees; 360 unless both are lines.
double lineAngleDegrees(const VgPrimitive& a, const VgPrimitive& b)
{
    // A negative result means that one of the two is not a line; 360 then fails any limit a caller
    // sets.
    const double radians = Metrics::VgAngleMetrics<float>::radAngle(a, b);
    if (radians < 0)
        return 360;
    const double degrees = radians * 180 / 3.1415927;
    // Folds opposite drawing directions together: 170 degrees becomes 10.
    return std::min(degrees, 180 - degrees);
}

VgPrimitiveClassManager& primitiveClasses()
{
    return *VgBaseFactory<VgPrimitiveClassManager>::create();
}

Metrics::VgGroupElementsMetrics* elementRecordOf(VgGroup* group)
{
    return VgBaseFactory<Metrics::VgGroupElementsMetricsListener>::create()->getMetrics(group, true);
}

} // namespace

// ---- Typing tests ---------------------------------------------------------------------

void VgIsolatedPrimitiveGroupTypeCalculator::makeJointLine()
{
    // A line that already has points is kept, so the method can be called repeatedly. calcType
    // clears both lines first, or a second run would reuse old ones.
    if (!mpMembers || mpMembers->empty() || !mJointLine.mPoints.empty())
        return;
    // Runs between the centres of the first and last members. With a single member both points
    // coincide and the line has no length.
    mJointLine.mPoints = {centreOf(mpMembers->front()), centreOf(mpMembers->back())};
    mJointLine.mPointsChanged = true;
}

void VgIsolatedPrimitiveGroupTypeCalculator::makeMidLine()
{
    if (!mpMembers || mpMembers->empty() || !mMidLine.mPoints.empty())
        return;
    const VgPrimitive* first = mpMembers->front();
    const VgPrimitive* last = mpMembers->back();
    // A lone member is its own mid line, copied whole rather than point by point.
    if (first == last) {
        mMidLine = *first;
        return;
    }
    const BasicPoint<float> f0 = first->getPoint(0);
    const BasicPoint<float> f1 = first->getPoint(1);
    // Pairs the ends that lie on the same side, since the strokes may be drawn in opposite
    // directions. For (0,0)-(10,0) and (10,4)-(0,4) the second point of the last is nearer, which
    // gives (0,2)-(10,2); pairing by index would collapse the line to the point (5,2).
    const bool secondNearer = squaredGap(last->getPoint(1), f0) < squaredGap(last->getPoint(0), f0);
    const BasicPoint<float> near = last->getPoint(secondNearer ? 1 : 0);
    const BasicPoint<float> far = last->getPoint(secondNearer ? 0 : 1);
    mMidLine.mPoints = {midpoint(f0, near), midpoint(f1, far)};
    mMidLine.mPointsChanged = true;
}

void VgIsolatedPrimitiveGroupTypeCalculator::calcReferences(bool first, BasicPoint<float>& point, BasicBox<float>& box)
{
    // The zero point and the empty box stand for "no reference"; isDashedLine skips both.
    point = BasicPoint<float>();
    box = BasicBox<float>();
    if (!mpMembers || mpMembers->empty())
        return;
    VgPrimitive* primitive = first ? mpMembers->front() : mpMembers->back();
    Metrics::VgGroupElementsMetrics* record = elementRecordOf(mpGroup);
    if (!record)
        return;
    const BasicBox<float> primitiveBox = VgPrimitiveMetricsListener::boundingBox(primitive);
    Metrics::VgCharacterSet characters;
    record->getCloseCharacters(primitive, characters, false);
    // Of characters at the same box distance (the letters of one label
    // beside the line), the one whose centre lies nearest the line's.
    const BasicPoint<float> centre = centreOf(primitive);
    const auto centreGap = [&centre](const BasicBox<float>& b) {
        return squaredGap(BasicPoint<float>(0.5f * (b.xMin + b.xMax), 0.5f * (b.yMin + b.yMax)), centre);
    };
    float nearestBox = FarDistance;
    double nearestCentre = FarDistance;
    for (const VgCharacter* character : characters) {
        const float distance = primitiveBox.Abs_Dist(character->mBox);
        if (distance > nearestBox)
            continue;
        const double gap = centreGap(character->mBox);
        // A smaller box distance wins outright, and the centre gap decides between equals. Two
        // letters both 3 away with squared centre gaps of 100 and 400 leave the first as
        // reference.
        if (distance < nearestBox || gap < nearestCentre) {
            nearestBox = distance;
            nearestCentre = gap;
            box = character->mBox;
        }
    }
    Metrics::VgPrimitiveSet primitives;
    record->getClosePrimitives(primitive, primitives, false);
    const VgPrimitive* nearest = nullptr;
    float nearestDistance = FarDistance;
    for (const VgPrimitive* other : primitives) {
        // Members of the cluster, the measured primitive among them, are no outside reference.
        if (std::find(mpMembers->begin(), mpMembers->end(), other) != mpMembers->end())
            continue;
        const float distance = VgDistanceMetrics::pointDistance(*primitive, *other);
        // A negative distance comes from a primitive without points.
        if (distance >= 0 && distance < nearestDistance) {
            nearestDistance = distance;
            nearest = other;
        }
    }
    if (!nearest || nearest->pointCount() < 2)
        return;
    // Measures to whichever point of the member is nearest, so it does not matter which end faces
    // the neighbour.
    const auto gapTo = [primitive](const BasicPoint<float>& p) {
        double best = FarDistance;
        for (const BasicPoint<float>& q : primitive->mPoints)
            best = std::min(best, squaredGap(p, q));
        return best;
    };
    point = gapTo(nearest->getPoint(0)) < gapTo(nearest->getPoint(1)) ? nearest->getPoint(0) : nearest->getPoint(1);
}

bool VgIsolatedPrimitiveGroupTypeCalculator::isNegativeCharge()
{
    // A minus is a lone, nearly level stroke, shorter than a character, that belongs clearly to
    // one nearby character.
    if (!mpMembers || mpMembers->size() != 1)
        return false;
    VgPrimitive* member = mpMembers->front();
    // A minus is at least a fifth of a character wide; a point left by a
    // path's end is none.
    const float length = lengthOf(member);
    // Written as negated comparisons so that a length that is not a number fails as well. The
    // lower limit also turns away the -1 of curves.
    if (!VgPrimitiveMetricsListener::horizontal(member) || !(length < averageCharacterSize()) ||
        !(length >= MinusLeast * averageCharacterSize()))
        return false;
    Metrics::VgGroupElementsMetrics* record = elementRecordOf(mpGroup);
    if (!record)
        return false;
    Metrics::VgCharacterSet characters;
    record->getCloseCharacters(member, characters, false);
    if (characters.empty())
        return false;
    const BasicBox<float> box = VgPrimitiveMetricsListener::boundingBox(member);
    if (betweenLetters(box, characters))
        return false;
    std::vector<float> distances;
    for (const VgCharacter* character : characters)
        distances.push_back(box.Abs_Dist(character->mBox));
    std::sort(distances.begin(), distances.end());
    // With several characters close by, the nearest must stand out: distances 2 and 5 pass since 5
    // exceeds 4, while 3 and 5 fail since 5 does not exceed 6.
    return distances.size() == 1 || distances[1] > 2 * distances[0];
}

bool VgIsolatedPrimitiveGroupTypeCalculator::isPositiveCharge()
{
    if (!mpMembers || mpMembers->size() != 2)
        return false;
    const VgPrimitive* a = mpMembers->front();
    const VgPrimitive* b = mpMembers->back();
    // Either member may be the level one, as the cluster order follows centres that nearly
    // coincide in a plus.
    const bool crossed = (VgPrimitiveMetricsListener::horizontal(a) && VgPrimitiveMetricsListener::vertical(b))
                         || (VgPrimitiveMetricsListener::vertical(a) && VgPrimitiveMetricsListener::horizontal(b));
    if (!crossed)
        return false;
    const double shorter = std::min(lengthOf(a), lengthOf(b));
    // The strokes must cross near their middles, which keeps out corners and T shapes. For lengths
    // 10 and 8 the centres may be 4 apart; very small signs are allowed 3.
    return std::sqrt(squaredGap(centreOf(a), centreOf(b))) <= std::max(3.0, 0.5 * shorter);
}

bool VgIsolatedPrimitiveGroupTypeCalculator::isDashedLine()
{
    if (!mpMembers || mpMembers->empty())
        return false;
    // Four or more like strokes count as dashed without looking at what surrounds them.
    if (mpMembers->size() > 3)
        return true;
    // Also turns away a single curve, whose length reads as -1.
    if (mpMembers->size() == 1 && lengthOf(mpMembers->front()) <= 5)
        return false;
    BasicPoint<float> pointA;
    BasicPoint<float> pointB;
    BasicBox<float> boxA;
    BasicBox<float> boxB;
    calcReferences(true, pointA, boxA);
    calcReferences(false, pointB, boxB);
    makeMidLine();
    makeJointLine();
    // Asks whether the line, prolonged without limit, meets a reference. A reference point is
    // passed as a box of no size, which crossingLine widens by 2 on each side.
    const auto crosses = [&](const VgPrimitive& line) {
        for (const BasicBox<float>* box : {&boxA, &boxB})
            if (!Base::isEmptyBox(*box) && VgClosenessMetrics<float>::crossingLine(line, *box))
                return true;
        for (const BasicPoint<float>* point : {&pointA, &pointB})
            if ((point->x != 0 || point->y != 0)
                && VgClosenessMetrics<float>::crossingLine(line, BasicBox<float>(*point, *point)))
                return true;
        return false;
    };
    // A joint line at least as long as the mid line means strokes strung out along it, and aiming
    // at a reference makes them dashes. Otherwise they lie side by side: two strokes of 20 set 4
    // apart have a joint line of 4 and a mid line of 20, and if that mid line aims at a label they
    // are a parallel pair, not dashes.
    if (squaredLength(mJointLine) >= squaredLength(mMidLine)) {
        if (crosses(mJointLine))
            return true;
    } else if (crosses(mMidLine)) {
        return false;
    }
    double sum = 0;
    for (const VgPrimitive* member : *mpMembers)
        sum += lengthOf(member);
    const double mean = sum / static_cast<double>(mpMembers->size());
    // With no reference hit, short strokes still count as dashes. The base value is the stored
    // one, which analyzeGroup does not change: a base of 12 allows a mean of 10.8.
    return mean <= std::max(5.0, 0.9 * Metrics::VgMetrics<float>::mBaseToleranceValue);
}

bool VgIsolatedPrimitiveGroupTypeCalculator::isBrokenLine()
{
    if (!mpMembers || mpMembers->size() < 2)
        return false;
    const VgPrimitive* a = mpMembers->front();
    const VgPrimitive* b = *std::next(mpMembers->begin());
    // Without two lines there are no ends to compare, and the cluster counts as broken.
    if (!isLineType(a->mType) || !isLineType(b->mType))
        return true;
    const std::pair<float, float> ends = VgDistanceMetrics::lineEndDistance(*a, *b, nullptr, nullptr);
    if (ends.first < 0 || ends.second < 0)
        return true;
    const float sum = lengthOf(mpMembers->front()) + lengthOf(mpMembers->back());
    // Tells strokes in a row from strokes side by side. Two of length 10 in a row with a gap of 2
    // have far ends 22 apart, more than their sum of 20; side by side at 4 apart, both end gaps
    // are 4.
    return ends.first > sum || ends.second > sum;
}

// ---- Clusters -------------------------------------------------------------------------

bool VgIsolatedPrimitiveGroup::add(VgPrimitive* primitive)
{
    if (!primitive)
        return false;
    if (mMembers.empty()) {
        mMembers.push_back(primitive);
        return true;
    }
    const float lengthP = lengthOf(primitive);
    // One matching member is enough, so a cluster can grow into a chain whose outer strokes are
    // not close to each other.
    for (const VgPrimitive* member : mMembers) {
        if (VgDistanceMetrics::boxDistance(*primitive, *member) > VgClosenessMetrics<float>::mBoxClosenessTol)
            continue;
        if (!withinTolerance(VgDistanceMetrics::pointDistance(*primitive, *member),
                             VgClosenessMetrics<float>::getClosenessTol(*primitive, *member)))
            continue;
        const float lengthQ = lengthOf(member);
        const float shorter = std::min(lengthP, lengthQ);
        const float longer = std::max(lengthP, lengthQ);
        // Strokes under 4 units, and curves with their -1, have no dependable direction and skip
        // the angle test. Up to length 7 the limit is 15 degrees, above that 30.
        if (shorter >= 4 && !(lineAngleDegrees(*primitive, *member) < (longer <= 7 ? 15 : 30)))
            continue;
        // Like length means a small difference or a small ratio: 40 and 50 pass by their ratio of
        // exactly 1.25 even where a difference of 10 is beyond the tolerance.
        if (std::fabs(lengthP - lengthQ) <= Metrics::VgIsolatedPrimitiveGroupMetrics<float>::mLineLengthTol
            || (shorter > 0 && longer / shorter <= 1.25f)) {
            mMembers.push_back(primitive);
            return true;
        }
    }
    return false;
}

void VgIsolatedPrimitiveGroup::calcType()
{
    // Both lines must be empty here, because the make methods leave a filled one as it is.
    mCalculator.mJointLine.clear();
    mCalculator.mMidLine.clear();
    mCalculator.mpMembers = &mMembers;
    mCalculator.mpGroup = mpGroup;
    if (mMembers.empty())
        return;
    // The order of the tests matters: a minus is short enough to pass as a dash too, so the
    // charges are asked for first.
    VgType type = Primitives::PlainLine;
    if (mCalculator.isNegativeCharge())
        type = 11;
    else if (mCalculator.isPositiveCharge())
        type = 12;
    else if (mCalculator.isDashedLine()) {
        type = 3;
        if (mMembers.size() >= 2) {
            const float first = lengthOf(mMembers.front());
            const float last = lengthOf(mMembers.back());
            // Compares just the outer members, taken in cluster order: lengths 12 and 8 give 1.5
            // and type 6, the reverse gives type 7. isBrokenLine is asked when neither end is
            // clearly longer.
            if (last > 0 && first / last >= 1.5f)
                type = 6;
            else if (first > 0 && last / first >= 1.5f)
                type = 7;
            else if (mCalculator.isBrokenLine())
                type = 2;
        }
    }
    mCalculator.mType = type;

    VgPrimitiveClassManager& primitives = primitiveClasses();
    VgPrimitive* first = mMembers.front();
    VgPrimitive* last = mMembers.back();
    switch (type) {
    case 11:
        primitives.move(first, 11);
        break;
    case 12:
        primitives.move(first, 12);
        if (last != first) {
            // The first stroke takes over the points of the second and becomes one four-point
            // primitive. From then on it has no line length and is neither horizontal nor vertical
            // to the metrics.
            primitives.move(last, Primitives::UntypedPrimitive);
            first->mPoints.insert(first->mPoints.end(), last->mPoints.begin(), last->mPoints.end());
            first->mPointsChanged = true;
        }
        break;
    case 2:
    case 3:
    case 6:
    case 7:
        if (mMembers.size() == 1) {
            primitives.move(first, type);
            break;
        }
        // isDashedLine returns early for more than three members, before it makes this line, so it
        // is asked for again here; an existing one is kept.
        mCalculator.makeJointLine();
        mCalculator.mJointLine.mType = type;
        if ((mpResult = primitives.add(mCalculator.mJointLine)) && mpGroup)
            mpGroup->add(mpResult);
        for (VgPrimitive* member : mMembers)
            primitives.move(member, 15);
        break;
    default:
        // A lone plain stroke is left untouched.
        if (mMembers.size() < 2)
            break;
        mCalculator.makeMidLine();
        mCalculator.mMidLine.mType = Primitives::PlainLine;
        // Adds the mid line once for each member, so a parallel pair asks for two equal lines.
        // mpResult keeps the outcome of the last add.
        for (size_t i = 0; i < mMembers.size(); ++i)
            if ((mpResult = primitives.add(mCalculator.mMidLine)) && mpGroup)
                mpGroup->add(mpResult);
        for (VgPrimitive* member : mMembers)
            primitives.move(member, Primitives::UntypedPrimitive);
        break;
    }
}

// ---- Analyser -------------------------------------------------------------------------

bool VgAnalyzer::comesBefore(const VgPrimitive* a, const VgPrimitive* b)
{
    const BasicPoint<float> ca = centreOf(a);
    const BasicPoint<float> cb = centreOf(b);
    // Nearly equal x centres are ordered by y, so a column of strokes stays in sequence despite
    // small shifts: (10,50) and (13,20) differ by 3 in x, and the second comes first.
    const float dx = std::fabs(ca.x - cb.x);
    return dx <= 4 ? ca.y < cb.y : ca.x < cb.x;
}

bool VgAnalyzer::insertIsolated(VgPrimitive* primitive)
{
    for (std::list<VgPrimitive*>::iterator it = mIsolated.begin(); it != mIsolated.end(); ++it) {
        if (comesBefore(primitive, *it)) {
            mIsolated.insert(it, primitive);
            return true;
        }
        // Neither comes before the other, as with centres (10,20) and (12,20). The new primitive
        // is then not inserted, and detectIsolatedPrimitives goes on without it.
        if (!comesBefore(*it, primitive))
            return false; // equal in the order
    }
    mIsolated.push_back(primitive);
    return true;
}

void VgAnalyzer::clear()
{
    mpGroup = nullptr;
    mIsolated.clear();
    mIsolatedGroups.clear();
}

void VgAnalyzer::analyzeGroups()
{
    Groups::VgGroupClass& groups = groupClasses().getClass(Groups::DefaultGroupClass);
    for (int i = 0; i < groups.count(); ++i)
        if (VgGroup* group = groups.at(i))
            analyzeGroup(group);
}

void VgAnalyzer::analyzeGroup(VgGroup* group)
{
    mpGroup = group;
    mIsolated.clear();
    mIsolatedGroups.clear();
    // A group without characters has no size of its own and runs on the tolerances in force.
    if (!group->mCharacters.empty())
        Metrics::VgMetrics<float>::adjustTolerances(Metrics::VgGroupMetricsListener::getAvgCharacterSize(group, false),
                                                    0.8f, false);
    // Called for its side effect, not its answer: computing the connection lowers the end-open
    // flags of joined lines, which detectIsolatedPrimitives reads next.
    if (Metrics::VgGroupMetrics* record = Metrics::VgGroupMetricsListener::recordOf(group))
        record->isFullyConnected(false);
    detectIsolatedPrimitives();
    groupIsolatedPrimitives();
    for (VgIsolatedPrimitiveGroup& cluster : mIsolatedGroups)
        cluster.calcType();
    // The tolerances are static and shared, so the stored base must be back in force before other
    // code measures.
    Metrics::VgMetrics<float>::resetTolerances();
}

void VgAnalyzer::detectIsolatedPrimitives()
{
    if (!mpGroup)
        return;
    // With characters of 20 units the limit is 6.6. Curves read as -1 and so count as short.
    const float shortLength = std::max(6.0f, 0.33f * averageCharacterSize());
    for (VgPrimitive* primitive : mpGroup->mPrimitives) {
        if (!primitive->mFirstEndOpen || !primitive->mLastEndOpen)
            continue;
        bool isolated = lengthOf(primitive) <= shortLength;
        if (!isolated) {
            isolated = true;
            // A longer stroke is not isolated if it runs beside a line that is joined at one end
            // or both, as the second stroke of a double bond does. Both pairs of ends must be
            // close; lines that are free at both ends give no such support.
            for (const VgPrimitive* other : mpGroup->mPrimitives) {
                if (other == primitive || !isLineType(other->mType) || !isLineType(primitive->mType)
                    || (other->mFirstEndOpen && other->mLastEndOpen))
                    continue;
                const std::pair<float, float> ends =
                    VgDistanceMetrics::lineEndDistance(*primitive, *other, nullptr, nullptr);
                const float tolerance = VgClosenessMetrics<float>::getClosenessTol(*other, *primitive);
                if (withinTolerance(ends.first, tolerance) && withinTolerance(ends.second, tolerance)) {
                    isolated = false;
                    break;
                }
            }
        }
        if (isolated)
            insertIsolated(primitive);
    }
}

void VgAnalyzer::groupIsolatedPrimitives()
{
    const float longest = 3 * averageCharacterSize();
    for (VgPrimitive* primitive : mIsolated) {
        // Strokes of three character sizes or more stay as they are and join no cluster.
        if (!(lengthOf(primitive) < longest))
            continue;
        bool taken = false;
        for (VgIsolatedPrimitiveGroup& cluster : mIsolatedGroups)
            if ((taken = cluster.add(primitive)))
                break;
        if (!taken) {
            // Strokes arrive in the order of mIsolated and go to the first cluster that accepts
            // them. A fresh cluster is empty and takes its stroke without a test.
            mIsolatedGroups.emplace_back(mpGroup);
            mIsolatedGroups.back().add(primitive);
        }
    }
}

} // namespace Interpreters
} // namespace VectorGraphics
