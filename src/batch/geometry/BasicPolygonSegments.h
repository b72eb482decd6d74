#ifndef TALVO_GEOMETRY_BASICPOLYGONSEGMENTS_H
#define TALVO_GEOMETRY_BASICPOLYGONSEGMENTS_H

// Per-scan-line boundary x positions of a polygon outline.

#include "batch/geometry/BasicBox.h"

#include <list>
#include <map>
#include <type_traits>

// 100000 marks a range field as unset, so coordinates stay below it.
enum { PolygonSegmentUnset = 100000 };

template <class T>
struct BasicPolygonSegment {
    // Ascending, each value once.
    std::list<int> xs;
    int xMax;
    int xMin;

    BasicPolygonSegment() : xMax(PolygonSegmentUnset), xMin(PolygonSegmentUnset) {}
};

template <class T>
struct BasicPolygonSegments {
    std::map<int, BasicPolygonSegment<T>> segments;
    int yMin;
    int yMax;
    int xMax;
    int xMin;
    BasicPoint<T> firstPoint;
    BasicPoint<T> lastPoint;

    BasicPolygonSegments()
        : yMin(PolygonSegmentUnset), yMax(PolygonSegmentUnset), xMax(PolygonSegmentUnset),
          xMin(PolygonSegmentUnset)
    {
    }

    // Widens the polygon's ranges by the point's scan line and x.
    void update(const BasicPoint<T>& p)
    {
        static_assert(std::is_same<T, int>::value, "segments are for int points");
        int row = scanLine(p.y);
        if (yMin == PolygonSegmentUnset) {
            yMin = yMax = row;
            xMax = xMin = p.x;
            return;
        }
        if (row > yMax)
            yMax = row;
        else if (row < yMin)
            yMin = row;
        if (p.x > xMax)
            xMax = p.x;
        else if (p.x < xMin)
            xMin = p.x;
    }

    // Records the point's x on its scan line.
    void add(const BasicPoint<T>& p, bool updateBounds)
    {
        static_assert(std::is_same<T, int>::value, "segments are for int points");
        BasicPolygonSegment<T>& segment = segments[scanLine(p.y)];
        std::list<int>::iterator it = segment.xs.begin();
        while (it != segment.xs.end() && *it < p.x)
            ++it;
        if (it == segment.xs.end() || *it != p.x)
            segment.xs.insert(it, p.x);

        // An x of 100000 or more is a marked value; its range counts without the mark.
        int value = p.x >= PolygonSegmentUnset ? p.x - PolygonSegmentUnset : p.x;
        if (segment.xMin == PolygonSegmentUnset)
            segment.xMax = segment.xMin = value;
        else if (value > segment.xMax)
            segment.xMax = value;
        else if (value < segment.xMin)
            segment.xMin = value;

        if (updateBounds)
            update(p);
    }

    // Records the boundary points strictly between p and q; ranges stay as they are.
    void add(const BasicPoint<T>& p, const BasicPoint<T>& q)
    {
        static_assert(std::is_same<T, int>::value, "segments are for int points");
        int xlo = std::min(p.x, q.x);
        int xhi = std::max(p.x, q.x);
        int ylo = std::min(p.y, q.y);
        int yhi = std::max(p.y, q.y);
        float w = static_cast<float>(static_cast<long long>(xhi) - xlo + 1);
        float h = static_cast<float>(static_cast<long long>(yhi) - ylo + 1);

        if (w <= 2) {
            for (long long y = static_cast<long long>(ylo) + 1; y < yhi; ++y)
                add(BasicPoint<T>(p.x, static_cast<int>(y)), false);
            return;
        }
        if (h <= 2) {
            for (long long x = static_cast<long long>(xlo) + 1; x < xhi; ++x)
                add(BasicPoint<T>(static_cast<int>(x), p.y), false);
            return;
        }

        float m = h / w;
        bool falls = (p.x > q.x && p.y < q.y) || (p.x < q.x && p.y > q.y);
        float slope = falls ? -m : m;
        int b = falls ? Geometry::truncateToInt(ylo + m * xhi) : Geometry::truncateToInt(ylo - m * xlo);
        if (w >= h) {
            for (long long x = static_cast<long long>(xlo) + 1; x < xhi; ++x)
                add(BasicPoint<T>(static_cast<int>(x), Geometry::truncateToInt(x * slope + b)), false);
        } else {
            for (long long y = static_cast<long long>(ylo) + 1; y < yhi; ++y)
                add(BasicPoint<T>(Geometry::truncateToInt((y - b) / slope), static_cast<int>(y)), false);
        }
    }

private:
    // Rows: y + 0.5 truncated toward zero.
    static int scanLine(T y) { return Geometry::roundToInt(static_cast<double>(y)); }
};

#endif
