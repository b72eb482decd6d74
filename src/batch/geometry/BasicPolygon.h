/*
 * Holds a closed outline as a list of vertices and answers whether a point lies inside it or a box
 * meets it. The base class walks the vertices on each call, whereas the derived class converts
 * them once to pixel rectangles that both of its overrides read, so the two can differ on
 * self-overlapping outlines and on boxes crossed by an edge alone. The derived class fills its
 * caches from const methods: points should be final before the first query, and queries on one
 * such object from several threads need a lock.
 */
#ifndef TALVO_GEOMETRY_BASICPOLYGON_H
#define TALVO_GEOMETRY_BASICPOLYGON_H

// Closed polygons of points with point-inside and box tests.

#include "batch/geometry/BasicBox.h"
#include "batch/geometry/GdkRegion.h"

#include <list>
#include <memory>
#include <type_traits>
#include <vector>

template <class T>
class BasicPolygon {
public:
    // Closed: the last point connects back to the first.
    std::list<BasicPoint<T>> points;
    // Cached bounding box, all 0 until computed; refreshed by const tests.
    mutable BasicBox<T> enclosingBox;

    BasicPolygon() {}
    BasicPolygon(const BasicPolygon&) = default;
    BasicPolygon& operator=(const BasicPolygon&) = default;
    virtual ~BasicPolygon() {}

    // An empty polygon leaves the previous box in place. The result is gathered in a local box
    // seeded from the first vertex, so the zeros of an uncomputed cache never enter the minimum or
    // maximum.
    void calcEnclosingBox() const
    {
        if (points.empty())
            return;
        typename std::list<BasicPoint<T>>::const_iterator it = points.begin();
        BasicBox<T> box;
        box.xMin = box.xMax = it->x;
        box.yMin = box.yMax = it->y;
        for (++it; it != points.end(); ++it) {
            box.xMin = std::min(box.xMin, it->x);
            box.xMax = std::max(box.xMax, it->x);
            box.yMin = std::min(box.yMin, it->y);
            box.yMax = std::max(box.yMax, it->y);
        }
        enclosingBox = box;
    }

    // Even-odd crossing test, half-open in y.
    virtual bool isPointInside(const BasicPoint<T>& p) const
    {
        if (points.size() < 3)
            return false;
        bool inside = false;
        const BasicPoint<T>* previous = &points.back();
        for (const BasicPoint<T>& current : points) {
            // Each edge owns its smaller y but not its larger one, so a vertex where the outline
            // passes through the line of p counts as one crossing, not two. Horizontal edges meet
            // neither condition, which also keeps yj - yi from being zero. For the edge (0,0) to
            // (10,10) and p = (3,5), crossX is 5, right of 3, and inside flips.
            if ((previous->y <= p.y && p.y < current.y) || (current.y <= p.y && p.y < previous->y)) {
                double xi = previous->x;
                double xj = current.x;
                double yi = previous->y;
                double yj = current.y;
                double crossX = xi + (xj - xi) * (static_cast<double>(p.y) - yi) / (yj - yi);
                if (crossX > static_cast<double>(p.x))
                    inside = !inside;
            }
            previous = &current;
        }
        return inside;
    }

    // True when a vertex lies in the box; edges alone do not count.
    virtual bool intersect(const BasicBox<T>& box) const
    {
        for (const BasicPoint<T>& p : points)
            if (box.xMin <= p.x && p.x <= box.xMax && box.yMin <= p.y && p.y <= box.yMax)
                return true;
        return false;
    }
};

// Answers from a scan-line region (non-zero winding rule) built on first use
// and kept; later edits of points do not rebuild it.
template <class T>
class BasicGdkPolygon : public BasicPolygon<T> {
public:
    mutable std::unique_ptr<PolygonRegion> region;

    BasicGdkPolygon() {}
    // A copy never shares the region; it builds its own when needed.
    BasicGdkPolygon(const BasicGdkPolygon& other) : BasicPolygon<T>(other) {}
    BasicGdkPolygon& operator=(const BasicGdkPolygon& other)
    {
        if (this != &other) {
            BasicPolygon<T>::operator=(other);
            // The old rectangles describe the replaced points; dropping them makes the next query
            // build new ones.
            region.reset();
        }
        return *this;
    }
    ~BasicGdkPolygon() override {}

    bool isPointInside(const BasicPoint<T>& p) const override
    {
        if (this->points.size() < 3)
            return false;
        const BasicBox<T>& box = this->enclosingBox;
        // A width of zero or less is read as not yet computed; box is a reference, so the tests
        // below see the refreshed values. The subtraction runs in long long because two ints can
        // lie further apart than int can hold.
        if (static_cast<long long>(box.xMax) - box.xMin <= 0)
            this->calcEnclosingBox();
        if (p.x < box.xMin || p.x > box.xMax || p.y < box.yMin || p.y > box.yMax)
            return false;
        if (!region)
            createRegion();
        if (!region)
            return false;
        return region->contains(p.x, p.y);
    }

    // True when the box shares at least one pixel with the region.
    bool intersect(const BasicBox<T>& box) const override
    {
        if (!region)
            createRegion();
        if (!region || region->numRects <= 0)
            return false;
        const RegionRect& extents = region->extents;
        long long x1 = box.xMin;
        // Box edges are inclusive while rectangles exclude x2 and y2, hence the added 1: xMin =
        // xMax = 10 becomes the span from 10 up to, but not including, 11.
        long long x2 = static_cast<long long>(box.xMax) + 1;
        long long y1 = box.yMin;
        long long y2 = static_cast<long long>(box.yMax) + 1;
        if (!(extents.x2 > x1 && extents.x1 < x2 && extents.y2 > y1 && extents.y1 < y2))
            return false;

        // The loop counts on rectangles ordered by y, then x. partIn records an overlap and
        // partOut an uncovered part of the box; only partIn is returned, partOut just lets the
        // walk stop early.
        bool partIn = false;
        bool partOut = false;
        const long long rx = x1;
        long long ry = y1;
        for (long i = 0; i < region->numRects; ++i) {
            const RegionRect& r = region->rects[i];
            if (r.y2 <= ry)
                continue;
            if (r.y1 > ry) {
                partOut = true;
                if (partIn || r.y1 >= y2)
                    break;
                ry = r.y1;
            }
            if (r.x2 <= rx)
                continue;
            if (r.x1 > rx) {
                partOut = true;
                if (partIn)
                    break;
            }
            if (r.x1 < x2) {
                partIn = true;
                if (partOut)
                    break;
            }
            if (r.x2 >= x2) {
                ry = r.y2;
                if (ry >= y2)
                    break;
            } else {
                break;
            }
        }
        return partIn;
    }

    void createRegion() const
    {
        static_assert(std::is_same<T, int>::value, "regions are built from int polygons");
        // Leaves region null, which is why both callers test it again after this call.
        if (this->points.size() <= 2)
            return;
        std::vector<__GdkPoint> corners;
        corners.reserve(this->points.size());
        for (const BasicPoint<T>& p : this->points)
            corners.push_back(__GdkPoint{p.x, p.y});
        region = GdkRegionImp::createPolygonRegion(corners.data(), static_cast<int>(corners.size()));
    }
};

#endif
