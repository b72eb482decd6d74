/*
 * Checks rectangles, points and transforms against small hand-worked cases. Rectangles take
 * non-negative extents on construction, copy, assignment and transformation, while points multiply
 * a transform from the left, so a chain of factors acts from left to right.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "molgraph/graphics/Primitives.h"

namespace {

using namespace Graphics::Primitives;

TEST(Primitives, RectangleNormalisesOnConstructionAndCopy)
{
    // The corner moves by the negative extents: 10 - 4 = 6 and 20 - 6 = 14.
    Rectangle<float> r(10, 20, -4, -6);
    EXPECT_EQ(r, Rectangle<float>(6, 14, 4, 6));

    // Writing the fields directly skips normalising, so raw keeps width -3 until it is copied: x
    // becomes 1 - 3 = -2.
    Rectangle<float> raw;
    raw.x = 1;
    raw.y = 2;
    raw.width = -3;
    raw.height = 5;
    Rectangle<float> copy(raw);
    EXPECT_FLOAT_EQ(copy.x, -2);
    EXPECT_FLOAT_EQ(copy.width, 3);
    EXPECT_FLOAT_EQ(copy.y, 2);
    EXPECT_FLOAT_EQ(copy.height, 5);

    Rectangle<float> assigned;
    assigned = raw;
    EXPECT_EQ(assigned, copy);
}

TEST(Primitives, NewTransformIsIdentity)
{
    Transform<double> t;
    Point<double> p = Point<double>(3.5, -2) * t;
    EXPECT_DOUBLE_EQ(p.x, 3.5);
    EXPECT_DOUBLE_EQ(p.y, -2);
    EXPECT_EQ(t[8], 1.0);
}

TEST(Primitives, RotateTurnsCounterClockwise)
{
    RotateTransform<float> quarter(static_cast<float>(M_PI / 2));
    Point<float> p = Point<float>(1, 0) * quarter;
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    // Pins the sign and the place of the sine within the matrix, not just the turned point.
    EXPECT_FLOAT_EQ(quarter[1], -std::sin(static_cast<float>(M_PI / 2)));
}

TEST(Primitives, ProductAppliesLeftOperandFirst)
{
    // Translate by (1, 0) then scale by 2: (1, 1) -> (2, 1) -> (4, 2).
    Transform<float> both = TranslateTransform<float>(1, 0) * ScaleTransform<float>(2, 2);
    Point<float> p = Point<float>(1, 1) * both;
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, 2);
    // The other order: (1, 1) -> (2, 2) -> (3, 2).
    Point<float> q = Point<float>(1, 1) * (ScaleTransform<float>(2, 2) * TranslateTransform<float>(1, 0));
    EXPECT_FLOAT_EQ(q.x, 3);
    EXPECT_FLOAT_EQ(q.y, 2);
}

TEST(Primitives, RectangleTimesTransformIsNormalised)
{
    Rectangle<float> r(1, 2, 3, 4);
    Rectangle<float> mirrored = r * ScaleTransform<float>(-1, 1);
    EXPECT_EQ(mirrored, Rectangle<float>(-4, 2, 3, 4));
    // A half turn sends x 1..4 to -4..-1 and y 2..6 to -6..-2; float pi is inexact, hence the
    // tolerance.
    Rectangle<float> turned = r * RotateTransform<float>(static_cast<float>(M_PI));
    EXPECT_NEAR(turned.x, -4, 1e-5);
    EXPECT_NEAR(turned.y, -6, 1e-5);
    EXPECT_NEAR(turned.width, 3, 1e-5);
    EXPECT_NEAR(turned.height, 4, 1e-5);
}

} // namespace
