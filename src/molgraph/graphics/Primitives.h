#pragma once

#include <cmath>

namespace Graphics {
namespace Primitives {

template <typename T>
struct Point {
    T x = 0;
    T y = 0;

    Point() = default;
    Point(T px, T py) : x(px), y(py) {}

    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point& other) const { return !(*this == other); }
};

// x, y is the corner with the smallest coordinates. Constructing or copying
// normalises a negative width or height by moving the corner.
template <typename T>
struct Rectangle {
    T x = 0;
    T y = 0;
    T width = 0;
    T height = 0;

    Rectangle() = default;
    Rectangle(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) { normalise(); }
    Rectangle(const Rectangle& other)
        : x(other.x), y(other.y), width(other.width), height(other.height)
    {
        normalise();
    }
    Rectangle& operator=(const Rectangle& other)
    {
        x = other.x;
        y = other.y;
        width = other.width;
        height = other.height;
        normalise();
        return *this;
    }

    void normalise()
    {
        if (width < 0) {
            x += width;
            width = -width;
        }
        if (height < 0) {
            y += height;
            height = -height;
        }
    }

    bool operator==(const Rectangle& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const Rectangle& other) const { return !(*this == other); }
};

// 3 x 3 matrix stored by rows: x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
// A new transform is the identity.
template <typename T>
struct Transform {
    T m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    Transform() = default;
    Transform(T m0, T m1, T m2, T m3, T m4, T m5, T m6 = 0, T m7 = 0, T m8 = 1)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }

    T& operator[](int i) { return m[i]; }
    const T& operator[](int i) const { return m[i]; }

    bool operator==(const Transform& other) const
    {
        for (int i = 0; i < 9; ++i)
            if (m[i] != other.m[i])
                return false;
        return true;
    }
    bool operator!=(const Transform& other) const { return !(*this == other); }
};

// Counter-clockwise turn (y axis up) by an angle in radians.
template <typename T>
struct RotateTransform : public Transform<T> {
    explicit RotateTransform(T angle)
    {
        T c = std::cos(angle);
        T s = std::sin(angle);
        this->m[0] = c;
        this->m[1] = -s;
        this->m[2] = 0;
        this->m[3] = s;
        this->m[4] = c;
        this->m[5] = 0;
        this->m[6] = 0;
        this->m[7] = 0;
        this->m[8] = 1;
    }
};

template <typename T>
struct TranslateTransform : public Transform<T> {
    TranslateTransform(T dx, T dy)
    {
        this->m[2] = dx;
        this->m[5] = dy;
    }
};

template <typename T>
struct ScaleTransform : public Transform<T> {
    ScaleTransform(T sx, T sy)
    {
        this->m[0] = sx;
        this->m[4] = sy;
    }
};

// Applies a first, then b: the matrix product b x a.
template <typename T>
Transform<T> operator*(const Transform<T>& a, const Transform<T>& b)
{
    Transform<T> r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            T sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += b.m[row * 3 + k] * a.m[k * 3 + col];
            r.m[row * 3 + col] = sum;
        }
    return r;
}

template <typename T>
Point<T> operator*(const Point<T>& p, const Transform<T>& t)
{
    return Point<T>(t.m[0] * p.x + t.m[1] * p.y + t.m[2], t.m[3] * p.x + t.m[4] * p.y + t.m[5]);
}

// Maps the corners (x, y) and (x + width, y + height); the result is normalised.
template <typename T>
Rectangle<T> operator*(const Rectangle<T>& r, const Transform<T>& t)
{
    Point<T> a = Point<T>(r.x, r.y) * t;
    Point<T> b = Point<T>(r.x + r.width, r.y + r.height) * t;
    return Rectangle<T>(a.x, a.y, b.x - a.x, b.y - a.y);
}

// Angles between points, in radians. Squares and sums are taken in T and
// then widened to double.
template <typename T>
struct PointMetrics {
    // The angle a-p-b at p, 0 to pi; 0 when two of the points nearly coincide.
    static double radAngle(const Point<T>& p, const Point<T>& a, const Point<T>& b)
    {
        const T limit = static_cast<T>(0.05);
        T g = square(p, a);
        T h = square(p, b);
        T l = square(a, b);
        if (g < limit || h < limit || l < limit)
            return 0.0;
        const T small = static_cast<T>(400);
        if (g < small || h < small || l < small) {
            const T ten = static_cast<T>(10);
            Point<T> p10(p.x * ten, p.y * ten);
            Point<T> a10(a.x * ten, a.y * ten);
            Point<T> b10(b.x * ten, b.y * ten);
            g = square(p10, a10);
            h = square(p10, b10);
            l = square(a10, b10);
        }
        double dg = static_cast<double>(g);
        double dh = static_cast<double>(h);
        double r = (dg + dh - static_cast<double>(l)) / (2.0 * std::sqrt(dg) * std::sqrt(dh));
        if (r > 1.0)
            r = 1.0;
        if (r < -1.0)
            r = -1.0;
        return std::acos(r);
    }

    // The angle to turn b about o, counter-clockwise, so that the
    // counter-clockwise angle from the ray o-a to the ray o-b becomes target.
    static double radAngleForRotation(const Point<T>& o, const Point<T>& a, const Point<T>& b, double target)
    {
        double alpha = radAngle(o, a, b);
        Point<T> u(a.x - o.x, a.y - o.y);
        // cos(pi/2) and cos(3pi/2) as single precision gives them
        const T c1 = static_cast<T>(-4.371139e-8f);
        const T c2 = static_cast<T>(1.1924881e-8f);
        Point<T> ccw(u.x * c1 - u.y, u.y * c1 + u.x);
        Point<T> cw(u.x * c2 + u.y, u.y * c2 - u.x);
        Point<T> v(b.x - o.x, b.y - o.y);
        Point<T> origin;
        double towardsCcw = radAngle(origin, ccw, v);
        double towardsCw = radAngle(origin, cw, v);
        double theta = towardsCw >= towardsCcw ? alpha : 6.283185307179586 - alpha;
        return target - theta;
    }

private:
    static T square(const Point<T>& a, const Point<T>& b)
    {
        T dx = a.x - b.x;
        T dy = a.y - b.y;
        return dx * dx + dy * dy;
    }
};

} // namespace Primitives

// The geometry types the connection-table metrics work with.
template <typename T>
struct GraphicsTraits {
    typedef Primitives::Point<T> PointType;
    typedef Primitives::Rectangle<T> RectangleType;
    typedef Primitives::Transform<T> TransformType;
};

} // namespace Graphics
