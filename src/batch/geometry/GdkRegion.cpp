/*
 * Turns a polygon outline into rectangles of pixels under the non-zero winding rule, and tests
 * points against them. createPolygonRegion drives the work: edges are sorted into buckets by their
 * top scan line, moved into an active list as the sweep reaches them, and stepped down line by
 * line. Each line emits pairs of x positions where the winding number leaves and returns to zero,
 * and pointsToRegion joins those pairs into rectangles. The lists only link entries held in local
 * storage of the build, so nothing but the finished region may outlive it.
 */
#include "batch/geometry/GdkRegion.h"

#include "batch/geometry/IntConversions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

// A region with one rectangle needs no heap array, because rects points at the object's own
// extents. A memberwise copy would therefore point into its source.
PolygonRegion::PolygonRegion() : size(1), numRects(0), rects(&extents), extents{0, 0, 0, 0} {}

PolygonRegion::~PolygonRegion()
{
    if (rects != &extents)
        std::free(rects);
}

// Zero or less returns to the inline rectangle; a positive count, even 1, moves to a heap array,
// which keeps rects and extents apart while both are being written. The size field is left to the
// caller.
bool PolygonRegion::reserve(long count)
{
    if (count <= 0) {
        if (rects != &extents)
            std::free(rects);
        rects = &extents;
        return true;
    }
    if (static_cast<unsigned long>(count) > SIZE_MAX / sizeof(RegionRect))
        return false;
    if (rects == &extents) {
        RegionRect* array = static_cast<RegionRect*>(std::calloc(count, sizeof(RegionRect)));
        if (array == nullptr)
            return false;
        array[0] = extents;
        rects = array;
        return true;
    }
    // The result goes to a local first: when realloc fails, the old array is still valid and still
    // owned by rects.
    RegionRect* array = static_cast<RegionRect*>(std::realloc(rects, count * sizeof(RegionRect)));
    if (array == nullptr)
        return false;
    rects = array;
    return true;
}

bool PolygonRegion::contains(int x, int y) const
{
    if (numRects <= 0)
        return false;
    // Right and bottom edges are excluded, so a square from 0 to 10 contains 9 but not 10.
    if (x < extents.x1 || x >= extents.x2 || y < extents.y1 || y >= extents.y2)
        return false;
    for (long i = 0; i < numRects; ++i) {
        const RegionRect& r = rects[i];
        if (r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2)
            return true;
    }
    return false;
}

// Extra bucket and point blocks of one build; freed when the build ends.
struct GdkRegionImp::BuildStore {
    std::vector<std::unique_ptr<_ScanLineListBlock>> bucketBlocks;
    std::vector<std::unique_ptr<PointBlock>> pointBlocks;
};

namespace {

void advanceEdge(_EdgeTableEntry* edge)
{
    // The sign of stepAlt gives the direction of the edge, and error decides between the two steps
    // so that x is the exact crossing rounded up. For dx = 5, dy = 2, x runs 0, 3, 5; for dx = -5
    // it runs 0, -2, -5. Testing > 0 one way and >= 0 the other is what makes both directions
    // round alike.
    bool takeAlt = edge->stepAlt > 0 ? edge->error > 0 : edge->error >= 0;
    if (takeAlt) {
        edge->x += edge->stepAlt;
        edge->error += edge->errorIncAlt;
    } else {
        edge->x += edge->step;
        edge->error += edge->errorInc;
    }
}

} // namespace

bool GdkRegionImp::isAxisRectangle(const __GdkPoint* p, int count)
{
    // A fifth point is accepted only as a repeat of the first. The two conditions below cover
    // outlines whose first side is horizontal or vertical.
    bool closedFive = count == 5 && p[4].x == p[0].x && p[4].y == p[0].y;
    if (count != 4 && !closedFive)
        return false;
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x)
           || (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
}

