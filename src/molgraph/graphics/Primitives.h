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

} // namespace Primitives
} // namespace Graphics
