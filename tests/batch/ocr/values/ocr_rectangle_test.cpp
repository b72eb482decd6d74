/*
 * Pins down the arithmetic of OCR_Rectangle, whose edges are inclusive, so a box from column 4 to
 * column 4 has width 1. Rectangles take left, top, right, bottom, while add_point and the point
 * form of includes take row before column. The tests share no boxes: each builds its own and
 * compares edges, centres, gaps or order with literal results. A refused value is expected both as
 * an OCR::Error and as text on stderr, so those tests capture the stream around the call.
 */
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrRectangle.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace OCR;

namespace {

void expectRectangle(const OCR_Rectangle& r, int left, int top, int right, int bottom)
{
    EXPECT_EQ(r.left(), left);
    EXPECT_EQ(r.top(), top);
    EXPECT_EQ(r.right(), right);
    EXPECT_EQ(r.bottom(), bottom);
}

TEST(OcrRectangle, RefusesReversedRectangleWithValuesAndMessage)
{
    struct Case {
        int l, t, r, b;
        std::string values;
    };
    // The first two rows are reversed by a single unit, first in columns and then in rows. In the
    // third, right minus left does not fit in an int, so a check by subtraction could miss the
    // reversal.
    const Case cases[] = {
        {5, 0, 4, 0, "l = 5, t = 0, r = 4, b = 0\n"},
        {0, 9, 3, 8, "l = 0, t = 9, r = 3, b = 8\n"},
        {INT_MAX, 0, INT_MIN, 0, "l = 2147483647, t = 0, r = -2147483648, b = 0\n"},
    };
    for (const Case& c : cases) {
        // Capture starts before the constructor runs because the refusal prints its text.
        // ADD_FAILURE does not leave the test, so the matching GetCapturedStderr is reached even
        // when nothing is thrown.
        testing::internal::CaptureStderr();
        std::string message;
        try {
            OCR_Rectangle rectangle(c.l, c.t, c.r, c.b);
            ADD_FAILURE() << "built " << c.values;
        } catch (const OCR::Error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "bad parameter building a OCR_Rectangle");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.values + "bad parameter building a OCR_Rectangle\n");
    }
}

TEST(OcrRectangle, SettersRefuseBadValuesAndKeepTheRectangle)
{
    struct Case {
        std::function<void(OCR_Rectangle&)> change;
        std::string message;
    };
    // Each edge value passes the opposite edge by one, such as left 5 against right 4. Height and
    // width start at 1 because the edges are inclusive.
    const Case cases[] = {
        {[](OCR_Rectangle& r) { r.left(5); }, "left, bad parameter resizing a OCR_Rectangle"},
        {[](OCR_Rectangle& r) { r.top(7); }, "top, bad parameter resizing a OCR_Rectangle"},
        {[](OCR_Rectangle& r) { r.right(1); }, "right, bad parameter resizing a OCR_Rectangle"},
        {[](OCR_Rectangle& r) { r.bottom(2); }, "bottom, bad parameter resizing a OCR_Rectangle"},
        {[](OCR_Rectangle& r) { r.height(0); }, "height, bad parameter resizing a OCR_Rectangle"},
        {[](OCR_Rectangle& r) { r.width(-3); }, "width, bad parameter resizing a OCR_Rectangle"},
    };
    for (const Case& c : cases) {
        OCR_Rectangle rectangle(2, 3, 4, 6);
        testing::internal::CaptureStderr();
        EXPECT_THROW(c.change(rectangle), OCR::Error) << c.message;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message + "\n");
        // A refused setter must leave the four edges as they were, so a caller can catch the error
        // and go on using the rectangle.
        expectRectangle(rectangle, 2, 3, 4, 6);
    }
}

TEST(OcrRectangle, SettersAcceptEdgesMeeting)
{
    OCR_Rectangle r(2, 3, 4, 6);
    r.left(4);
    r.top(6);
    expectRectangle(r, 4, 6, 4, 6);
    r.right(9);
    r.bottom(6);
    expectRectangle(r, 4, 6, 9, 6);
    // height and width keep top and left and move the far edge: bottom becomes 6 + 3 - 1 = 8 and
    // right becomes 4 + 1 - 1 = 4.
    r.height(3);
    r.width(1);
    expectRectangle(r, 4, 6, 4, 8);
    EXPECT_EQ(r.width(), 1);
    EXPECT_EQ(r.height(), 3);
}