std::unique_ptr<PolygonRegion> GdkRegionImp::createPolygonRegion(const __GdkPoint* points, int count)
{
    std::unique_ptr<PolygonRegion> region(new PolygonRegion());
    // Too few points give an empty region, not a null pointer; every other return hands over an
    // object as well.
    if (points == nullptr || count < 3)
        return region;

    // A rectangle needs no sweep, as opposite corners give it directly. One without width or
    // height gets numRects 0, which contains tests before it looks at extents.
    if (isAxisRectangle(points, count)) {
        RegionRect& e = region->extents;
        e.x1 = std::min(points[0].x, points[2].x);
        e.y1 = std::min(points[0].y, points[2].y);
        e.x2 = std::max(points[0].x, points[2].x);
        e.y2 = std::max(points[0].y, points[2].y);
        region->numRects = (e.x1 != e.x2 && e.y1 != e.y2) ? 1 : 0;
        return region;
    }

    BuildStore store;
    // One entry per point is enough, since each point ends one edge and horizontal edges take
    // none. The lists hold pointers into this vector, so it must not be resized during the build.
    std::vector<_EdgeTableEntry> edges(static_cast<size_t>(count), _EdgeTableEntry());
    _EdgeTableEntry activeHead = _EdgeTableEntry();
    EdgeTable edgeTable = EdgeTable();
    _ScanLineListBlock firstBucketBlock;
    CreateETandAET(count, points, &edgeTable, &activeHead, edges.data(), &firstBucketBlock, store);

    PointBlock firstPointBlock;
    firstPointBlock.next = nullptr;
    PointBlock* pointBlock = &firstPointBlock;
    int usedInBlock = 0;
    int numFullBlocks = 0;

    ScanLineList* bucket = edgeTable.head.next;
    bool windingStale = false;
    // The line ymax is left out, matching edges that end one line above their lower point. If all
    // edges are horizontal, ymin stays INT_MAX and ymax INT_MIN, and the loop does not run.
    for (int y = edgeTable.ymin; y < edgeTable.ymax; ++y) {
        if (bucket != nullptr && bucket->scanLine == y) {
            loadAET(&activeHead, bucket->edges);
            computeWAET(&activeHead);
            bucket = bucket->next;
        }

        _EdgeTableEntry* previous = &activeHead;
        _EdgeTableEntry* edge = activeHead.next;
        _EdgeTableEntry* winding = edge;
        while (edge != nullptr) {
            // Only edges on the winding chain emit a point; edges in between lie where the winding
            // number stays non-zero. In a closed outline the ups and downs on a line cancel, so
            // each line emits an even number of points.
            if (edge == winding) {
                pointBlock->points[usedInBlock].x = Geometry::clampToInt(edge->x);
                pointBlock->points[usedInBlock].y = y;
                if (++usedInBlock == PointBlock::Capacity) {
                    store.pointBlocks.emplace_back(new PointBlock());
                    PointBlock* fresh = store.pointBlocks.back().get();
                    fresh->next = nullptr;
                    pointBlock->next = fresh;
                    pointBlock = fresh;
                    usedInBlock = 0;
                    ++numFullBlocks;
                }
                winding = edge->nextWinding;
            }
            // On its last line the edge is unlinked without being stepped, and previous stays put.
            // Its place in the winding chain was read above, but the chain is now out of date and
            // has to be rebuilt before the next line.
            if (edge->yLast == y) {
                previous->next = edge->next;
                edge = previous->next;
                if (edge != nullptr)
                    edge->back = previous;
                windingStale = true;
            } else {
                advanceEdge(edge);
                previous = edge;
                edge = edge->next;
            }
        }
        // The sort has to come first in this condition: with the operands swapped, a stale chain
        // would short-circuit it and leave the active edges out of order after stepping.
        if (insertionSort(&activeHead) || windingStale) {
            computeWAET(&activeHead);
            windingStale = false;
        }
    }

    // When the rectangle array cannot be allocated, the caller gets a valid empty region.
    if (!pointsToRegion(numFullBlocks, usedInBlock, &firstPointBlock, region.get())) {
        region->reserve(0);
        region->size = 1;
        region->numRects = 0;
        region->extents = RegionRect{0, 0, 0, 0};
    }
    return region;
}

