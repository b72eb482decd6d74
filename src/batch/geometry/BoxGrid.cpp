#include "batch/geometry/BoxGrid.h"

#include <algorithm>
#include <climits>

namespace Geometry {

namespace {

const long long kMaxCells = 1 << 22;
const long long kMaxCellsPerBox = 64;

long long floorDiv(long long a, long long b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

BoxGrid::BoxGrid(const std::vector<BasicBox<int>>& boxes, int cell)
    : mBoxes(boxes), mCell(std::max(1, cell)), mSeen(boxes.size(), 0)
{
    if (mBoxes.empty())
        return;
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    for (const BasicBox<int>& b : mBoxes) {
        left = std::min<long long>(left, std::min(b.xMin, b.xMax));
        right = std::max<long long>(right, std::max(b.xMin, b.xMax));
        top = std::min<long long>(top, std::min(b.yMin, b.yMax));
        bottom = std::max<long long>(bottom, std::max(b.yMin, b.yMax));
    }
    mLeft = left;
    mTop = top;
    // Coarser cells for a wide spread, so that the table stays small.
    for (;;) {
        mColumns = (right - left) / mCell + 1;
        mRows = (bottom - top) / mCell + 1;
        if (mColumns * mRows <= kMaxCells || mCell > (1LL << 40))
            break;
        mCell *= 2;
    }
    mCells.resize(static_cast<size_t>(mColumns * mRows));
    for (size_t i = 0; i < mBoxes.size(); ++i) {
        const BasicBox<int>& b = mBoxes[i];
        const long long c0 = column(std::min(b.xMin, b.xMax)), c1 = column(std::max(b.xMin, b.xMax));
        const long long r0 = row(std::min(b.yMin, b.yMax)), r1 = row(std::max(b.yMin, b.yMax));
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerBox) {
            mWide.push_back(static_cast<int>(i));
            continue;
        }
        for (long long r = r0; r <= r1; ++r)
            for (long long c = c0; c <= c1; ++c)
                mCells[static_cast<size_t>(r * mColumns + c)].push_back(static_cast<int>(i));
    }
}

long long BoxGrid::column(long long x) const
{
    return std::min(mColumns - 1, std::max(0LL, floorDiv(x - mLeft, mCell)));
}

long long BoxGrid::row(long long y) const
{
    return std::min(mRows - 1, std::max(0LL, floorDiv(y - mTop, mCell)));
}

void BoxGrid::near(const BasicBox<int>& box, int reach, std::vector<int>& out) const
{
    out.clear();
    if (mBoxes.empty() || reach < 0)
        return;
    if (++mQuery == 0) {
        std::fill(mSeen.begin(), mSeen.end(), 0);
        mQuery = 1;
    }
    auto take = [&](int i) {
        if (mSeen[static_cast<size_t>(i)] == mQuery)
            return;
        mSeen[static_cast<size_t>(i)] = mQuery;
        if (box.Abs_Dist(mBoxes[static_cast<size_t>(i)]) <= reach)
            out.push_back(i);
    };
    // A gap of reach leaves reach pixels between: the cells up to reach + 1 away.
    const long long wide = static_cast<long long>(reach) + 1;
    const long long x0 = static_cast<long long>(std::min(box.xMin, box.xMax)) - wide;
    const long long x1 = static_cast<long long>(std::max(box.xMin, box.xMax)) + wide;
    const long long y0 = static_cast<long long>(std::min(box.yMin, box.yMax)) - wide;
    const long long y1 = static_cast<long long>(std::max(box.yMin, box.yMax)) + wide;
    const long long c0 = column(x0), c1 = column(x1), r0 = row(y0), r1 = row(y1);
    for (long long r = r0; r <= r1; ++r)
        for (long long c = c0; c <= c1; ++c)
            for (int i : mCells[static_cast<size_t>(r * mColumns + c)])
                take(i);
    for (int i : mWide)
        take(i);
    std::sort(out.begin(), out.end());
}

} // namespace Geometry
