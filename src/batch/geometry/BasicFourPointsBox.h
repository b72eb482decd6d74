/*
 * Finds where a segment with one end inside an upright rectangle crosses its border. The ends are
 * classified by exact integer dot products against the corners, then the line through them is cut
 * with the sides the outer end lies beyond, and the cut nearer the inner end is taken. The side
 * tests read only corner1 and corner3, so these must hold the smallest and largest coordinates.
 */
#ifndef TALVO_GEOMETRY_BASICFOURPOINTSBOX_H
#define TALVO_GEOMETRY_BASICFOURPOINTSBOX_H

#include "batch/geometry/BasicBox.h"

#include <type_traits>

// A rectangle given by its corners: corner1 and corner3 are opposite
// (smallest and largest x and y), corner2 and corner4 the other two.
template <class T>
struct BasicFourPointsBox {
    BasicPoint<T> corner1;
    BasicPoint<T> corner2;
    BasicPoint<T> corner3;
    BasicPoint<T> corner4;

    // Where the segment segment[0]-segment[1] leaves the box when exactly one
    // end lies inside; (0, 0) otherwise.
    BasicPoint<T> IntersectionPoint(const BasicPoint<T>* segment) const
    {
        // Checked only when this method is instantiated, so a box of another coordinate type can
        // still be declared.
        static_assert(std::is_same<T, int>::value, "IntersectionPoint is for int boxes");
        const BasicPoint<T>& start = segment[0];
        const BasicPoint<T>& end = segment[1];
        bool startInside = isInside(start);
        // Equal answers mean both ends inside or both outside; a segment passing right through the
        // box therefore also gives (0, 0).
        if (startInside == isInside(end))
            return BasicPoint<T>(0, 0);
        const BasicPoint<T>& in = startInside ? start : end;
        const BasicPoint<T>& out = startInside ? end : start;

        // A vertical segment has no finite slope, so it is answered before the division below.
        if (start.x == end.x)
            return BasicPoint<T>(start.x, out.y <= corner1.y ? corner1.y : corner3.y);

        double k = (static_cast<double>(out.y) - in.y) / (static_cast<double>(out.x) - in.x);
        double b = in.y - in.x * k;

        // A horizontal segment has k = 0, but its outer end then shares the inner end's y, so
        // hasHorizontal is false and the division by k is not reached.
        bool hasVertical = out.x < corner1.x || out.x > corner3.x;
        bool hasHorizontal = out.y < corner1.y || out.y > corner3.y;
        BasicPoint<T> onVertical;
        if (hasVertical) {
            T x = out.x < corner1.x ? corner1.x : corner3.x;
            onVertical = BasicPoint<T>(x, Geometry::truncateToInt(k * x + b));
        }
        BasicPoint<T> onHorizontal;
        if (hasHorizontal) {
            T y = out.y < corner1.y ? corner1.y : corner3.y;
            onHorizontal = BasicPoint<T>(Geometry::truncateToInt((y - b) / k), y);
        }
        // Beyond a corner both sides give a cut, and the line meets the nearer one first. For
        // corners (0, 0) and (10, 10), in (5, 5) and out (25, 15), k is 0.5 and b is 2.5: the cuts
        // are (10, 7) and (15, 10), at squared distances 29 and 125, so (10, 7) is returned.
        if (hasVertical && hasHorizontal)
            return squaredDistance(in, onVertical) < squaredDistance(in, onHorizontal) ? onVertical
                                                                                      : onHorizontal;
        if (hasVertical)
            return onVertical;
        if (hasHorizontal)
            return onHorizontal;
        return BasicPoint<T>(0, 0);
    }

private:
    // The border counts as inside.
    bool isInside(const BasicPoint<T>& p) const
    {
        return nonNegativeDot(corner2, corner1, p) && nonNegativeDot(corner4, corner1, p)
               && nonNegativeDot(corner4, corner3, p) && nonNegativeDot(corner2, corner3, p);
    }

    // (to - from) . (p - from) >= 0
    static bool nonNegativeDot(const BasicPoint<T>& to, const BasicPoint<T>& from, const BasicPoint<T>& p)
    {
        // The coordinates are widened before subtracting, because the difference of two ints may
        // not fit an int.
        return Geometry::signOfSum(static_cast<long long>(to.x) - from.x, static_cast<long long>(p.x) - from.x,
                                   static_cast<long long>(to.y) - from.y, static_cast<long long>(p.y) - from.y)
               >= 0;
    }

    static double squaredDistance(const BasicPoint<T>& a, const BasicPoint<T>& b)
    {
        double dx = static_cast<double>(a.x) - b.x;
        double dy = static_cast<double>(a.y) - b.y;
        return dx * dx + dy * dy;
    }
};

#endif