void GdkRegionImp::CreateETandAET(int count, const __GdkPoint* points, EdgeTable* edgeTable,
                                  _EdgeTableEntry* activeHead, _EdgeTableEntry* edges,
                                  _ScanLineListBlock* firstBlock, BuildStore& store)
{
    // The head sorts before every real edge.
    activeHead->x = LLONG_MIN;
    activeHead->next = nullptr;
    activeHead->back = nullptr;
    activeHead->nextWinding = nullptr;

    edgeTable->ymax = INT_MIN;
    edgeTable->ymin = INT_MAX;
    edgeTable->head.next = nullptr;
    edgeTable->head.edges = nullptr;

    firstBlock->next = nullptr;
    _ScanLineListBlock* block = firstBlock;
    int usedInBlock = 0;

    _EdgeTableEntry* entry = edges;
    // Starting from the last point adds the closing edge.
    const __GdkPoint* previous = &points[count - 1];
    for (int i = 0; i < count; ++i) {
        const __GdkPoint* current = &points[i];
        // Horizontal edges are dropped: the edges at their ends already bound the lines, and dy
        // below must not be zero.
        if (previous->y != current->y) {
            const __GdkPoint* upper;
            const __GdkPoint* lower;
            if (previous->y > current->y) {
                upper = current;
                lower = previous;
                entry->increasingY = 0;
            } else {
                upper = previous;
                lower = current;
                entry->increasingY = 1;
            }
            entry->yLast = lower->y - 1;

            long long dy = static_cast<long long>(lower->y) - upper->y;
            long long dx = static_cast<long long>(lower->x) - upper->x;
            entry->x = upper->x;
            // Division truncates toward zero, and stepAlt goes one further from zero. For dx = 5,
            // dy = 2 this gives step 2, stepAlt 3, error 2, errorInc 2 and errorIncAlt -2.
            entry->step = dx / dy;
            if (dx < 0) {
                entry->stepAlt = entry->step - 1;
                entry->errorIncAlt = -2 * dx + 2 * dy * entry->stepAlt;
                entry->errorInc = -2 * dx + 2 * dy * entry->step;
                entry->error = 2 * entry->step * dy - 2 * dx - 2 * dy;
            } else {
                entry->stepAlt = entry->step + 1;
                entry->errorIncAlt = 2 * dx - 2 * dy * entry->stepAlt;
                entry->errorInc = 2 * dx - 2 * dy * entry->step;
                entry->error = -2 * entry->step * dy + 2 * dx;
            }

            insertEdgeInET(edgeTable, entry, upper->y, &block, &usedInBlock, store);
            // Looking at previous alone is enough: in a run of points at the highest or lowest y,
            // the last one starts an edge that is not horizontal.
            edgeTable->ymax = std::max(edgeTable->ymax, previous->y);
            edgeTable->ymin = std::min(edgeTable->ymin, previous->y);
            ++entry;
        }
        previous = current;
    }
}

void GdkRegionImp::insertEdgeInET(EdgeTable* edgeTable, _EdgeTableEntry* edge, int scanLine,
                                  _ScanLineListBlock** block, int* usedInBlock, BuildStore& store)
{
    // Buckets are kept in ascending scan line, one for each line on which an edge starts, so the
    // sweep can follow them with a single pointer.
    ScanLineList* previous = &edgeTable->head;
    ScanLineList* bucket = previous->next;
    while (bucket != nullptr && bucket->scanLine < scanLine) {
        previous = bucket;
        bucket = bucket->next;
    }
    if (bucket == nullptr || bucket->scanLine > scanLine) {
        if (*usedInBlock == _ScanLineListBlock::Capacity) {
            // Each block is allocated on its own, so bucket addresses stay valid when the vector
            // that owns the blocks grows.
            store.bucketBlocks.emplace_back(new _ScanLineListBlock());
            _ScanLineListBlock* fresh = store.bucketBlocks.back().get();
            fresh->next = nullptr;
            (*block)->next = fresh;
            *block = fresh;
            *usedInBlock = 0;
        }
        ScanLineList* fresh = &(*block)->buckets[(*usedInBlock)++];
        fresh->scanLine = scanLine;
        fresh->edges = nullptr;
        fresh->next = bucket;
        previous->next = fresh;
        bucket = fresh;
    }

    // Edges in a bucket are kept in ascending x, which loadAET needs to merge them in one pass.
    _EdgeTableEntry* before = nullptr;
    _EdgeTableEntry* after = bucket->edges;
    while (after != nullptr && after->x < edge->x) {
        before = after;
        after = after->next;
    }
    edge->next = after;
    if (before != nullptr)
        before->next = edge;
    else
        bucket->edges = edge;
}

void GdkRegionImp::loadAET(_EdgeTableEntry* activeHead, _EdgeTableEntry* edges)
{
    _EdgeTableEntry* previous = activeHead;
    _EdgeTableEntry* active = activeHead->next;
    while (edges != nullptr) {
        // Both lists ascend in x, so the search goes on from the last insertion instead of the
        // head. The next pointer is saved below before relinking overwrites it.
        while (active != nullptr && active->x < edges->x) {
            previous = active;
            active = active->next;
        }
        _EdgeTableEntry* following = edges->next;
        edges->next = active;
        if (active != nullptr)
            active->back = edges;
        edges->back = previous;
        previous->next = edges;
        previous = edges;
        edges = following;
    }
}

