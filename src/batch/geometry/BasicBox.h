#ifndef TALVO_GEOMETRY_BASICBOX_H
#define TALVO_GEOMETRY_BASICBOX_H

// Points, inclusive boxes and directions in page pixel space, with the static
// box metrics. Header templates for int and float.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <type_traits>

#include "batch/geometry/IntConversions.h"

namespace Geometry {

// Sign of a * b + c * d, exact for factors of up to 33 bits (differences of
// two ints), where the products would overflow long long.
inline int signOfSum(long long a, long long b, long long c, long long d)
{
#ifdef __SIZEOF_INT128__
    __int128 sum = static_cast<__int128>(a) * b + static_cast<__int128>(c) * d;
#else
    long double sum = static_cast<long double>(a) * b + static_cast<long double>(c) * d;
#endif
    return sum > 0 ? 1 : (sum < 0 ? -1 : 0);
}

// Box arithmetic on int runs in long long so that extreme or inverted boxes
// cannot overflow; float arithmetic stays in float.
template <class T>
struct WideOf {
    typedef T type;
    static T narrow(T value) { return value; }
};

template <>
struct WideOf<int> {
    typedef long long type;
    static int narrow(long long value) { return clampToInt(value); }
};

} // namespace Geometry

template <class T>
struct BasicPoint {
    T x;
    T y;

    BasicPoint() : x(0), y(0) {}
    BasicPoint(T px, T py) : x(px), y(py) {}

    // Straight-line distance, truncated toward zero.
    int distance(const BasicPoint& other) const
    {
        double dx = static_cast<double>(x) - static_cast<double>(other.x);
        double dy = static_cast<double>(y) - static_cast<double>(other.y);
        return Geometry::truncateToInt(std::sqrt(dx * dx + dy * dy));
    }

    // Squared straight-line distance, in a type wide enough for it.
    typename Geometry::WideOf<T>::type squaredDistance(const BasicPoint& other) const
    {
        typedef typename Geometry::WideOf<T>::type Wide;
        const Wide dx = static_cast<Wide>(x) - other.x;
        const Wide dy = static_cast<Wide>(y) - other.y;
        return dx * dx + dy * dy;
    }

    bool operator==(const BasicPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const BasicPoint& other) const { return !(*this == other); }
};

// Inclusive box: covers xMin..xMax and yMin..yMax. Field order is the corner
// (xMin, yMax) followed by the corner (xMax, yMin).
template <class T>
class BasicBox {
public:
    T xMin;
    T yMax;
    T xMax;
    T yMin;

    BasicBox() : xMin(0), yMax(0), xMax(0), yMin(0) {}

    BasicBox(const BasicPoint<T>& p, const BasicPoint<T>& q)
        : xMin(std::min(p.x, q.x)), yMax(std::max(p.y, q.y)), xMax(std::max(p.x, q.x)),
          yMin(std::min(p.y, q.y))
    {
    }

    ~BasicBox() {}

    T XIntersection(const BasicBox& o) const
    {
        if (o.xMax < xMin || xMax < o.xMin)
            return 0;
        return overlap(std::min(xMax, o.xMax), std::max(xMin, o.xMin));
    }

    T YIntersection(const BasicBox& o) const
    {
        if (o.yMax < yMin || yMax < o.yMin)
            return 0;
        return overlap(std::min(yMax, o.yMax), std::max(yMin, o.yMin));
    }

    T Intersection(const BasicBox& o) const { return std::min(XIntersection(o), YIntersection(o)); }

    T XDistance(const BasicBox& o) const
    {
        return gap(xMin, xMax, o.xMin, o.xMax);
    }

    T YDistance(const BasicBox& o) const
    {
        return gap(yMin, yMax, o.yMin, o.yMax);
    }

    // The larger of the two axis gaps; not a straight-line distance.
    T Abs_Dist(const BasicBox& o) const
    {
        return std::max(gap(xMin, xMax, o.xMin, o.xMax), gap(yMin, yMax, o.yMin, o.yMax));
    }