TEST(OcrRectangle, GrowsMovesAndEnlarges)
{
    OCR_Rectangle r(2, 3, 4, 6);
    r.add_point(10, 0); // row below, column left
    expectRectangle(r, 0, 3, 4, 10);
    r.add_point(1, 7); // row above, column right
    expectRectangle(r, 0, 1, 7, 10);
    r.add_rectangle(OCR_Rectangle(-2, 4, 3, 12));
    expectRectangle(r, -2, 1, 7, 12);

    // move takes the new top, then the new left, and keeps the size: 10 columns from 30 end at 39
    // and 12 rows from 20 end at 31.
    r.move(20, 30);
    expectRectangle(r, 30, 20, 39, 31);
    r.enlarge(0);
    r.enlarge(-2);
    expectRectangle(r, 30, 20, 39, 31);
    // The edges themselves are multiplied, so right becomes 39 * 2 = 78 and the width grows from
    // 10 to 19, not to 20.
    r.enlarge(2);
    expectRectangle(r, 60, 40, 78, 62);
}

TEST(OcrRectangle, CentresTruncateTowardZero)
{
    const OCR_Rectangle r(-5, -3, 0, 0);
    EXPECT_EQ(r.hcenter(), -2);
    EXPECT_EQ(r.vcenter(), -1);
    // left + right exceeds INT_MAX here, so the centre cannot come from a plain int sum. The exact
    // middle row is INT_MAX - 0.5, which truncates to INT_MAX - 1.
    const OCR_Rectangle wide(INT_MAX - 2, INT_MAX - 1, INT_MAX, INT_MAX);
    EXPECT_EQ(wide.hcenter(), INT_MAX - 1);
    EXPECT_EQ(wide.vcenter(), INT_MAX - 1);
}

TEST(OcrRectangle, ContainmentTests)
{
    const OCR_Rectangle box(0, 0, 4, 4);
    struct PointCase {
        int row, column;
        bool includes, strictly;
    };
    const PointCase points[] = {
        {0, 4, true, false}, {2, 2, true, true}, {4, 0, true, false},
        {5, 0, false, false}, {2, -1, false, false}, {1, 3, true, true},
    };
    for (const PointCase& p : points) {
        EXPECT_EQ(box.includes(p.row, p.column), p.includes) << p.row << "," << p.column;
        EXPECT_EQ(box.strictly_includes(p.row, p.column), p.strictly) << p.row << "," << p.column;
    }

    struct RectangleCase {
        OCR_Rectangle other;
        bool includes, strictly, hIncludes, vIncludes, hOverlaps, vOverlaps;
    };
    // The h_ results depend on columns alone and the v_ results on rows alone. The box 2,3,6,4
    // sticks out on the right, so h_includes fails while its rows 3 to 4 still fit. The box
    // 4,4,8,8 shares one corner, which counts as overlap both ways.
    const RectangleCase rectangles[] = {
        {OCR_Rectangle(0, 0, 4, 4), true, false, true, true, true, true},
        {OCR_Rectangle(1, 1, 3, 3), true, true, true, true, true, true},
        {OCR_Rectangle(1, 0, 3, 3), true, false, true, true, true, true},
        {OCR_Rectangle(2, 3, 6, 4), false, false, false, true, true, true},
        {OCR_Rectangle(4, 4, 8, 8), false, false, false, false, true, true},
        {OCR_Rectangle(5, 1, 8, 2), false, false, false, true, false, true},
        {OCR_Rectangle(1, 5, 2, 8), false, false, true, false, true, false},
    };
    for (const RectangleCase& c : rectangles) {
        const OCR_Rectangle& o = c.other;
        SCOPED_TRACE(std::to_string(o.left()) + "," + std::to_string(o.top()) + ","
                     + std::to_string(o.right()) + "," + std::to_string(o.bottom()));
        EXPECT_EQ(box.includes(o), c.includes);
        EXPECT_EQ(box.strictly_includes(o), c.strictly);
        EXPECT_EQ(box.h_includes(o), c.hIncludes);
        EXPECT_EQ(box.v_includes(o), c.vIncludes);
        EXPECT_EQ(box.h_overlaps(o), c.hOverlaps);
        EXPECT_EQ(box.v_overlaps(o), c.vOverlaps);
    }
    EXPECT_TRUE(box.includes_hcenter(OCR_Rectangle(3, 10, 5, 12)));  // centre column 4
    EXPECT_FALSE(box.includes_hcenter(OCR_Rectangle(3, 10, 7, 12))); // centre column 5
    EXPECT_TRUE(box.includes_vcenter(OCR_Rectangle(10, -4, 12, 4))); // centre row 0
    EXPECT_FALSE(box.includes_vcenter(OCR_Rectangle(10, -6, 12, 4)));
}

