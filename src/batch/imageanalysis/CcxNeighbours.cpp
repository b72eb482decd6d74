/*
 * Sorts the components near a given one into four relations, tests pairs through their boxes and
 * vectors, and caches whether a third component is drawn between two others. Listeners look up a
 * record by component index and let their finder fill it by walking the group lists. Reach limits
 * scale with the average character size, read anew on each call. Filled neighbour records and
 * stored separations are not refreshed when groups or that size change, so clear them first.
 */
#include "batch/imageanalysis/CcxNeighbours.h"

#include <algorithm>
#include <cmath>

#include "batch/imageanalysis/CcxImageMetricsMeta.h"

namespace Image {

namespace {

long long boxArea(const BasicBox<int>& box)
{
    // Bounds are inclusive, hence the +1: x 10..19 and y 0..4 give 10 * 5 = 50. Widening before
    // the subtraction keeps large boxes from overflowing int.
    return (static_cast<long long>(box.xMax) - box.xMin + 1) * (static_cast<long long>(box.yMax) - box.yMin + 1);
}

// Product of the x and y overlaps of two boxes, 0 when apart.
long long overlapArea(const BasicBox<int>& a, const BasicBox<int>& b)
{
    return static_cast<long long>(a.XIntersection(b)) * b.YIntersection(a);
}

int averageCharacterSize()
{
    return CcxImageMetricsMeta::getAvgCharacterSize(false);
}

// Visits members in ascending group id, then list order; bit id of mask selects a group. A visitor
// returning false ends the whole walk, not just the current group.
template <typename Visit> void forEachMember(CcxGroupManager* groups, int mask, Visit visit)
{
    if (!groups)
        return;
    for (int id = 0; id < groups->groupCount(); ++id) {
        if (!(mask & (1 << id)))
            continue;
        for (CcxHolder* holder = groups->group(id)->first; holder; holder = holder->next)
            if (!visit(holder->ccx))
                return;
    }
}

} // namespace

BasicBox<int> ccxBoundingBox(const CCX& c)
{
    // The far corner is the last pixel inside, so xmin 10 with width 5 gives xMax 14.
    return BasicBox<int>(BasicPoint<int>(c.xmin, c.ymin), BasicPoint<int>(c.xmin + c.width - 1, c.ymin + c.height - 1));
}

bool boxInside(const BasicBox<int>& outer, const BasicBox<int>& inner)
{
    return outer.xMin <= inner.xMin && inner.xMax <= outer.xMax && outer.yMin <= inner.yMin && inner.yMax <= outer.yMax;
}

int ccxNeighbourDistance()
{
    // An average of 25 gives 17.5, so 17; an average of 6 gives 4, which is raised to 5.
    const int distance = static_cast<int>(std::floor(0.7 * averageCharacterSize()));
    return distance >= 5 ? distance : 5;
}

// ---------------------------------------------------------------- neighbours

void CcxNeighbourFinder::find(const CCX* n, CcxNeighbour& record) const
{
    // A record holding any neighbour counts as done, so it must be cleared before it can be filled
    // again.
    if (!n || record.computed())
        return;
    const int distance = ccxNeighbourDistance();
    const BasicBox<int> own = ccxBoundingBox(*n);
    forEachMember(groups, AllGroupsMask, [&](const CCX* c) {
        if (c->index == n->index)
            return true;
        const BasicBox<int> other = ccxBoundingBox(*c);
        if (own.Abs_Dist(other) > distance)
            return true;
        // The order decides ties: identical boxes pass both containment tests and are filed as
        // enclosed. Only boxes without containment reach the overlap test, so each neighbour lands
        // in one store.
        if (boxInside(own, other))
            record.kinds[EnclosedCcx].push_back(c);
        else if (boxInside(other, own))
            record.kinds[EnclosingCcx].push_back(c);
        else if (own.Intersection(other) < 1)
            record.kinds[NearCcx].push_back(c);
        else
            record.kinds[OverlappingCcx].push_back(c);
        return true;
    });
}

CcxNeighbour& CcxNeighbourListener::recordOf(const CCX* component)
{
    // The qualifier is required because this member hides the free template of the same name.
    CcxNeighbour* record = Image::recordOf(records, component);
    return record ? *record : nullRecord;
}

const CcxNeighbour& CcxNeighbourListener::getCcxNeighbour(const CCX* component)
{
    CcxNeighbour& record = recordOf(component);
    // Stops the finder from writing into the shared null record, which would then show neighbours
    // for every unknown component.
    if (&record == &nullRecord)
        return nullRecord;
    // The search walks finder.groups, not the listener's own groups pointer; while the former is
    // null the record stays empty.
    finder.find(component, record);
    return record;
}

bool CcxNeighbourMetrics::hasCcxGroupNeighbour(const CCX* n, const CcxNeighbour& record, CcxNeighbourIdType kind,
                                               CcxGroupId group, bool check)
{
    for (const CCX* m : record.get(kind)) {
        if (m->group != group)
            continue;
        if (!check || !n)
            return true;
        // The box around both components stands for the space between them; a character of any
        // relation that covers enough of it hides m, and the next candidate is tried.
        const BasicBox<int> united = ccxBoundingBox(*n) + ccxBoundingBox(*m);
        bool hidden = false;
        for (const auto& store : record.kinds) {
            for (const CCX* o : store) {
                if (o == m || o == n || o->group != Characters)
                    continue;
                const BasicBox<int> box = ccxBoundingBox(*o);
                // A quarter of the smaller area, rounded, but at least 9. A united box of 400 and
                // a character of 80 give 20, so an overlap of 21 hides the neighbour and 20 does
                // not.
                const long long limit =
                    std::max(9LL, static_cast<long long>(0.25 * std::min(boxArea(united), boxArea(box)) + 0.5));
                if (overlapArea(box, united) > limit) {
                    hidden = true;
                    break;
                }
            }
            if (hidden)
                break;
        }
        if (!hidden)
            return true;
    }
    return false;
}

bool CcxNeighbourMetrics::hasRelatedLine(const CCX* n, const CcxNeighbour& record)
{
    if (!n)
        return false;
    std::vector<CcxVectorShape> own;
    n->getVectorShapes(own);
    const int distance = averageCharacterSize();
    for (const auto& store : record.kinds)
        for (const CCX* c : store) {
            // The range test relies on the line and graphics groups being numbered consecutively
            // from SmallDashes to SmallGraphics.
            if (c->group < SmallDashes || c->group > SmallGraphics || !c->isVectorized())
                continue;
            for (const CcxVectorShape& v : own)
                if (c->sectionMeetsVectors(ParallelVectorTest | CrossingVectorTest, v.first, v.second, distance))
                    return true;
        }
    return false;
}

// ---------------------------------------------------------------- pairs

bool CcxPairMetrics::inside(const CCX& a, const CCX& b)
{
    // The first argument is the outer box: true when b lies within a.
    return boxInside(ccxBoundingBox(a), ccxBoundingBox(b));
}

bool CcxPairMetrics::close(const CCX& a, const CCX& b)
{
    return ccxBoundingBox(a).Abs_Dist(ccxBoundingBox(b)) <= ccxNeighbourDistance();
}

bool CcxPairMetrics::enclosingVectors(const CCX& ring, const CCX& c)
{
    std::vector<CcxVectorShape> shapes;
    ring.getVectorShapes(shapes);
    const int halfHeight = c.height / 2;
    const int halfWidth = c.width / 2;
    // The second term takes over for large components. With an average of 20 and c sized 100 by
    // 92, the limits are 25 and 27, so reach is 27.
    const int reach = std::max(static_cast<int>(std::floor(1.25 * averageCharacterSize())),
                               static_cast<int>(std::floor(0.6 * std::min(halfHeight, halfWidth))));
    const int centreX = c.xmin + halfWidth;
    const int centreY = c.ymin + halfHeight;
    const BasicBox<int> box = ccxBoundingBox(c);
    bool sides[5] = {false, false, false, false, false};
    for (const CcxVectorShape& v : shapes) {
        // Both ends must be within reach, so a long line that merely passes by c is ignored.
        if (std::max(box.Abs_Dist(v.first), box.Abs_Dist(v.second)) > reach)
            continue;
        const int dx = centreX - (v.first.x + v.second.x) / 2;
        const int dy = centreY - (v.first.y + v.second.y) / 2;
        // Handled apart to avoid dividing by zero; the results match the sectors for 90 and 270
        // degrees.
        if (dx == 0) {
            sides[dy < 1 ? 4 : 2] = true;
            continue;
        }
        // atan covers only half a circle, so the sign of dx restores the rest. Centre (50,50) and
        // midpoint (60,45) give dx -10, dy 5, then -26, then 154 degrees, which is sector 2.
        int angle = static_cast<int>(std::atan(static_cast<double>(dy) / dx) * 360.0 / (2 * M_PI) + 0.5);
        if (dx < 0)
            angle += 180;
        else if (angle < 0)
            angle += 360;
        sides[angle < 90 ? 1 : angle < 180 ? 2 : angle < 270 ? 3 : 4] = true;
    }
    return sides[1] && sides[2] && sides[3] && sides[4];
}

bool CcxPairMetrics::crossingVector(const CCX& a, const CCX& b)
{
    std::vector<CcxVectorShape> shapes;
    a.getVectorShapes(shapes);
    const BasicBox<int> box = ccxBoundingBox(b);
    const int reach = static_cast<int>(std::floor(0.75 * averageCharacterSize()));
    const long long cx = (static_cast<long long>(box.xMin) + box.xMax) / 2;
    const long long cy = (static_cast<long long>(box.yMin) + box.yMax) / 2;
    auto squared = [&](const BasicPoint<int>& p) { return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy); };
    BasicBox<int> enlarged = box;
    enlarged.xMin -= 5;
    enlarged.yMin -= 5;
    enlarged.xMax += 5;
    enlarged.yMax += 5;
    for (const CcxVectorShape& v : shapes) {
        const int d1 = box.Abs_Dist(v.first);
        const int d2 = box.Abs_Dist(v.second);
        if (std::min(d1, d2) > reach)
            continue;
        // The end nearer to the box decides, and equal box distances, such as both ends inside,
        // fall back to the distance from the centre. Only that end has to be free.
        const bool firstNearer = d1 != d2 ? d1 < d2 : squared(v.first) < squared(v.second);
        if (!(firstNearer ? v.freeStart : v.freeEnd))
            continue;
        // Vectors shorter than 6 count by nearness alone; longer ones must also cross the box
        // widened by 5 on each side.
        if (v.length < 6 || Geometry::BoxMetrics<int>::crossing(enlarged, v.first, v.second))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- separations

void CcxSeparation::add(CcxSeparationEntry entry)
{
    // An explicit key equal to nextId advances it too, so after adding key 0 to an empty record, a
    // key of -1 becomes 1.
    if (entry.id == -1)
        entry.id = nextId++;
    else if (entry.id == nextId)
        ++nextId;
    // emplace leaves an existing entry untouched, so the first state stored for a pair stands
    // until clear().
    entries.emplace(entry.id, entry);
}

const CcxSeparationEntry& CcxSeparation::get(int id) const
{
    auto found = entries.find(id);
    return found == entries.end() ? defaultEntry : found->second;
}

// Tries each masked component close to both a and b. The first with ink between them stores state
// 0 and ends the walk; if candidates exist but none separates, state 1 is stored. Without
// candidates nothing is stored and the state stays 2. Results go into both records, so either
// argument order finds them.
template <typename T>
void CcxSeparationFinder<T>::find(const CCX* a, const CCX* b, CcxSeparation& sa, CcxSeparation& sb) const
{
    if (!a || !b)
        return;
    const int distance = ccxNeighbourDistance();
    const BasicBox<int> boxA = ccxBoundingBox(*a);
    bool candidate = false;
    bool separated = false;
    forEachMember(groups, mask, [&](const CCX* c) {
        if (boxA.Abs_Dist(ccxBoundingBox(*c)) > distance || !CcxPairMetrics::close(*b, *c))
            return true;
        // A component without a pixel record cannot separate, yet still counts as a candidate.
        CcxPixelMetrics<T>* pixels = pixelMetrics ? pixelMetrics->find(c) : nullptr;
        if (pixels && pixels->separate(a, b)) {
            sa.add({b->index, c->index, 0});
            sb.add({a->index, c->index, 0});
            separated = true;
            return false;
        }
        candidate = true;
        return true;
    });
    if (!separated && candidate) {
        sa.add({b->index, -1, 1});
        sb.add({a->index, -1, 1});
    }
}

template <typename T> CcxSeparation* CcxSeparationListener<T>::recordOf(const CCX* component)
{
    return Image::recordOf(records, component);
}

template <typename T> bool CcxSeparationListener<T>::areSeparated(const CCX* a, const CCX* b)
{
    if (!a || !b)
        return false;
    CcxSeparation* ownA = recordOf(a);
    // An index outside the records must not reach the finder, since add() would replace a key of
    // -1 with a running number.
    const bool indexValid = b->index >= 0 && b->index < static_cast<int>(records.size());
    const CcxSeparation& recordA = ownA && indexValid ? *ownA : defaultSeparation;
    if (recordA.get(b->index).state == 2) {
        CcxSeparation* ownB = recordOf(b);
        if (ownA && ownB && indexValid)
            finder.find(a, b, *ownA, *ownB);
    }
    // Read again because recordA refers to the record the finder may just have filled. A state
    // still at 2 answers false, like state 1.
    return recordA.get(b->index).state == 0;
}

// The template bodies live here, so another T needs its own instantiation beside these.
template class CcxSeparationFinder<int>;
template class CcxSeparationListener<int>;

} // namespace Image

namespace Vectorizers {

bool VectorCcxGroupMetrics::parallel(const BasicPoint<int>& p1, const BasicPoint<int>& p2,
                                     Image::CcxGroupManager* groups, Image::CcxGroupId group, int distance)
{
    // Null groups or an empty group leave the loop without a start, and the answer is false.
    const Image::CcxGroup* members = groups ? groups->group(group) : nullptr;
    for (Image::CcxHolder* holder = members ? members->first : nullptr; holder; holder = holder->next)
        if (holder->ccx->isVectorized()
            && holder->ccx->sectionMeetsVectors(Image::ParallelVectorTest, p1, p2, distance))
            return true;
    return false;
}

} // namespace Vectorizers