    T Abs_Dist(const BasicPoint<T>& p) const
    {
        typedef typename Geometry::WideOf<T>::type Wide;
        Wide dx = 0;
        if (p.x < xMin)
            dx = static_cast<Wide>(xMin) - p.x;
        else if (p.x > xMax)
            dx = static_cast<Wide>(p.x) - xMax;
        Wide dy = 0;
        if (p.y < yMin)
            dy = static_cast<Wide>(yMin) - p.y;
        else if (p.y > yMax)
            dy = static_cast<Wide>(p.y) - yMax;
        return Geometry::WideOf<T>::narrow(std::max(dx, dy));
    }

    // The enclosing box of both; this box is not changed.
    BasicBox operator+(const BasicBox& o) const
    {
        BasicBox sum;
        sum.xMin = std::min(xMin, o.xMin);
        sum.yMax = std::max(yMax, o.yMax);
        sum.xMax = std::max(xMax, o.xMax);
        sum.yMin = std::min(yMin, o.yMin);
        return sum;
    }

    bool operator==(const BasicBox& o) const
    {
        return xMin == o.xMin && yMax == o.yMax && xMax == o.xMax && yMin == o.yMin;
    }

    // Short text form "[(xMin,yMax),(xMax,yMin)]". Punctuation is skipped
    // unchecked, one non-blank character at a time.
    bool Read(std::istream& in)
    {
        readNumbers(in);
        return !in.fail();
    }

    void Save(std::ostream& out) const
    {
        out << '[';
        writeCorners(out);
        out << ']';
    }

private:
    friend std::ostream& operator<<(std::ostream& out, const BasicBox<int>& box);
    friend std::istream& operator>>(std::istream& in, BasicBox<int>& box);

    void writeCorners(std::ostream& out) const
    {
        out << '(' << xMin << ',' << yMax << ")," << '(' << xMax << ',' << yMin << ')';
    }

    // Skips the leading characters unchecked, then reads the two corners.
    void readNumbers(std::istream& in, int leadingChars = 2)
    {
        char skipped;
        for (int i = 0; i < leadingChars; ++i)
            in >> skipped;
        in >> xMin >> skipped >> yMax >> skipped >> skipped >> skipped >> xMax >> skipped >> yMin
           >> skipped >> skipped;
    }

    static T overlap(T high, T low)
    {
        typedef typename Geometry::WideOf<T>::type Wide;
        return Geometry::WideOf<T>::narrow(static_cast<Wide>(high) - low + 1);
    }

    // Whole units strictly between the ranges lo..hi and oLo..oHi.
    static T gap(T lo, T hi, T oLo, T oHi)
    {
        typedef typename Geometry::WideOf<T>::type Wide;
        if (lo > oHi)
            return Geometry::WideOf<T>::narrow(static_cast<Wide>(lo) - oHi - 1);
        if (oLo > hi)
            return Geometry::WideOf<T>::narrow(static_cast<Wide>(oLo) - hi - 1);
        return 0;
    }
};

inline std::ostream& operator<<(std::ostream& out, const BasicBox<int>& box)
{
    out << "BasicBox[";
    box.writeCorners(out);
    out << ']';
    return out;
}

inline std::istream& operator>>(std::istream& in, BasicBox<int>& box)
{
    // "BasicBox[" and the opening parenthesis: ten characters.
    box.readNumbers(in, 10);
    return in;
}

// A direction vector and its angle in whole degrees (0..359, -1 until computed).
template <class T>
struct BasicDirection {
    T dx;
    T dy;
    int angle;

    BasicDirection() : dx(0), dy(0), angle(-1) {}
    BasicDirection(T vx, T vy) : dx(vx), dy(vy), angle(-1) {}

