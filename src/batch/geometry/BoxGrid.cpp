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
    mInWide.assign(mBoxes.size(), 0);
    for (size_t i = 0; i < mBoxes.size(); ++i)
        file(static_cast<int>(i), span(mBoxes[i]), nullptr);
}

BoxGrid::CellSpan BoxGrid::span(const BasicBox<int>& b) const
{
    return CellSpan{column(std::min(b.xMin, b.xMax)), column(std::max(b.xMin, b.xMax)),
                    row(std::min(b.yMin, b.yMax)), row(std::max(b.yMin, b.yMax))};
}

void BoxGrid::file(int index, const CellSpan& cells, const CellSpan* skip)
{
    if (mCells.empty() || cells.count() > kMaxCellsPerBox) {
        if (!mInWide[static_cast<size_t>(index)])
            mWide.push_back(index);
        mInWide[static_cast<size_t>(index)] = 1;
        return;
    }
    for (long long r = cells.r0; r <= cells.r1; ++r)
        for (long long c = cells.c0; c <= cells.c1; ++c) {
            if (skip && r >= skip->r0 && r <= skip->r1 && c >= skip->c0 && c <= skip->c1)
                continue;
            mCells[static_cast<size_t>(r * mColumns + c)].push_back(index);
        }
}

void BoxGrid::refile(int index, const BasicBox<int>& box)
{
    if (index < 0 || index > size())
        return;
    if (index == size()) {
        mBoxes.push_back(box);
        mSeen.push_back(0);
        mInWide.push_back(0);
        file(index, span(box), nullptr);
        return;
    }
    BasicBox<int>& old = mBoxes[static_cast<size_t>(index)];
    const CellSpan before = span(old);
    old = box;
    // A box in the wide list is offered to every query already.
    if (!mInWide[static_cast<size_t>(index)])
        file(index, span(box), &before);
}

long long BoxGrid::column(long long x) const
{
    return std::min(mColumns - 1, std::max(0LL, floorDiv(x - mLeft, mCell)));
}

long long BoxGrid::row(long long y) const
{
    return std::min(mRows - 1, std::max(0LL, floorDiv(y - mTop, mCell)));
}

void BoxGrid::near(const BasicBox<int>& box, int reach, std::vector<int>& out, int below) const
{
    out.clear();
    if (mBoxes.empty() || reach < 0)
        return;
    if (++mQuery == 0) {
        std::fill(mSeen.begin(), mSeen.end(), 0);
        mQuery = 1;
    }
    auto take = [&](int i) {
        if (i >= below || mSeen[static_cast<size_t>(i)] == mQuery)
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
    if (!mCells.empty())
        for (long long r = r0; r <= r1; ++r)
            for (long long c = c0; c <= c1; ++c)
                for (int i : mCells[static_cast<size_t>(r * mColumns + c)])
                    take(i);
    for (int i : mWide)
        take(i);
    std::sort(out.begin(), out.end());
}

} // namespace Geometry