TEST(OcrRectangle, DistancesRoundTheStraightLine)
{
    struct Case {
        OCR_Rectangle a, b;
        int h, v, distance;
    };
    // A gap is the difference of the facing edges, so neighbours at 4 and 5 are 1 apart. Gaps of 3
    // and 4 give a line of 5. In the last row the gap is too wide for an int and is held at
    // INT_MAX.
    const Case cases[] = {
        {OCR_Rectangle(0, 0, 4, 4), OCR_Rectangle(0, 5, 4, 9), 0, 1, 1},
        {OCR_Rectangle(0, 0, 4, 4), OCR_Rectangle(7, 8, 9, 9), 3, 4, 5},
        {OCR_Rectangle(7, 8, 9, 9), OCR_Rectangle(0, 0, 4, 4), 3, 4, 5},
        {OCR_Rectangle(0, 0, 4, 4), OCR_Rectangle(4, 4, 6, 6), 0, 0, 0}, // shared corner
        {OCR_Rectangle(0, 0, 4, 4), OCR_Rectangle(5, 5, 6, 6), 1, 1, 1}, // 1.41
        {OCR_Rectangle(0, 0, 4, 4), OCR_Rectangle(6, 5, 6, 6), 2, 1, 2}, // 2.24
        {OCR_Rectangle(0, 0, 4, 4), OCR_Rectangle(7, 6, 8, 8), 3, 2, 4}, // 3.61
        {OCR_Rectangle(INT_MIN, INT_MIN, INT_MIN, INT_MIN), OCR_Rectangle(INT_MAX, INT_MAX, INT_MAX, INT_MAX),
         INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.h_distance(c.b), c.h);
        EXPECT_EQ(c.a.v_distance(c.b), c.v);
        EXPECT_EQ(c.a.distance(c.b), c.distance);
    }

    const OCR_Rectangle box(0, 0, 4, 4);
    EXPECT_EQ(box.distance(7, 8), 5);
    EXPECT_EQ(box.distance(2, 2), 0);
    EXPECT_EQ(box.h_distance(-2), 2);
    EXPECT_EQ(box.h_distance(6), 2);
    EXPECT_EQ(box.h_distance(3), 0);
    EXPECT_EQ(box.v_distance(9), 5);
}

TEST(OcrRectangle, CentringAndOrder)
{
    // A narrow box is centred in a large one when near the large one's centre.
    const OCR_Rectangle narrow(10, 0, 11, 5);
    // The large box's centre column 20 lies outside 10 to 11, so nearness decides here. The box
    // 0,0,40,3 has the same columns and still fails, so its height counts too.
    EXPECT_TRUE(narrow.is_hcentred_in(OCR_Rectangle(0, 0, 40, 40)));
    EXPECT_TRUE(narrow.is_hcentred_in(OCR_Rectangle(0, 0, 20, 40))); // centre 10 inside
    EXPECT_FALSE(narrow.is_hcentred_in(OCR_Rectangle(0, 0, 40, 3))); // half of 4 <= width 2
    EXPECT_FALSE(narrow.is_hcentred_in(OCR_Rectangle(0, 0, 60, 60))); // 30 beyond 10 + 8

    const OCR_Rectangle flat(0, 10, 5, 11);
    EXPECT_TRUE(flat.is_vcentred_in(OCR_Rectangle(0, 0, 40, 40)));
    EXPECT_FALSE(flat.is_vcentred_in(OCR_Rectangle(0, 0, 3, 40)));

    const OCR_Rectangle upper(0, 0, 9, 9);
    const OCR_Rectangle lower(0, 20, 9, 29);
    EXPECT_TRUE(upper.v_precedes(lower));
    EXPECT_FALSE(lower.v_precedes(upper));
    // On one line the horizontal order decides.
    const OCR_Rectangle leftBox(0, 0, 9, 9);
    // Rows 2 to 9 are common to both boxes, which puts them on one line although the right one
    // starts lower.
    const OCR_Rectangle rightBox(20, 2, 29, 11);
    EXPECT_TRUE(leftBox.v_precedes(rightBox));
    EXPECT_FALSE(rightBox.v_precedes(leftBox));
    EXPECT_TRUE(leftBox.h_precedes(rightBox));
    EXPECT_FALSE(leftBox.h_precedes(leftBox));
}

} // namespace