void GdkRegionImp::computeWAET(_EdgeTableEntry* activeHead)
{
    _EdgeTableEntry* lastJoined = activeHead;
    int winding = 0;
    // While inside is true the loop waits for the winding number to leave zero, and while false
    // for its return. Two nested outlines in the same direction count 1, 2, 1, 0, and only the
    // first and fourth edges are linked; in opposite directions they count 1, 0, 1, 0, and all
    // four are, leaving a hole.
    bool inside = true;
    for (_EdgeTableEntry* edge = activeHead->next; edge != nullptr; edge = edge->next) {
        winding += edge->increasingY ? 1 : -1;
        if ((!inside && winding == 0) || (inside && winding != 0)) {
            lastJoined->nextWinding = edge;
            lastJoined = edge;
            inside = !inside;
        }
    }
    lastJoined->nextWinding = nullptr;
}

bool GdkRegionImp::insertionSort(_EdgeTableEntry* activeHead)
{
    bool changed = false;
    _EdgeTableEntry* edge = activeHead->next;
    while (edge != nullptr) {
        _EdgeTableEntry* moving = edge;
        _EdgeTableEntry* chase = edge;
        // The head's x is the smallest possible value, so this walk stops there without a null
        // test. The strict comparison leaves edges with equal x in their present order.
        while (chase->back->x > moving->x)
            chase = chase->back;
        // The walk has to step on before moving is relinked, because its next pointer is about to
        // change.
        edge = edge->next;
        if (chase != moving) {
            _EdgeTableEntry* chaseBack = chase->back;
            moving->back->next = edge;
            if (edge != nullptr)
                edge->back = moving->back;
            moving->next = chase;
            chase->back->next = moving;
            chase->back = moving;
            moving->back = chaseBack;
            changed = true;
        }
    }
    return changed;
}

bool GdkRegionImp::pointsToRegion(int numFullBlocks, int usedInLastBlock, const PointBlock* firstBlock,
                                  PolygonRegion* region)
{
    long total = static_cast<long>(numFullBlocks) * PointBlock::Capacity + usedInLastBlock;
    // Each pair of points yields at most one rectangle, so half the points is an upper bound and
    // the loop below needs no further growth.
    long reserved = total / 2;
    if (!region->reserve(reserved))
        return false;
    region->size = reserved;

    RegionRect* rects = region->rects;
    RegionRect& extents = region->extents;
    long numRects = 0;
    extents.x1 = 32767;
    extents.x2 = -32768;

    const PointBlock* block = firstBlock;
    for (int remainingFull = numFullBlocks; remainingFull >= 0 && block != nullptr; --remainingFull) {
        // Blocks before the last are full. Capacity has to be even, or a pair would be split
        // between two blocks.
        int pairs = remainingFull > 0 ? PointBlock::Capacity / 2 : usedInLastBlock / 2;
        const __GdkPoint* pts = block->points;
        // pairsAfter: pairs of this block that follow the current one.
        for (int pairsAfter = pairs - 1; pairsAfter >= 0; --pairsAfter, pts += 2) {
            // Edges meeting at one x enclose no pixels on this line.
            if (pts[0].x == pts[1].x)
                continue;
            if (numRects > 0) {
                RegionRect& last = rects[numRects - 1];
                if (pts[0].x == last.x1 && pts[0].y == last.y2 && pts[1].x == last.x2
                    && (numRects == 1 || rects[numRects - 2].y1 != last.y1) && pairsAfter > 0
                    && pts[2].y > pts[1].y) {
                    last.y2 = pts[1].y + 1;
                    continue;
                }
            }
            RegionRect& added = rects[numRects++];
            added.x1 = pts[0].x;
            added.y1 = pts[0].y;
            added.x2 = pts[1].x;
            added.y2 = pts[1].y + 1;
            extents.x1 = std::min(extents.x1, added.x1);
            extents.x2 = std::max(extents.x2, added.x2);
        }
        block = block->next;
    }

    if (numRects > 0) {
        // Rectangles were added from top to bottom, so the first and last give the vertical range.
        extents.y1 = rects[0].y1;
        extents.y2 = rects[numRects - 1].y2;
    } else {
        extents = RegionRect{0, 0, 0, 0};
    }
    region->numRects = numRects;
    return true;
}