    void calcAngle()
    {
        if (angle >= 0)
            return;
        if (dx == 0) {
            angle = dy > 0 ? 90 : 270;
            return;
        }
        float radians = std::atan(static_cast<float>(dy) / static_cast<float>(dx));
        float scaled = radians * 360.0f;
        int degrees = static_cast<int>(static_cast<double>(scaled) / 6.283185307179586 + 0.5);
        if (dx < 0)
            angle = degrees + 180;
        else
            angle = degrees < 0 ? degrees + 360 : degrees;
    }

    // Same or opposite direction within tolerance degrees (strict comparisons).
    bool hasSameDirection(const BasicDirection& other, int tolerance) const
    {
        long long opposite = other.angle > 179 ? other.angle - 180LL : other.angle + 180LL;
        long long limit = 360LL - tolerance;
        long long d1 = std::llabs(static_cast<long long>(angle) - other.angle);
        if (d1 < tolerance || d1 > limit)
            return true;
        long long d2 = std::llabs(static_cast<long long>(angle) - opposite);
        return d2 < tolerance || d2 > limit;
    }
};

namespace Geometry {

template <class T>
struct BoxPairMetrics {
    // True when the x overlap covers at least fraction of the narrower box.
    static bool overlapX(const BasicBox<T>& a, const BasicBox<T>& b, float fraction)
    {
        return fractionReached(a.XIntersection(b), a.xMax, a.xMin, b.xMax, b.xMin, fraction);
    }

    static bool overlapY(const BasicBox<T>& a, const BasicBox<T>& b, float fraction)
    {
        return fractionReached(a.YIntersection(b), a.yMax, a.yMin, b.yMax, b.yMin, fraction);
    }

private:
    static bool fractionReached(T shared, T aHigh, T aLow, T bHigh, T bLow, float fraction)
    {
        typedef typename WideOf<T>::type Wide;
        Wide smaller = std::min(static_cast<Wide>(aHigh) - aLow, static_cast<Wide>(bHigh) - bLow) + 1;
        if (smaller == 0)
            return false;
        return static_cast<float>(shared) / static_cast<float>(smaller) >= fraction;
    }
};

template <class T>
struct BoxMetrics {
    // Whether the segment pq may cross the box: short segments and segments
    // with an end inside always do; otherwise the infinite line through p and
    // q is tested against the box corners.
    static bool crossing(const BasicBox<T>& box, const BasicPoint<T>& p, const BasicPoint<T>& q)
    {
        static_assert(std::is_same<T, int>::value, "crossing is for int boxes");
        long long dx = static_cast<long long>(q.x) - p.x;
        long long dy = static_cast<long long>(q.y) - p.y;
        if (std::llabs(dx) <= 4 && std::llabs(dy) <= 4 && dx * dx + dy * dy <= 16)
            return true;
        if (contains(box, p) || contains(box, q))
            return true;
        int topLeft = side(box.xMin, box.yMax, p, dx, dy);
        int topRight = side(box.xMax, box.yMax, p, dx, dy);
        int bottomLeft = side(box.xMin, box.yMin, p, dx, dy);
        int bottomRight = side(box.xMax, box.yMin, p, dx, dy);
        return topLeft * topRight <= 0 || topLeft * bottomLeft <= 0 || topRight * bottomRight <= 0
               || bottomLeft * bottomRight <= 0;
    }

private:
    static bool contains(const BasicBox<T>& box, const BasicPoint<T>& p)
    {
        return box.xMin <= p.x && p.x <= box.xMax && box.yMin <= p.y && p.y <= box.yMax;
    }

    // Sign of (cy - p.y) * dx - (cx - p.x) * dy. Only the signs of the corner
    // products matter, so the sign is computed exactly instead of the product.
    static int side(T cx, T cy, const BasicPoint<T>& p, long long dx, long long dy)
    {
        long long ry = static_cast<long long>(cy) - p.y;
        long long rx = static_cast<long long>(cx) - p.x;
        return signOfSum(ry, dx, -rx, dy);
    }
};

} // namespace Geometry

#endif
