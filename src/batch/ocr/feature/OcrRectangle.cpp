/*
 * Implements the geometry of an integer rectangle: checked resizing, growing, containment,
 * overlap, reading order and distance. Centres feed the centring and ordering tests, while gaps
 * along one axis feed both the single-axis distances and the combined one. Sums, differences and
 * products of edges are formed in 64 bits and narrowed to int only at the end. The queries rely on
 * left <= right and top <= bottom, which the constructor and the edge setters check.
 */
#include "batch/ocr/feature/OcrRectangle.h"

#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace OCR {

namespace {

using Wide = std::int64_t;

// Adds in 64 bits so that two large edges cannot overflow. Division truncates toward zero: 3 and 6
// give 4, while -6 and -3 give -4.
int centre(int low, int high) { return static_cast<int>((static_cast<Wide>(low) + high) / 2); }

// Gap between [low1, high1] and [low2, high2]; 0 when they overlap.
Wide gap(int low1, int high1, int low2, int high2)
{
    // The gap is a difference of coordinates, not a count of blank pixels: [0, 3] and [4, 9] are
    // neighbours yet give 1, while sharing an edge pixel gives 0.
    if (high2 <= low1)
        return static_cast<Wide>(low1) - high2;
    if (low2 >= high1)
        return static_cast<Wide>(low2) - high1;
    return 0;
}

Wide pointGap(int low, int high, int value)
{
    if (value <= low)
        return static_cast<Wide>(low) - value;
    if (value >= high)
        return static_cast<Wide>(value) - high;
    return 0;
}

// Nearest integer to sqrt(dx² + dy²), an exact half rounding up.
int roundedLength(Wide dx, Wide dy)
{
    // A gap can approach 2^32, so the sum of two squares can pass 64 bits.
    __extension__ typedef unsigned __int128 Big;
    const Big ax = static_cast<Big>(dx < 0 ? -dx : dx);
    const Big ay = static_cast<Big>(dy < 0 ? -dy : dy);
    const Big squared = ax * ax + ay * ay;
    // The root lies between the longer side and the sum of both sides, so those bound the binary
    // search. For 3 and 4 it starts at [4, 7], middle 5 becomes high, and the loop stops at [4,
    // 5].
    Big low = std::max(ax, ay);
    Big high = ax + ay;
    while (high - low > 1) {
        const Big middle = (low + high) / 2;
        if (middle * middle < squared)
            low = middle;
        else
            high = middle;
    }
    // Comparing distances between squares still picks the nearest root, since no integer falls
    // between n² + n + 1/4 and n² + n + 1/2. For example 6 gives 2 (2 < 3) and 7 gives 3 (3 is not
    // below 2).
    const Big result = (squared - low * low < high * high - squared) ? low : high;
    return result > static_cast<Big>(INT_MAX) ? INT_MAX : static_cast<int>(result);
}

} // namespace

OCR_Rectangle::OCR_Rectangle(int left, int top, int right, int bottom)
    : mLeft(left), mTop(top), mRight(right), mBottom(bottom)
{
    if (left > right || top > bottom) {
        std::fprintf(stderr, "l = %d, t = %d, r = %d, b = %d\n", left, top, right, bottom);
        error("bad parameter building a OCR_Rectangle");
    }
}

// Both edges belong to the rectangle, hence the + 1: left 3 and right 3 give width 1.
int OCR_Rectangle::width() const { return Geometry::clampToInt(static_cast<Wide>(mRight) - mLeft + 1); }
int OCR_Rectangle::height() const { return Geometry::clampToInt(static_cast<Wide>(mBottom) - mTop + 1); }
int OCR_Rectangle::hcenter() const { return centre(mLeft, mRight); }
int OCR_Rectangle::vcenter() const { return centre(mTop, mBottom); }

