#ifndef TALVO_GEOMETRY_POINTTRIPLETMETRICS_H
#define TALVO_GEOMETRY_POINTTRIPLETMETRICS_H

#include "batch/geometry/BasicBox.h"

#include <cmath>
#include <type_traits>

namespace Geometry {

template <class T>
struct PointTripletMetrics {
    // Angle at a between the rays a->b and a->c, in radians (0..pi). Short
    // sides are measured on coordinates scaled by 10. A point that coincides
    // with a gives 0.
    static float radAngle(const BasicPoint<T>& a, const BasicPoint<T>& b, const BasicPoint<T>& c)
    {
        static_assert(std::is_same<T, int>::value, "radAngle is for int points");
        // Squared lengths in double: exact for page coordinates, and free of
        // overflow for any int input.
        double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
        double ab = std::trunc(std::sqrt(squaredLength(ax, ay, bx, by)));
        double ac = std::trunc(std::sqrt(squaredLength(ax, ay, cx, cy)));
        if (!(ac > 19 && ab > 19 && squaredLength(bx, by, cx, cy) > 399)) {
            ax *= 10;
            ay *= 10;
            bx *= 10;
            by *= 10;
            cx *= 10;
            cy *= 10;
            ab = std::trunc(std::sqrt(squaredLength(ax, ay, bx, by)));
            ac = std::trunc(std::sqrt(squaredLength(ax, ay, cx, cy)));
        }
        if (ab == 0 || ac == 0)
            return 0.0f;
        double cosine = (squaredLength(ax, ay, bx, by) + squaredLength(ax, ay, cx, cy)
                         - squaredLength(bx, by, cx, cy))
                        / (2.0 * ab * ac);
        cosine = std::max(-1.0, std::min(1.0, cosine));
        return static_cast<float>(std::acos(cosine));
    }

    // angle minus the turn in degrees from ray a->b to ray a->c.
    static double rotationAngle(const BasicPoint<T>& a, const BasicPoint<T>& b, const BasicPoint<T>& c,
                                double angle)
    {
        const double pi = 3.141592653589793;
        float degrees = static_cast<float>(static_cast<double>(radAngle(a, b, c)) * 180.0 / pi);
        BasicPoint<T> u(clampToInt(static_cast<long long>(b.x) - a.x),
                        clampToInt(static_cast<long long>(b.y) - a.y));
        BasicPoint<T> w(clampToInt(static_cast<long long>(c.x) - a.x),
                        clampToInt(static_cast<long long>(c.y) - a.y));
        BasicPoint<T> origin(0, 0);
        float a90 = radAngle(origin, w, turned(u, pi / 2));
        float a270 = radAngle(origin, w, turned(u, 3 * pi / 2));
        double turn = a270 >= a90 ? degrees : 360.0 - degrees;
        return angle - turn;
    }

private:
    static double squaredLength(double x1, double y1, double x2, double y2)
    {
        return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    }

    // Turned by theta with the rounding of the point transform.
    static BasicPoint<T> turned(const BasicPoint<T>& p, double theta)
    {
        double c = std::cos(theta);
        double s = std::sin(theta);
        double x = p.x;
        double y = p.y;
        return BasicPoint<T>(roundToInt(x * c - y * s), roundToInt(x * s + y * c));
    }
};

} // namespace Geometry

#endif