// Each edge setter checks against the opposite edge as it stands, so order matters when shifting a
// rectangle: going from columns 0-9 to 20-29 needs right(29) before left(20). Equal edges are
// accepted.
void OCR_Rectangle::left(int value)
{
    if (value > mRight)
        error("left, bad parameter resizing a OCR_Rectangle");
    mLeft = value;
}

void OCR_Rectangle::top(int value)
{
    if (value > mBottom)
        error("top, bad parameter resizing a OCR_Rectangle");
    mTop = value;
}

void OCR_Rectangle::right(int value)
{
    if (value < mLeft)
        error("right, bad parameter resizing a OCR_Rectangle");
    mRight = value;
}

void OCR_Rectangle::bottom(int value)
{
    if (value < mTop)
        error("bottom, bad parameter resizing a OCR_Rectangle");
    mBottom = value;
}

// Keeps the top edge and moves the bottom one: top 10 with height 5 gives bottom 14. A height of
// zero cannot be expressed with inclusive edges.
void OCR_Rectangle::height(int value)
{
    if (value <= 0)
        error("height, bad parameter resizing a OCR_Rectangle");
    mBottom = Geometry::clampToInt(static_cast<Wide>(mTop) + value - 1);
}

void OCR_Rectangle::width(int value)
{
    if (value <= 0)
        error("width, bad parameter resizing a OCR_Rectangle");
    mRight = Geometry::clampToInt(static_cast<Wide>(mLeft) + value - 1);
}

// The else branches suffice because top <= bottom and left <= right: a coordinate cannot lie
// beyond both edges of an axis.
void OCR_Rectangle::add_point(int row, int column)
{
    if (row > mBottom)
        mBottom = row;
    else if (row < mTop)
        mTop = row;
    if (column > mRight)
        mRight = column;
    else if (column < mLeft)
        mLeft = column;
}

void OCR_Rectangle::add_rectangle(OCR_Rectangle const& r)
{
    mLeft = std::min(mLeft, r.mLeft);
    mTop = std::min(mTop, r.mTop);
    mRight = std::max(mRight, r.mRight);
    mBottom = std::max(mBottom, r.mBottom);
}

// Scales coordinates about the origin, not the size: columns 2-4 with factor 3 become 6-12. A
// factor of zero or less leaves the rectangle as it is, since a negative one would swap the edges.
void OCR_Rectangle::enlarge(int factor)
{
    if (factor <= 0)
        return;
    mLeft = Geometry::clampToInt(static_cast<Wide>(mLeft) * factor);
    mTop = Geometry::clampToInt(static_cast<Wide>(mTop) * factor);
    mRight = Geometry::clampToInt(static_cast<Wide>(mRight) * factor);
    mBottom = Geometry::clampToInt(static_cast<Wide>(mBottom) * factor);
}

void OCR_Rectangle::move(int row, int column)
{
    // Both extents must be taken before the left and top edges are overwritten. Columns 5-9 moved
    // to column 20 keep the difference 4 and end at 24.
    const Wide widthMinusOne = static_cast<Wide>(mRight) - mLeft;
    const Wide heightMinusOne = static_cast<Wide>(mBottom) - mTop;
    mLeft = column;
    mTop = row;
    mRight = Geometry::clampToInt(column + widthMinusOne);
    mBottom = Geometry::clampToInt(row + heightMinusOne);
}

bool OCR_Rectangle::includes(OCR_Rectangle const& r) const
{
    return r.mLeft >= mLeft && r.mRight <= mRight && r.mTop >= mTop && r.mBottom <= mBottom;
}

// Every side needs at least one pixel of margin, so a rectangle includes itself but never strictly
// includes itself.
bool OCR_Rectangle::strictly_includes(OCR_Rectangle const& r) const
{
    return r.mLeft > mLeft && r.mRight < mRight && r.mTop > mTop && r.mBottom < mBottom;
}

bool OCR_Rectangle::strictly_includes(int row, int column) const
{
    return row > mTop && row < mBottom && column > mLeft && column < mRight;
}

bool OCR_Rectangle::includes_hcenter(OCR_Rectangle const& r) const { return h_includes(r.hcenter()); }
bool OCR_Rectangle::includes_vcenter(OCR_Rectangle const& r) const { return v_includes(r.vcenter()); }

bool OCR_Rectangle::h_includes(OCR_Rectangle const& r) const
{
    return r.mLeft >= mLeft && r.mRight <= mRight;
}

bool OCR_Rectangle::v_includes(OCR_Rectangle const& r) const
{
    return r.mTop >= mTop && r.mBottom <= mBottom;
}

bool OCR_Rectangle::h_includes(int column) const { return column >= mLeft && column <= mRight; }
bool OCR_Rectangle::v_includes(int row) const { return row >= mTop && row <= mBottom; }

bool OCR_Rectangle::h_overlaps(OCR_Rectangle const& r) const
{
    return r.mLeft <= mRight && r.mRight >= mLeft;
}

bool OCR_Rectangle::v_overlaps(OCR_Rectangle const& r) const
{
    return r.mTop <= mBottom && r.mBottom >= mTop;
}

bool OCR_Rectangle::is_hcentred_in(OCR_Rectangle const& r) const
{
    const int c = r.hcenter();
    if (h_includes(c))
        return true;
    // The fallback is for rectangles narrower than half the shorter side of r. For r of 60 by 40,
    // half is 20 and k is 10, so a rectangle 5 wide passes if its centre is within 10 columns of
    // r's centre.
    const int half = std::min(r.height(), r.width()) / 2;
    if (half <= width())
        return false;
    const Wide k = (static_cast<Wide>(half) + 1) / 2;
    const Wide t = hcenter();
    return t - k <= c && c <= t + k;
}

bool OCR_Rectangle::is_vcentred_in(OCR_Rectangle const& r) const
{
    const int c = r.vcenter();
    if (v_includes(c))
        return true;
    const int half = std::min(r.height(), r.width()) / 2;
    if (half <= height())
        return false;
    const Wide k = (static_cast<Wide>(half) + 1) / 2;
    const Wide t = vcenter();
    return t - k <= c && c <= t + k;
}

bool OCR_Rectangle::h_precedes(OCR_Rectangle const& r) const { return hcenter() < r.hcenter(); }

// Reading order: a clear vertical separation from the other's centre row decides first, and
// otherwise the two count as one line and the horizontal centres decide. Rows 0-10 precede rows
// 8-20 because 10 < 14, but rows 0-10 against 2-12 settle nothing vertically.
bool OCR_Rectangle::v_precedes(OCR_Rectangle const& r) const
{
    if (mBottom < r.vcenter() || r.mTop > vcenter())
        return true;
    if (mTop > r.vcenter() || r.mBottom < vcenter())
        return false;
    return h_precedes(r);
}

int OCR_Rectangle::h_distance(OCR_Rectangle const& r) const
{
    return Geometry::clampToInt(gap(mLeft, mRight, r.mLeft, r.mRight));
}

int OCR_Rectangle::v_distance(OCR_Rectangle const& r) const
{
    return Geometry::clampToInt(gap(mTop, mBottom, r.mTop, r.mBottom));
}

int OCR_Rectangle::h_distance(int column) const { return Geometry::clampToInt(pointGap(mLeft, mRight, column)); }
int OCR_Rectangle::v_distance(int row) const { return Geometry::clampToInt(pointGap(mTop, mBottom, row)); }

// Combines the unclamped gaps of both axes, so an axis on which the rectangles overlap adds
// nothing: 3 columns and 4 rows apart gives 5.
int OCR_Rectangle::distance(OCR_Rectangle const& r) const
{
    return roundedLength(gap(mLeft, mRight, r.mLeft, r.mRight), gap(mTop, mBottom, r.mTop, r.mBottom));
}

int OCR_Rectangle::distance(int row, int column) const
{
    return roundedLength(pointGap(mLeft, mRight, column), pointGap(mTop, mBottom, row));
}

} // namespace OCR
